#pragma once

// Where the areas tell the ledger what waits on the user, what is owed and
// how to undo an entry they made: each area hands its source over here at
// start-up, and the ledger asks here, so no area reaches into the ledger to
// be counted. A source registered twice under the same key replaces the
// first one; until one is, there is nothing of that kind.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace standin {

class Db;
struct Voice;

namespace hooks {

// Sources learn whether the caller administers the book: some work waits on
// its admins alone (the customers' messages).
struct AlertCount {
    qint64 count = 0;
    QStringList names;
};
using AlertSource = std::function<std::optional<AlertCount>(Db &db, qint64 bookId, bool admin)>;
void setAlertSource(const QString &kind, AlertSource source);
// A source that counts what is late needs the server's clock, which tests move.
using TimedAlertSource = std::function<std::optional<AlertCount>(Db &db, qint64 bookId, bool admin, const QDateTime &now)>;
void setTimedAlertSource(const QString &kind, TimedAlertSource source);
// Every source, by kind.
QMap<QString, TimedAlertSource> alertSources();

struct OwedCents {
    qint64 toUs = 0;
    qint64 byUs = 0;
};
// What is owed can grow with time (late fees), so a source reads the server's clock too.
using OwedSource = std::function<OwedCents(Db &db, qint64 bookId, const QDateTime &now)>;
void setOwedSource(const QString &key, OwedSource source);
QMap<QString, OwedSource> owedSources();

// An entry another record made leaves the ledger only with that record, so the
// record and its entries stay whole. The area that made it tells the user what
// to undo, in the request's language; other areas answer nothing.
struct MadeEntry {
    qint64 bookId = 0;
    qint64 id = 0;
    QString originKind;
    qint64 originId = 0;
};
using UndoAdvice = std::function<std::optional<QString>(Db &db, const MadeEntry &entry, const Voice &say)>;
void setUndoAdvice(const QString &key, UndoAdvice advice);
QMap<QString, UndoAdvice> undoAdvices();

} // namespace hooks
} // namespace standin
