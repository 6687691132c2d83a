#pragma once

#include "ui/theme.h"

#include <QFont>
#include <QWidget>

// One line of text in a theme text style that shrinks its font, down to 8
// pixels, until the line fits the width it is given, where a label would cut
// it: a ticket's numbers on a narrow stub, an amount in a column of three.
// Its accessible name and tool tip are the whole text.
//
//   auto *margin = new FitText(money(total, currency), TextStyle::TitleMedium, ColorRole::Income, row);
//   margin->setAlignment(Qt::AlignRight);
class FitText : public QWidget {
    Q_OBJECT
public:
    explicit FitText(const QString &text, TextStyle style = TextStyle::Body, ColorRole role = ColorRole::Text,
                     QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);
    void setWeight(QFont::Weight weight);
    // The role's colour at this share (0..1): a quieter line beside its main one.
    void setOpacity(double opacity);
    // The font it draws when the line fits, which sets its height.
    QFont naturalFont() const { return m_font; }
    // The font it draws at its present width.
    QFont fittedFont() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QFont m_font;
    ColorRole m_role;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    double m_opacity = 1.0;
};
