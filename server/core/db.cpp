/*
 * Runs SQL over one SQLite connection and keeps long JSON answers until a table they read is
 * written. Statements with parameters are made by prepare() and stepped by the calling method;
 * schema text goes through script(). As SQLite compiles a statement it calls authorize(), which
 * notes the tables read for the answer being written and reports the tables written to the kept
 * answers. keptAnswer() writes on the caller's thread, keptList() on the list writer's, both
 * through readOnly(). The methods call one another under m_mutex, which is why it is recursive.
 */
#include "core/db.h"

#include "core/api_error.h"
#include "core/json_text.h"
#include "core/kept_answers.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <utility>

namespace standin {

namespace {

// Table and column names cannot be bound: only these go into a statement.
bool isPlainIdentifier(const QString &name) {
    // "sales_2" passes; "2sales", "a b" and a quoted name do not.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return ident.match(name).hasMatch();
}

} // namespace

// A default-made row has no columns and gives an invalid value for whatever name is asked. In a
// row from query() an unknown name throws, so a misspelt column is not taken for NULL. The
// comparison minds case, and of two columns with one name the first is read.
QVariant DbRow::value(std::string_view column) const {
    if (!m_columns)
        return {};
    const QString name = QString::fromUtf8(column.data(), qsizetype(column.size()));
    const qsizetype i = m_columns->indexOf(name);
    if (i < 0)
        throw DbError("no column " + std::string(column));
    return m_values.at(i);
}

// query() stores NULL as an invalid QVariant, so the test is isValid(): a stored empty text stays
// a JSON string.
QJsonValue DbRow::textOrNull(std::string_view column) const {
    const QVariant v = value(column);
    return v.isValid() ? QJsonValue(v.toString()) : QJsonValue(QJsonValue::Null);
}

QJsonValue DbRow::realOrNull(std::string_view column) const {
    const QVariant v = value(column);
    return v.isValid() ? QJsonValue(v.toDouble()) : QJsonValue(QJsonValue::Null);
}

// Owns one prepared statement. Finalizing in the destructor covers every way out, a throwing row
// callback included. A move leaves null behind, which sqlite3_finalize() ignores, so the statement
// is finalized once.
struct Db::Stmt {
    sqlite3_stmt *s = nullptr;
    Stmt() = default;
    explicit Stmt(sqlite3_stmt *p) : s(p) {}
    Stmt(Stmt &&o) noexcept : s(o.s) { o.s = nullptr; }
    ~Stmt() { sqlite3_finalize(s); }
};

Db::Db() : m_kept(std::make_unique<KeptAnswers>()), m_listWriter(std::make_unique<BackgroundJobs>()) {}

Db::~Db() {
    // The writer goes before the connection, as writeList() runs its statements on it. m_mutex is
    // not held here, because writeList() takes it on the writer's own thread.
    m_listWriter->stop();
    close();
}

void Db::open(const QString &path) {
    std::lock_guard guard(m_mutex);
    close();
    const QByteArray p = path.toUtf8();
    // No mutex of SQLite's own: m_mutex already holds every use of the
    // connection, and a second lock around each column read cost a tenth of
    // writing a long list.
    if (sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite mostly hands out a handle even when opening fails. It holds the error text and
        // still has to be closed, so the message is copied first.
        const std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        close();
        throw DbError("cannot open database: " + msg);
    }
    // A lock held by another connection to the file is waited for up to 5 seconds before a
    // statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_set_authorizer(m_db, &Db::authorize, this);
    // Every request goes through this one connection: with SQLite's 2 MB page
    // cache a long answer (a city's nearby shops) read its pages from the
    // file again on each request. The cache only grows as pages are read.
    script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA cache_size=-65536;");
}

// May be called again, or with nothing open. Setting m_depth to zero lets the next connection
// begin with no transaction counted.
void Db::close() {
    std::lock_guard guard(m_mutex);
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_depth = 0;
    // A connection opened again counts its changes from zero.
    *m_kept = KeptAnswers();
}

// Called with m_mutex held. data_version moves when another connection commits, not when this one
// does; this connection's own writes are followed by authorize() instead.
std::shared_ptr<PiecedText> Db::findKept(const std::string &key) {
    KeptAnswers &kept = *m_kept;
    // Commits made by other connections to the same file name no table.
    const qint64 version = scalar("PRAGMA data_version", {}, -1);
    // With 3 noted and 4 read now, some other connection has committed since, to tables unknown
    // here, so every answer goes.
    if (version != kept.version) {
        kept.answers.clear();
        kept.version = version;
    }
    const KeptAnswers::Answer *found = kept.find(key);
    return found ? found->text : nullptr;
}

// Runs write() with kept.reading pointing at tables, then compares the write counter with its
// value from before. Needs m_mutex held throughout, or another thread's statements would be
// counted in.
bool Db::readOnly(std::vector<std::string> &tables, const std::function<void()> &write) {
    KeptAnswers &kept = *m_kept;
    const quint64 writes = kept.writes;
    std::vector<std::string> *const outer = std::exchange(kept.reading, &tables);
    // Runs on an exception too. When one kept answer is written within another, the inner one's
    // tables are added to the outer's: if the outer read A and the inner B, a write to B has to
    // drop both.
    const auto restore = qScopeGuard([&] {
        kept.reading = outer;
        if (outer)
            for (const std::string &table : tables)
                kept.read(table.c_str());
    });
    write();
    return kept.writes == writes;
}

// Looks for a kept text, else writes one through readOnly() and keeps it with the tables it read.
// The lock is held from the look-up to the keeping, so no other thread's write through this Db can
// fall between reading the tables and listing the answer.
Db::SharedText Db::keptAnswer(const std::string &key, const std::function<JsonText()> &write) {
    std::lock_guard guard(m_mutex);
    // Inside a transaction the answer may show writes that are yet undone.
    if (!m_db || !sqlite3_get_autocommit(m_db))
        return std::make_shared<const JsonText>(write());
    // A list still being written (keptList) is not waited for here, under the lock it needs.
    if (const auto found = findKept(key))
        if (SharedText text = found->single())
            return text;
    KeptAnswers::Answer made{key, {}, nullptr, ++m_kept->uses};
    // write() only reads; should it have written after all, its answer is not kept.
    const bool keep = readOnly(made.tables, [&] { made.text = PiecedText::whole(write()); });
    // Taken before made is moved into the kept answers. The caller gets the text even when it is
    // not kept.
    SharedText text = made.text->single();
    if (keep)
        m_kept->keep(std::move(made));
    return text;
}

// Returns a text that may still be growing: either one already listed, or a new one whose writing
// is handed to the list writer.
std::shared_ptr<const PiecedText> Db::keptList(const std::string &key, ListWriter write) {
    std::lock_guard guard(m_mutex);
    // Here write() runs on the caller's thread, so what it throws reaches the caller. In the
    // background case below, writeList() catches it.
    if (!m_db || !sqlite3_get_autocommit(m_db)) {
        JsonText out;
        write(*this, out);
        return PiecedText::whole(std::move(out));
    }
    if (auto found = findKept(key))
        return found;
    // Listed at once, with no tables yet: a write before it is written
    // leaves it listed, as it will be written after.
    auto text = std::make_shared<PiecedText>();
    // Listed before the job is started, so that a second ask finds this text instead of starting
    // another. The job waits for m_mutex, so it cannot begin writing until the caller has let go
    // of every lock it holds.
    m_kept->keep({key, {}, text, ++m_kept->uses});
    // The job shares ownership of text, which therefore lives on even if the answer is dropped or
    // the request ends before the writing does.
    m_listWriter->run([this, text, write = std::move(write)] { writeList(text, write); });
    return text;
}

// Runs on the list writer's thread and holds m_mutex for the whole list, so other threads'
// statements wait until it is done. Pieces are added to text as they fill, and whoever sends the
// text can take them meanwhile.
void Db::writeList(const std::shared_ptr<PiecedText> &text, const ListWriter &write) {
    // The first piece small, for the list's first records to leave soon;
    // then larger ones, fewer to hand over.
    constexpr size_t kFirstPiece = size_t(32) << 10;
    // The sizes are in bytes: 32 shifted by 10 is 32768 (32 KiB) for the first piece, 1 shifted by
    // 20 is 1048576 (1 MiB) for the largest.
    constexpr size_t kMostPiece = size_t(1) << 20;
    std::lock_guard guard(m_mutex);
    std::vector<std::string> tables;
    // Stays false when write() throws, so a list that broke off is not reported as one to keep.
    bool keep = false;
    try {
        keep = readOnly(tables, [&] {
            JsonText out(kFirstPiece);
            out.writeInPieces(
                [&text](JsonText &&piece) { text->add(std::make_shared<const JsonText>(std::move(piece))); }, kMostPiece);
            write(*this, out);
            out.endPieces();
        });
        text->end(true);
    } catch (const std::exception &e) {
        // keptList() has long returned, so nothing can be thrown to the request. end(false) marks
        // the text as broken off, and nothing leaves the job's thread.
        qWarning("a list broke off while written: %s", e.what());
        text->end(false);
    } catch (...) {
        text->end(false);
    }
    // Reached after success and failure alike. The entry was listed without tables, and they are
    // handed over here, still under the lock, before another statement can write them.
    m_kept->listWritten(text, std::move(tables), keep);
}

// SQLite calls this for each action while a statement is compiled, before it runs, with the Db
// that open() registered. It watches and refuses nothing: the answer is SQLITE_OK whatever the
// action.
int Db::authorize(void *db, int action, const char *table, const char *, const char *, const char *) {
    KeptAnswers &kept = *static_cast<Db *>(db)->m_kept;
    switch (action) {
    // kept.reading is null unless readOnly() is running, so ordinary queries leave no notes.
    case SQLITE_READ:
        if (kept.reading && table)
            kept.read(table);
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (table)
            kept.written(table);
        break;
    // These name no table whose rows change. The reads inside a SELECT arrive as SQLITE_READ of
    // their own.
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_PRAGMA: break;
    default:
        // A table made, altered or dropped (ATTACH and the like alike).
        ++kept.writes;
        // Which answers a schema change touches is not worked out, so all are dropped. The raised
        // counter makes a readOnly() now running return false, so its answer is not kept either.
        kept.answers.clear();
    }
    return SQLITE_OK;
}

namespace {
// The bridge from SQLite's C callback to a TextFunction, whose pointer travels as the user data.
// NULL is answered here, so the function itself is not called for it.
void callTextFunction(sqlite3_context *context, int, sqlite3_value **args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto function = reinterpret_cast<Db::TextFunction>(sqlite3_user_data(context));
    // The text is asked for before its length: a number is turned into text by this call, and
    // sqlite3_value_bytes() then counts that text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    const QByteArray out = function(QString::fromUtf8(text, sqlite3_value_bytes(args[0]))).toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes, as out is gone when this returns.
    sqlite3_result_text(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}
} // namespace

// SQLITE_DETERMINISTIC allows the function in indexes and promises the same result for the same
// text, so it must not depend on the time or on other rows. SQLITE_INNOCUOUS lets triggers and
// views use it even where the schema is not trusted.
void Db::defineTextFunction(const char *name, TextFunction function) {
    std::lock_guard guard(m_mutex);
    if (!m_db)
        throw DbError("database closed");
    if (sqlite3_create_function_v2(m_db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   reinterpret_cast<void *>(function), callTextFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        fail("define function");
}

// Reads the connection's latest error, so it has to be called right after the failing call, before
// another one replaces the message.
void Db::fail(const char *what) {
    // SQLite's SUM() over integers reports leaving the 64-bit range as a general error, so the
    // message text is what tells it apart. Adding 1 to a sum of 9223372036854775807 gets here.
    if (m_db && std::strcmp(sqlite3_errmsg(m_db), "integer overflow") == 0)
        throw SumOverflow();
    throw DbError(std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "database closed"));
}

// Compiles one statement and binds its parameters by position. Text after the first statement is
// not run; several at once go through script().
Db::Stmt Db::prepare(std::string_view sql, const QVariantList &params) {
    if (!m_db)
        throw DbError("database closed");
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        fail("prepare");
    // Owned from here on, so the throws below still finalize it.
    Stmt st(raw);
    // SQLite would treat an unbound parameter as NULL, so a wrong count is refused rather than run
    // with other values than meant.
    if (sqlite3_bind_parameter_count(raw) != params.size())
        throw DbError("parameter count mismatch in: " + std::string(sql));
    // SQLite numbers parameters from 1 and the list from 0, hence i + 1.
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(raw, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short:
            case QMetaType::UShort: rc = sqlite3_bind_int64(raw, i + 1, v.toLongLong()); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(raw, i + 1, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // Copied by SQLite, as b ends with this case while the statement runs later.
                rc = sqlite3_bind_blob64(raw, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            // A type not named above goes in as whatever text QVariant makes of it; one with no
            // text form is bound as an empty text.
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(raw, i + 1, t.isEmpty() ? "" : t.constData(), sqlite3_uint64(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail("bind");
    }
    return st;
}

// Copies the whole result, so the rows stay usable after the statement is finalized and the lock
// let go. All rows share one list of column names.
std::vector<DbRow> Db::query(std::string_view sql, const QVariantList &params) {
    std::lock_guard guard(m_mutex);
    Stmt st = prepare(sql, params);
    const int n = sqlite3_column_count(st.s);
    auto columns = std::make_shared<QStringList>();
    for (int c = 0; c < n; ++c)
        columns->append(QString::fromUtf8(sqlite3_column_name(st.s, c)));
    std::vector<DbRow> rows;
    stepAll(st.s, [&] {
        QVariantList values;
        values.reserve(n);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st.s, c)) {
            case SQLITE_INTEGER: values.append(QVariant(qint64(sqlite3_column_int64(st.s, c)))); break;
            case SQLITE_FLOAT: values.append(QVariant(sqlite3_column_double(st.s, c))); break;
            case SQLITE_TEXT:
                values.append(QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.s, c)),
                                                         sqlite3_column_bytes(st.s, c))));
                break;
            case SQLITE_BLOB:
                values.append(QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st.s, c)),
                                                  sqlite3_column_bytes(st.s, c))));
                break;
            // NULL becomes an invalid QVariant, which is what DbRow::isNull() and the OrNull
            // readers test for.
            default: values.append(QVariant());
            }
        }
        rows.emplace_back(columns, std::move(values));
    });
    return rows;
}

