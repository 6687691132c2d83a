#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class SpeechRecognizer;

// A "Dictate" pill beside a text field: a tap starts speech recognition in
// the app's language and the words appear after what the field already
// held; a second tap stops. A "Clear" pill empties the field. Where speech
// recognition cannot be set up the pills stay hidden and the field works as
// before. The field is a QLineEdit, QPlainTextEdit or QTextEdit.
class DictateButton : public QWidget {
    Q_OBJECT
public:
    // recognizer null: the process's shared one.
    explicit DictateButton(QWidget *field, bool enabled = true, QWidget *parent = nullptr,
                           SpeechRecognizer *recognizer = nullptr);
    ~DictateButton() override;

    // Disabled pills still show but do nothing (a request is running).
    void setActive(bool enabled);
    std::optional<bool> isAvailable() const { return m_available; }
    bool isListening() const { return m_listening; }
    QString prefix() const { return m_prefix; }

    // The main pill's action: starts or stops listening.
    void toggle();
    // The clear pill's action.
    void clearField();

private:
    void prepare();
    void setListening(bool listening);
    void render();
    QString fieldText() const;
    void setFieldText(const QString &text);

    QPointer<QWidget> m_field;
    QPointer<SpeechRecognizer> m_recognizer;
    bool m_enabled;
    std::optional<bool> m_available;
    bool m_listening = false;
    QString m_prefix;

    QHBoxLayout *m_row;
    QAbstractButton *m_main;
    QAbstractButton *m_clear;
};
