// Writing the audit trail (audit_trail.h); the rows go through its store.

#include "audit/audit_trail.h"

#include "audit/audit_store.h"
#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/json_text.h"
#include "core/query_terms.h"

#include <QJsonArray>

namespace standin {
namespace audit {

namespace {

bool namesSecret(const QString &key) {
    QString k = key.toLower();
    k.remove(QLatin1Char('_')).remove(QLatin1Char('-'));
    static const QStringList whole{QStringLiteral("code"), QStringLiteral("otp"), QStringLiteral("pin"),
                                   QStringLiteral("cvv"), QStringLiteral("hash")};
    static const QStringList parts{QStringLiteral("password"), QStringLiteral("passcode"), QStringLiteral("token"),
                                   QStringLiteral("secret"), QStringLiteral("otpcode"), QStringLiteral("verificationcode")};
    if (whole.contains(k))
        return true;
    for (const QString &p : parts)
        if (k.contains(p))
            return true;
    return false;
}

QJsonValue scrubbed(const QJsonValue &value) {
    if (value.isObject())
        return withoutSecrets(value.toObject());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(scrubbed(v));
        return out;
    }
    return value;
}

} // namespace

QJsonObject withoutSecrets(const QJsonObject &context) {
    QJsonObject out;
    for (auto it = context.begin(); it != context.end(); ++it)
        if (!namesSecret(it.key()))
            out.insert(it.key(), scrubbed(it.value()));
    return out;
}

void write(Db &db, const Row &row) {
    // What the free-text filter reads, folded once here rather than on every
    // row of every search.
    const QString searchText =
        fold(row.userEmail + QLatin1Char('\n') + row.userName + QLatin1Char('\n') + row.bookName);
    Row stored = row;
    stored.context = withoutSecrets(row.context);
    insertLogRow(db, stored, searchText);
}

void writeEvent(const ApiRequest &rq, const Event &event) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    Row row;
    row.userId = event.userId > 0 ? event.userId : rq.userId();
    row.bookId = event.bookId >= 0 ? event.bookId : rq.bookId();
    row.action = QString::fromLatin1(event.action);
    row.entityType = QString::fromLatin1(event.entityType);
    row.entityId = event.entityId;
    row.context = event.context;
    row.ipAddress = rq.remoteAddress();
    row.createdAt = ctx.nowText();
    db.transaction([&] {
        if (row.userId > 0) {
            if (const auto u = actorRow(db, row.userId)) {
                row.userEmail = u->text("email");
                row.userName =
                    (u->text("first_name").trimmed() + QLatin1Char(' ') + u->text("last_name").trimmed()).trimmed();
            }
        }
        if (row.bookId > 0)
            if (const auto book = findBookFacts(db, row.bookId))
                row.bookName = book->name;
        write(db, row);
    });
}

} // namespace audit

TARVIK_SERVER_AREA(audit) {
    area.schema(audit::schema());
    audit::setRecorder(&audit::writeEvent);
}

} // namespace standin
