#include "ui/kit/text_label.h"

#include <QStyle>

TextLabel::TextLabel(const QString &text, TextStyle style, ColorRole role, QWidget *parent)
    : QLabel(parent), m_role(role) {
    setTextFormat(Qt::PlainText);
    setFont(themeFont(style));
    setProperty("colorRole", int(role));
    setText(text);
}

void TextLabel::setTextStyle(TextStyle style) { setFont(themeFont(style)); }

void TextLabel::setColorRole(ColorRole role) {
    if (role == m_role)
        return;
    m_role = role;
    setProperty("colorRole", int(role));
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void TextLabel::setFaded(bool faded) {
    setProperty("faded", faded);
    style()->unpolish(this);
    style()->polish(this);
    update();
}
