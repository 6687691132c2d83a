/*
 * Keeps a book's entries and categories in the database and reads them back in several shapes. The
 * same joined rows of entry, category, file and user become one JSON object in entryJson() and a
 * streamed list in writeEntries(), while reportRows() and entryTotals() serve reports and sums. An
 * entry points to a category row and may also carry its own category text, which is shown when no
 * such row is found. A category can hold an auto_key that ties it to a built-in kind even after it
 * is renamed; two maintenance steps bring older rows into this form. Other records write and
 * delete their entries through entryWriter(), and hooks supply advice, alerts and debts.
 */
#include "ledger/ledger_store.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/json_text.h"
#include "core/query_terms.h"
#include "core/voice.h"
#include "ledger/entry_store.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <stdexcept>

namespace standin {

namespace ledger {

namespace {

// An entry's id names it in the app's answer cache and on an open detail page:
// AUTOINCREMENT keeps a deleted entry's id (a voided sale's, a cancelled
// quote's) from ever naming a new one.
const char *const kLedgerSchema = R"(
CREATE TABLE IF NOT EXISTS transactions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    type TEXT NOT NULL CHECK (type IN ('income', 'expense')),
    amount_cents INTEGER NOT NULL,
    description TEXT,
    category TEXT,
    occurred_at TEXT NOT NULL,
    created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS transactions_book ON transactions (issue_to_track_id, occurred_at);
CREATE TABLE IF NOT EXISTS categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS categories_book_name ON categories (issue_to_track_id, name COLLATE NOCASE);
)";

// Text that does not parse as an instant is handed back unchanged, so a bad value in one row does
// not stop the reading of the others.
QString instantText(const QString &stored) {
    const QDateTime t = QDateTime::fromString(stored, Qt::ISODateWithMs);
    return t.isValid() ? isoInstant(t) : stored;
}

// "yyyy-MM-ddTHH:mm:ss.zzzZ" with a time of day below 24:00: reading and
// writing it again gives the same text when it is a real instant, and the
// stored text is kept when it is not, so instantText() has nothing to change.
bool canonicalInstant(std::string_view s) {
    // In the pattern a 'd' stands for one digit and any other character for itself, 24 characters
    // in all.
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (s.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i])
            return false;
    }
    // Positions 11 and 12 hold the hour, 14 and 17 the tens of the minutes and seconds. An hour of
    // 24 gives 2 * 10 + 4 = 24 and is refused, as is a second of 60, whose '6' is not below '6';
    // such text goes through instantText() instead.
    const int hour = (s[11] - '0') * 10 + (s[12] - '0');
    return hour < 24 && s[14] < '6' && s[17] < '6';
}

} // namespace

// The indexes in .after name columns that are listed in .addedColumns and are absent from
// kLedgerSchema, so they can be made only once those columns exist. The unique ones hold per book:
// the same client_uuid may occur in two books but not twice in one, and a book has at most one
// category for an auto_key. Rows where the value is NULL are outside these two indexes.
AreaSchema schema() {
    return {.tables = kLedgerSchema,
            // A database made before the ids were kept unique gets them now.
            .keptIds = {"transactions", "categories"},
            // Data folders older than categories, attachments and the outbox
            // keep the entries table without them; grow it in place.
            .addedColumns = {{"transactions", "category_id", "INTEGER REFERENCES categories(id) ON DELETE SET NULL"},
                             {"transactions", "photo_file_id", "INTEGER REFERENCES files(id) ON DELETE SET NULL"},
                             {"transactions", "client_uuid", "TEXT"},
                             {"transactions", "request_digest", "TEXT"},
                             {"transactions", "origin_kind", "TEXT"},
                             {"transactions", "origin_id", "INTEGER"},
                             {"transactions", "origin_label", "TEXT"},
                             {"categories", "auto_key", "TEXT"}},
            .after = "CREATE UNIQUE INDEX IF NOT EXISTS transactions_client_uuid ON transactions "
                     "(issue_to_track_id, client_uuid) WHERE client_uuid IS NOT NULL;"
                     "CREATE INDEX IF NOT EXISTS transactions_category ON transactions (category_id);"
                     "CREATE INDEX IF NOT EXISTS transactions_origin ON transactions (origin_kind, origin_id);"
                     "CREATE UNIQUE INDEX IF NOT EXISTS categories_book_auto ON categories (issue_to_track_id, auto_key) "
                     "WHERE auto_key IS NOT NULL;"
                     // The totals by type read this index alone, not every entry's row.
                     "CREATE INDEX IF NOT EXISTS transactions_book_type ON transactions "
                     "(issue_to_track_id, type, amount_cents);"};
}

