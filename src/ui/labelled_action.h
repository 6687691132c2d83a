#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>

// A small icon over a one-line label, with an optional count badge over the
// icon's corner; the app bars and tool rows use it. Without a click handler
// connected it is inert.
class LabelledAction : public QAbstractButton {
    Q_OBJECT
public:
    // width: the least it takes; it grows to its whole label where there is room.
    LabelledAction(const QString &iconName, const QString &label, int width, QWidget *parent = nullptr);

    // null colour: the default dark text colour.
    void setColor(const QColor &color);
    // 0 or less hides the badge; from 100 on it reads "99+".
    void setBadge(int count, const QColor &color = {});
    int badge() const { return m_badge; }
    QString badgeText() const;
    // Read by screen readers instead of the visible label.
    void setSemanticLabel(const QString &label);
    void setLabel(const QString &label);
    void setIconName(const QString &name);
    QString label() const { return m_label; }
    // The label as it reads at the current width: cut with an ellipsis when
    // it does not fit.
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QRectF labelRect() const;

    QString m_iconName;
    QString m_label;
    QString m_semanticLabel;
    int m_width;
    QColor m_color;
    int m_badge = 0;
    QColor m_badgeColor;
};
