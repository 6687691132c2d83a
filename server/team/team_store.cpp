// The team's rows.

#include "team/team_store.h"

#include "core/db.h"

namespace standin {

namespace {

// Ends in an open WHERE whose first parameter is the book, so callers append an AND or an ORDER
// BY. The last two columns serve the invitation check made on a memberRow.
const char *const kMemberSelect =
    "SELECT u.id, u.email, u.first_name, u.last_name, u.photo_file_id, m.is_admin, u.invited_by, u.has_signed_in "
    "FROM memberships m JOIN users u ON u.id = m.user_id WHERE m.issue_to_track_id = ?";

// ?1 the caller, ?2 the book.
const char *const kKnownPeople =
    "SELECT u.id, u.email, u.first_name, u.last_name, u.photo_file_id FROM users u "
    "WHERE u.id <> ?1 "
    "AND EXISTS (SELECT 1 FROM memberships theirs JOIN memberships mine "
    "  ON mine.issue_to_track_id = theirs.issue_to_track_id AND mine.user_id = ?1 "
    "  WHERE theirs.user_id = u.id AND theirs.issue_to_track_id <> ?2) "
    "AND NOT EXISTS (SELECT 1 FROM memberships here WHERE here.user_id = u.id AND here.issue_to_track_id = ?2)";

} // namespace

namespace team {

// With a user id it yields one row, or none if that account is not in the book. Without one it
// lists the whole book in membership order.
void eachMember(Db &db, qint64 bookId, std::optional<qint64> userId, const std::function<void(const DbCursor &)> &row) {
    if (userId)
        db.each(std::string(kMemberSelect) + " AND u.id = ?", {bookId, *userId}, row);
    else
        db.each(std::string(kMemberSelect) + " ORDER BY m.id", {bookId}, row);
}

std::optional<DbRow> memberRow(Db &db, qint64 bookId, qint64 userId) {
    return db.queryOne(std::string(kMemberSelect) + " AND u.id = ?", {bookId, userId});
}

// Counts the user's memberships in books the admin does not administer. In books 3 and 5 with an
// admin of 3 only, the count is 1 and the answer false. A user in no book gives true.
bool onlyInBooksAdministeredBy(Db &db, qint64 userId, qint64 adminId) {
    return db.scalar("SELECT COUNT(*) FROM memberships t WHERE t.user_id = ? AND NOT EXISTS (SELECT 1 FROM memberships "
                     "c WHERE c.user_id = ? AND c.issue_to_track_id = t.issue_to_track_id AND c.is_admin = 1)",
                     {userId, adminId}) == 0;
}

qint64 adminCountOf(Db &db, qint64 bookId) {
    return db.scalar("SELECT COUNT(*) FROM memberships WHERE issue_to_track_id = ? AND is_admin = 1", {bookId});
}

void handOverRecords(Db &db, qint64 bookId, qint64 fromUserId, qint64 toUserId) {
    // Tables are found by their columns, so a new table with both is covered without a change
    // here. A table name cannot be a bound parameter, hence the quoted text.
    for (const QString &table : db.tablesWith({QStringLiteral("issue_to_track_id"), QStringLiteral("created_by")}))
        db.exec("UPDATE \"" + table.toStdString() + "\" SET created_by = ? WHERE issue_to_track_id = ? AND created_by = ?",
                {toUserId, bookId, fromUserId});
}

void removeMembership(Db &db, qint64 bookId, qint64 userId) {
    // Only the link to this book goes; the account and its other memberships stay.
    db.exec("DELETE FROM memberships WHERE user_id = ? AND issue_to_track_id = ?", {userId, bookId});
}

void insertMembership(Db &db, qint64 bookId, qint64 userId, bool admin, const QString &now) {
    db.exec("INSERT INTO memberships (user_id, issue_to_track_id, is_admin, favourite, created_at) "
            "VALUES (?, ?, ?, 0, ?)",
            {userId, bookId, admin, now});
}

std::vector<DbRow> knownPeopleRows(Db &db, qint64 callerId, qint64 bookId) {
    // Joining a null with || gives null, so coalesce keeps people with only one name in their
    // place. Those with no name sort first, by e-mail.
    return db.query(std::string(kKnownPeople) +
                        " ORDER BY lower(trim(coalesce(u.first_name, '') || ' ' || coalesce(u.last_name, ''))), u.email",
                    {callerId, bookId});
}

bool isKnownPerson(Db &db, qint64 callerId, qint64 bookId, qint64 userId) {
    // Built on the same query as the list, so whoever is offered there can be added, and nobody
    // else. The numbered parameters let ?1 and ?2 repeat inside it.
    return db.scalar(std::string("SELECT COUNT(*) FROM (") + kKnownPeople + " AND u.id = ?3)",
                     {callerId, bookId, userId}) > 0;
}

qint64 insertInvitedUser(Db &db, const InvitedUser &user, const QString &now) {
    // The literal 0 marks the account as never signed in, which mayCorrectInvitation relies on.
    return db.insert("INSERT INTO users (email, password_hash, first_name, last_name, locale, invited_by, has_signed_in, "
                     "created_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?)",
                     {user.email, user.passwordHash, user.firstName, user.lastName, user.locale, user.invitedBy, now});
}

std::optional<qint64> userIdByEmail(Db &db, const QString &email) {
    // No row is an ordinary result: it tells addMember to create an account.
    const auto row = db.queryOne("SELECT id FROM users WHERE email = ?", {email});
    return row ? std::optional(row->integer("id")) : std::nullopt;
}

std::optional<DbRow> userNamesRow(Db &db, qint64 userId) {
    // The e-mail is read too because nameOf falls back on it when both names are blank.
    return db.queryOne("SELECT first_name, last_name, email FROM users WHERE id = ?", {userId});
}

} // namespace team
} // namespace standin
