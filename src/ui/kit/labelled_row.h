#pragma once

#include "ui/theme.h"

#include <QAbstractButton>

class QHBoxLayout;
class QVBoxLayout;
class Switch;
class TextLabel;

// A row of a form, a card or a list of facts: an optional icon (bare in its
// colour, or grey on a small grey tile), a title over a caption, and an
// optional trailing control. For read-only facts the caption goes above as a
// small label over its value ("Fecha" over the day). A row that holds a
// switch flips it on a tap anywhere on it; a framed row is a white box that
// turns tinted while its switch is on.
class LabelledRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit LabelledRow(const QString &title = {}, QWidget *parent = nullptr);

    void setIcon(const QString &name, ColorRole role = ColorRole::Muted, bool tiled = false);
    // Takes ownership; a picture or a badge in place of the icon.
    void setLeading(QWidget *widget);
    // The row is a button: a pointer over it, a tap emits clicked().
    void setClickable(bool clickable);
    void setTitle(const QString &title);
    QString title() const;
    void setCaption(const QString &caption);
    QString caption() const;
    void setCaptionAbove(bool above);
    void setFramed(bool framed);
    // Takes ownership; shown at the end of the row.
    void setTrailing(QWidget *widget);
    // Adds a switch at the end of the row and makes the whole row flip it.
    Switch *addSwitch();
    Switch *switchButton() const { return m_switch; }
    TextLabel *titleLabel() const { return m_title; }
    TextLabel *captionLabel() const { return m_caption; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    void refreshMargins();

    QHBoxLayout *m_row;
    QVBoxLayout *m_texts;
    QWidget *m_leading = nullptr;
    TextLabel *m_title;
    TextLabel *m_caption;
    QWidget *m_trailing = nullptr;
    Switch *m_switch = nullptr;
    bool m_captionAbove = false;
    bool m_framed = false;
    bool m_clickable = false;
};
