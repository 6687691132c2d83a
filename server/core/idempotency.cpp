/*
 * Makes a create call repeatable by looking its key up before running it and storing the key with
 * the new record's id afterwards. The short recordOnce takes book and key from the request and
 * passes them to the long one, so a malformed key is refused before the transaction opens. Lookup,
 * creation and key insert share that transaction.
 */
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

void requireSameRequest(const ApiRequest &rq, const QVariant &keptDigest, const QString &field) {
    if (keptDigest.isValid() && keptDigest.toString() != rq.contentDigest())
        throw ApiError(422, QStringLiteral("idempotency_key_reused"),
                       rq.tr("La clave de esta operación ya se usó con otros datos: no se registró nada.",
                             "This operation's key was already used with other data: nothing was recorded."),
                       field);
}

OnceOutcome recordOnce(ApiRequest &rq, const char *kind, const std::function<qint64()> &create) {
    return recordOnce(rq, rq.bookId(), idempotencyKey(rq), kind, create);
}

OnceOutcome recordOnce(ApiRequest &rq, qint64 bookId, const QString &key, const char *kind,
                       const std::function<qint64()> &create) {
    Db &db = rq.ctx().db();
    const QString what = QString::fromLatin1(kind);
    return db.transaction([&] {
        // No key means nothing to look up or keep, but create still runs inside the transaction.
        if (key.isEmpty())
            return OnceOutcome{create(), false};
        const QString digest = rq.contentDigest();
        // Book and kind are part of the lookup, so the same key may serve a different kind of
        // record or another book.
        const auto earlier = db.queryOne("SELECT record_id, request_digest FROM idempotency_keys "
                                         "WHERE issue_to_track_id = ? AND kind = ? AND key = ?",
                                         {bookId, what, key});
        if (earlier) {
            // Has to come before the return: it throws if the digests differ, so an old id is not
            // given as the answer to a different request.
            requireSameRequest(rq, earlier->value("request_digest"), QStringLiteral("Idempotency-Key"));
            return OnceOutcome{earlier->integer("record_id"), true};
        }
        const qint64 id = create();
        // If this or create throws, the transaction keeps neither record nor key, and a retry
        // starts afresh. Once kept with record 42, a repeat returns {42, true}, status 200,
        // without running create.
        db.exec("INSERT INTO idempotency_keys (issue_to_track_id, kind, key, record_id, created_at, request_digest) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {bookId, what, key, id, rq.ctx().nowText(), digest});
        return OnceOutcome{id, false};
    });
}

} // namespace standin
