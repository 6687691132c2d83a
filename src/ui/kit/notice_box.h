#pragma once

#include <QFrame>

class IconView;
class QVBoxLayout;
class TextLabel;

// A tinted box that tells something about the page around it: a review to
// do, a currency to convert, a failed request, what cannot be undone. Its
// tone picks the colours (from the generated style sheet, by the "tone"
// property); an optional icon leads the first line, and a column below the
// text takes any controls the notice offers.
class NoticeBox : public QFrame {
    Q_OBJECT
public:
    enum class Tone { Info, Warning, Danger, Neutral };

    explicit NoticeBox(Tone tone = Tone::Info, QWidget *parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return m_tone; }
    void setIconName(const QString &name);
    void setTitle(const QString &title);
    void setText(const QString &text);
    QString text() const;
    TextLabel *textLabel() const { return m_text; }
    // Controls added here sit under the text.
    QVBoxLayout *body() const { return m_body; }

private:
    Tone m_tone;
    IconView *m_icon;
    TextLabel *m_title;
    TextLabel *m_text;
    QVBoxLayout *m_body;
};