// row() is called with the statement open and m_mutex held. It may use this Db on the same thread;
// a slow one holds up the other threads.
void Db::each(std::string_view sql, const QVariantList &params, const std::function<void(const DbCursor &)> &row) {
    std::lock_guard guard(m_mutex);
    Stmt st = prepare(sql, params);
    const DbCursor cursor(st.s);
    stepAll(st.s, [&] { row(cursor); });
}

// Rows come in the order of keys. A key without rows calls nothing, and one listed twice gives its
// rows twice.
void Db::eachOf(std::string_view sql, const std::vector<qint64> &keys, const std::function<void(const DbCursor &)> &row) {
    std::lock_guard guard(m_mutex);
    // Prepared even for no key: what it reads is read all the same.
    Stmt st = prepare(sql, {keys.empty() ? qint64(0) : keys.front()});
    const DbCursor cursor(st.s);
    for (size_t i = 0; i < keys.size(); ++i) {
        // prepare() has bound the first key. With keys 7 and 3 the first round steps for 7; the
        // second resets, binds 3 and steps again. SQLite refuses a new binding on a statement that
        // has been stepped and not reset.
        if (i > 0 && (sqlite3_reset(st.s) != SQLITE_OK || sqlite3_bind_int64(st.s, 1, keys[i]) != SQLITE_OK))
            fail("bind");
        stepAll(st.s, [&] { row(cursor); });
    }
}

