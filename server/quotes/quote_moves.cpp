// A quote's way from draft to the ledger and back: sending, the customer's
// answer, recording, collecting instalments, cancelling, abandoning,
// reactivating, duplicating, filing away and deleting. Entries go to the
// ledger linked to the quote, so that cancelling can take them back.

#include "quotes/quote_moves.h"
#include "quotes/quote_state_store.h"

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/customer_file.h"
#include "core/db.h"
#include "core/entry_hooks.h"
#include "core/json_text.h"
#include "core/linked_entries.h"
#include "core/mail_drop.h"
#include "core/security.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace standin {

using namespace quotes;

namespace {

// Counted after trimming. A longer text is refused as an invalid field and not cut short.
constexpr int kMaxPaidWith = 100;
// Whole calendar years: on any day of 2024 the earliest payment date accepted is 1 January 2021.
constexpr int kPaymentYearsBack = 3;

// The tag on each entry a quote writes, for expenses, the single income and instalments alike.
// cancel and reactivate remove entries by the same "quote" word and id, so a change to either here
// would leave them unable to find the entries.
ledger::EntryOrigin originOf(const Quote &q) { return {QStringLiteral("quote"), q.id, q.name}; }

// Answers 409, for a request that is well formed but does not fit the quote's present state. Being
// marked as not returning, it lets callers go straight on after a failed check without a return of
// their own.
[[noreturn]] void refuse(const QString &code, const QString &message) { throw ApiError(409, code, message); }

// The routes call this after their move is done, so the reply shows the quote as it is now stored
// and not as it was read before the change.
QJsonObject answerOf(ServerContext &ctx, qint64 bookId, qint64 quoteId) {
    return quoteJson(ctx, bookId, quoteId);
}

// ---- routes

void send(ApiRequest &rq, ApiReply &rp) {
    sendQuote(rq.ctx(), rq.bookId(), rq.idParam(1), voiceOf(rq));
    rp.json(answerOf(rq.ctx(), rq.bookId(), rq.idParam(1)));
}

void unsend(ApiRequest &rq, ApiReply &rp) {
    unsendQuote(rq.ctx(), rq.bookId(), rq.idParam(1), voiceOf(rq));
    rp.json(answerOf(rq.ctx(), rq.bookId(), rq.idParam(1)));
}

void preview(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    // Looks the quote up within the caller's book first, because publicToken takes a bare quote id
    // and knows nothing of books.
    const Quote q = quoteOf(ctx.db(), rq.bookId(), rq.idParam(1));
    // Makes the link if there is none yet but leaves the status alone, so a draft can be previewed
    // without counting as sent.
    const QString web = publicUrl(ctx, publicToken(ctx, q.id));
    rp.json(QJsonObject{{QStringLiteral("publicUrl"), web}, {QStringLiteral("pdfUrl"), web + QStringLiteral("/pdf")}});
}

void post(ApiRequest &rq, ApiReply &rp) {
    const Posting posting = postQuote(rq.ctx(), rq.bookId(), rq.userId(), rq.idParam(1), voiceOf(rq));
    QJsonObject answer = answerOf(rq.ctx(), rq.bookId(), rq.idParam(1));
    answer.insert(QStringLiteral("postedIncomes"), posting.incomes);
    answer.insert(QStringLiteral("pendingInstalments"), posting.pendingInstalments);
    // The key is present in each reply, with null when no receipt was issued, so a client need not
    // test whether it exists.
    answer.insert(QStringLiteral("receiptNumber"),
                  posting.receiptNumber ? QJsonValue(*posting.receiptNumber) : QJsonValue(QJsonValue::Null));
    rp.json(answer);
}

// Takes the quote's entries off the ledger, withdraws its receipts and marks it cancelled, all in
// one transaction so that the three change together.
void cancel(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const Voice tr = voiceOf(rq);
    // Both counts live outside the transaction's function because the reply needs them afterwards.
    // The number of voided receipts stays 0 when no receipt desk offers withdrawal.
    qint64 reversed = 0;
    qint64 voided = 0;
    db.transaction([&] {
        const Quote q = quoteOf(db, rq.bookId(), rq.idParam(1));
        // Of the statuses used in this code, this leaves sent, declined, approved and posted as
        // the ones that can be cancelled. An abandoned quote has to go through another move first.
        if (q.status == u"draft" || q.status == u"cancelled" || q.status == u"abandoned")
            refuse(QStringLiteral("invalid_status"), tr("Esta cotización no se puede cancelar en su estado.",
                                                        "This quote cannot be cancelled in its status."));
        // Income from instalments already collected goes too, since payInstalment writes it under
        // the same origin as postQuote's entries.
        reversed = ledger::removeLinkedEntries(db, rq.bookId(), QStringLiteral("quote"), q.id);
        if (const ReceiptDesk d = receiptDesk(); d.withdraw)
            voided = d.withdraw(ctx, rq.bookId(), q.id);
        markQuoteCancelled(db, q.id, ctx.nowText());
    });
    QJsonObject answer = answerOf(ctx, rq.bookId(), rq.idParam(1));
    answer.insert(QStringLiteral("reversedEntries"), reversed);
    answer.insert(QStringLiteral("voidedReceipts"), voided);
    rp.json(answer);
}

// Gives up on collecting the rest. Only the status changes: entries, receipts and unpaid
// instalments stay as they are, which is how payInstalment can still take a late payment.
void abandon(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const Voice tr = voiceOf(rq);
    db.transaction([&] {
        const Quote q = quoteOf(db, rq.bookId(), rq.idParam(1));
        // Sums what is still owed. With instalments of 300, 400 and 300 and the first one paid,
        // 700 is left and the quote can be abandoned.
        qint64 unpaid = 0;
        for (const Instalment &i : q.instalments)
            if (!i.paidOn)
                unpaid += i.cents;
        // A quote recorded as one single income has no instalments, so its unpaid sum is 0 and it
        // is refused here, as is a plan that is fully collected.
        if (!q.onBooks || q.status == u"cancelled" || q.status == u"abandoned" || unpaid <= 0)
            refuse(QStringLiteral("invalid_status"),
                   tr("Solo se abandona una cotización registrada con cuotas por cobrar.",
                      "Only a recorded quote with instalments left to collect can be abandoned."));
        setQuoteStatus(db, q.id, QStringLiteral("abandoned"), ctx.nowText());
    });
    rp.json(answerOf(ctx, rq.bookId(), rq.idParam(1)));
}

// Turns a cancelled or abandoned quote back into a draft. The checks and the withdrawal of
// receipts come before the entries are removed, so a refusal is thrown while the ledger is still
// untouched.
void reactivate(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const Voice tr = voiceOf(rq);
    db.transaction([&] {
        const Quote q = quoteOf(db, rq.bookId(), rq.idParam(1));
        if (q.status != u"cancelled" && q.status != u"abandoned")
            refuse(QStringLiteral("invalid_status"), tr("Solo se reactiva una cotización cancelada o abandonada.",
                                                        "Only a cancelled or abandoned quote can be reactivated."));
        // Money the customer already paid is never taken back out this way; a
        // cancelled quote has already given its entries back.
        const bool collected = std::any_of(q.instalments.begin(), q.instalments.end(),
                                           [](const Instalment &i) { return i.paidOn.has_value(); });
        // Both conditions are needed. A cancelled quote that is off the books may still show paid
        // instalments and can be reopened; an abandoned one with a paid instalment still has that
        // income in the ledger and cannot.
        if (q.onBooks && collected)
            refuse(QStringLiteral("instalments_collected"),
                   tr("Esta cotización ya tiene cuotas cobradas y ese dinero se queda en el libro: no se puede "
                      "reactivar.",
                      "This quote has instalments already collected, and that money stays on the books: it cannot "
                      "be reactivated."));
        // A draft must not leave a receipt standing behind it.
        const ReceiptDesk d = receiptDesk();
        // Withdrawal is asked for first and its refusal checked next, since the answer concerns
        // that request. Each function of the desk is tested before the call because a desk may not
        // provide it.
        if (d.withdraw)
            d.withdraw(ctx, rq.bookId(), q.id);
        if (d.withdrawalRefused && d.withdrawalRefused(ctx, rq.bookId(), q.id))
            refuse(QStringLiteral("cancel_failed"),
                   tr("SUNAT no aceptó la baja de un comprobante de esta cotización: sigue vigente, así que no se "
                      "puede reactivar.",
                      "SUNAT would not withdraw a receipt of this quote; it still stands, so the quote cannot be "
                      "reactivated."));
        // Nothing of it stays on the books, as the confirmation tells the user.
        ledger::removeLinkedEntries(db, rq.bookId(), QStringLiteral("quote"), q.id);
        // Comes last, once no receipt or entry stands in the way; as a draft the quote can be
        // sent, or deleted if it is off the books.
        reopenQuoteAsDraft(db, q.id, ctx.nowText());
    });
    rp.json(answerOf(ctx, rq.bookId(), rq.idParam(1)));
}

// Keeps a missing text apart from an empty one: it becomes JSON null and not "".
QJsonValue orNull(const std::optional<QString> &t) { return t ? QJsonValue(*t) : QJsonValue(QJsonValue::Null); }

// A new draft through the builder's own saving, from what the quote holds.
void duplicate(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const Quote q = quoteOf(ctx.db(), rq.bookId(), rq.idParam(1));
    QJsonArray items;
    // Stored cents are turned back into the amounts that a request body carries, because the copy
    // goes through saveQuote like any quote sent in by a client.
    for (const QuoteLine &l : q.lines)
        items.append(QJsonObject{{QStringLiteral("label"), l.label},
                                 {QStringLiteral("kind"), l.kind},
                                 {QStringLiteral("amount"), centsJson(l.costCents)},
                                 {QStringLiteral("price"), centsJson(l.priceCents)},
                                 {QStringLiteral("quantity"), l.quantity}});
    QJsonArray shares;
    // Copies the plan's shares and not the instalments, so paid marks, amounts and receipts of the
    // old quote do not come along. Due dates are copied unchanged, even those already past.
    for (const PlanShare &s : q.shares) {
        QJsonObject share{{QStringLiteral("percent"), s.percent}, {QStringLiteral("note"), orNull(s.note)}};
        if (s.due)
            share.insert(QStringLiteral("dueDate"), dayText(*s.due));
        shares.append(share);
    }
    // Status, signer, public link and date are not in this body. The copy therefore starts with
    // none of the original's progress, and its customer gets a link of its own.
    QJsonObject body{{QStringLiteral("name"), q.name},
                     {QStringLiteral("serviceLabel"), q.serviceLabel},
                     {QStringLiteral("kind"), q.kind},
                     {QStringLiteral("chargeExpenses"), q.chargeExpenses},
                     {QStringLiteral("serviceAmount"), centsJson(q.serviceCents)},
                     {QStringLiteral("currency"), q.currency},
                     {QStringLiteral("exchangeRate"), q.rate},
                     {QStringLiteral("customerName"), orNull(q.customerName)},
                     {QStringLiteral("customerFirstName"), orNull(q.customerFirstName)},
                     {QStringLiteral("customerLastName"), orNull(q.customerLastName)},
                     {QStringLiteral("customerEmail"), orNull(q.customerEmail)},
                     {QStringLiteral("customerPhone"), orNull(q.customerPhone)},
                     {QStringLiteral("customerDocument"), orNull(q.customerDocument)},
                     {QStringLiteral("customerAddress"), orNull(q.customerAddress)},
                     {QStringLiteral("eventLocation"), orNull(q.eventLocation)},
                     {QStringLiteral("paymentTermsLabel"), orNull(q.paymentTermsLabel)},
                     {QStringLiteral("paymentInstalments"), shares},
                     {QStringLiteral("items"), items}};
    // These three optional values are left out when missing, where the texts above are sent as
    // null.
    if (q.marginPct)
        body.insert(QStringLiteral("serviceMarginPct"), *q.marginPct);
    if (q.customerId)
        body.insert(QStringLiteral("customerId"), *q.customerId);
    if (q.eventDate)
        body.insert(QStringLiteral("eventDate"), dayText(*q.eventDate));
    // The copy is a new quote, dated the day it is made.
    const qint64 id = saveQuote(ctx, rq.bookId(), rq.userId(), std::nullopt, JsonBody(body), voiceOf(rq));
    // Answers 201 with the new quote's id and contents; the original is only read.
    rp.json(answerOf(ctx, rq.bookId(), id), 201);
}

void archive(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    // A body without the flag archives the quote; sending false brings it back.
    const bool archived = rq.body().flag(QStringLiteral("archived"), true);
    const qint64 id = rq.idParam(1);
    ctx.db().transaction([&] {
        // The result is dropped on purpose: the call is there to check that the quote is in this
        // book, since setQuoteArchived takes only the quote's id.
        quoteOf(ctx.db(), rq.bookId(), id);
        setQuoteArchived(ctx.db(), id, archived, ctx.nowText());
    });
    rp.json(answerOf(ctx, rq.bookId(), id));
}

// Only a draft that never reached the ledger: its lines, plan and public link
// go with it. A quote with entries on the books would leave them with no owner,
// so it is cancelled (which takes them back) or archived instead.
void remove(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const Voice tr = voiceOf(rq);
    db.transaction([&] {
        const Quote q = quoteOf(db, rq.bookId(), rq.idParam(1));
        // Both tests matter: the status says how far the quote has come, and onBooks whether the
        // ledger has entries that point to it.
        if (q.status != u"draft" || q.onBooks)
            refuse(QStringLiteral("invalid_status"),
                   tr("Solo se elimina un borrador que no llegó al libro. Cancélala o archívala.",
                      "Only a draft that never reached the ledger can be deleted. Cancel or archive it instead."));
        removeQuoteRow(db, q.id);
    });
    rp.noContent();
}

void pay(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    bool ok = false;
    // The route lets through digits only, so this fails just for a number too large for 64 bits.
    // No instalment can have such a position, hence 404.
    const qint64 position = rq.param(2).toLongLong(&ok);
    if (!ok)
        throw ApiError(404, QStringLiteral("not_found"));
    const auto receipt = payInstalment(ctx, rq.bookId(), rq.userId(), rq.idParam(1), position, rq.body(), voiceOf(rq));
    // Returns the whole quote next to the receipt number, so that a client can refresh the
    // instalments and the status in one go.
    rp.json(QJsonObject{{QStringLiteral("budget"), answerOf(ctx, rq.bookId(), rq.idParam(1))},
                        {QStringLiteral("receiptNumber"), receipt ? QJsonValue(*receipt) : QJsonValue(QJsonValue::Null)}});
}

// Quotes on the books with an instalment due before today in the book's zone.
std::optional<hooks::AlertCount> overdueQuotes(Db &db, qint64 bookId, bool, const QDateTime &now) {
    // The day is worked out in the book's own zone, since the same moment can be two different
    // dates in two books. An instalment due today is not overdue yet.
    const QString today = dayText(now.toTimeZone(bookFacts(db, bookId).zone).date());
    hooks::AlertCount counted;
    // Adds one to the count and one name for each row, so both have the same length.
    for (const DbRow &r : overdueQuoteRows(db, bookId, today)) {
        ++counted.count;
        counted.names << r.text("name");
    }
    return counted;
}

} // namespace

