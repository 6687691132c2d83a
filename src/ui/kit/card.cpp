#include "ui/kit/card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

Card::Card(QWidget *parent) : QFrame(parent) {
    setProperty("card", true);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(16, 16, 16, 16);
    m_body->setSpacing(10);
}

ClickCard::ClickCard(QWidget *parent, std::function<void()> open) : Card(parent), m_open(std::move(open)) {
    if (m_open) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void ClickCard::mousePressEvent(QMouseEvent *event) {
    // Taken, so the release comes back here.
    if (event->button() == Qt::LeftButton && m_open)
        return event->accept();
    Card::mousePressEvent(event);
}

void ClickCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open();
    Card::mouseReleaseEvent(event);
}

void ClickCard::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_open)
        return m_open();
    Card::keyPressEvent(event);
}