QJsonObject entryJson(Db &db, qint64 bookId, qint64 entryId) {
    // The book is part of the condition, so an id that belongs to another book gives the same 404
    // as one that does not exist. The left joins keep the entry when its category, file or user is
    // gone.
    const auto row = db.queryOne(
        "SELECT t.id, t.type, t.amount_cents, t.description, t.category, t.category_id, c.name AS category_name, "
        "t.occurred_at, t.photo_file_id, f.original_name, f.content_type, t.created_by, u.first_name, u.last_name, "
        "u.email, t.origin_kind, t.origin_id, t.origin_label, t.client_uuid "
        "FROM transactions t LEFT JOIN categories c ON c.id = t.category_id "
        "LEFT JOIN files f ON f.id = t.photo_file_id LEFT JOIN users u ON u.id = t.created_by "
        "WHERE t.id = ? AND t.issue_to_track_id = ?",
        {entryId, bookId});
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));

    QJsonObject o;
    o.insert(QStringLiteral("id"), row->integer("id"));
    o.insert(QStringLiteral("type"), row->text("type"));
    o.insert(QStringLiteral("amount"), centsJson(row->integer("amount_cents")));
    o.insert(QStringLiteral("description"), row->textOrNull("description"));
    // The category's present name wins over the text kept in the entry, so a rename shows on old
    // entries too. The text is used when no category row was joined.
    const QJsonValue category = row->isNull("category_name") ? row->textOrNull("category")
                                                             : row->textOrNull("category_name");
    o.insert(QStringLiteral("category"), category);
    o.insert(QStringLiteral("categoryId"),
             row->isNull("category_id") ? QJsonValue(QJsonValue::Null) : QJsonValue(row->integer("category_id")));
    o.insert(QStringLiteral("occurredAt"), instantText(row->text("occurred_at")));

    // The id says that a file was linked and the content type that its row was found. Both are
    // needed, or the reply would offer a link to a file that has no row.
    const bool hasFile = !row->isNull("photo_file_id") && !row->isNull("content_type");
    o.insert(QStringLiteral("photoUrl"), hasFile
                                             ? QJsonValue(QStringLiteral("/api/transactions/%1/attachment").arg(entryId))
                                             : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("attachmentName"), hasFile ? row->textOrNull("original_name") : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("attachmentType"),
             hasFile ? QJsonValue(attachmentKind(row->text("content_type").toLatin1())) : QJsonValue(QJsonValue::Null));

    // A missing email is the sign that the join found no user.
    if (row->isNull("created_by") || row->isNull("email")) {
        o.insert(QStringLiteral("registeredBy"), QJsonValue::Null);
        o.insert(QStringLiteral("registeredById"), QJsonValue::Null);
    } else {
        // The outer trim drops the joining space when one of the names is empty. With both empty
        // the email stands in for the name.
        const QString name =
            (row->text("first_name").trimmed() + QLatin1Char(' ') + row->text("last_name").trimmed()).trimmed();
        o.insert(QStringLiteral("registeredBy"), name.isEmpty() ? row->text("email") : name);
        o.insert(QStringLiteral("registeredById"), row->integer("created_by"));
    }

    // An entry without an origin was typed in by hand and is called manual. The id and label keys
    // are left out when they are NULL, unlike the category and attachment keys above, which are
    // sent as null.
    QJsonObject origin{
        {QStringLiteral("kind"), row->isNull("origin_kind") ? QStringLiteral("manual") : row->text("origin_kind")}};
    if (!row->isNull("origin_id"))
        origin.insert(QStringLiteral("id"), row->integer("origin_id"));
    if (!row->isNull("origin_label"))
        origin.insert(QStringLiteral("label"), row->text("origin_label"));
    o.insert(QStringLiteral("origin"), origin);
    if (!row->isNull("client_uuid"))
        o.insert(QStringLiteral("clientUuid"), row->text("client_uuid"));
    return o;
}

