#pragma once

#include <QWidget>

class Button;
class TextLabel;

// Shown in place of a list that failed to load: a cloud-off icon in a red
// circle, "Couldn't load your data", the error's sentence and a Retry button.
class ErrorState : public QWidget {
    Q_OBJECT
public:
    explicit ErrorState(QWidget *parent = nullptr);
    // The error's sentence (plain text, it may come from the server).
    void setMessage(const QString &message);
    QString message() const;
    // Replaces the default title; an empty text returns to it.
    void setTitle(const QString &title);
    Button *retryButton() const { return m_retry; }

signals:
    void retry();

private:
    void retranslate();

    TextLabel *m_title;
    TextLabel *m_message;
    Button *m_retry;
    QString m_customTitle;
};