namespace quotes {

// Marks the quote as sent and, if the customer has an email address, writes them a message with
// the link. The status is stored first and the message comes after the transaction, so a refused
// move mails nothing.
void sendQuote(ServerContext &ctx, qint64 bookId, qint64 quoteId, const Voice &tr) {
    Db &db = ctx.db();
    // Carries the quote out of the transaction, and doubles as the sign that there is something to
    // mail. It stays empty when the quote was already sent or has no address.
    std::optional<Quote> mailFor;
    db.transaction([&] {
        const Quote q = quoteOf(db, bookId, quoteId);
        // Sending twice is not an error: the second call changes nothing and, with mailFor still
        // empty, writes no second message.
        if (q.status == u"sent")
            return;
        // A declined quote may be sent again, which gives the customer a new chance to answer;
        // from "approved" onwards sending is refused.
        if (q.status != u"draft" && q.status != u"declined")
            refuse(QStringLiteral("invalid_status"),
                   tr("Solo se marca como enviada una cotización en borrador o rechazada.",
                      "Only a draft or declined quote can be marked as sent."));
        markQuoteSent(db, q.id, ctx.nowText());
        if (q.customerEmail)
            mailFor = q;
    });
    if (!mailFor)
        return;
    // Nothing is mailed for real: the message waits in the mail drop.
    const QString link = publicUrl(ctx, publicToken(ctx, quoteId)) +
                         (tr.english ? QStringLiteral("?lang=en") : QStringLiteral("?lang=es"));
    const BookFacts book = bookFacts(db, bookId);
    // The business name is what the customer sees as sender; a blank one, or one of spaces only,
    // falls back to the book's own name.
    const QString from = book.businessName.trimmed().isEmpty() ? book.name : book.businessName.trimmed();
    const QString greeting = mailFor->customerName ? tr("Hola %1,", "Hello %1,").arg(*mailFor->customerName)
                                                   : tr("Hola,", "Hello,");
    // Both values go into one arg() call, which fills the places in a single pass. A business name
    // that itself contains "%2" is therefore left as it is.
    const QString text = greeting + QStringLiteral("\n\n") +
                         tr("%1 te envía la cotización «%2». Puedes verla, aprobarla o rechazarla aquí:",
                            "%1 sends you the quote \"%2\". You can see it, approve it or decline it here:")
                             .arg(from, mailFor->name) +
                         QStringLiteral("\n") + link + QStringLiteral("\n");
    ctx.mail().send(*mailFor->customerEmail, tr("Cotización: %1", "Quote: %1").arg(mailFor->name), text);
}

void unsendQuote(ServerContext &ctx, qint64 bookId, qint64 quoteId, const Voice &tr) {
    Db &db = ctx.db();
    db.transaction([&] {
        const Quote q = quoteOf(db, bookId, quoteId);
        // Once the customer has answered, the status is no longer "sent", so an answered quote
        // cannot be taken back this way.
        if (q.status != u"sent")
            refuse(QStringLiteral("invalid_status"),
                   tr("La cotización no está marcada como enviada.", "The quote is not marked as sent."));
        // Its link goes with it: the public page and PDF stop answering, and
        // the next send or preview makes a new one.
        markQuoteUnsent(db, q.id, ctx.nowText());
    });
}

// Returns the quote's token, making and storing one the first time. Reading and writing share a
// transaction, and later calls return the same token until unsending drops it, so links already
// handed out go on working. It checks no book, so callers must have done that.
QString publicToken(ServerContext &ctx, qint64 quoteId) {
    Db &db = ctx.db();
    return db.transaction([&] {
        QString token = quotePublicToken(db, quoteId);
        if (token.isEmpty()) {
            token = security::newToken();
            setQuotePublicToken(db, quoteId, token);
        }
        return token;
    });
}

// The base that callers extend: preview adds "/pdf" and sendQuote adds the language.
QString publicUrl(ServerContext &ctx, const QString &token) {
    return ctx.origin() + QStringLiteral("/m/quotes/") + token;
}

// Records the customer's yes or no. It takes no book, only the quote's id, so it reads the status
// by itself and answers 404 when there is no such quote.
void decideQuote(ServerContext &ctx, qint64 quoteId, bool approve, const QString &signer, const Voice &tr) {
    Db &db = ctx.db();
    db.transaction([&] {
        const auto status = quoteStatusOf(db, quoteId);
        if (!status)
            throw ApiError(404, QStringLiteral("not_found"));
        // An answer is final: after the first one the status has moved on, and a second yes or no
        // gets a 409. A declined quote has to be sent again before it can be decided again.
        if (*status != QLatin1String("sent"))
            refuse(QStringLiteral("invalid_status"), tr("Esta cotización ya no se puede aprobar ni rechazar.",
                                                        "This quote can no longer be approved or declined."));
        // The signer's name is stored with an approval only; for a refusal it is ignored.
        if (approve)
            markQuoteApproved(db, quoteId, signer, ctx.nowText());
        else
            setQuoteStatus(db, quoteId, QStringLiteral("declined"), ctx.nowText());
    });
}

// Records an approved quote in the ledger: expenses at once, and income either as one entry or as
// instalments to be collected later. Entries, instalments and the new status are written in one
// transaction, and the returned Posting says which of the two ways was taken.
Posting postQuote(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 quoteId, const Voice &tr) {
    Db &db = ctx.db();
    const BookFacts book = bookFacts(db, bookId);
    Posting posting;
    db.transaction([&] {
        const Quote q = quoteOf(db, bookId, quoteId);
        if (q.status != u"approved")
            refuse(QStringLiteral("invalid_status"), tr("Solo se registra en el libro una cotización aprobada.",
                                                        "Only an approved quote can be recorded in the ledger."));
        // The number of shares picks the way: none or one means the whole total is paid now, two
        // or more means instalments.
        std::vector<double> percents;
        for (const PlanShare &s : q.shares)
            percents.push_back(s.percent);
        // Checked only here and only for real plans, as the percentages decide how the total is
        // split. A plan of 30, 40 and 20 is refused with a message that names 90.00%. A single
        // share is not checked, because its percentage is not used.
        if (percents.size() >= 2 && !planAddsUp(percents)) {
            double sum = 0;
            for (const double p : percents)
                sum += p;
            refuse(QStringLiteral("plan_not_100"),
                   tr("Las cuotas del plan suman %1%: tienen que sumar 100% para registrarla.",
                      "The plan's instalments add up to %1%: they must add up to 100% before it can be recorded.")
                       .arg(QString::number(sum, 'f', 2)));
        }

        // Read once, so that each entry of this posting carries the same instant.
        const QDateTime now = ctx.now();
        const ledger::EntryOrigin origin = originOf(q);
        for (const QuoteLine &l : q.lines) {
            // Amounts are held in the quote's currency, so each cost is converted before it is
            // written to a book that may use another.
            const qint64 cents = inBookCurrency(q, book.currency, l.cost());
            // Only expense lines become expense entries; the costs of items and extras are not
            // written. Lines that cost nothing are skipped, so the ledger gets no empty entries.
            if (l.kind == u"expense" && cents > 0)
                ledger::writeLinkedEntry(db, bookId, origin,
                                         {QStringLiteral("expense"), cents, l.label, {}, isoInstant(now), userId},
                                         ctx.nowText());
        }
        const qint64 total = figuresOf(q, book.currency).totalInBook;
        if (percents.size() < 2) {
            // A total of zero writes no income and asks for no receipt, yet the quote is still
            // marked as posted below.
            if (total > 0) {
                ledger::writeLinkedEntry(db, bookId, origin,
                                         {QStringLiteral("income"), total, q.name, {}, isoInstant(now), userId},
                                         ctx.nowText());
                posting.incomes = 1;
                // Paid at once: the whole quote is one receipt, a factura when its customer gave a RUC.
                if (const ReceiptDesk d = receiptDesk(); d.issue) {
                    // No position is set, as this receipt covers the whole quote and not one
                    // instalment.
                    ReceiptAsk ask;
                    ask.documentType = QStringLiteral("01");
                    ask.cents = total;
                    ask.description = q.name;
                    ask.issuedAt = now;
                    if (const auto issued = d.issue(ctx, bookId, q, ask))
                        posting.receiptNumber = issued->number;
                }
            }
        } else {
            // The money comes in as each instalment is collected.
            const std::vector<qint64> parts = splitByShares(total, percents);
            for (size_t i = 0; i < parts.size(); ++i) {
                // Part i belongs to share i, so the order of the shares must not change between
                // building the percentages and this loop.
                const PlanShare &s = q.shares[i];
                // Positions count from 0 and are what the pay route names in its path. Note and
                // due date are stored as null when the share has none.
                insertInstalmentRow(db, q.id,
                                    {.position = qint64(i),
                                     .percent = s.percent,
                                     .cents = parts[i],
                                     .note = s.note ? QVariant(*s.note) : QVariant(),
                                     .dueDate = s.due ? QVariant(dayText(*s.due)) : QVariant()});
            }
            posting.pendingInstalments = qint64(parts.size());
        }
        // Written last and in the same transaction as the entries. The approval check at the top
        // is what stops a quote already posted from being recorded twice.
        markQuotePosted(db, q.id, ctx.nowText());
    });
    return posting;
}

// Takes the payment of one instalment: marks it paid, writes the income and asks for a receipt.
// What can be judged from the request alone is checked before the transaction; what depends on the
// quote's state is checked inside it, on freshly read data. Returns the receipt's number, or
// nothing if none was issued.
std::optional<QString> payInstalment(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 quoteId, qint64 position,
                                     const JsonBody &body, const Voice &tr) {
    Db &db = ctx.db();
    const BookFacts book = bookFacts(db, bookId);
    if (!body.has(QStringLiteral("paidAt")))
        throw ApiError(400, QStringLiteral("missing_field"),
                       tr("Falta la fecha del pago.", "The payment's date is missing."), QStringLiteral("paidAt"));
    const QDate paidOn = dayField(body.text(QStringLiteral("paidAt")), QStringLiteral("paidAt"));
    // Trimmed before it is measured, so spaces around the text do not count towards the limit.
    const QString paidWith = body.text(QStringLiteral("paidWith")).trimmed();
    if (paidWith.size() > kMaxPaidWith)
        JsonBody::invalid(QStringLiteral("paidWith"));
    // The receipt asked for with the payment, issued in a book that issues receipts.
    const auto documentType = body.optText(QStringLiteral("documentType"));
    const auto affectation = body.optText(QStringLiteral("affectation"));
    const auto customerDoc = body.optText(QStringLiteral("customerDoc"));
    // Compared after trimming, and trimmed again when passed to the desk, so " 10 " is accepted
    // and handed on as "10".
    if (affectation && !QStringList{"10", "20", "30", "40"}.contains(affectation->trimmed()))
        JsonBody::invalid(QStringLiteral("affectation"));
    if (documentType && !QStringList{"01", "03"}.contains(documentType->trimmed()))
        JsonBody::invalid(QStringLiteral("documentType"));
    // A factura is made out to a company's RUC: none is kept that could not be issued.
    if (documentType && documentType->trimmed() == u"01" && !customers::isRuc(customerDoc.value_or(QString())))
        throw ApiError(400, QStringLiteral("invalid_field"),
                       tr("Una factura necesita el RUC del cliente: 11 dígitos.",
                          "A factura needs the customer's RUC: 11 digits."),
                       QStringLiteral("customerDoc"));

    // The book's day, as the app's payment dialog takes it, and that dialog's first day.
    const QDateTime now = ctx.now();
    // A payment made today in the book's zone must pass even where the UTC date differs. At 02:00
    // UTC on the 5th it is still the 4th in Lima, so a payment dated the 5th counts as future
    // there.
    const QDate today = now.toTimeZone(book.zone).date();
    const QDate firstDay(today.year() - kPaymentYearsBack, 1, 1);
    if (paidOn > today)
        throw ApiError(400, QStringLiteral("invalid_field"),
                       tr("El pago no puede tener una fecha futura.", "A payment cannot be dated in the future."),
                       QStringLiteral("paidAt"));
    if (paidOn < firstDay)
        throw ApiError(400, QStringLiteral("invalid_field"),
                       tr("El pago no puede tener una fecha anterior al %1.", "A payment cannot be dated before %1.")
                           .arg(dayText(firstDay)),
                       QStringLiteral("paidAt"));
    // Set inside the transaction and returned after it.
    std::optional<QString> receiptNumber;
    db.transaction([&] {
        const Quote q = quoteOf(db, bookId, quoteId);
        // Only a cancelled quote is turned away by status, since its entries have been taken back.
        // An abandoned one goes on, because a late payment revives it at the end.
        if (q.status == u"cancelled")
            refuse(QStringLiteral("quote_cancelled"), tr("La cotización está cancelada: no se pueden registrar pagos.",
                                                         "The quote is cancelled, so payments cannot be registered."));
        // Searches by the stored position and does not use it as an index, so neither the order of
        // the list nor a number out of range matters; an unknown position gives 404.
        const auto it = std::find_if(q.instalments.begin(), q.instalments.end(),
                                     [&](const Instalment &i) { return i.position == position; });
        if (it == q.instalments.end())
            throw ApiError(404, QStringLiteral("not_found"), tr("Esa cuota no existe.", "There is no such instalment."));
        // Keeps one instalment from bringing in two incomes, for instance when the same request
        // arrives twice.
        if (it->paidOn)
            refuse(QStringLiteral("already_paid"), tr("Esa cuota ya está pagada.", "That instalment is already paid."));
        // An empty method of payment is stored as null, so "not given" has a single form.
        markInstalmentPaid(db, q.id, position, dayText(paidOn), paidWith.isEmpty() ? QVariant() : QVariant(paidWith));
        // An instalment of zero is marked as paid but leaves no entry and no receipt.
        if (it->cents > 0) {
            // The payment names only its day. Collected today, it is dated now, so it
            // never reads as an hour not yet reached nor sorts above later entries;
            // another day takes that day's midday in the book's zone, which falls on
            // that day on any clock within 12 hours of it.
            const QDateTime at = paidOn == today ? now : QDateTime(paidOn, QTime(12, 0), book.zone);
            // The position counts from 0 but people count from 1, so the first of three reads
            // "instalment 1 of 3". The same text serves as the entry's label and the receipt's
            // description.
            const QString label = tr("%1 · cuota %2 de %3", "%1 · instalment %2 of %3")
                                      .arg(q.name)
                                      .arg(position + 1)
                                      .arg(q.instalments.size());
            // Uses the quote's own origin, so that cancelling later finds this income together
            // with the expenses from the posting.
            ledger::writeLinkedEntry(db, bookId, originOf(q),
                                     {QStringLiteral("income"), it->cents, label, {}, isoInstant(at), userId},
                                     ctx.nowText());
            if (const ReceiptDesk d = receiptDesk(); d.issue) {
                ReceiptAsk ask;
                ask.position = position;
                // The desk is asked even when the request named no document type. The field is
                // then empty, and the desk's answer decides whether there is a receipt.
                ask.documentType = documentType.value_or(QString()).trimmed();
                // A request that does not name one gets "10".
                ask.affectation = affectation ? affectation->trimmed() : QStringLiteral("10");
                // A document number of spaces only is treated as not given.
                if (customerDoc && !customerDoc->trimmed().isEmpty())
                    ask.customerDoc = customerDoc->trimmed();
                ask.cents = it->cents;
                ask.description = label;
                // The same moment as the ledger entry, so a receipt for a payment of an earlier
                // day carries that day too.
                ask.issuedAt = at;
                // The receipt's id and number are stored with the instalment, which ties each
                // receipt to the payment it was issued for.
                if (const auto issued = d.issue(ctx, bookId, q, ask)) {
                    setInstalmentReceipt(db, q.id, position, issued->id, issued->number);
                    receiptNumber = issued->number;
                }
            }
        }
        // A customer who turns up with the money makes the quote active again.
        if (q.status == u"abandoned")
            setQuoteStatus(db, q.id, QStringLiteral("posted"), ctx.nowText());
    });
    return receiptNumber;
}

} // namespace quotes

