#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Button;
class TextField;

// The two questions before the account is deleted: the confirmation word
// typed by hand, then the code the server e-mailed. Neither closes on a click
// outside it.
namespace AccountDeleteDialogs {

// "ELIMINAR" on a Spanish page, "DELETE" otherwise.
QString confirmationWord();
// The typed text, trimmed and in capitals, equals the word.
bool acceptsWord(const QString &typed);
// A code of at least four characters once trimmed, with no upper limit.
bool acceptsCode(const QString &typed);

// done hears whether the user confirmed; nothing once context is gone.
void askWord(QWidget *from, QObject *context, std::function<void(bool yes)> done);
// done hears the trimmed code, or nothing when cancelled.
void askCode(QWidget *from, const QString &email, QObject *context,
             std::function<void(std::optional<QString> code)> done);

} // namespace AccountDeleteDialogs

// The dialogs' content, shown through the functions above.
class AccountDeleteDialog : public QWidget {
    Q_OBJECT
public:
    enum class Step { Word, Code };
    AccountDeleteDialog(Step step, const QString &email, QWidget *parent = nullptr);
    Step step() const { return m_step; }

protected:
    // Escape is the cancel button: a click outside does nothing, the key still leaves.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void confirm();
    void cancel();

    Step m_step;
    TextField *m_field = nullptr;
    Button *m_confirm = nullptr;
};
