#pragma once

// A Peruvian book's issuer settings as stored: one row a book, written whole.

#include "tax/sunat_issuer.h"

#include <QString>

#include <optional>
#include <span>

namespace standin {

class Db;
struct AreaSchema;

namespace sunat {

// The issuer's tables, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// One text key of the settings: its key in the app's record, its column and
// its member.
struct IssuerField {
    const char *key;
    const char *column;
    QString Issuer::*member;
};
std::span<const IssuerField> issuerFields();

std::optional<Issuer> issuerOf(Db &db, qint64 bookId);
// Every setting of the issuer, its row made when the book has none.
void writeIssuer(Db &db, qint64 bookId, const Issuer &issuer, const QString &nowText);
// The book's flag that the app and the sale path read.
void setBookIssues(Db &db, qint64 bookId, bool issues);
bool isPeruvianBook(Db &db, qint64 bookId);

} // namespace sunat
} // namespace standin