// Registers the moves as routes. The first group in a path is the quote's id, read with
// idParam(1); in the pay route the second is the instalment's position, read with param(2). The
// groups must keep that order, because the handlers read them by number.
TARVIK_SERVER_AREA(quotes_moves) {
    ApiRouter &r = area.routes();
    r.post(R"(/api/budgets/(\d+)/send)", Access::Member, send);
    r.post(R"(/api/budgets/(\d+)/unsend)", Access::Member, unsend);
    r.post(R"(/api/budgets/(\d+)/preview)", Access::Member, preview);
    r.post(R"(/api/budgets/(\d+)/post)", Access::Member, post);
    r.post(R"(/api/budgets/(\d+)/cancel)", Access::Member, cancel);
    r.post(R"(/api/budgets/(\d+)/abandon)", Access::Member, abandon);
    r.post(R"(/api/budgets/(\d+)/reactivate)", Access::Member, reactivate);
    r.post(R"(/api/budgets/(\d+)/duplicate)", Access::Member, duplicate);
    r.post(R"(/api/budgets/(\d+)/archive)", Access::Member, archive);
    r.del(R"(/api/budgets/(\d+))", Access::Member, remove);
    r.post(R"(/api/budgets/(\d+)/instalments/(\d+)/pay)", Access::Member, pay);
    // Registered as a timed source because the count depends on the current day: an instalment
    // becomes overdue by the passing of midnight, without any change to the data.
    hooks::setTimedAlertSource(QStringLiteral("instalments_overdue"), overdueQuotes);
}

} // namespace standin
