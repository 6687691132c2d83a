#include "ui/kit/card.h"

#include <QVBoxLayout>

Card::Card(QWidget *parent) : QFrame(parent) {
    setProperty("card", true);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(16, 16, 16, 16);
    m_body->setSpacing(10);
}
