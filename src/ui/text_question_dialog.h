#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Button;
class TextField;

// A dialog that asks one thing: a title, one field focused at once, Cancel
// and a confirm button (Enter confirms too). A certificate's password and the
// address a receipt is e-mailed to are asked this way.
class TextQuestionDialog : public QWidget {
    Q_OBJECT
public:
    struct Question {
        QString name; // the dialog's object name; the field is "<name>Input", the buttons "<name>Cancel", "<name>Confirm"
        QString title;
        QString label;
        QString placeholder;
        QString text;           // the field's first text
        QString confirm;        // the confirm button's caption
        bool secret = false;    // typed as dots, never shown in the clear
        bool trimmed = false;   // the answer without blanks at its ends
        bool emailKeys = false; // an address: no capitals or corrections
    };

    explicit TextQuestionDialog(const Question &question, QWidget *parent = nullptr);

    // done hears the answer (the field's text, trimmed when asked), or
    // nothing when cancelled or dismissed; never once context is gone.
    static void ask(QWidget *from, const Question &question, QObject *context,
                    std::function<void(std::optional<QString>)> done);

private:
    void confirm();

    Question m_question;
    TextField *m_field;
};
