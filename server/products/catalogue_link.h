#pragma once

// The book's public price list is published under one random token: the
// shared "/m/catalog/<token>" link, the marketplace's shop page and the
// orders placed in that shop all name the book by it.

#include <QString>

#include <string>

namespace standin {

class Db;
class ServerContext;

namespace products {

// The token's form as a route pattern's capture: 256 random bits in
// base64url, the only form the server makes (security::newToken).
extern const char *const kCatalogueTokenPattern;
bool isCatalogueToken(const QString &text);

// The book's token, made the first time the price list is published.
QString publishCatalogue(ServerContext &ctx, qint64 bookId);
// The book a token names, 0 when none does (a text of any other form included).
qint64 bookOfCatalogueToken(Db &db, const QString &token);
// SQL for another area's query over books: the token of the book whose id
// the expression gives, NULL while its price list was never published.
std::string catalogueTokenSql(const std::string &bookIdExpr);

} // namespace products
} // namespace standin
