#pragma once

#include "ui/theme.h"

#include <QLabel>

// A label in one of the theme's text styles and colour roles. Plain text by
// default: text from the server must never be read as markup.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(const QString &text = {}, TextStyle style = TextStyle::Body, ColorRole role = ColorRole::Text,
                       QWidget *parent = nullptr);

    void setTextStyle(TextStyle style);
    void setColorRole(ColorRole role);
    ColorRole colorRole() const { return m_role; }
    // The role's colour at 80 %: a figure not counted yet, a caption on the
    // brand gradient.
    void setFaded(bool faded);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColour();

    ColorRole m_role;
    bool m_faded = false;
};
