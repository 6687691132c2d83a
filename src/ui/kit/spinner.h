#pragma once

#include "ui/theme.h"

#include <QWidget>

class QTimer;

// An indeterminate circular progress indicator; turns only while visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 28, ColorRole role = ColorRole::Primary, QWidget *parent = nullptr);
    void setRole(ColorRole role);
    QSize sizeHint() const override { return {m_size, m_size}; }

    // The arc at a moment of its turn; also used by busy buttons.
    static void paintArc(QPainter *painter, const QRectF &rect, const QColor &color, qint64 msecs);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int m_size;
    ColorRole m_role;
    QTimer *m_timer;
};