// Returns at SQLITE_DONE, and at once for a statement without rows. An exception from row() passes
// through, and the caller's Stmt finalizes the statement.
void Db::stepAll(sqlite3_stmt *stmt, const std::function<void()> &row) {
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            fail("step");
        row();
    }
}

bool DbCursor::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

qint64 DbCursor::integer(int column) const { return qint64(sqlite3_column_int64(m_stmt, column)); }

double DbCursor::real(int column) const { return sqlite3_column_double(m_stmt, column); }

// The view points into SQLite's own memory and holds until the next step. Both NULL and an empty
// text give an empty view; isNull() tells them apart.
std::string_view DbCursor::utf8(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
}

QString DbCursor::text(int column) const {
    const std::string_view t = utf8(column);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// NULL is asked about before utf8(), since reading a column as text may convert it and leave its
// type undefined. The bytes go to out without a detour through QString.
void writeTextOrNull(JsonText &out, const DbCursor &row, int column) {
    if (row.isNull(column))
        out.null();
    else
        out.utf8(row.utf8(column));
}

// Without the test a NULL would be written as 0, which is what SQLite gives for it as an integer.
void writeIntegerOrNull(JsonText &out, const DbCursor &row, int column) {
    if (row.isNull(column))
        out.null();
    else
        out.integer(row.integer(column));
}

// query() fetches every row before the first is taken, so a statement that may match many should
// carry its own LIMIT.
std::optional<DbRow> Db::queryOne(std::string_view sql, const QVariantList &params) {
    auto rows = query(sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// Steps once, so later rows are never computed.
qint64 Db::scalar(std::string_view sql, const QVariantList &params, qint64 fallback) {
    std::lock_guard guard(m_mutex);
    Stmt st = prepare(sql, params);
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW)
        return sqlite3_column_type(st.s, 0) == SQLITE_NULL ? fallback : qint64(sqlite3_column_int64(st.s, 0));
    if (rc != SQLITE_DONE)
        fail("step");
    return fallback;
}

qint64 Db::exec(std::string_view sql, const QVariantList &params) {
    std::lock_guard guard(m_mutex);
    Stmt st = prepare(sql, params);
    int rc;
    // Rows, such as those of a RETURNING clause, are stepped over: the statement has to reach its
    // end to have done all its work.
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail("step");
    // Counts the latest INSERT, UPDATE or DELETE, without what triggers or foreign key actions
    // changed. Other statements leave the number as it was, so after BEGIN it says nothing.
    return sqlite3_changes64(m_db);
}

// One lock over both calls, so that another thread's insert cannot change the last id in between.
// A statement that inserts no row leaves an earlier id to be returned.
qint64 Db::insert(std::string_view sql, const QVariantList &params) {
    std::lock_guard guard(m_mutex);
    exec(sql, params);
    return sqlite3_last_insert_rowid(m_db);
}

// Runs the statements in turn and stops at the first that fails. Those before it stay done unless
// the caller holds a transaction.
void Db::script(const char *sql) {
    std::lock_guard guard(m_mutex);
    if (!m_db)
        throw DbError("database closed");
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // Copied before the free, as the message is SQLite's memory.
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError("script: " + msg);
    }
}

// The name is compared exactly, although SQLite itself ignores case in table names: "Sales" does
// not find "sales".
bool Db::hasTable(const QString &table) {
    return scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table}) > 0;
}

