/*
 * Holds the SQL for users, their sessions, memberships and photo files, as free functions that
 * take the Db and keep no state of their own. None opens a transaction: callers that need several
 * statements to hold together, such as account deletion or the claim of an invited account, wrap
 * them in one. The has_signed_in flag divides the lookups by address: 1 is an account its owner
 * has used, 0 one that was only invited. In a deletion the order counts, because booksLeavingWith
 * reads the memberships that removeMemberships erases.
 */
#include "accounts/account_store.h"

#include "accounts/accounts.h"
#include "core/db.h"

namespace standin {
namespace accounts {

namespace {

// Only an empty string becomes NULL; a single space is kept as text, so trimming is the caller's
// work.
QVariant blankAsNull(const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); }

// Column names cannot be bound as parameters, so setUserField takes them from these fixed
// literals. A new UserField needs its own case, since a value without one ends at photo_file_id.
const char *userColumn(UserField field) {
    switch (field) {
    case UserField::Email: return "email";
    case UserField::PasswordHash: return "password_hash";
    case UserField::FirstName: return "first_name";
    case UserField::LastName: return "last_name";
    case UserField::Phone: return "phone";
    case UserField::Locale: return "locale";
    case UserField::PhotoFile: break;
    }
    return "photo_file_id";
}

} // namespace

// The password hash is left out on purpose of this row's use, as userJson turns it into an answer.
// userJson reads these columns by name, so dropping one here breaks it there.
std::optional<DbRow> userRow(Db &db, qint64 userId) {
    return db.queryOne(
        "SELECT id, email, first_name, last_name, phone, locale, is_super_admin, photo_file_id FROM users WHERE id = ?",
        {userId});
}

// Lets verifyCode notice an account deleted between the sending of its code and the code's return.
bool accountExists(Db &db, qint64 userId) { return db.scalar("SELECT COUNT(*) FROM users WHERE id = ?", {userId}) > 0; }

bool hasAccount(Db &db, const QString &email) {
    return db.scalar("SELECT COUNT(*) FROM users WHERE email = ?", {email}) > 0;
}

// The account's own row does not count: if user 7 saves the address only user 7 holds, the count
// is 0 and the address is free.
bool hasAccountBesides(Db &db, const QString &email, qint64 exceptUserId) {
    return db.scalar("SELECT COUNT(*) FROM users WHERE email = ? AND id <> ?", {email, exceptUserId}) > 0;
}

bool hasSignedInAccount(Db &db, const QString &email) {
    return db.scalar("SELECT COUNT(*) FROM users WHERE email = ? AND has_signed_in = 1", {email}) > 0;
}

// Gives the id rather than a yes or no, so emailAvailable can tell whether the holder is the very
// user who asks.
std::optional<qint64> signedInAccountOf(Db &db, const QString &email) {
    const auto row = db.queryOne("SELECT id FROM users WHERE email = ? AND has_signed_in = 1", {email});
    return row ? std::optional(row->integer("id")) : std::nullopt;
}

// Stops finding the account once claimInvitedAccount or markSignedIn has set the flag, so an
// invitation can be claimed once.
std::optional<qint64> invitedAccountOf(Db &db, const QString &email) {
    const auto row = db.queryOne("SELECT id FROM users WHERE email = ? AND has_signed_in = 0", {email});
    return row ? std::optional(row->integer("id")) : std::nullopt;
}

std::optional<DbRow> loginRow(Db &db, const QString &email) {
    // The one read in these functions that returns the password hash; login verifies against it.
    return db.queryOne("SELECT id, email, password_hash, locale FROM users WHERE email = ?", {email});
}

// has_signed_in is not among the columns, so a new row takes whatever default the table gives it.
qint64 insertUser(Db &db, const NewUser &user, const QString &now) {
    return db.insert("INSERT INTO users (email, password_hash, first_name, last_name, phone, locale, created_at) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {user.email, user.passwordHash, blankAsNull(user.firstName), blankAsNull(user.lastName),
                      blankAsNull(user.phone), user.locale, now});
}

qint64 insertDemoUser(Db &db, const QString &email, const QString &passwordHash, const QString &now) {
    return db.insert("INSERT INTO users (email, password_hash, first_name, last_name, locale, created_at) "
                     "VALUES (?, ?, 'Ana', 'Demo', 'es', ?)",
                     {email, passwordHash, now});
}

