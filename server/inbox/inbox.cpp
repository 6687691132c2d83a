// The invoices-by-e-mail inbox: a user's forwarding address, the documents
// that arrived at it, and recording one as an entry of the active book. The
// inbox belongs to the user; its routes are for the admins of the book it
// records into.

#include "core/api_router.h"
#include "core/audit_record.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/exchange_rates.h"
#include "core/file_store.h"
#include "core/idempotency.h"
#include "core/linked_entries.h"
#include "core/money_text.h"
#include "inbox/inbox_store.h"

#include <QFile>
#include <QJsonArray>

#include <cmath>

namespace standin {

namespace {

constexpr int kMaxInboxDescription = 1000;

void listInbox(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    inbox::takeInbound(ctx);
    QJsonArray documents;
    for (const qint64 id : inbox::documentIdsOf(ctx.db(), rq.userId()))
        documents.append(inbox::documentJson(ctx.db(), id));
    const QString address = inbox::addressOf(ctx, rq.userId());
    rp.json(QJsonObject{{QStringLiteral("address"), address.isEmpty() ? QJsonValue() : QJsonValue(address)},
                        {QStringLiteral("domain"), ctx.options().mailDomain.trimmed().toLower()},
                        {QStringLiteral("documents"), documents}});
}

void makeAddress(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    if (ctx.options().mailDomain.trimmed().isEmpty())
        throw ApiError(409, QStringLiteral("mail_unavailable"),
                       rq.tr("Este servidor todavía no recibe correo.", "This server does not take email yet."));
    QString address;
    ctx.db().transaction([&] {
        address = inbox::newAddress(ctx, rq.userId());
        // The address itself stays out of the log: whoever knows it can send to the inbox.
        audit::record(rq, {.action = "inbox.address_changed", .bookId = 0});
    });
    rp.json(QJsonObject{{QStringLiteral("address"), address}});
}

// The user's own pending document, inside the caller's transaction; 404 for
// anyone else's, 409 once it was dealt with (a second click records nothing).
DbRow pendingDocument(ApiRequest &rq, qint64 id) {
    const auto row = inbox::ownDocumentRow(rq.ctx().db(), id, rq.userId());
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    if (row->text("status") != QLatin1String("pending"))
        throw ApiError(409, QStringLiteral("already_dealt_with"),
                       rq.tr("Esta factura ya fue revisada.", "This invoice was already dealt with."));
    return *row;
}

void acceptDocument(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const qint64 id = rq.idParam(1);
    const JsonBody body = rq.body();
    const QString type = body.requiredText(QStringLiteral("type"));
    if (type != QLatin1String("income") && type != QLatin1String("expense"))
        JsonBody::invalid(QStringLiteral("type"));
    const std::optional<qint64> cents = body.optCents(QStringLiteral("amount"));
    if (!cents || *cents <= 0)
        throw ApiError(400, QStringLiteral("invalid_field"),
                       rq.tr("El monto debe ser mayor que cero.", "The amount must be above zero."),
                       QStringLiteral("amount"));
    const QString given = body.text(QStringLiteral("description")).trimmed();
    if (given.size() > kMaxInboxDescription)
        JsonBody::invalid(QStringLiteral("description"));

    const qint64 bookId = rq.bookId();
    recordOnce(rq, "inbox_accept", [&] {
        const DbRow doc = pendingDocument(rq, id);
        const BookFacts book = bookFacts(db, bookId);
        const QString bookCurrency = book.currency.toUpper();
        const QString currency = doc.text("currency").trimmed().toUpper();

        qint64 booked = *cents;
        QString printed; // "USD 12.00" when converted
        QString description = given.isEmpty() ? doc.text("subject").trimmed() : given;
        if (!currency.isEmpty() && currency != bookCurrency) {
            const auto rate = exchangeRate(currency, bookCurrency);
            if (!rate)
                throw ApiError(409, QStringLiteral("no_rate"),
                               rq.tr("No hay tipo de cambio de %1 a %2: no se registró nada.",
                                     "There is no exchange rate from %1 to %2: nothing was recorded.")
                                   .arg(currency, bookCurrency));
            booked = std::llround(double(*cents) * rate->rate);
            if (booked <= 0 || booked > kMaxAmountCents)
                JsonBody::invalid(QStringLiteral("amount"));
            // The amount as printed stays on the entry, as a receipt read in another currency keeps it.
            printed = currency + QLatin1Char(' ') + centsFixed(*cents);
            if (!description.contains(printed))
                description =
                    description.isEmpty() ? printed : description + QStringLiteral(" (") + printed + QLatin1Char(')');
        }

        // The invoice's day, else the book's today; a past day is booked at its noon, so
        // that it stays that day in the book's zone.
        const QDate today = ctx.now().toTimeZone(book.zone).date();
        const QDate day = QDate::fromString(doc.text("paid_on"), Qt::ISODate);
        const QString occurredAt = day.isValid() && day != today
                                       ? isoInstant(QDateTime(day, QTime(12, 0), book.zone))
                                       : ctx.nowText();

        // The entry gets a file of its own: deleting the entry deletes its attachment, and the
        // document keeps its own.
        std::optional<StoredFile> copy;
        if (const auto original = ctx.files().find(doc.integer("file_id"))) {
            QFile f(ctx.files().pathOf(*original));
            if (f.open(QIODevice::ReadOnly))
                copy = ctx.files().store(UploadedFile{original->originalName, QString::fromLatin1(original->contentType),
                                                      f.readAll()},
                                         FileKind::ImageOrPdf, ctx.options().maxUploadBytes, bookId, rq.userId());
        }
        try {
            ledger::LinkedEntry entry;
            entry.type = type;
            entry.cents = booked;
            entry.description = description.left(kMaxInboxDescription);
            entry.occurredAt = occurredAt;
            entry.createdBy = rq.userId();
            entry.fileId = copy ? copy->id : 0;
            // An ordinary entry of the book: the ledger knows no inbox origin.
            const qint64 entryId = ledger::writeLinkedEntry(db, bookId, ledger::EntryOrigin{}, entry, ctx.nowText());
            inbox::markAccepted(db, id, entryId, ctx.nowText());
            QJsonObject context{{QStringLiteral("transactionId"), entryId},
                                {QStringLiteral("type"), type},
                                {QStringLiteral("amount"), centsJson(booked)}};
            if (!printed.isEmpty())
                context.insert(QStringLiteral("printed"), printed);
            audit::record(rq, {.action = "inbox.accepted", .entityType = "inbox_document", .entityId = id,
                               .context = context});
            return entryId;
        } catch (...) {
            if (copy)
                ctx.files().removeFromDisk({copy->storedName});
            throw;
        }
    });
    rp.json(inbox::documentJson(db, id));
}

void rejectDocument(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    db.transaction([&] {
        pendingDocument(rq, id);
        inbox::markRejected(db, id, rq.ctx().nowText());
        audit::record(rq, {.action = "inbox.rejected", .entityType = "inbox_document", .entityId = id});
    });
    rp.json(inbox::documentJson(db, id));
}

// The received file, to its owner only.
void documentFile(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 fileId = inbox::ownDocumentFileId(ctx.db(), rq.idParam(1), rq.userId());
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    // Only pictures and PDFs are ever kept, so the file opens in place.
    rp.header("Content-Disposition", contentDisposition(file->originalName, true));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

} // namespace

TARVIK_SERVER_AREA(inbox) {
    ServerContext &ctx = area.ctx();
    area.schema(inbox::schema());
    inbox::prepare(ctx);
    ctx.addAccountDeleteHook([&ctx](qint64 userId) { return inbox::dropDocumentFiles(ctx.db(), userId); });
    if (ctx.options().mailIntakeMs > 0)
        ctx.runEvery(ctx.options().mailIntakeMs, [&ctx] { inbox::takeInbound(ctx); });

    ApiRouter &r = area.routes();
    r.get("/api/inbox", Access::Admin, listInbox);
    r.post("/api/inbox/address", Access::Admin, makeAddress);
    r.post("/api/inbox/(\\d+)/accept", Access::Admin, acceptDocument);
    r.post("/api/inbox/(\\d+)/reject", Access::Admin, rejectDocument);
    r.get("/api/inbox/(\\d+)/file", Access::Admin, documentFile);
}

} // namespace standin
