#pragma once

// What waits on the user, gathered from every area that knows some (stock
// out, pending orders, unread messages, late quotes) and read by the ledger's
// summary. Each area hands its source over here at start-up; the ledger asks
// here. A source registered twice under the same key replaces the first one.
// Sources learn whether the caller administers the book: some work waits on
// its admins alone (the customers' messages).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace standin {

class Db;

struct AlertCount {
    qint64 count = 0;
    QStringList names;
};
using AlertSource = std::function<std::optional<AlertCount>(Db &db, qint64 bookId, bool admin)>;
void setAlertSource(const QString &kind, AlertSource source);
// A source that counts what is late needs the server's clock, which tests move.
using TimedAlertSource = std::function<std::optional<AlertCount>(Db &db, qint64 bookId, bool admin, const QDateTime &now)>;
void setTimedAlertSource(const QString &kind, TimedAlertSource source);

// Every source's count above zero, by kind.
std::vector<std::pair<QString, AlertCount>> alertsOf(Db &db, qint64 bookId, bool admin, const QDateTime &now);

} // namespace standin
