#pragma once

// The books as the accounts and the demo's seeds use them: a new account's
// first book, the books that go with a deleted account, the books an account
// answers with, and the demo's businesses filled in. The books area keeps
// their table and hands its keeper over here at start-up; the others call
// here rather than include it (a book's facts: core/book_facts.h). A call
// made inside the caller's transaction joins it.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace standin {

class Db;
class ServerContext;

struct NewBook {
    QString name;
    QString currency = QStringLiteral("PEN");
    QString kind = QStringLiteral("personal");
    QString country = QStringLiteral("PE");
    QString timezone = QStringLiteral("America/Lima");
    QString themeColor = QStringLiteral("green");
};

bool isCurrencyCode(const QString &code);

// The café in Austin: its sales-tax address is the place it stands, ZIP code
// included, so the rate lookup reads the state from it.
struct DemoCafe {
    QString legalName;
    QString street;
    QString city;
    QString state; // its two letters
    QString postalCode;
};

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

namespace books {

// What the books area hands over; each member does what the function of the
// same name below says.
struct Keeper {
    std::function<QJsonArray(Db &, qint64 userId)> booksJson;
    std::function<qint64(ServerContext &, qint64 ownerUserId, const NewBook &)> createBook;
    std::function<QJsonObject(ServerContext &, qint64 bookId)> deleteBook;
    std::function<qint64(Db &, qint64 userId)> firstBookOf;
    std::function<void(Db &, qint64 bookId, const QString &legalName, const QString &ruc, const QString &location)> fillDemoShop;
    std::function<void(Db &, qint64 bookId, const DemoCafe &)> fillDemoCafe;
    std::function<void(Db &, qint64 bookId, const DemoListing &)> listDemoShop;
};
void setKeeper(Keeper keeper);

} // namespace books

// Every book the user is a member of, as that member sees it.
QJsonArray booksJson(Db &db, qint64 userId);
// Creates the book with its creator as admin; call inside a transaction when
// it is part of more work.
qint64 createBook(ServerContext &ctx, qint64 ownerUserId, const NewBook &book);
// Deletes the book and everything in it; answers the counts the app shows.
QJsonObject deleteBook(ServerContext &ctx, qint64 bookId);
// The book of a new account (its only one).
qint64 firstBookOf(Db &db, qint64 userId);

// The demo's Peruvian shop in Lince, with its RUC and owner.
void fillDemoShop(Db &db, qint64 bookId, const QString &legalName, const QString &ruc, const QString &location);
void fillDemoCafe(Db &db, qint64 bookId, const DemoCafe &cafe);
void listDemoShop(Db &db, qint64 bookId, const DemoListing &listing);

} // namespace standin
