#pragma once

// A create call that moves money or stock (a sale, a debt, a ticket sale) can
// reach the server twice: the server recorded it, the answer was lost on the
// way back, and the app sends the same act again. The app names the act with
// a client id minted when the user acted and sends it as the "Idempotency-Key"
// header; the server keeps the id unique per book and kind of record, and a
// repeat gets back the record made the first time instead of a second one.
// A request without the header is recorded every time, as before.
//
// The id is kept with a digest of the request it came with
// (ApiRequest::contentDigest): the same id sent with another request is a
// client's mistake, not a repeat, and recording nothing while answering as
// if it had been done would lose that request without a word.

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>

namespace standin {

class ApiRequest;

struct OnceOutcome {
    qint64 id = 0;         // the record made now, or the one made before under the key
    bool repeated = false; // nothing new was recorded
    // 201 for a new record, 200 for the one already there.
    int status() const { return repeated ? 200 : 201; }
};

// A client id as the app mints them: 1 to 100 letters, digits and "._:-".
bool isClientKey(const QString &text);

// The request's "Idempotency-Key", trimmed; empty when absent or blank. 400
// "invalid_field" naming the header when it is not a client id.
QString idempotencyKey(const ApiRequest &rq);

// A key met again: 422 "idempotency_key_reused" naming field when the key was
// kept with another request's digest; nothing when with this request's, or
// with none (kept before digests were), which is a repeat.
void requireSameRequest(const ApiRequest &rq, const QVariant &keptDigest, const QString &field);

// Runs create (which makes one record of kind in the request's book and
// returns its id) in one transaction, at most once per key: the record kept
// under the request's key when there is one, else create's new record, kept
// under the key. Without a key, create runs every time. A key kept with
// another request's digest answers 422 "idempotency_key_reused" and runs
// nothing; one kept before digests were (none) is taken as a repeat.
OnceOutcome recordOnce(ApiRequest &rq, const char *kind, const std::function<qint64()> &create);
// The same for a key the request carries elsewhere (a public form's one-time
// field), kept in bookId, which the request need not name.
OnceOutcome recordOnce(ApiRequest &rq, qint64 bookId, const QString &key, const char *kind,
                       const std::function<qint64()> &create);

} // namespace standin
