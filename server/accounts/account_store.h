#pragma once

// The rows behind accounts and sessions: every statement the accounts area
// makes over users, their sessions and their photos. A book's rows are the
// books area's (books/book_store.h).

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace standin {

class Db;
class DbRow;
struct NewUser;
enum class UserField;

namespace accounts {

// id, email, first_name, last_name, phone, locale, is_super_admin and
// photo_file_id of the account.
std::optional<DbRow> userRow(Db &db, qint64 userId);
bool accountExists(Db &db, qint64 userId);
// An account has the address, signed in or only invited.
bool hasAccount(Db &db, const QString &email);
bool hasAccountBesides(Db &db, const QString &email, qint64 exceptUserId);
// An account with the address that its owner has used.
bool hasSignedInAccount(Db &db, const QString &email);
std::optional<qint64> signedInAccountOf(Db &db, const QString &email);
// An account made by an invitation that nobody has used yet.
std::optional<qint64> invitedAccountOf(Db &db, const QString &email);
// id, email, password_hash and locale of the account with the address.
std::optional<DbRow> loginRow(Db &db, const QString &email);

// The new account's id; its blank names and phone are stored as none.
qint64 insertUser(Db &db, const NewUser &user, const QString &now);
// The demo's own account, Ana Demo, speaking Spanish.
qint64 insertDemoUser(Db &db, const QString &email, const QString &passwordHash, const QString &now);
// The sign-up's password, names, phone and language replace an invited
// account's, which is signed in from now on.
struct Claim {
    QString passwordHash;
    QVariant firstName;
    QVariant lastName;
    QVariant phone;
    QString locale;
};
void claimInvitedAccount(Db &db, qint64 userId, const Claim &claim);
void markSignedIn(Db &db, qint64 userId);

void setUserField(Db &db, qint64 userId, UserField field, const QVariant &value);
// The account's photo file, if it has one.
std::optional<qint64> photoFileOf(Db &db, qint64 userId);
// Both accounts are members of one book at least.
bool shareABook(Db &db, qint64 userId, qint64 otherUserId);

// The books that go with the account: the ones it administers and the ones
// only it is in.
QList<qint64> booksLeavingWith(Db &db, qint64 userId);
void removeMemberships(Db &db, qint64 userId);
// id and stored_name of the account's photo file.
std::optional<DbRow> photoFileRow(Db &db, qint64 userId);
// Takes the photo off the account and deletes its file's row.
void dropPhoto(Db &db, qint64 userId, qint64 fileId);
void deleteUserRow(Db &db, qint64 userId);

// Sessions past their end are dropped as a new one starts.
void pruneSessions(Db &db, qint64 nowMs);
void insertSession(Db &db, const QString &tokenHash, qint64 userId, qint64 createdMs, qint64 expiresMs);

} // namespace accounts
} // namespace standin
