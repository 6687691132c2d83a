#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Button;
class TextField;

// Asks for one name: a new category, a new name for one, or (with a title of
// its own) another short answer such as what the shop sells. It answers the
// field's text exactly as typed; the caller trims and judges it.
class CategoryNameDialog : public QWidget {
    Q_OBJECT
public:
    // initial set marks a rename; title and hint replace the defaults.
    CategoryNameDialog(const std::optional<QString> &initial, const std::optional<QString> &title,
                       const std::optional<QString> &hint, QWidget *parent = nullptr);

    // done gets the text, or none when the dialog was cancelled or dismissed.
    static void ask(QWidget *from, const std::optional<QString> &initial, const std::optional<QString> &title,
                    const std::optional<QString> &hint, QObject *context,
                    std::function<void(std::optional<QString>)> done);

private:
    void confirm();

    TextField *m_field;
    Button *m_confirm;
};
