#pragma once

#include "ui/theme.h"

#include <QStringList>
#include <QWidget>

// Text on at most two lines, the second ending in an ellipsis when it runs
// on; as tall as the lines it draws at its width (height for width), so the
// card around it grows from one line to two; given more height, the lines
// sit in the middle, as a label's do. Drawn in a theme style and colour
// role; the whole text is its tooltip and accessible name.
class TwoLineText : public QWidget {
    Q_OBJECT
public:
    explicit TwoLineText(const QString &text = {}, TextStyle style = TextStyle::Body, ColorRole role = ColorRole::Text,
                         QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Overrides the style's pixel size and weight.
    void setFontOverride(const QFont &font);
    void setRole(ColorRole role);
    // The lines as drawn at that width.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QFont m_font;
    ColorRole m_role;
};
