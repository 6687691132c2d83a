#pragma once

// The platform's audit trail: one row per change the server makes, kept for
// the super administrators' log. Areas record a change through core
// (core/audit_record.h), which hands it to the trail here. The row keeps who
// acted (id, e-mail and name) and the book (id and name) as they are at that
// moment, so it still reads right after either is renamed or deleted.

#include "core/audit_record.h"

#include <QJsonObject>
#include <QString>

namespace standin {

class ApiRequest;
class Db;
struct AreaSchema;

namespace audit {

// The trail's table, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// Writes one row for the request's change (the recorder core hands areas).
// Joins the caller's transaction (or makes its own).
void writeEvent(const ApiRequest &rq, const Event &event);

// One stored row, as writeEvent() fills it from a request; seeds and benchmarks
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
