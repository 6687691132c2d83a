#pragma once

#include "ui/theme.h"

#include <QWidget>

// One line of text that ends in an ellipsis when the room is too narrow,
// drawn in a theme style and colour role (follows palette switches).
class ElidedText : public QWidget {
    Q_OBJECT
public:
    explicit ElidedText(const QString &text = {}, TextStyle style = TextStyle::Body, ColorRole role = ColorRole::Text,
                        QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setRole(ColorRole role);
    // Left unless told: centred under an icon, say.
    void setAlignment(Qt::Alignment alignment);
    // Overrides the style's pixel size and weight.
    void setFontOverride(const QFont &font);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QFont m_font;
    ColorRole m_role;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