// The extra condition is put into the SQL as it stands, right after the book's placeholder. It
// must be empty or begin with a space and AND, can use the alias t alone, and takes its values
// through params: the book id first, then its own in order.
EntryTotals entryTotals(Db &db, const QString &where, const QVariantList &params) {
    // SUM over no rows is NULL, so COALESCE turns it into 0 and an empty book gives 0, 0, 0.
    // Incomes of 500 and 200 with an expense of 300 give 3, 700, 300.
    const QByteArray sql = QStringLiteral(
                               "SELECT COUNT(*), COALESCE(SUM(CASE WHEN t.type = 'income' THEN t.amount_cents END), 0), "
                               "COALESCE(SUM(CASE WHEN t.type = 'income' THEN 0 ELSE t.amount_cents END), 0) "
                               "FROM transactions t WHERE t.issue_to_track_id = ?%1")
                               .arg(where)
                               .toUtf8();
    EntryTotals totals;
    // Without GROUP BY the query yields exactly one row, so the callback sets the totals once.
    db.each(std::string_view(sql.constData(), size_t(sql.size())), params, [&](const DbCursor &r) {
        totals = {r.integer(0), r.integer(1), r.integer(2)};
    });
    return totals;
}

// Follows the same rule for where and params as entryTotals(), though here the condition may also
// use the aliases c, f and u. Each row goes straight into the output text, with no JSON object
// built for it, which matters for a long list.
void writeEntries(JsonText &out, Db &db, const QString &where, const QVariantList &params) {
    // The values are positions in the SELECT below. A column added, removed or moved there must
    // change here in the same place, or later fields would be read from the wrong column.
    enum Column {
        Id,
        Type,
        AmountCents,
        Description,
        Category,
        CategoryId,
        CategoryName,
        OccurredAt,
        PhotoFileId,
        OriginalName,
        ContentType,
        CreatedBy,
        FirstName,
        LastName,
        Email,
        OriginKind,
        OriginId,
        OriginLabel,
        ClientUuid
    };
    // Newest first, with the id as the tie-break so that entries of the same instant keep a fixed
    // order.
    const QByteArray sql = QStringLiteral(
                               "SELECT t.id, t.type, t.amount_cents, t.description, t.category, t.category_id, c.name, "
                               "t.occurred_at, t.photo_file_id, f.original_name, f.content_type, t.created_by, u.first_name, "
                               "u.last_name, u.email, t.origin_kind, t.origin_id, t.origin_label, t.client_uuid "
                               "FROM transactions t LEFT JOIN categories c ON c.id = t.category_id "
                               "LEFT JOIN files f ON f.id = t.photo_file_id LEFT JOIN users u ON u.id = t.created_by "
                               "WHERE t.issue_to_track_id = ?%1 ORDER BY t.occurred_at DESC, t.id DESC")
                               .arg(where)
                               .toUtf8();

    // Written field by field in entryJson()'s key order; keep the two in step.
    // A book has few people and many entries: each name is made once.
    QHash<qint64, QString> names;
    out.beginArray();
    db.each(std::string_view(sql.constData(), size_t(sql.size())), params, [&](const DbCursor &r) {
        const qint64 id = r.integer(Id);
        const qint64 cents = r.integer(AmountCents);
        const bool hasFile = !r.isNull(PhotoFileId) && !r.isNull(ContentType);

        // QJsonObject keeps its keys sorted, so the order to match is alphabetical and not the
        // order of the insert calls in entryJson(). A new key goes in at its alphabetical place,
        // inside origin as well.
        out.beginObject();
        out.key("amount").cents(cents);
        out.key("attachmentName");
        if (hasFile)
            writeTextOrNull(out, r, OriginalName);
        else
            out.null();
        out.key("attachmentType");
        if (hasFile)
            out.string(attachmentKind(QByteArray(r.utf8(ContentType).data(), qsizetype(r.utf8(ContentType).size()))));
        else
            out.null();
        out.key("category");
        // The same choice as in entryJson(), made here by picking the column to read.
        writeTextOrNull(out, r, r.isNull(CategoryName) ? Category : CategoryName);
        out.key("categoryId");
        if (r.isNull(CategoryId))
            out.null();
        else
            out.integer(r.integer(CategoryId));
        if (!r.isNull(ClientUuid))
            out.key("clientUuid").utf8(r.utf8(ClientUuid));
        out.key("description");
        writeTextOrNull(out, r, Description);
        out.key("id").integer(id);
        out.key("occurredAt");
        // Most of the cost of a date is in parsing it, so text already in the final form is copied
        // through and the rest takes the slower way.
        if (const std::string_view at = r.utf8(OccurredAt); canonicalInstant(at))
            out.utf8(at);
        else
            out.string(instantText(r.text(OccurredAt)));

        out.key("origin").beginObject();
        if (!r.isNull(OriginId))
            out.key("id").integer(r.integer(OriginId));
        out.key("kind");
        if (r.isNull(OriginKind))
            out.utf8("manual");
        else
            out.utf8(r.utf8(OriginKind));
        if (!r.isNull(OriginLabel))
            out.key("label").utf8(r.utf8(OriginLabel));
        out.endObject();

        out.key("photoUrl");
        if (hasFile)
            out.string(QStringLiteral("/api/transactions/%1/attachment").arg(id));
        else
            out.null();
        if (r.isNull(CreatedBy) || r.isNull(Email)) {
            out.key("registeredBy").null();
            out.key("registeredById").null();
        } else {
            const qint64 user = r.integer(CreatedBy);
            // Looked up by user id; the trimming and joining of the names runs on the first entry
            // of each user, and later ones reuse the result.
            auto name = names.constFind(user);
            if (name == names.constEnd()) {
                const QString full =
                    (r.text(FirstName).trimmed() + QLatin1Char(' ') + r.text(LastName).trimmed()).trimmed();
                name = names.insert(user, full.isEmpty() ? r.text(Email) : full);
            }
            out.key("registeredBy").string(*name);
            out.key("registeredById").integer(user);
        }
        out.key("type").utf8(r.utf8(Type));
        out.endObject();
    });
    out.endArray();
}

