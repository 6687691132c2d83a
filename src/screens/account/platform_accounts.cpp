/*
 * Picks and orders the accounts for a search, and derives the name and initials an account shows.
 * The functions read only their arguments and return new values, so a caller asks again when its
 * list, query or order changes.
 */
#include "screens/account/platform_accounts.h"

#include <QRegularExpression>

#include <algorithm>

namespace platform_accounts {

namespace {

// Expects a needle already in lower case, since only the account's side is lowered here; a missing
// name or business name counts as empty text.
bool platformAccountHolds(const PlatformAdminAccount &a, const QString &needle) {
    if (a.name.value_or(QString()).toLower().contains(needle) || a.email.toLower().contains(needle))
        return true;
    return std::any_of(a.activities.begin(), a.activities.end(), [&](const PlatformAdminActivity &b) {
        return b.name.toLower().contains(needle) || b.businessName.value_or(QString()).toLower().contains(needle);
    });
}

} // namespace

QList<PlatformAdminAccount> matching(const QList<PlatformAdminAccount> &accounts, const QString &query,
                                     PlatformAccountSort sort) {
    const QString needle = query.trimmed().toLower();
    QList<PlatformAdminAccount> out;
    for (const PlatformAdminAccount &a : accounts)
        if (needle.isEmpty() || platformAccountHolds(a, needle))
            out.append(a);
    const bool newestFirst = sort == PlatformAccountSort::Recent;
    // Accounts of January, no date and March come out as March, January, undated for Recent, and
    // as undated, January, March for Oldest. Two undated ones compare equal.
    std::stable_sort(out.begin(), out.end(), [newestFirst](const PlatformAdminAccount &x, const PlatformAdminAccount &y) {
        if (x.createdAt.has_value() != y.createdAt.has_value())
            return newestFirst ? x.createdAt.has_value() : !x.createdAt.has_value();
        if (!x.createdAt)
            return false;
        return newestFirst ? *x.createdAt > *y.createdAt : *x.createdAt < *y.createdAt;
    });
    return out;
}

QString displayName(const PlatformAdminAccount &account) {
    const QString name = account.name.value_or(QString()).trimmed();
    return name.isEmpty() ? account.email : name;
}

QString initials(const QString &text) {
    static const QRegularExpression cuts(QStringLiteral("[\\s@._-]+"));
    // A leading or doubled cut leaves no empty word: "_ana" gives "A", "Ana María Pérez" gives
    // "AM", and "@" has no word at all.
    const QStringList words = text.trimmed().split(cuts, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString out = words.at(0).left(1).toUpper();
    if (words.size() > 1)
        out += words.at(1).left(1).toUpper();
    return out;
}

} // namespace platform_accounts
