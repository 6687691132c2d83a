#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TextField;

// Asks for the name under which a custom split is saved as a rule.
class RuleNameDialog : public QWidget {
    Q_OBJECT
public:
    explicit RuleNameDialog(const QString &initial, QWidget *parent = nullptr);

    // done gets the trimmed name, or nothing when cancelled or dismissed; it
    // never runs once context is gone.
    static void ask(QWidget *from, const QString &initial, QObject *context,
                    std::function<void(std::optional<QString>)> done);

private:
    void confirm();

    TextField *m_field;
};