// An empty type, start or end switches its own condition off. Each of the three is therefore bound
// twice, once for that test and once for the comparison, and the value list must keep the order of
// the seven placeholders. The start is included and the end is not. Rows come oldest first, the
// reverse of writeEntries().
std::vector<DbRow> reportRows(Db &db, qint64 bookId, const QString &type, const DayWindow &w) {
    return db.query(
        "SELECT t.type, t.amount_cents, t.description, COALESCE(c.name, t.category) AS category_name, t.occurred_at, "
        "t.photo_file_id, f.content_type FROM transactions t LEFT JOIN categories c ON c.id = t.category_id "
        "LEFT JOIN files f ON f.id = t.photo_file_id "
        "WHERE t.issue_to_track_id = ? AND (? = '' OR t.type = ?) AND (? = '' OR t.occurred_at >= ?) "
        "AND (? = '' OR t.occurred_at < ?) ORDER BY t.occurred_at, t.id",
        {bookId, type, type, w.fromUtc, w.fromUtc, w.toUtc, w.toUtc});
}

// Sorted by name without regard to case, for showing; code that needs the oldest category must not
// take the first of this list.
std::vector<CategoryName> categoryNames(Db &db, qint64 bookId) {
    std::vector<CategoryName> out;
    for (const DbRow &r : db.query(
             "SELECT id, name, auto_key FROM categories WHERE issue_to_track_id = ? ORDER BY name COLLATE NOCASE, id",
             {bookId}))
        out.push_back({r.integer("id"), r.text("name"), r.text("auto_key")});
    return out;
}