// Sets the flag in the same statement as the new password, so the row is never claimed with the
// invited password still in it. It matches on the id alone: the caller must have checked that the
// account is still unclaimed.
void claimInvitedAccount(Db &db, qint64 userId, const Claim &claim) {
    db.exec("UPDATE users SET password_hash = ?, first_name = ?, last_name = ?, phone = ?, locale = ?, "
            "has_signed_in = 1 WHERE id = ?",
            {claim.passwordHash, claim.firstName, claim.lastName, claim.phone, claim.locale, userId});
}

void markSignedIn(Db &db, qint64 userId) {
    // Marked once: the statement alone, even one that changes no row, drops
    // every list kept from the accounts (a book's entries name who wrote
    // them), which the user's first screen would then wait for.
    if (db.scalar("SELECT has_signed_in FROM users WHERE id = ?", {userId}) == 0)
        db.exec("UPDATE users SET has_signed_in = 1 WHERE id = ?", {userId});
}

// The value is bound, and an empty QVariant stores NULL; that is how a photo or a blank name is
// cleared.
void setUserField(Db &db, qint64 userId, UserField field, const QVariant &value) {
    db.exec(std::string("UPDATE users SET ") + userColumn(field) + " = ? WHERE id = ?", {value, userId});
}

std::optional<qint64> photoFileOf(Db &db, qint64 userId) {
    const auto row = db.queryOne("SELECT photo_file_id FROM users WHERE id = ?", {userId});
    // An unknown user and a user without a photo give the same empty answer.
    if (!row || row->isNull("photo_file_id"))
        return std::nullopt;
    return row->integer("photo_file_id");
}

// Joins memberships to itself on the book, so the count is the number of books both are in. With
// the user in books 1 and 2 and the other in 2 and 3, it is 1.
bool shareABook(Db &db, qint64 userId, qint64 otherUserId) {
    return db.scalar("SELECT COUNT(*) FROM memberships a JOIN memberships b ON a.issue_to_track_id = b.issue_to_track_id "
                     "WHERE a.user_id = ? AND b.user_id = ?",
                     {userId, otherUserId}) > 0;
}

QList<qint64> booksLeavingWith(Db &db, qint64 userId) {
    QList<qint64> books;
    // Say the user administers book 1 with others in it, is alone in book 2 and is a plain member
    // of book 3 beside someone else: the result is 1 and 2. Book 3 stays.
    for (const DbRow &m : db.query("SELECT m.issue_to_track_id AS book FROM memberships m WHERE m.user_id = ? AND "
                                   "(m.is_admin = 1 OR NOT EXISTS (SELECT 1 FROM memberships o WHERE "
                                   "o.issue_to_track_id = m.issue_to_track_id AND o.user_id <> m.user_id))",
                                   {userId}))
        books << m.integer("book");
    return books;
}

void removeMemberships(Db &db, qint64 userId) { db.exec("DELETE FROM memberships WHERE user_id = ?", {userId}); }

std::optional<DbRow> photoFileRow(Db &db, qint64 userId) {
    // The inner join gives no row when the account has no photo or when the files row is missing.
    return db.queryOne("SELECT f.id, f.stored_name FROM users u JOIN files f ON f.id = u.photo_file_id WHERE u.id = ?",
                       {userId});
}

void dropPhoto(Db &db, qint64 userId, qint64 fileId) {
    // The reference is cleared before the file's row goes, so the account does not point at a row
    // that no longer exists.
    db.exec("UPDATE users SET photo_file_id = NULL WHERE id = ?", {userId});
    db.exec("DELETE FROM files WHERE id = ?", {fileId});
}

void deleteUserRow(Db &db, qint64 userId) { db.exec("DELETE FROM users WHERE id = ?", {userId}); }

// A session ending exactly now is already over, hence "<=".
void pruneSessions(Db &db, qint64 nowMs) { db.exec("DELETE FROM sessions WHERE expires_ms <= ?", {nowMs}); }

void insertSession(Db &db, const QString &tokenHash, qint64 userId, qint64 createdMs, qint64 expiresMs) {
    db.exec("INSERT INTO sessions (token_hash, user_id, created_ms, expires_ms) VALUES (?, ?, ?, ?)",
            {tokenHash, userId, createdMs, expiresMs});
}

} // namespace accounts
} // namespace standin
