#pragma once

// The rows behind a book's team: memberships, the accounts the team routes
// read and make, and the people an admin already works with.

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace standin {

class Db;
class DbCursor;
class DbRow;

namespace team {

// id, email, names, photo_file_id, is_admin, invited_by, has_signed_in of
// the member.
std::optional<DbRow> memberRow(Db &db, qint64 bookId, qint64 userId);
// The same columns, in MemberColumn's order, of each member (only userId's
// when given) in the order they joined, a row at a time: a team of
// thousands is read without a copy of each.
struct MemberColumn {
    enum : int { Id, Email, FirstName, LastName, PhotoFileId, IsAdmin, InvitedBy, HasSignedIn };
};
void eachMember(Db &db, qint64 bookId, std::optional<qint64> userId, const std::function<void(const DbCursor &)> &row);

// Every book the user is in is one the admin administers.
bool onlyInBooksAdministeredBy(Db &db, qint64 userId, qint64 adminId);
qint64 adminCountOf(Db &db, qint64 bookId);

// Whatever the user recorded in the book passes to the other user; other
// books are not touched.
void handOverRecords(Db &db, qint64 bookId, qint64 fromUserId, qint64 toUserId);
void removeMembership(Db &db, qint64 bookId, qint64 userId);
void insertMembership(Db &db, qint64 bookId, qint64 userId, bool admin, const QString &now);

// People in another book of the caller who are not in this one, by name
// (id, email, names, photo_file_id).
std::vector<DbRow> knownPeopleRows(Db &db, qint64 callerId, qint64 bookId);
bool isKnownPerson(Db &db, qint64 callerId, qint64 bookId, qint64 userId);

struct InvitedUser {
    QString email;
    QString passwordHash;
    QVariant firstName;
    QVariant lastName;
    QString locale;
    qint64 invitedBy = 0;
};
// An account never signed in; its new id.
qint64 insertInvitedUser(Db &db, const InvitedUser &user, const QString &now);

std::optional<qint64> userIdByEmail(Db &db, const QString &email);
// first_name, last_name and email of the account.
std::optional<DbRow> userNamesRow(Db &db, qint64 userId);

} // namespace team
} // namespace standin
