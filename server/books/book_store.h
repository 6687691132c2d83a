#pragma once

// The books ("issues to track"): their table, and every read and write of it
// the books area makes. The accounts make and delete books through here.

#include "core/book_facts.h"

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
} // namespace books

// One book as the given member sees it (favourite and isAdmin are that member's).
// 404 "not_found" when the user is not a member.
QJsonObject bookJson(Db &db, qint64 bookId, qint64 userId);
QJsonArray booksJson(Db &db, qint64 userId);

struct NewBook {
    QString name;
    QString currency = QStringLiteral("PEN");
    QString kind = QStringLiteral("personal");
    QString country = QStringLiteral("PE");
    QString timezone = QStringLiteral("America/Lima");
    QString themeColor = QStringLiteral("green");
};
// Creates the book with its creator as admin; call inside a transaction when
// it is part of more work.
qint64 createBook(ServerContext &ctx, qint64 ownerUserId, const NewBook &book);
// Deletes the book and everything in it; answers the counts the app shows.
QJsonObject deleteBook(ServerContext &ctx, qint64 bookId);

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

bool isCurrencyCode(const QString &code);

// ---- the demo's two businesses, as its account's seed fills them in

// The Peruvian shop in Lince, with its RUC and owner.
void fillDemoShop(Db &db, qint64 bookId, const QString &legalName, const QString &ruc, const QString &location);
struct DemoCafe {
    QString legalName;
    QString street;
    QString city;
    QString state; // its two letters
    QString postalCode;
};
// The café in Austin: its sales-tax address is the place it stands, ZIP code
// included, so the rate lookup reads the state from it.
void fillDemoCafe(Db &db, qint64 bookId, const DemoCafe &cafe);

// A shop the demo lists in the marketplace; a location the book already has
// is kept.
struct DemoListing {
    QVariant location;
    double latitude = 0;
    double longitude = 0;
    QVariant blurb;
    bool delivers = false;
    QVariant deliveryArea;
    QVariant deliveryNote;
};
void listDemoShop(Db &db, qint64 bookId, const DemoListing &listing);
// The book of a new account (its only one).
qint64 firstBookOf(Db &db, qint64 userId);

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
