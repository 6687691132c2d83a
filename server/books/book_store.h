#pragma once

// The books ("issues to track"): their table, and every read and write of it
// the books area makes. The accounts make and delete books through core
// (core/book_keeping.h).

#include "core/book_facts.h"
#include "core/book_keeping.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace standin {

class Db;
class DbRow;
class ServerContext;
struct AreaSchema;

namespace books {
AreaSchema schema();

// What the accounts and the demo's seeds ask of the books goes through core
// (core/book_keeping.h); this is the keeper the books area hands over there.
Keeper bookKeeper();

// What core/book_keeping.h's functions of the same names do, for the books
// area's own routes.
namespace store {
QJsonArray booksJson(Db &db, qint64 userId);
qint64 createBook(ServerContext &ctx, qint64 ownerUserId, const NewBook &book);
QJsonObject deleteBook(ServerContext &ctx, qint64 bookId);
} // namespace store
} // namespace books

// One book as the given member sees it (favourite and isAdmin are that member's).
// 404 "not_found" when the user is not a member.
QJsonObject bookJson(Db &db, qint64 bookId, qint64 userId);

// Sets the columns of a book's settings, each to its checked value; the
// columns come from the area's own table of settings, never from a request.
void setBookColumns(Db &db, qint64 bookId, const QList<std::pair<const char *, QVariant>> &columns);
// Stars or unstars the book for one member; false when the user is not one.
bool setFavourite(Db &db, qint64 userId, qint64 bookId, bool favourite);
// The book's facts as core hands them to every area (core/book_facts.h);
// nothing when there is no such book.
std::optional<BookFacts> readBookFacts(Db &db, qint64 bookId);
// How many books the user is a member of.
qint64 bookCountOf(Db &db, qint64 userId);
// The book's logo file, if it has one.
std::optional<qint64> logoFileOf(Db &db, qint64 bookId);
// Gives the book a new logo (0: none), deleting the one it had.
void setLogo(ServerContext &ctx, qint64 bookId, qint64 fileId);

// ---- the whole platform, as a super administrator reads it

struct PlatformTotals {
    qint64 books = 0;
    qint64 accounts = 0;
    qint64 memberships = 0;
    qint64 admins = 0; // accounts that administer at least one book
};
PlatformTotals platformTotals(Db &db);
// user_id, id, name, kind, theme_color, currency, business_name and
// member_count of every book each account administers, by account and book.
std::vector<DbRow> administeredBookRows(Db &db);
// id, email, first_name, last_name and created_at of the accounts that
// administer a book, newest first.
std::vector<DbRow> adminAccountRows(Db &db);

} // namespace standin
