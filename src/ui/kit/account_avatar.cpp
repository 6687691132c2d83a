/*
 * Builds a tile with a name's first character and, given a non-empty photo path, lays a
 * RemoteImage over it as a child widget. The two static helpers work out that character and the
 * name to greet by, and need no avatar.
 */
#include "ui/kit/account_avatar.h"

#include "ui/remote_image.h"
#include "ui/theme.h"

#include <QPainter>
#include <QTextBoundaryFinder>

QString AccountAvatar::initialOf(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    // An "e" followed by a combining accent ends at 2, so both code units are kept.
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

QString AccountAvatar::greetingName(const std::optional<QString> &displayName, const std::optional<QString> &email) {
    if (displayName && !displayName->isEmpty())
        return *displayName;
    const QString mail = email.value_or(QString());
    const qsizetype at = mail.indexOf(QLatin1Char('@'));
    // With "@" in first place this is empty, and initialOf() then gives "?".
    return at >= 0 ? mail.left(at) : mail;
}

AccountAvatar::AccountAvatar(const std::optional<QString> &photoPath, const QString &name, int size, QWidget *parent)
    : InitialsTile(name, size, parent) {
    setObjectName(QStringLiteral("accountAvatar"));
    setText(initialOf(name));
    setRole(ColorRole::Primary);
    setRound(true);
    if (photoPath && !photoPath->isEmpty()) {
        // Drawn over the initial: nothing while it loads, and the initial
        // stays in view when the picture cannot be fetched.
        m_photo = new RemoteImage(*photoPath, {double(size), double(size), std::nullopt}, nullptr, this);
        // Half the side makes a circle; dividing by 2.0 keeps the half of an odd size, 41 giving
        // 20.5.
        m_photo->setCornerRadius(size / 2.0);
        m_photo->setGeometry(0, 0, size, size);
        m_photo->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}
