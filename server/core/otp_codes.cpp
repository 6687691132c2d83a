/*
 * Issues, renews and checks one-time codes sent by e-mail. The code itself goes out in the mail,
 * while its challenge row keeps a salt and a digest that consume() recomputes from what the user
 * typed. Wrong tries count twice: on the challenge, where a new code starts again from zero, and
 * per address in otp_wrong_codes, which outlives the challenge. Database work runs in a
 * transaction, and the mail follows once it has finished.
 */
#include "core/otp_codes.h"

#include "core/api_error.h"
#include "core/mail_drop.h"
#include "core/security.h"
#include "core/server_context.h"

#include <algorithm>

namespace standin {

namespace {
// issue(), resend() and consume() must all build the digest this way; changing the separator or
// the order would make the codes already mailed fail.
QString digest(const QString &salt, const QString &code) {
    return security::sha256Hex((salt + QLatin1Char(':') + code).toUtf8());
}

// Exact match: "en-US" or "EN" gets the Spanish texts.
bool english(const QString &locale) { return locale == QLatin1String("en"); }
} // namespace

void OtpCodes::issue(const QString &email, const QString &purpose, qint64 userId, qint64 bookId, const QString &payload,
                     const QString &locale) {
    const QString code = security::sixDigitCode();
    const QString salt = security::randomName();
    const qint64 now = m_ctx.nowMs();
    // Closing the old challenges and inserting the new one belong together, so the address is not
    // left without an open code, or with two, for this purpose.
    m_ctx.db().transaction([&] {
        m_ctx.db().exec("UPDATE otp_challenges SET consumed = 1 WHERE email = ? AND purpose = ? AND consumed = 0",
                        {email, purpose});
        // A user or book id of 0 or less is stored as NULL. The TTL is widened to 64 bits before
        // it is multiplied into milliseconds.
        m_ctx.db().insert(
            "INSERT INTO otp_challenges (email, purpose, user_id, issue_to_track_id, payload, code_salt, code_hash, "
            "expires_ms, sent_ms, attempts, consumed, locale) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)",
            {email, purpose, userId > 0 ? QVariant(userId) : QVariant(), bookId > 0 ? QVariant(bookId) : QVariant(),
             payload, salt, digest(salt, code), now + qint64(m_ctx.options().codeTtlSeconds) * 1000, now, locale});
    });
    // Mailed after the transaction: if that throws, no code goes out that has no row to match it.
    mailCode(email, purpose, code, locale);
}

// Renews the open row in place, so its user, book and payload carry over. Rows in otp_wrong_codes
// stay, so asking for new codes does not refill the address's budget of wrong tries.
void OtpCodes::resend(const QString &email, const QString &purpose, const QString &locale) {
    const QString code = security::sixDigitCode();
    const QString salt = security::randomName();
    const qint64 now = m_ctx.nowMs();
    QString mailTo;
    QString mailLocale = locale;
    m_ctx.db().transaction([&] {
        // The expiry is not part of the condition: a challenge that ran out unused can still be
        // renewed.
        const auto row = m_ctx.db().queryOne(
            "SELECT id, email, sent_ms, locale FROM otp_challenges WHERE email = ? AND purpose = ? AND consumed = 0 "
            "ORDER BY id DESC LIMIT 1",
            {email, purpose});
        if (!row)
            throw ApiError(404, QStringLiteral("no_pending_code"));
        const qint64 wait = row->integer("sent_ms") + qint64(m_ctx.options().resendSpacingSeconds) * 1000 - now;
        if (wait > 0) {
            // Rounded up so that a client waiting the stated time is not refused again: with a
            // spacing of 60 s and 45.5 s gone, wait is 14500 ms and the answer is 15 s.
            const qint64 seconds = (wait + 999) / 1000;
            throw ApiError(429, QStringLiteral("resend_too_soon"),
                           Bilingual{QStringLiteral("Espera %1 s antes de pedir otro código.").arg(seconds),
                                     QStringLiteral("Wait %1 s before asking for a new code.").arg(seconds)},
                           std::chrono::seconds(seconds));
        }
        // A new code resets the tries and the expiry; the old code stops working.
        m_ctx.db().exec(
            "UPDATE otp_challenges SET code_salt = ?, code_hash = ?, expires_ms = ?, sent_ms = ?, attempts = 0 "
            "WHERE id = ?",
            {salt, digest(salt, code), now + qint64(m_ctx.options().codeTtlSeconds) * 1000, now, row->integer("id")});
        // Copied out because the row is gone by the time the mail is sent. A locale given by the
        // caller wins for this mail but is not written back to the challenge.
        mailTo = row->text("email");
        if (mailLocale.isEmpty())
            mailLocale = row->text("locale");
    });
    mailCode(mailTo, purpose, code, mailLocale);
}

DbRow OtpCodes::consume(const QString &email, const QString &purpose, const QString &code, qint64 bookId) {
    const qint64 now = m_ctx.nowMs();
    const int maxAttempts = m_ctx.options().codeMaxAttempts;
    const qint64 windowStart = now - qint64(m_ctx.options().wrongCodeWindowSeconds) * 1000;
    // A wrong code leaves by returning an empty row, not by throwing, so the transaction ends
    // normally with the try counted; bad_code is thrown afterwards, outside it.
    DbRow used = m_ctx.db().transaction([&]() -> DbRow {
        // With a book id, the challenge must have been opened for that book, so a code asked for
        // one book does not work on another. With 0 the book is not compared.
        const auto row =
            bookId > 0
                ? m_ctx.db().queryOne("SELECT * FROM otp_challenges WHERE email = ? AND purpose = ? AND consumed = 0 "
                                      "AND issue_to_track_id = ? ORDER BY id DESC LIMIT 1",
                                      {email, purpose, bookId})
                : m_ctx.db().queryOne("SELECT * FROM otp_challenges WHERE email = ? AND purpose = ? AND consumed = 0 "
                                      "ORDER BY id DESC LIMIT 1",
                                      {email, purpose});
        // Guessing needs an open code, so only wrong tries against one count:
        // nobody can spend an address's budget without its password.
        if (!row || row->integer("expires_ms") <= now)
            return DbRow();
        // Checked before the digest, so the right code is refused too once the tries are spent.
        // With a limit of 5, the fifth wrong code still gets bad_code and the sixth call gets this
        // answer.
        if (row->integer("attempts") >= maxAttempts)
            throw ApiError(429, QStringLiteral("too_many_attempts"),
                           Bilingual{QStringLiteral("Demasiados códigos incorrectos. Pide un código nuevo."),
                                     QStringLiteral("Too many wrong codes. Ask for a new code.")});
        // Clears what has left the window, for every address, so the count and the oldest time
        // read next cover the window alone.
        m_ctx.db().exec("DELETE FROM otp_wrong_codes WHERE at_ms <= ?", {windowStart});
        const auto wrong = m_ctx.db().queryOne(
            "SELECT COUNT(*) AS n, MIN(at_ms) AS first FROM otp_wrong_codes WHERE email = ?", {email});
        // The budget spans all purposes of the address, since the count has no purpose in its
        // condition.
        if (wrong->integer("n") >= m_ctx.options().wrongCodeBudget) {
            // Until the oldest wrong code leaves the window.
            const qint64 seconds = std::max<qint64>(1, (wrong->integer("first") - windowStart + 999) / 1000);
            // Rounded up as the seconds are. With a window of 3600 s and the oldest wrong code 600
            // s old, 3000 s remain, shown as 50 min; 3001 s would show 51.
            const qint64 minutes = (seconds + 59) / 60;
            throw ApiError(
                429, QStringLiteral("too_many_attempts"),
                Bilingual{QStringLiteral("Demasiados códigos incorrectos. Vuelve a intentar en %1 min.").arg(minutes),
                          QStringLiteral("Too many wrong codes. Try again in %1 min.").arg(minutes)},
                std::chrono::seconds(seconds));
        }
        // Spaces around a pasted code do not make it wrong.
        const QString trimmed = code.trimmed();
        if (!security::sameText(digest(row->text("code_salt"), trimmed), row->text("code_hash"))) {
            // Both counters move together: this one limits tries against the present code, the
            // next one limits tries across renewed codes.
            m_ctx.db().exec("UPDATE otp_challenges SET attempts = attempts + 1 WHERE id = ?", {row->integer("id")});
            m_ctx.db().exec("INSERT INTO otp_wrong_codes (email, at_ms) VALUES (?, ?)", {email, now});
            return DbRow();
        }
        // Marked used in the same transaction that checked it, so the code cannot be spent a
        // second time.
        m_ctx.db().exec("UPDATE otp_challenges SET consumed = 1 WHERE id = ?", {row->integer("id")});
        // A right code gives the address its whole budget back.
        m_ctx.db().exec("DELETE FROM otp_wrong_codes WHERE email = ?", {email});
        // The row was read before the update, so its consumed column still holds 0.
        return *row;
    });
    // Wrong, expired and used codes look the same from outside; the app has its own sentence for it.
    if (used.isEmpty())
        throw ApiError(400, QStringLiteral("bad_code"));
    return used;
}

// The lifetime is rounded up to whole minutes: 600 s reads as 10, 601 s as 11. A purpose not
// listed here gets the sign-in wording, so a new purpose needs its own branch.
void OtpCodes::mailCode(const QString &email, const QString &purpose, const QString &code, const QString &locale) {
    const int minutes = (m_ctx.options().codeTtlSeconds + 59) / 60;
    const bool en = english(locale);
    QString what;
    if (purpose == QLatin1String("register"))
        what = en ? QStringLiteral("to finish creating your account")
                  : QStringLiteral("para terminar de crear tu cuenta");
    else if (purpose == QLatin1String("account_delete"))
        what = en ? QStringLiteral("to delete your account") : QStringLiteral("para eliminar tu cuenta");
    else if (purpose == QLatin1String("book_delete"))
        what = en ? QStringLiteral("to delete an issue to track") : QStringLiteral("para eliminar un asunto a controlar");
    else
        what = en ? QStringLiteral("to sign in") : QStringLiteral("para iniciar sesión");
    // The two-string arg() fills %1 and %2 in one pass, leaving %3 for the minutes.
    const QString text =
        en ? QStringLiteral("Your Tarvik code %1 is %2. It expires in %3 minutes.").arg(what, code).arg(minutes)
           : QStringLiteral("Tu código de Tarvik %1 es %2. Vence en %3 minutos.").arg(what, code).arg(minutes);
    m_ctx.mail().send(email, en ? QStringLiteral("Your Tarvik code") : QStringLiteral("Tu código de Tarvik"), text);
}

} // namespace standin
