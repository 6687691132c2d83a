#pragma once

#include "ui/theme.h"

#include <QAbstractButton>

// One of a few days, hours or numbers of days to choose: a value over a small
// caption on a rounded tile. On a pale field (the hours of a sheet) or, when
// outlined, white with the divider's border (a quiet choice among others);
// tinted under the mouse or the focus, filled in the palette's colour when it
// is the current one, faded with a border when it cannot be chosen.
//
//   auto *week = new DayTile(QStringLiteral("7"), tr2("días", "days"), TextStyle::Headline, row);
//   week->setOutlined(true);
class DayTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit DayTile(const QString &value, const QString &caption, TextStyle valueStyle = TextStyle::BodyStrong,
                     QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    void setOutlined(bool outlined);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_caption;
    TextStyle m_valueStyle;
    bool m_current = false;
    bool m_outlined = false;
};