namespace {

// The book's categories called by either language's name, oldest first: the
// user may have made one before any entry needed it.
std::vector<qint64> namedLike(Db &db, qint64 bookId, const AutoCategoryNames &names) {
    // The order by id matters to both callers: the first one found is the category that is kept
    // and keyed.
    std::vector<qint64> ids;
    for (const DbRow &r : db.query("SELECT id FROM categories WHERE issue_to_track_id = ? AND (name = ? COLLATE NOCASE "
                                   "OR name = ? COLLATE NOCASE) ORDER BY id",
                                   {bookId, QString::fromUtf8(names.es), QString::fromUtf8(names.en)}))
        ids.push_back(r.integer("id"));
    return ids;
}

// Looks by key, then by name, and creates a category last. The key comes first so that a renamed
// category is still found. The name comes before the insert because the unique index on book and
// name would refuse a second category of that name. nameIfMade is used for a new row alone and
// does not rename an existing one.
qint64 autoCategoryId(Db &db, qint64 bookId, AutoCategory kind, const QString &nameIfMade, const QString &nowText) {
    const AutoCategoryNames &names = autoCategoryNames(kind);
    const QString key = QString::fromLatin1(names.key);
    if (const qint64 keyed = db.scalar("SELECT id FROM categories WHERE issue_to_track_id = ? AND auto_key = ?",
                                       {bookId, key}))
        return keyed;
    if (const std::vector<qint64> named = namedLike(db, bookId, names); !named.empty()) {
        // Just the oldest match gets the key, as the unique index allows one per book. From then
        // on the first lookup finds it.
        db.exec("UPDATE categories SET auto_key = ? WHERE id = ?", {key, named.front()});
        return named.front();
    }
    return db.insert("INSERT INTO categories (issue_to_track_id, name, auto_key, created_at) VALUES (?, ?, ?, ?)",
                     {bookId, nameIfMade, key, nowText});
}

// The book's category of that name, case aside, made when missing.
qint64 categoryIdNamed(Db &db, qint64 bookId, const QString &name, const QString &nowText) {
    // NOCASE in SQLite folds ASCII letters alone, so an accented capital and its small form count
    // as different. The unique index uses the same collation, so a name not found here can be
    // inserted without a clash.
    if (const qint64 id = db.scalar("SELECT id FROM categories WHERE issue_to_track_id = ? AND name = ? COLLATE NOCASE",
                                    {bookId, name}))
        return id;
    return insertCategoryRow(db, bookId, name, nowText);
}

} // namespace

void keyAutoCategories(Db &db) {
    // One transaction covers all books and kinds, so a failure midway does not leave entries moved
    // with their categories half merged.
    db.transaction([&] {
        for (const AutoCategoryNames &names : autoCategories()) {
            const QString key = QString::fromLatin1(names.key);
            // Picks the books that have a category with one of the two names and none with the
            // key. A book that has been keyed drops out, so running this again changes nothing
            // there.
            const auto books = db.query(
                "SELECT DISTINCT c.issue_to_track_id AS book FROM categories c WHERE (c.name = ? COLLATE NOCASE OR "
                "c.name = ? COLLATE NOCASE) AND NOT EXISTS (SELECT 1 FROM categories k WHERE "
                "k.issue_to_track_id = c.issue_to_track_id AND k.auto_key = ?)",
                {QString::fromUtf8(names.es), QString::fromUtf8(names.en), key});
            for (const DbRow &b : books) {
                const std::vector<qint64> ids = namedLike(db, b.integer("book"), names);
                // With ids 4 and 9, the entries of 9 move to 4, 9 is deleted and 4 receives the
                // key. The entries move first because category_id is set to NULL when its category
                // is deleted. Their own text is cleared so that it cannot show an old name later.
                for (size_t i = 1; i < ids.size(); ++i) {
                    db.exec("UPDATE transactions SET category_id = ?, category = NULL WHERE category_id = ?",
                            {ids.front(), ids[i]});
                    db.exec("DELETE FROM categories WHERE id = ?", {ids[i]});
                }
                // There is a first id here, since the book was selected by the same two names that
                // namedLike() searches.
                db.exec("UPDATE categories SET auto_key = ? WHERE id = ?", {key, ids.front()});
            }
        }
    });
}

