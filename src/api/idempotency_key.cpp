/*
 * Keeps one id with the bytes it was minted for, so that sending equal bytes again reuses the id
 * until settle() drops both.
 */
#include "api/idempotency_key.h"

#include <QDateTime>
#include <QRandomGenerator>

QString IdempotencyKey::mint() {
    QString digits;
    digits.reserve(32);
    auto *random = QRandomGenerator::system();
    for (int i = 0; i < 16; ++i)
        digits += QStringLiteral("%1").arg(random->bounded(256), 2, 16, QLatin1Char('0'));
    return QString::number(QDateTime::currentMSecsSinceEpoch(), 16) + u'-' + digits;
}

QString IdempotencyKey::forContent(const QByteArray &content) {
    if (m_key.isEmpty() || content != m_content) {
        m_key = mint();
        m_content = content;
    }
    return m_key;
}

void IdempotencyKey::settle() {
    m_key.clear();
    m_content.clear();
}
