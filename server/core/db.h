#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace standin {

class JsonText;
class PiecedText;
struct KeptAnswers;
class BackgroundJobs;

// The stand-in server's one SQLite connection. Every value reaches SQL as a
// bound parameter (QVariant: invalid = NULL, integers and bools = INTEGER,
// double = REAL, QByteArray = BLOB, everything else its text). Calls from the
// HTTP thread pool are serialised by one recursive mutex; transaction() holds it
// for the whole unit of work so readers never see half a change.

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DbRow {
public:
    DbRow() = default;
    DbRow(std::shared_ptr<const QStringList> columns, QVariantList values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    bool isEmpty() const { return !m_columns; }
    QVariant value(std::string_view column) const;
    bool isNull(std::string_view column) const { return !value(column).isValid(); }
    qint64 integer(std::string_view column) const { return value(column).toLongLong(); }
    double real(std::string_view column) const { return value(column).toDouble(); }
    bool flag(std::string_view column) const { return value(column).toLongLong() != 0; }
    QString text(std::string_view column) const { return value(column).toString(); }
    QByteArray blob(std::string_view column) const { return value(column).toByteArray(); }
    // NULL gives JSON null, so optional record fields travel as null.
    QJsonValue textOrNull(std::string_view column) const;
    QJsonValue realOrNull(std::string_view column) const;

private:
    std::shared_ptr<const QStringList> m_columns;
    QVariantList m_values;
};

// One row of Db::each(), read by column position without copying; only valid
// inside the callback.
class DbCursor {
public:
    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // The column as UTF-8 text (a number gives its text form).
    std::string_view utf8(int column) const;
    QString text(int column) const;

private:
    friend class Db;
    explicit DbCursor(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    sqlite3_stmt *m_stmt;
};

// The row's column into out as a JSON string, or null when it is NULL.
void writeTextOrNull(JsonText &out, const DbCursor &row, int column);
// The row's column into out as a JSON integer, or null when it is NULL.
void writeIntegerOrNull(JsonText &out, const DbCursor &row, int column);

class Db {
public:
    Db();
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    void open(const QString &path); // throws DbError
    void close();
    bool isOpen() const { return m_db != nullptr; }

    std::vector<DbRow> query(std::string_view sql, const QVariantList &params = {});
    // Streams the rows to row() one by one: long lists without a copy of each value.
    void each(std::string_view sql, const QVariantList &params, const std::function<void(const DbCursor &)> &row);
    // The same for a statement of one integer parameter, run once for each
    // key in turn and prepared once: rows fetched one by one in an order
    // worked out apart, with none of the cost of a statement made per row.
    void eachOf(std::string_view sql, const std::vector<qint64> &keys, const std::function<void(const DbCursor &)> &row);
    std::optional<DbRow> queryOne(std::string_view sql, const QVariantList &params = {});
    // First column of the first row, or the fallback when there is no row or it is NULL.
    qint64 scalar(std::string_view sql, const QVariantList &params = {}, qint64 fallback = 0);
    // Returns the number of changed rows.
    qint64 exec(std::string_view sql, const QVariantList &params = {});
    // Returns the new row's id.
    qint64 insert(std::string_view sql, const QVariantList &params = {});
    // Several statements without parameters (schema text).
    void script(const char *sql);

    // A one-argument SQL function of text, for queries and for the triggers
    // that keep derived columns in step with their source. It lives on the
    // connection, not in the file: an area defines it at every start, before
    // anything can write to the tables its triggers watch. NULL stays NULL.
    using TextFunction = QString (*)(const QString &);
    void defineTextFunction(const char *name, TextFunction function);

    bool hasTable(const QString &table);
    bool hasColumn(const QString &table, const QString &column);
    // The tables that have every one of the columns, by name; a name that is
    // no plain identifier, which could not go into a statement unbound, is left out.
    QStringList tablesWith(const QStringList &columns);
    // Lets an area grow a table it created earlier without a migration framework.
    void ensureColumn(const QString &table, const QString &column, const QString &declaration);
    // Gives a table made before its "id INTEGER PRIMARY KEY" became AUTOINCREMENT
    // that keyword: the table is made again with every column, row, index and
    // trigger it had, so that the id of a deleted row is never handed out again.
    // Nothing happens when it already has it. Not inside a transaction.
    void ensureAutoIncrement(const QString &table);

    // Runs f inside BEGIN IMMEDIATE ... COMMIT; an exception rolls back and is
    // rethrown. Nested calls join the outer transaction.
    template <class F>
    decltype(auto) transaction(F &&f) {
        std::lock_guard guard(m_mutex);
        begin();
        try {
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                commit();
            } else {
                decltype(auto) result = f();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Runs f with its reads made on one view of the file, as it stood at the
    // first of them: one read transaction (BEGIN DEFERRED) rather than one
    // per statement, which for a statement run once per row (eachOf) is the
    // file's read lock taken and let go again at every row. f only reads;
    // inside a transaction it joins it.
    template <class F>
    void reading(F &&f) {
        std::lock_guard guard(m_mutex);
        if (m_depth++ == 0)
            exec("BEGIN DEFERRED");
        try {
            f();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(m_mutex); }

    // A long answer written from the tables, kept under `key` and given again
    // until a table it read is written: a book's whole list opened again
    // costs no query and no writing, whatever was written elsewhere (a
    // sign-in, another area's records). The tables are those write()'s
    // statements read; every statement that may write a table, on this
    // connection, committed or rolled back, through a trigger or a foreign
    // key's action, drops each answer that read it as the statement is
    // prepared, so no area has to name what its writes touch. A change of
    // the schema, or a commit by another connection, drops every answer. The
    // key names everything else the answer depends on (the book, its day,
    // the server's address). write() runs under lock(); call this with
    // lock() held since before anything that went into the key was read, and
    // never inside a transaction (the answer is then written, not kept).
    using SharedText = std::shared_ptr<const JsonText>;
    SharedText keptAnswer(const std::string &key, const std::function<JsonText()> &write);
    // The same for a list long enough that its first records should leave
    // before the rest is written. Unless it is kept, write() runs after this
    // returns, under lock(), on a thread of the connection's own, into a text
    // that is sent in pieces as it is written (PiecedText): it holds by value
    // everything it needs, never the request, and whatever could refuse the
    // request is checked before this is called. A second ask of the same
    // list while it is written is sent from the same pieces. Inside a
    // transaction the list is written at once and not kept.
    using ListWriter = std::function<void(Db &, JsonText &)>;
    std::shared_ptr<const PiecedText> keptList(const std::string &key, ListWriter write);

private:
    void begin();
    void commit();
    void rollback();
    struct Stmt;
    Stmt prepare(std::string_view sql, const QVariantList &params);
    [[noreturn]] void fail(const char *what);
    // SQLite's authorizer: how keptAnswer() learns what a statement reads and writes.
    static int authorize(void *db, int action, const char *table, const char *column, const char *, const char *);
    // Steps a prepared statement to its end, calling row at each row.
    void stepAll(sqlite3_stmt *stmt, const std::function<void()> &row);

    sqlite3 *m_db = nullptr;
    std::recursive_mutex m_mutex;
    int m_depth = 0;
    // The kept answer under key, or none; after another connection's
    // commit, none is kept.
    std::shared_ptr<PiecedText> findKept(const std::string &key);
    // Runs write() noting in tables what it reads; false when it wrote.
    bool readOnly(std::vector<std::string> &tables, const std::function<void()> &write);
    void writeList(const std::shared_ptr<PiecedText> &text, const ListWriter &write);

    std::unique_ptr<KeptAnswers> m_kept;
    // Last, so that it goes first: the lists it still writes need the connection.
    std::unique_ptr<BackgroundJobs> m_listWriter;
};

// A column a table gained after it was first made: a database made before
// gets it in place. fill, when given, runs once as the column is added, to
// give the rows already there what they would have held.
struct AddedColumn {
    const char *table;
    const char *column;
    const char *declaration;
    const char *fill = nullptr;
};

// The tables an area keeps, and how a database made by an older server grows
// into them: run at every start, before the area answers anything
// (ServerArea::schema), in this order.
struct AreaSchema {
    // SQL functions the area's triggers and keys call; they live on the
    // connection, so they are defined again at every start.
    std::vector<std::pair<const char *, Db::TextFunction>> functions{};
    std::string tables{};                  // CREATE ... IF NOT EXISTS: what a fresh file gets
    std::vector<const char *> keptIds{};   // tables whose deleted ids are never handed out again
    std::vector<AddedColumn> addedColumns{}; // in the order they came
    std::string after{};                   // indexes and triggers over added columns, keys of older rows
    std::function<void(Db &)> rows{};      // rows the tables always hold
};
void makeSchema(Db &db, const AreaSchema &schema);

} // namespace standin
