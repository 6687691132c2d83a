#pragma once

// The token the book's public price list is published under
// (core/catalogue.h says what it names): made once, read back by its form
// and its row. The store's answers to core's calls of the same names.

#include "core/catalogue.h"

#include <QString>

#include <string>

namespace standin {

class Db;
class ServerContext;

namespace products::store {

QString publishCatalogue(ServerContext &ctx, qint64 bookId);
qint64 bookOfCatalogueToken(Db &db, const QString &token);
std::string catalogueTokenSql(const std::string &bookIdExpr);

} // namespace products::store
} // namespace standin
