#include "core/idempotency.h"

#include "core/api_router.h"
#include "core/db.h"

namespace standin {

bool isClientKey(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._:-]{1,100}$"));
    return re.match(text).hasMatch();
}

QString idempotencyKey(const ApiRequest &rq) {
    const QString key = rq.header("Idempotency-Key").trimmed();
    if (!key.isEmpty() && !isClientKey(key))
        throw ApiError(400, QStringLiteral("invalid_field"),
                       rq.tr("La clave de la operación no es válida.", "The operation's key is not valid."),
                       QStringLiteral("Idempotency-Key"));
    return key;
}

OnceOutcome recordOnce(ApiRequest &rq, const char *kind, const std::function<qint64()> &create) {
    const QString key = idempotencyKey(rq);
    Db &db = rq.ctx().db();
    const QString what = QString::fromLatin1(kind);
    return db.transaction([&] {
        if (key.isEmpty())
            return OnceOutcome{create(), false};
        const qint64 earlier =
            db.scalar("SELECT record_id FROM idempotency_keys WHERE issue_to_track_id = ? AND kind = ? AND key = ?",
                      {rq.bookId(), what, key});
        if (earlier > 0)
            return OnceOutcome{earlier, true};
        const qint64 id = create();
        db.exec("INSERT INTO idempotency_keys (issue_to_track_id, kind, key, record_id, created_at) "
                "VALUES (?, ?, ?, ?, ?)",
                {rq.bookId(), what, key, id, rq.ctx().nowText()});
        return OnceOutcome{id, false};
    });
}

} // namespace standin