// Gives a category row to entries that carry a name as text alone. Updated entries have a
// category_id and no longer match, so a second run finds nothing to do for them.
void adoptCategoryNames(Db &db, const QString &nowText) {
    db.transaction([&] {
        // Trimming before DISTINCT makes "Food" and " Food " one name. "food" remains a row of its
        // own, but categoryIdNamed() ignores the case and returns the same category for it.
        const auto rows = db.query("SELECT DISTINCT issue_to_track_id, TRIM(category) AS name FROM transactions "
                                   "WHERE category_id IS NULL AND category IS NOT NULL AND TRIM(category) <> ''");
        for (const DbRow &r : rows) {
            const qint64 book = r.integer("issue_to_track_id");
            // The category's name is cut to 60 characters, while the update below compares the
            // whole trimmed text. With the cut text it would miss the entries that have a longer
            // one.
            const qint64 id = categoryIdNamed(db, book, r.text("name").left(60), nowText);
            db.exec("UPDATE transactions SET category_id = ? WHERE issue_to_track_id = ? AND category_id IS NULL "
                    "AND TRIM(category) = ?",
                    {id, book, r.text("name")});
        }
    });
}

// Both JSON writers use this, so one entry has the same kind in the list and on its own.
QString attachmentKind(const QByteArray &contentType) {
    return contentType.startsWith("image/") ? QStringLiteral("image") : QStringLiteral("file");
}

QString undoAdviceFor(Db &db, const MadeEntry &entry, const Voice &say) {
    // A QMap is walked in key order, so when several sources know the entry the one with the
    // lowest key answers. The general sentence is for an entry that none of them recognizes.
    const QMap<QString, UndoAdvice> advices = hooks::undoAdvices();
    for (const UndoAdvice &advice : std::as_const(advices))
        if (const auto text = advice(db, entry, say))
            return *text;
    return say("Este movimiento lo hizo otro registro: deshaz ese registro para quitarlo.",
               "Another record made this entry: undo that record to remove it.");
}

std::vector<std::pair<QString, AlertCount>> alertsOf(Db &db, qint64 bookId, bool admin, const QDateTime &now) {
    const QMap<QString, TimedAlertSource> sources = hooks::alertSources();
    std::vector<std::pair<QString, AlertCount>> out;
    // Sources that give no count, or a count of zero, are left out, so an empty result means there
    // is nothing to show. The pairs come in the key order of the map.
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const auto counted = it.value()(db, bookId, admin, now);
        if (counted && counted->count > 0)
            out.emplace_back(it.key(), *counted);
    }
    return out;
}

// The two directions are added up apart and not set against each other: 500 to us and 200 by us
// from one source and 100 to us from another give 600 and 200.
OwedCents owedOf(Db &db, qint64 bookId, const QDateTime &now) {
    const QMap<QString, OwedSource> sources = hooks::owedSources();
    OwedCents sum;
    for (const OwedSource &s : sources) {
        const OwedCents o = s(db, bookId, now);
        sum.toUs = addCents(sum.toUs, o.toUs);
        sum.byUs = addCents(sum.byUs, o.byUs);
    }
    return sum;
}

