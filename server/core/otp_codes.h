#pragma once

#include "core/db.h"

#include <QString>

namespace standin {

class ServerContext;

// E-mailed six-digit codes: for signing in ("login"), signing up ("register"),
// deleting the account ("account_delete") and deleting a book ("book_delete").
// A code is stored only as a salted digest, expires, is used once and allows a
// few wrong tries; a new one can be asked for after a spacing.
class OtpCodes {
public:
    explicit OtpCodes(ServerContext &ctx) : m_ctx(ctx) {}

    // Opens a new challenge (older open ones of the same address and purpose
    // close) and mails its code. payload is kept for the one who consumes it.
    void issue(const QString &email, const QString &purpose, qint64 userId, qint64 bookId, const QString &payload,
               const QString &locale);
    // A fresh code for the newest open challenge, mailed in locale (the
    // challenge's when empty); 404 "no_pending_code", 429 "resend_too_soon"
    // with the seconds to wait.
    void resend(const QString &email, const QString &purpose, const QString &locale);
    // Uses up the code and returns its challenge row (user_id, issue_to_track_id, payload).
    // 400 "bad_code" (wrong, expired, used), 429 "too_many_attempts" (this
    // code's tries are spent, or, with the seconds to wait, the address's
    // budget of wrong codes in the window; the budget is checked before the
    // code, so a right guess past it is refused too). Runs its own
    // transaction: call it before, not inside, the work the code unlocks, so
    // a wrong try is counted even though the caller's work never starts.
    DbRow consume(const QString &email, const QString &purpose, const QString &code, qint64 bookId = 0);

private:
    void mailCode(const QString &email, const QString &purpose, const QString &code, const QString &locale);

    ServerContext &m_ctx;
};

} // namespace standin
