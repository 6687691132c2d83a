/*
 * Declares a clickable row that paints its own background and reports a height that depends on its
 * width, so a wrapped subtitle can make it taller.
 */
#pragma once

#include "ui/theme.h"

#include <QAbstractButton>

class IconTile;
class IconView;
class TextLabel;

// A tappable row: a tinted icon square, a title over an optional subtitle,
// an optional trailing text and a chevron.
class ListRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ListRow(const QString &title = {}, QWidget *parent = nullptr);

    void setLeading(const QString &iconName, ColorRole foreground = ColorRole::Primary,
                    ColorRole background = ColorRole::Tint);
    void setTitle(const QString &title);
    void setTitleRole(ColorRole role);
    void setSubtitle(const QString &subtitle);
    void setTrailing(const QString &text, ColorRole role = ColorRole::Text);
    void setChevron(bool shown);
    QString title() const;
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    // The background depends on whether the mouse is over the row, so entering and leaving must
    // each ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    // Null until the first setLeading(), which creates the tile; later calls recolour that same
    // one.
    IconTile *m_leading = nullptr;
    TextLabel *m_title;
    TextLabel *m_subtitle;
    TextLabel *m_trailing;
    IconView *m_chevron;
};
