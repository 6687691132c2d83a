#pragma once

// The audit trail's table and every statement over it: the rows written and
// the log's pages, filters and action codes as the super administrators read
// them.

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace standin {

class Db;
class DbCursor;
class DbRow;

namespace audit {

struct Row;

// Stores the row as given (its context already without secrets) with the
// folded text the free-text filter reads.
void insertLogRow(Db &db, const Row &row, const QString &searchText);

// email, first_name and last_name of the account that acted.
std::optional<DbRow> actorRow(Db &db, qint64 userId);

// The log's rows that pass `where` (" AND ..." conditions over the log's
// columns, their values in params), and without conditions, the count kept
// as rows come and go.
qint64 logRowCount(Db &db, const QString &where, const QVariantList &params);
// action, context, created_at, entity_id, entity_type, id, ip_address,
// book_id, book_name, user_email, user_id, user_name of each, newest first;
// params end with the page's limit and offset.
void eachLogRow(Db &db, const QString &where, const QVariantList &params,
                const std::function<void(const DbCursor &)> &row);
// Every action code on the log, in order.
void eachActionCode(Db &db, const std::function<void(const QString &)> &code);

} // namespace audit
} // namespace standin
