#pragma once

// A book of many ledger entries on the stand-in server, written straight into
// its database (the entry endpoint would take minutes for 50,000 entries).

#include "support/server_fixture.h"

#include "core/db.h"
#include "core/server_context.h"
#include "core/stand_in_server.h"

#include <QDateTime>

namespace bench {

inline void seedEntries(ServerFixture &server, qint64 bookId, qint64 userId, int count) {
    standin::ServerContext &ctx = *server.server().context();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    static const char *const kCategories[] = {"Food", "Transport", "Comida", "Bills", "Salary", "Mercadería"};
    ctx.db().transaction([&] {
        for (int i = 0; i < count; ++i)
            ctx.db().exec("INSERT INTO transactions (issue_to_track_id, type, amount_cents, description, "
                          "category, occurred_at, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                          {bookId, i % 3 ? QStringLiteral("expense") : QStringLiteral("income"),
                           qint64(100 + (i * 37) % 90000), QStringLiteral("Entry %1 · café").arg(i),
                           QString::fromUtf8(kCategories[i % 6]), standin::isoInstant(now.addSecs(-qint64(i) * 1700)), userId,
                           ctx.nowText()});
    });
}

} // namespace bench
