#pragma once

// The platform's audit trail: one row per change the server makes, kept for
// the super administrators' log. A route records its change with one call,
// inside the change's own transaction, so the change and its row are stored
// or dropped together:
//
//     db.transaction([&] {
//         ... the change ...
//         audit::record(rq, {.action = "order.accepted", .entityType = "order", .entityId = id,
//                            .context = {{"status", status}}});
//     });
//
// Actions are "<family>.<verb>" in lower case ("debt.paid", "member.removed").
// The row keeps who acted (id, e-mail and name) and the book (id and name) as
// they are at that moment, so it still reads right after either is renamed or
// deleted. The context says what the change was about; it must never carry a
// secret: keys that name one (a password, a code, a token, a secret, an OTP)
// are dropped, at any depth, whatever the caller passes.

#include <QJsonObject>
#include <QString>

namespace standin {

class ApiRequest;
class Db;
struct AreaSchema;

namespace audit {

// The trail's table, made or grown at every start (ServerArea::schema).
AreaSchema schema();

struct Event {
    const char *action = "";     // e.g. "debt.created"
    const char *entityType = ""; // what was acted on ("debt"); empty for nothing in particular
    qint64 entityId = 0;         // its id; 0 for none
    QJsonObject context = {};    // what the log shows of the change; amounts through centsJson()
    qint64 userId = 0;           // who acted; 0: the request's caller (give it on sign-in routes)
    qint64 bookId = -1;          // the book; -1: the request's book, 0: none
};

// Writes one row. Joins the caller's transaction (or makes its own).
void record(const ApiRequest &rq, const Event &event);

// One stored row, as record() fills it from a request; seeds and benchmarks
// that have no request write rows through it.
struct Row {
    qint64 userId = 0; // 0: nobody
    QString userEmail;
    QString userName;
    qint64 bookId = 0; // 0: no book
    QString bookName;
    QString action;
    QString entityType;
    qint64 entityId = 0;
    QJsonObject context;
    QString ipAddress;
    QString createdAt; // isoInstant()
};
void write(Db &db, const Row &row);

// The context as it is stored: keys that name a secret taken out.
QJsonObject withoutSecrets(const QJsonObject &context);

} // namespace audit
} // namespace standin
