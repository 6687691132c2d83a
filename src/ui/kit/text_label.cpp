#include "ui/kit/text_label.h"

#include <QEvent>

TextLabel::TextLabel(const QString &text, TextStyle style, ColorRole role, QWidget *parent)
    : QLabel(parent), m_role(role) {
    setTextFormat(Qt::PlainText);
    setFont(themeFont(style));
    applyColour();
    setText(text);
}

void TextLabel::setTextStyle(TextStyle style) { setFont(themeFont(style)); }

void TextLabel::setColorRole(ColorRole role) {
    if (role == m_role)
        return;
    m_role = role;
    applyColour();
}

void TextLabel::setFaded(bool faded) {
    if (faded == m_faded)
        return;
    m_faded = faded;
    applyColour();
}

// The colour is the label's own palette rather than a style-sheet rule: one
// rule per role made every label of the app match them all when polished. A
// palette switch re-applies the style sheet, which tells every widget with a
// StyleChange, and the label takes the new palette's colour then.
void TextLabel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::StyleChange)
        applyColour();
    QLabel::changeEvent(event);
}

void TextLabel::applyColour() {
    QColor colour = themeColor(m_role);
    if (m_faded)
        colour.setAlphaF(0.8f);
    // Every role a label may write its text in: inside a button it takes the
    // button's background role, and so writes in ButtonText.
    QPalette p = palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, foregroundRole()})
        p.setColor(role, colour);
    setPalette(p);
}
