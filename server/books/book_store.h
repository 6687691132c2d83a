#pragma once

// The books ("issues to track"): their table, and every read and write of it
// the books area makes. The accounts make and delete books through here.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace standin {

class Db;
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
// How many books the user is a member of.
qint64 bookCountOf(Db &db, qint64 userId);
// The book's logo file, if it has one.
std::optional<qint64> logoFileOf(Db &db, qint64 bookId);
// Gives the book a new logo (0: none), deleting the one it had.
void setLogo(ServerContext &ctx, qint64 bookId, qint64 fileId);

bool isCurrencyCode(const QString &code);

} // namespace standin