bool Db::hasColumn(const QString &table, const QString &column) {
    return scalar("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?", {table, column}) > 0;
}

// Adds one EXISTS and one bound name for each column, so a table has to pass them all. An empty
// list sets no condition and gives every table with a plain name.
QStringList Db::tablesWith(const QStringList &columns) {
    std::string sql = "SELECT m.name AS name FROM sqlite_master m WHERE m.type = 'table'";
    QVariantList params;
    for (const QString &column : columns) {
        sql += " AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = ?)";
        params << column;
    }
    QStringList tables;
    for (const DbRow &r : query(sql, params))
        if (const QString table = r.text("name"); isPlainIdentifier(table))
            tables << table;
    return tables;
}

// Does nothing when the column is there, so it can run at every start. SQLite gives existing rows
// the declared default, so a NOT NULL column needs a default other than NULL.
void Db::ensureColumn(const QString &table, const QString &column, const QString &declaration) {
    std::lock_guard guard(m_mutex);
    if (hasColumn(table, column))
        return;
    // These come from the areas' own code, never from a request.
    if (!isPlainIdentifier(table) || !isPlainIdentifier(column))
        throw DbError("bad identifier");
    const QByteArray sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, declaration).toUtf8();
    script(sql.constData());
}

// Edits the stored CREATE TABLE text and copies the rows into a table made from it. For "CREATE
// TABLE sales (id INTEGER PRIMARY KEY, total INTEGER)" the new text is "CREATE TABLE sales_rebuilt
// (id INTEGER PRIMARY KEY AUTOINCREMENT, total INTEGER)"; the copy then takes the name sales.
void Db::ensureAutoIncrement(const QString &table) {
    std::lock_guard guard(m_mutex);
    if (m_depth > 0)
        throw DbError("ensureAutoIncrement inside a transaction");
    if (!isPlainIdentifier(table))
        throw DbError("bad identifier");
    const std::optional<DbRow> made = queryOne("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?",
                                               {table});
    if (!made)
        return;
    QString sql = made->text("sql");
    static const QRegularExpression autoKey(QStringLiteral("\\bAUTOINCREMENT\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (autoKey.match(sql).hasMatch())
        return;
    static const QRegularExpression key(QStringLiteral("\\bid\\s+INTEGER\\s+PRIMARY\\s+KEY\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch keyAt = key.match(sql);
    if (!keyAt.hasMatch())
        throw DbError("no integer key on " + table.toStdString());
    sql.insert(keyAt.capturedEnd(), QStringLiteral(" AUTOINCREMENT"));
    // The schema text names the table once, right after CREATE TABLE.
    const QString rebuilt = table + QStringLiteral("_rebuilt");
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?"
                                                        "(\"[^\"]+\"|`[^`]+`|\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Matched after the keyword went in, so the positions fit the changed text. The name may be
    // plain or quoted in any of SQLite's three ways.
    const QRegularExpressionMatch headAt = head.match(sql);
    if (!headAt.hasMatch())
        throw DbError("unreadable schema of " + table.toStdString());
    sql.replace(headAt.capturedStart(1), headAt.capturedLength(1), rebuilt);
    // Read before the drop, which removes them with the table. Indexes that SQLite made itself for
    // UNIQUE or PRIMARY KEY have no sql and come back with the new table's constraints.
    QStringList extras; // the table's indexes and triggers, made again after it
    for (const DbRow &r : query("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') "
                                "AND sql IS NOT NULL",
                                {table}))
        extras << r.text("sql");

    // Dropping the old table must not run other tables' ON DELETE actions.
    script("PRAGMA foreign_keys=OFF;");
    try {
        // One transaction, so a failure at any step leaves the old table with its rows, indexes
        // and triggers.
        transaction([&] {
            script(sql.toUtf8().constData());
            // SELECT * fits because both tables come from the same text and have their columns in
            // the same order. The copied ids set the AUTOINCREMENT count: with 1 and 5 copied, the
            // next id is 6. Other tables refer to the table by name, which the copy takes over.
            script(QStringLiteral("INSERT INTO %1 SELECT * FROM %2; DROP TABLE %2; ALTER TABLE %1 RENAME TO %2;")
                       .arg(rebuilt, table)
                       .toUtf8()
                       .constData());
            for (const QString &extra : extras)
                script(extra.toUtf8().constData());
        });
    } catch (...) {
        // The connection is used on after a failure, so the checks are turned on again before the
        // exception is passed on.
        script("PRAGMA foreign_keys=ON;");
        throw;
    }
    script("PRAGMA foreign_keys=ON;");
}

// Functions come first, as triggers, indexes and fills may call them; after comes once the added
// columns exist. Must not run inside a transaction when keptIds names a table, since
// ensureAutoIncrement() refuses one.
void makeSchema(Db &db, const AreaSchema &schema) {
    for (const auto &[name, function] : schema.functions)
        db.defineTextFunction(name, function);
    if (!schema.tables.empty())
        db.script(schema.tables.c_str());
    for (const char *table : schema.keptIds)
        db.ensureAutoIncrement(QString::fromLatin1(table));
    for (const AddedColumn &c : schema.addedColumns) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        // Asked here as well as in ensureColumn(), which does not tell whether it added anything:
        // at the next start the column is found and fill is not run over rows changed since.
        if (db.hasColumn(table, column))
            continue;
        db.ensureColumn(table, column, QString::fromLatin1(c.declaration));
        if (c.fill)
            db.script(c.fill);
    }
    if (!schema.after.empty())
        db.script(schema.after.c_str());
    if (schema.rows)
        schema.rows(db);
}

// m_depth counts nested calls, under the lock that transaction() holds. An outer call goes from 0
// to 1 and runs BEGIN, a nested one from 1 to 2 and runs nothing. IMMEDIATE takes the file's write
// lock at once, not at the first write halfway through.
void Db::begin() {
    if (m_depth++ == 0)
        exec("BEGIN IMMEDIATE");
}

// Ends the transaction at the outermost level: from 2 to 1 nothing is run, from 1 to 0 comes
// COMMIT. It also closes the read transaction of reading().
void Db::commit() {
    if (--m_depth == 0)
        exec("COMMIT");
}

// A nested call just counts down; its exception travels on, and the outermost level undoes
// everything. SQLite ends the transaction itself on some errors, a full disk for one, hence the
// autocommit test. The result of ROLLBACK is left aside so that the first exception is the one the
// caller sees.
void Db::rollback() {
    if (--m_depth == 0 && m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace standin