namespace {

// To be called after the entry's row is deleted or points elsewhere, because the count would
// otherwise still find it and keep the file. A file that several entries share stays until the
// last of them lets go. An id of zero or less means there was no file.
void releaseEntryFile(ServerContext &ctx, qint64 fileId) {
    if (fileId <= 0)
        return;
    if (ctx.db().scalar("SELECT COUNT(*) FROM transactions WHERE photo_file_id = ?", {fileId}) == 0)
        ctx.files().remove(fileId);
}

qint64 storeLinkedEntry(Db &db, qint64 bookId, const EntryOrigin &origin, const LinkedEntry &entry,
                        const QString &nowText) {
    // A wrong type is a mistake in the calling code and not in a user's input, hence a plain
    // exception and no ApiError. It is thrown before anything is written.
    if (entry.type != QLatin1String("income") && entry.type != QLatin1String("expense"))
        throw std::invalid_argument("a linked entry is income or expense");
    // The category and the entry are written together, so an insert that fails does not leave
    // behind a category made for it.
    return db.transaction([&] {
        QVariant categoryId;
        QString category = entry.category.trimmed().left(60);
        // For a built-in kind the given text serves just as the name of a category that has to be
        // made.
        if (entry.autoCategory != AutoCategory::None) {
            categoryId = autoCategoryId(db, bookId, entry.autoCategory, category, nowText);
            category.clear(); // the category's own name is shown, whatever it is called now
        } else if (!category.isEmpty()) {
            // The text is kept beside the id here, so the entry can still show a category name
            // after that category is deleted.
            categoryId = categoryIdNamed(db, bookId, category, nowText);
        }
        // Empty texts and ids of zero or less become NULL, which the readers test for. Without an
        // origin kind the origin id is dropped as well, and the entry then reads as manual and is
        // out of reach of both delete functions below.
        return db.insert("INSERT INTO transactions (issue_to_track_id, type, amount_cents, description, category, "
                         "category_id, occurred_at, created_by, created_at, origin_kind, origin_id, origin_label, "
                         "photo_file_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         {bookId, entry.type, entry.cents,
                          entry.description.isEmpty() ? QVariant() : QVariant(entry.description),
                          category.isEmpty() ? QVariant() : QVariant(category), categoryId, entry.occurredAt,
                          entry.createdBy > 0 ? QVariant(entry.createdBy) : QVariant(), nowText,
                          origin.kind.isEmpty() ? QVariant() : QVariant(origin.kind),
                          origin.kind.isEmpty() ? QVariant() : QVariant(origin.id),
                          origin.label.isEmpty() ? QVariant() : QVariant(origin.label),
                          entry.fileId > 0 ? QVariant(entry.fileId) : QVariant()});
    });
}

// Removes the rows of one origin within one book and does not touch their files. A caller that
// wants those gone must note the file ids beforehand and release them afterwards.
qint64 deleteLinkedEntries(Db &db, qint64 bookId, const QString &originKind, qint64 originId) {
    return db.exec("DELETE FROM transactions WHERE issue_to_track_id = ? AND origin_kind = ? AND origin_id = ?",
                   {bookId, originKind, originId});
}

// The test on origin_kind keeps entries made by hand from being deleted this way, even when the id
// is right. The result is false when no row matched.
bool deleteLinkedEntry(Db &db, qint64 bookId, qint64 entryId) {
    return db.exec("DELETE FROM transactions WHERE id = ? AND issue_to_track_id = ? AND origin_kind IS NOT NULL",
                   {entryId, bookId}) > 0;
}

} // namespace

// The four functions have no name outside this file, so other areas reach them through this table.
// Removing an entry with a file takes two calls in order: removeOne or removeAll, then
// releaseFile.
EntryWriter entryWriter() {
    return {.write = &storeLinkedEntry,
            .removeAll = &deleteLinkedEntries,
            .removeOne = &deleteLinkedEntry,
            .releaseFile = &releaseEntryFile};
}

} // namespace ledger

} // namespace standin
