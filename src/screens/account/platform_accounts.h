#pragma once

#include "models/team.h"

#include <QList>
#include <QString>

// The platform console's account list apart from its widgets: the search,
// the two orders, the name an account shows and its initials.

// In menu order; the first is the default.
enum class PlatformAccountSort { Recent, Oldest };

namespace platform_accounts {

// The accounts whose name, e-mail, or one book's name or business name holds
// the query (any case; an empty query keeps all), in the order asked: newest
// first with the undated last, or oldest first with the undated first. A
// copy; accounts that compare equal keep the server's order.
QList<PlatformAdminAccount> matching(const QList<PlatformAdminAccount> &accounts, const QString &query,
                                     PlatformAccountSort sort);
// The account's name trimmed, or its e-mail when that is empty.
QString displayName(const PlatformAdminAccount &account);
// Up to two letters from the first two words of the text, cut at blanks,
// "@", ".", "_" and "-": "ana.perez@x.com" gives "AP"; "?" for no word.
QString initials(const QString &text);

} // namespace platform_accounts
