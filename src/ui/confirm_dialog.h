#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// The confirm button's colour: the brand's, or green to bring something back,
// or amber to give something up. A destructive question is red whatever this says.
enum class ConfirmTone { Brand, Income, Warning };

struct ConfirmOptions {
    QString title;
    QString message;
    QString confirmText;      // empty: "Yes" / "Sí"
    QString cancelText;       // empty: "Cancel" / "Cancelar"
    bool destructive = false; // the confirm button in red
    // The confirm as a text button (its words red when destructive): a
    // lighter question, where nothing that was sold or paid goes with it.
    bool confirmAsText = false;
    ConfirmTone tone = ConfirmTone::Brand;
    bool notice = false; // nothing to choose: one button ("OK" / "Entendido" when confirmText is empty)
};

// The yes-or-no question asked before a destructive action, or a notice the
// user acknowledges. The answer goes to done (false when dismissed); nothing
// is heard once context is gone.
class ConfirmDialog : public QWidget {
    Q_OBJECT
public:
    static void ask(QWidget *from, const ConfirmOptions &options, QObject *context, std::function<void(bool yes)> done);

private:
    explicit ConfirmDialog(const ConfirmOptions &options);
};
