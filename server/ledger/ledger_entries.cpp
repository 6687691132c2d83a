// The ledger: entries with their attachments, the book's totals, categories,
// alerts and the exchange rate.

#include "core/api_router.h"
#include "core/audit_record.h"
#include "core/db.h"
#include "core/exchange_rates.h"
#include "core/file_store.h"
#include "core/idempotency.h"
#include "core/json_text.h"
#include "core/query_terms.h"
#include "core/voice.h"
#include "ledger/entry_store.h"
#include "ledger/ledger_store.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace standin {

using namespace ledger;

namespace {

// Serves the routes for a book's entries and categories, and for its totals, alerts and exchange
// rate. Small field parsers turn request text into checked values or end the request through
// JsonBody::invalid. The writing handlers then look up, change and audit inside one
// db.transaction, so those steps stand or fall together, and creations and edits answer with the
// row read back. The area block at the end sets up the schema and categories before it registers
// the routes.
constexpr int kMaxSpreadDays = 366;
constexpr int kMaxDescription = 1000;
constexpr int kMaxCategoryName = 60;

// Only the exact lower-case words pass. An empty text gives an empty type when the field is
// optional and is refused when it is required.
QString typeField(const QString &text, bool required) {
    const QString t = text.trimmed();
    if (t == QLatin1String("income") || t == QLatin1String("expense"))
        return t;
    if (t.isEmpty() && !required)
        return {};
    // invalid has to throw: no return follows it, here or in the checks of the other parsers,
    // which go on to use the value as good.
    JsonBody::invalid(QStringLiteral("type"));
}

// Whatever offset the text carries, the instant is handed on in UTC: 2024-03-05T10:00:00-05:00
// becomes 15:00 UTC. Text without an offset is taken by Qt as the server's local time.
QDateTime instantField(const QString &text, const QString &key) {
    const QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        JsonBody::invalid(key);
    return t.toUTC();
}

// "0" and the empty text mean no category (the edit form sends 0).
std::optional<qint64> categoryField(Db &db, qint64 bookId, const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        return std::nullopt;
    bool ok = false;
    const qint64 id = t.toLongLong(&ok);
    // A category of another book gets the same error as a malformed id, so the answer does not
    // tell that it exists. The lookup runs only when the number itself is good.
    if (!ok || id <= 0 || !isCategoryOf(db, bookId, id))
        JsonBody::invalid(QStringLiteral("categoryId"));
    return id;
}

// A blank description becomes a null variant, stored as NULL rather than as empty text. The limit
// is measured after trimming.
QVariant descriptionField(const QString &text) {
    const QString t = text.trimmed();
    if (t.size() > kMaxDescription)
        JsonBody::invalid(QStringLiteral("description"));
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// The key is optional; an empty one passes, and the entry is then made without any check for an
// earlier post.
QString clientUuidField(const QString &text) {
    const QString t = text.trimmed();
    if (!t.isEmpty() && !isClientKey(t))
        JsonBody::invalid(QStringLiteral("clientUuid"));
    return t;
}

// The number of days to spread over: empty, 0 and negative numbers all mean 1, 366 is the most
// allowed, and 367 or text that is no number is refused. The result is never below 1, which
// splitCents needs since it divides by it.
int spreadField(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 1;
    bool ok = false;
    const int days = t.toInt(&ok);
    if (!ok || days > kMaxSpreadDays)
        JsonBody::invalid(QStringLiteral("spreadDays"));
    return std::max(days, 1);
}

// Whole cents per day; the first days carry the leftover cents so the parts add up exactly.
std::vector<qint64> splitCents(qint64 cents, int days) {
    // 1000 cents over 3 days start as 333 each; the remainder of 1 goes to the first day, giving
    // 334, 333 and 333.
    std::vector<qint64> parts(size_t(days), cents / days);
    for (qint64 i = 0; i < cents % days; ++i)
        parts[size_t(i)] += 1;
    return parts;
}

// ---- entries

// An entry a sale, a quote, a debt or tickets made goes, or changes side, only
// with what made it: the answer says what to undo.
void refuseMadeEntry(const ApiRequest &rq, Db &db, qint64 id, const DbRow &row) {
    // No origin_kind means that nothing else made the entry, so it may go or change side freely.
    if (row.isNull("origin_kind"))
        return;
    const MadeEntry made{rq.bookId(), id, row.text("origin_kind"), row.integer("origin_id")};
    throw ApiError(409, QStringLiteral("entry_has_origin"), undoAdviceFor(db, made, voiceOf(rq)));
}

void listEntries(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const BookFacts book = bookFacts(db, rq.bookId());
    // Each clause is added together with its parameter, and the book's id stands first. The
    // placeholders are matched by position, so a new filter must keep both in step.
    QString where;
    QVariantList params{rq.bookId()};
    if (rq.hasQuery("type")) {
        where += QStringLiteral(" AND t.type = ?");
        // The type is required once the parameter is there: an empty "type=" is refused, not read
        // as no filter.
        params << typeField(rq.query("type"), true);
    }
    if (rq.hasQuery("categoryId")) {
        // Three cases: without the parameter all entries are listed, an empty value or 0 lists
        // those without a category, and an id lists that category's.
        const auto category = categoryField(db, rq.bookId(), rq.query("categoryId"));
        where += category ? QStringLiteral(" AND t.category_id = ?") : QStringLiteral(" AND t.category_id IS NULL");
        if (category)
            params << *category;
    }
    // The days asked for are days in the book's zone, turned into UTC bounds to compare with
    // occurred_at. The lower bound is included and the upper is not, so neighbouring windows do
    // not count an entry twice. A bound left empty adds no clause.
    const DayWindow w = dayWindow(queryDay(rq.query("from"), QStringLiteral("from")),
                                  queryDay(rq.query("to"), QStringLiteral("to")), book.zone);
    if (!w.fromUtc.isEmpty()) {
        where += QStringLiteral(" AND t.occurred_at >= ?");
        params << w.fromUtc;
    }
    if (!w.toUtc.isEmpty()) {
        where += QStringLiteral(" AND t.occurred_at < ?");
        params << w.toUtc;
    }

    // A book's whole history can be long: its records go straight into the
    // answer's one buffer, sized from the count, in QJsonObject's key order.
    // The answer is all tables; it is kept until anything is written, under
    // a key of the book and the filter (the book's day bounds included).
    QString key = QStringLiteral("entries") + where;
    // The filter text holds only question marks, so the values must be in the key too; without
    // them two books with the same filter would share one kept answer.
    for (const QVariant &p : params)
        key += u' ' + p.toString();
    // Held from the lookup of the kept answer until it is handed over, so no write can slip
    // between the totals and the rows and leave them disagreeing.
    const auto lock = db.lock();
    rp.jsonText(db.keptAnswer(key.toStdString(), [&] {
        JsonText out;
        // The totals are read before the rows because they are written ahead of the items, and
        // their count sizes the buffer: 100 entries reserve 32,256 bytes. That is an estimate to
        // spare regrowth, not a limit.
        const EntryTotals totals = entryTotals(db, where, params);
        out.reserve(size_t(totals.count) * 320 + 256);
        out.beginObject();
        out.key("balance").cents(totals.income - totals.expense);
        out.key("count").integer(totals.count);
        out.key("expense").cents(totals.expense);
        out.key("income").cents(totals.income);
        out.key("items");
        writeEntries(out, db, where, params);
        out.endObject();
        return out;
    }));
}

// Balance and profit are the same figure here, income less expense over all the book's entries.
// What is owed either way is worked out as of now and reported beside them, not counted in.
void summary(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 income = typeTotal(db, rq.bookId(), QStringLiteral("income"));
    const qint64 expense = typeTotal(db, rq.bookId(), QStringLiteral("expense"));
    const OwedCents owed = owedOf(db, rq.bookId(), rq.ctx().now());
    rp.json(QJsonObject{{QStringLiteral("income"), centsJson(income)},
                        {QStringLiteral("expense"), centsJson(expense)},
                        {QStringLiteral("balance"), centsJson(income - expense)},
                        {QStringLiteral("profit"), centsJson(income - expense)},
                        {QStringLiteral("owedToUs"), centsJson(owed.toUs)},
                        {QStringLiteral("owedByUs"), centsJson(owed.byUs)}});
}

void getEntry(ApiRequest &rq, ApiReply &rp) { rp.json(entryJson(rq.ctx().db(), rq.bookId(), rq.idParam(1))); }

// Fields that need no lookup in the tables are checked before the transaction opens. Inside it
// come the check for a repeated post, the category, the file, one row per day and the audit
// record, in that order, since each step relies on those before it.
void createEntry(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const qint64 bookId = rq.bookId();
    const BookFacts book = bookFacts(db, bookId);

    const QString type = typeField(rq.field("type"), true);
    // The amount must be above zero for both types; the type alone tells whether it adds or takes
    // away.
    const auto cents = centsFromText(rq.field("amount"));
    if (!cents || *cents <= 0)
        JsonBody::invalid(QStringLiteral("amount"));
    const QString clientUuid = clientUuidField(rq.field("clientUuid"));
    const QVariant description = descriptionField(rq.field("description"));
    const QDateTime occurredAt = rq.field("occurredAt").trimmed().isEmpty()
                                     ? ctx.now()
                                     : instantField(rq.field("occurredAt"), QStringLiteral("occurredAt"));
    const int days = spreadField(rq.field("spreadDays"));
    // Each day must get at least one cent: 5 cents over 7 days would leave two entries of 0.
    if (*cents < days)
        throw ApiError(400, QStringLiteral("invalid_field"),
                       rq.tr("El monto es muy pequeño para repartirlo en tantos días.",
                             "The amount is too small to spread over that many days."),
                       QStringLiteral("spreadDays"));
    const auto upload = rq.file("photo");

    // Both are set inside the transaction and read after it, to choose the entry and the status of
    // the answer.
    qint64 firstId = 0;
    bool existed = false;
    db.transaction([&] {
        if (!clientUuid.isEmpty()) {
            // The outbox may post the same entry again after a lost answer:
            // give back the first one. The key's first request is kept for
            // this, not the entry (a spread's days and a later edit read
            // otherwise): another request under it records nothing.
            if (const auto earlier = entryByClientKey(db, bookId, clientUuid)) {
                // The same key with a different request ends here with an error; only a true
                // repeat goes on to get the first entry's id. The return below leaves just the
                // transaction's function, so nothing is written and the handler still answers.
                requireSameRequest(rq, earlier->value("request_digest"), QStringLiteral("clientUuid"));
                firstId = earlier->integer("id");
                existed = true;
                return;
            }
        }
        // Looked up after the repeat check, so a post sent again still gets its first answer even
        // if the category has been deleted since.
        const auto category = categoryField(db, bookId, rq.field("categoryId"));
        // Stored before the rows, which need its id. A spread stores one file, and all its days
        // point to it.
        std::optional<StoredFile> stored;
        if (upload)
            stored = ctx.files().store(*upload, FileKind::Any, ctx.options().maxUploadBytes, bookId, rq.userId());
        try {
            const std::vector<qint64> parts = splitCents(*cents, days);
            // Days are added on the book's local clock, so an entry at 10:00 stays at 10:00 on the
            // following days even when daylight saving starts between them and only 23 hours pass.
            const QDateTime localStart = occurredAt.toTimeZone(book.zone);
            for (int i = 0; i < days; ++i) {
                // The days of a spread are numbered in their description: "Rent" over 30 days
                // gives "Rent (2/30)" on the second. Without a description the trim leaves just
                // "(2/30)".
                QVariant text = description;
                if (days > 1)
                    text = QStringLiteral("%1 (%2/%3)")
                               .arg(description.isValid() ? description.toString() : QString())
                               .arg(i + 1)
                               .arg(days)
                               .trimmed();
                // Only the first day carries the client key and the digest, so a repeated post
                // finds the one row whose id was answered before.
                const qint64 id = insertEntryRow(
                    db, {.bookId = bookId,
                         .type = type,
                         .cents = parts[size_t(i)],
                         .description = text,
                         .categoryId = category ? QVariant(*category) : QVariant(),
                         .occurredAt = isoInstant(localStart.addDays(i)),
                         .photoFileId = stored ? QVariant(stored->id) : QVariant(),
                         .clientUuid = i == 0 && !clientUuid.isEmpty() ? QVariant(clientUuid) : QVariant(),
                         .requestDigest = i == 0 && !clientUuid.isEmpty() ? QVariant(rq.contentDigest()) : QVariant(),
                         .createdBy = rq.userId(),
                         .createdAt = ctx.nowText()});
                if (i == 0)
                    firstId = id;
            }
            // A spread gets a single audit record, under the first day's id, with the whole amount
            // and the number of days rather than each part.
            QJsonObject context{{QStringLiteral("type"), type}, {QStringLiteral("amount"), centsJson(*cents)}};
            if (days > 1)
                context.insert(QStringLiteral("spreadDays"), days);
            audit::record(rq, {.action = "transaction.created",
                               .entityType = "transaction",
                               .entityId = firstId,
                               .context = context});
        } catch (...) {
            // Rolling back the database does not undo a file written to disk, so it is removed by
            // hand. The exception must go on, or the transaction would take the failure for
            // success.
            if (stored)
                ctx.files().removeFromDisk({stored->storedName});
            throw;
        }
    });
    // A repeated post answers 200 with the first entry as it now stands, later edits included; a
    // new one answers 201.
    rp.json(entryJson(db, bookId, firstId), existed ? 200 : 201);
}

// Changes only the fields that were sent and leaves the others alone. The row is looked up within
// the book first, because setEntryField goes by id alone.
void updateEntry(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const qint64 bookId = rq.bookId();
    const qint64 id = rq.idParam(1);
    // Sending the field is enough to be refused, even with the amount unchanged, so a client must
    // leave it out of an edit.
    if (rq.hasField("amount"))
        throw ApiError(400, QStringLiteral("amount_locked"),
                       rq.tr("El monto no se puede cambiar: anula el movimiento y registra uno nuevo.",
                             "The amount cannot be changed: void the entry and record a new one."),
                       QStringLiteral("amount"));
    const auto upload = rq.file("photo");
    // A new photo wins over a request to remove the old one when both are sent.
    const bool removePhoto = !upload && rq.field("removePhoto").trimmed() == QLatin1String("true");

    qint64 released = 0;
    db.transaction([&] {
        const auto row = entryRow(db, bookId, id);
        if (!row)
            throw ApiError(404, QStringLiteral("not_found"));
        // A blank type counts as not sent, unlike a blank description or category, which clears
        // the value.
        if (rq.hasField("type") && !rq.field("type").trimmed().isEmpty()) {
            const QString type = typeField(rq.field("type"), true);
            // The origin matters only when the side really changes, so an edit that repeats the
            // current type passes for an entry made by a sale.
            if (type != row->text("type"))
                refuseMadeEntry(rq, db, id, *row);
            setEntryField(db, id, EntryField::Type, type);
        }
        if (rq.hasField("description"))
            setEntryField(db, id, EntryField::Description, descriptionField(rq.field("description")));
        if (rq.hasField("categoryId")) {
            const auto category = categoryField(db, bookId, rq.field("categoryId"));
            setEntryField(db, id, EntryField::Category, category ? QVariant(*category) : QVariant());
        }
        if (rq.hasField("occurredAt"))
            setEntryField(db, id, EntryField::OccurredAt,
                          isoInstant(instantField(rq.field("occurredAt"), QStringLiteral("occurredAt"))));
        if (upload || removePhoto) {
            // The old file's id is noted before the column is overwritten and released only at the
            // end, when the row no longer points to it. With only a removal newFile stays null,
            // which clears the column.
            released = row->integer("photo_file_id");
            QVariant newFile;
            if (upload)
                newFile = ctx.files().store(*upload, FileKind::Any, ctx.options().maxUploadBytes, bookId, rq.userId()).id;
            setEntryField(db, id, EntryField::Photo, newFile);
        }
        QJsonArray fields;
        // The audit record lists the fields sent, whether or not their values differ from before.
        for (const char *key : {"type", "description", "categoryId", "occurredAt"})
            if (rq.hasField(key))
                fields.append(QString::fromLatin1(key));
        if (upload || removePhoto)
            fields.append(QStringLiteral("photo"));
        audit::record(rq, {.action = "transaction.updated",
                           .entityType = "transaction",
                           .entityId = id,
                           .context = {{QStringLiteral("fields"), fields}}});
        releaseFile(ctx, released);
    });
    rp.json(entryJson(db, bookId, id));
}

void deleteEntry(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const qint64 id = rq.idParam(1);
    db.transaction([&] {
        const auto row = entryRow(db, rq.bookId(), id);
        if (!row)
            throw ApiError(404, QStringLiteral("not_found"));
        // Refused before anything is removed. The row read above also serves the audit record and
        // the release of the file after the deletion.
        refuseMadeEntry(rq, db, id, *row);
        removeEntryRow(db, id);
        audit::record(rq, {.action = "transaction.deleted",
                           .entityType = "transaction",
                           .entityId = id,
                           .context = {{QStringLiteral("type"), row->text("type")},
                                       {QStringLiteral("amount"), centsJson(row->integer("amount_cents"))}}});
        // Released after the row is gone, so the entry itself no longer counts as using the file.
        // The days of a spread share one file id, so other rows may still point to it.
        releaseFile(ctx, row->integer("photo_file_id"));
    });
    rp.noContent();
}

void attachment(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    // No photo, an entry of another book and a file that cannot be found all end in the same 404.
    const qint64 fileId = entryPhotoId(ctx.db(), rq.bookId(), rq.idParam(1));
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    // Pictures and PDFs open in place; anything else downloads, whatever name it came with.
    const bool inlineOk = file->contentType.startsWith("image/") || file->contentType == "application/pdf";
    rp.header("Content-Disposition", contentDisposition(file->originalName, inlineOk));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

// ---- categories

QJsonObject categoryJson(Db &db, qint64 bookId, qint64 id) {
    const auto row = categoryTotalsRow(db, bookId, id);
    // Also serves as the check that the category belongs to the book, since the row is looked up
    // with both ids.
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    const qint64 income = row->integer("income");
    const qint64 expense = row->integer("expense");
    return QJsonObject{{QStringLiteral("id"), row->integer("id")},
                       {QStringLiteral("name"), row->text("name")},
                       {QStringLiteral("income"), centsJson(income)},
                       {QStringLiteral("expense"), centsJson(expense)},
                       {QStringLiteral("balance"), centsJson(income - expense)}};
}

// Runs of spaces inside the name shrink to one, so "Gas   oil" and "Gas oil" meet as the same name
// in the check for duplicates. The limit of 60 applies to the shortened name.
QString categoryNameField(const ApiRequest &rq) {
    const QString name = rq.body().requiredText(QStringLiteral("name")).simplified();
    if (name.size() > kMaxCategoryName)
        JsonBody::invalid(QStringLiteral("name"));
    return name;
}

// Call it inside the transaction that writes the name, so that no other request can take the name
// between the check and the write.
void nameTaken(const ApiRequest &rq, Db &db, const QString &name, qint64 exceptId) {
    if (categoryNameTaken(db, rq.bookId(), name, exceptId))
        throw ApiError(409, QStringLiteral("category_exists"),
                       rq.tr("Ya existe una categoría con ese nombre.", "A category with that name already exists."),
                       QStringLiteral("name"));
}

void listCategories(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    QJsonArray items;
    // A transaction though nothing is written: the names and each category's totals are separate
    // queries, and a category deleted between them would make categoryJson throw a 404 for the
    // whole list.
    db.transaction([&] {
        for (const CategoryName &c : categoryNames(db, rq.bookId()))
            items.append(categoryJson(db, rq.bookId(), c.id));
    });
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void createCategory(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const QString name = categoryNameField(rq);
    const qint64 id = db.transaction([&] {
        nameTaken(rq, db, name, 0);
        const qint64 made = insertCategoryRow(db, rq.bookId(), name, rq.ctx().nowText());
        audit::record(rq, {.action = "category.created",
                           .entityType = "category",
                           .entityId = made,
                           .context = {{QStringLiteral("name"), name}}});
        return made;
    });
    rp.json(categoryJson(db, rq.bookId(), id), 201);
}

void renameCategory(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    const QString name = categoryNameField(rq);
    db.transaction([&] {
        // The name is checked before the category, so a name already taken answers 409 even when
        // the id is not the book's.
        nameTaken(rq, db, name, id);
        // Proves that the category is the book's, which renameCategoryRow does not check, and
        // keeps the old name for the audit record before it is overwritten.
        const auto before = categoryNameOf(db, rq.bookId(), id);
        if (!before)
            throw ApiError(404, QStringLiteral("not_found"));
        renameCategoryRow(db, id, name);
        audit::record(rq, {.action = "category.renamed",
                           .entityType = "category",
                           .entityId = id,
                           .context = {{QStringLiteral("name"), name}, {QStringLiteral("previousName"), *before}}});
    });
    rp.json(categoryJson(db, rq.bookId(), id));
}

void deleteCategory(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    db.transaction([&] {
        // Read first because the audit record needs the name after the row is gone. The category's
        // entries stay, without a category.
        const auto before = categoryNameOf(db, rq.bookId(), id);
        if (!before)
            throw ApiError(404, QStringLiteral("not_found"));
        removeCategoryRow(db, rq.bookId(), id);
        audit::record(rq, {.action = "category.deleted",
                           .entityType = "category",
                           .entityId = id,
                           .context = {{QStringLiteral("name"), *before}}});
    });
    rp.noContent();
}

// ---- alerts and rates

void alerts(ApiRequest &rq, ApiReply &rp) {
    QJsonArray items;
    for (const auto &[kind, counted] : alertsOf(rq.ctx().db(), rq.bookId(), rq.isBookAdmin(), rq.ctx().now()))
        items.append(QJsonObject{{QStringLiteral("kind"), kind},
                                 {QStringLiteral("count"), counted.count},
                                 {QStringLiteral("names"), QJsonArray::fromStringList(counted.names)}});
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void invoiceRate(ApiRequest &rq, ApiReply &rp) {
    // Compiled once and reused. The codes are upper-cased before the match, so "usd" passes as
    // USD, while "US" or "US1" is refused.
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    const QString from = rq.query("from").trimmed().toUpper();
    const QString to = rq.query("to").trimmed().toUpper();
    if (!code.match(from).hasMatch())
        JsonBody::invalid(QStringLiteral("from"));
    if (!code.match(to).hasMatch())
        JsonBody::invalid(QStringLiteral("to"));
    // A well-formed code without a known rate is a 404, apart from the invalid field error for a
    // malformed one.
    const auto rate = exchangeRate(from, to);
    if (!rate)
        throw ApiError(404, QStringLiteral("rate_unknown"),
                       rq.tr("No hay tipo de cambio para esa moneda.", "There is no exchange rate for that currency."));
    rp.json(QJsonObject{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("rate"), rate->rate}});
}

} // namespace

TARVIK_SERVER_AREA(ledger) {
    // The schema goes first, as the category calls after it work on the area's database.
    area.schema(ledger::schema());
    setEntryWriter(entryWriter());
    adoptCategoryNames(area.db(), area.ctx().nowText());
    keyAutoCategories(area.db());

    ApiRouter &r = area.routes();
    r.get("/api/transactions", Access::Member, listEntries);
    r.get("/api/transactions/summary", Access::Member, summary);
    r.post("/api/transactions", Access::Member, createEntry);
    // The group in the pattern is what idParam(1) reads in the handler; it takes digits only, so
    // "/summary" cannot match here.
    r.get(R"(/api/transactions/(\d+))", Access::Member, getEntry);
    r.post(R"(/api/transactions/(\d+))", Access::Admin, updateEntry);
    r.del(R"(/api/transactions/(\d+))", Access::Member, deleteEntry);
    // The token may come in the query here because a plain link or image element cannot send a
    // header of its own.
    r.get(R"(/api/transactions/(\d+)/attachment)", Access::Member, attachment, RouteOptions{.tokenInQuery = true});

    r.get("/api/categories", Access::Member, listCategories);
    r.post("/api/categories", Access::Member, createCategory);
    r.patch(R"(/api/categories/(\d+))", Access::Admin, renameCategory);
    r.del(R"(/api/categories/(\d+))", Access::Admin, deleteCategory);

    r.get("/api/alerts", Access::Member, alerts);
    r.get("/api/invoices/rate", Access::Signed, invoiceRate);

    // The adoption above runs once at setup, before any demo rows are seeded, so it is run again
    // for those.
    area.onSeedDemo([](ServerContext &ctx, const DemoSeed &) { adoptCategoryNames(ctx.db(), ctx.nowText()); });
}

} // namespace standin
