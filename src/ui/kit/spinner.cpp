/*
 * Draws an arc whose angle and length come from the wall clock alone, so no frame counter is kept.
 * A 16 ms timer, running between the show and hide events, only asks for repaints.
 */
#include "ui/kit/spinner.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <cmath>

Spinner::Spinner(int size, ColorRole role, QWidget *parent)
    : QWidget(parent), m_size(size), m_role(role), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    Theme::repaintOnChange(this);
}

void Spinner::setRole(ColorRole role) {
    m_role = role;
    update();
}

void Spinner::paintArc(QPainter *painter, const QRectF &rect, const QColor &color, qint64 msecs) {
    const qreal turn = (msecs % 1333) / 1333.0;
    // The length swings once in two turns, so the picture repeats every 2666 ms. At 0 ms the sine
    // is 0, grow is 0.5 and the arc spans 160 degrees, within a range of 60 to 260.
    const qreal grow = (std::sin((msecs % 2666) / 2666.0 * 2 * M_PI) + 1) / 2;
    // drawArc counts in sixteenths of a degree, and a falling start angle turns clockwise.
    const int start = int(-turn * 360 * 16);
    const int span = int((60 + 200 * grow) * 16);
    const qreal stroke = qMax(2.0, rect.width() / 10.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    // The pen straddles its path, so half a stroke of inset keeps the arc inside rect.
    painter->drawArc(rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), start, span);
    painter->restore();
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintArc(&painter, rect(), themeColor(m_role), QDateTime::currentMSecsSinceEpoch());
}

void Spinner::showEvent(QShowEvent *) { m_timer->start(); }
void Spinner::hideEvent(QHideEvent *) { m_timer->stop(); }
