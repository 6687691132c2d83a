#pragma once

#include "ui/theme.h"

#include <QFrame>

#include <optional>

class IconButton;
class IconView;
class QVBoxLayout;
class TextLabel;

// A tinted box that tells something about the page around it: a review to
// do, a currency to convert, a failed request, what cannot be undone. Its
// tone picks the colours (from the generated style sheet, by the "tone"
// property), or any colour role does (where a quote stands, in its status's
// colour); an optional icon leads the first line, and a column below the
// text takes any controls the notice offers. A closable notice has a cross
// in its top right corner.
//
//   auto *failed = new NoticeBox(NoticeBox::Tone::Danger, this);
//   failed->setIconName(QStringLiteral("error_outline"));
//   failed->setClosable(true);
//   connect(failed, &NoticeBox::closed, this, [this] { m_error.reset(); render(); });
//   auto *status = new NoticeBox(this);
//   status->setRole(ColorRole::Income); // a soft wash of green, bordered in it
class NoticeBox : public QFrame {
    Q_OBJECT
public:
    enum class Tone { Info, Warning, Danger, Neutral };

    explicit NoticeBox(Tone tone = Tone::Info, QWidget *parent = nullptr);
    explicit NoticeBox(QWidget *parent) : NoticeBox(Tone::Info, parent) {}

    void setTone(Tone tone);
    Tone tone() const { return m_tone; }
    // In place of the tone: a soft wash of the role behind, a border and the
    // icon in it, the text in the text colour.
    void setRole(ColorRole role);
    std::optional<ColorRole> role() const { return m_role; }
    // The cross that emits closed(); made on the first call.
    void setClosable(bool closable);
    IconButton *closeButton() const { return m_close; }
    void setIconName(const QString &name);
    void setTitle(const QString &title);
    void setText(const QString &text);
    QString text() const;
    TextLabel *textLabel() const { return m_text; }
    // Controls added here sit under the text.
    QVBoxLayout *body() const { return m_body; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void repolish();

    Tone m_tone;
    std::optional<ColorRole> m_role;
    IconButton *m_close = nullptr;
    IconView *m_icon;
    TextLabel *m_title;
    TextLabel *m_text;
    QVBoxLayout *m_body;
};
