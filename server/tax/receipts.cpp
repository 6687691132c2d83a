// The receipts of a Peruvian book: numbering, the simulated filing and
// withdrawal, and the records the app reads.

#include "tax/receipts.h"

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/customer_file.h"
#include "core/db.h"
#include "core/security.h"
#include "tax/issuer_store.h"
#include "tax/receipt_store.h"
#include "tax/sunat_issuer.h"

#include <QJsonArray>

namespace standin::receipts {

namespace {

// How the simulator answers a filing queued while the server's options say so.
enum Mode : int { Answers = 0, Unreachable = 1, Refuses = 2 };

// Unreachable wins when both options are on. The result is stored with each filing or withdrawal
// as it is queued, so changing the options later leaves those already queued as they were.
int modeNow(const ServerContext &ctx) {
    return ctx.sunatUnreachable() ? Unreachable : ctx.sunatRefuses() ? Refuses : Answers;
}

// One submission at one instant, used for a receipt's filing and for its withdrawal alike.
struct Filing {
    QString status; // "pending", "sent", "accepted", "rejected" or "error"
    qint64 attempts = 0;
};

// Nothing runs in the background: the state follows from the time passed since queuing, in whole
// steps of kStepSeconds. Before the first step it is pending, during the second it is sent, and
// from two steps on it has its final answer. A queue time in the future gives zero or fewer steps,
// so it is pending too.
Filing filingAt(qint64 queuedMs, int mode, qint64 priorAttempts, qint64 nowMs) {
    const qint64 steps = (nowMs - queuedMs) / (qint64(kStepSeconds) * 1000);
    if (steps < 1)
        return {QStringLiteral("pending"), priorAttempts};
    // Tested before "sent", so an unreachable simulator goes from pending straight to error and
    // stays there until the filing is queued again.
    if (mode == Unreachable)
        return {QStringLiteral("error"), priorAttempts + 1};
    if (steps < 2)
        return {QStringLiteral("sent"), priorAttempts + 1};
    // The attempt was already counted at "sent", so the total is the same here: earlier attempts
    // plus this one.
    return {mode == Refuses ? QStringLiteral("rejected") : QStringLiteral("accepted"), priorAttempts + 1};
}

// A receipt's state at one instant.
struct ReceiptState {
    // One of the Filing words or "voided".
    QString status;
    qint64 attempts = 0;
    std::optional<Filing> withdrawal; // while the receipt still stands
    bool withdrawn = false;           // voided after an accepted withdrawal
    bool voidedAtOnce = false;
};

// The order matters: a receipt voided at once is settled first, whatever its filing would have
// become, and a withdrawal is looked at only after the filing was accepted.
ReceiptState stateOf(const DbRow &r, qint64 nowMs) {
    ReceiptState s;
    const Filing filing = filingAt(r.integer("queued_ms"), int(r.integer("mode")), r.integer("prior_attempts"), nowMs);
    s.status = filing.status;
    s.attempts = filing.attempts;
    if (!r.isNull("voided_at")) {
        s.status = QStringLiteral("voided");
        // The filing above goes on counting with time. A receipt voided while pending with 0
        // attempts would show 1 a step later, so the stored count is used.
        s.attempts = r.integer("prior_attempts");
        s.voidedAtOnce = true;
        return s;
    }
    if (s.status != u"accepted" || r.isNull("void_queued_ms"))
        return s;
    // Starts from 0 earlier attempts, as retry() queues only filings again.
    const Filing withdrawal = filingAt(r.integer("void_queued_ms"), int(r.integer("void_mode")), 0, nowMs);
    if (withdrawal.status == u"accepted") {
        s.status = QStringLiteral("voided");
        s.withdrawn = true;
    }
    // Kept for an accepted withdrawal as well, so that a voided receipt can still show when and
    // why it was withdrawn.
    s.withdrawal = withdrawal;
    return s;
}

// SUNAT's own words, the same in both languages.
QString kindWord(const QString &type) { return type == u"01" ? QStringLiteral("factura") : QStringLiteral("boleta"); }

// SUNAT's answer as the simulator gives it: a code of its own and a text that
// says nothing reached SUNAT.
struct Answer {
    // All three start as JSON null, and a pending or sent status leaves them so.
    QJsonValue code = QJsonValue(QJsonValue::Null);
    QJsonValue description = QJsonValue(QJsonValue::Null);
    QJsonValue lastError = QJsonValue(QJsonValue::Null);
};

// What the simulator answers a receipt's filing (what = "boleta B001-…") or,
// with no `what`, its withdrawal.
Answer simulatorAnswer(const QString &status, const QString &what, bool english) {
    // An empty `what` selects the withdrawal's wording and codes, so a filing must pass its kind
    // and number.
    Answer a;
    const bool filing = !what.isEmpty();
    const QString notice = QStringLiteral(" ") + simulationNotice(english);
    if (status == u"accepted") {
        a.code = QStringLiteral("SIM-0");
        a.description = (filing ? Voice{english}("La %1 fue aceptada por el simulador local de SUNAT.",
                                                 "The %1 was accepted by the local SUNAT simulator.")
                                      .arg(what)
                                : Voice{english}("El simulador local de SUNAT aceptó la baja.",
                                                 "The local SUNAT simulator accepted the withdrawal.")) +
                        notice;
    } else if (status == u"rejected") {
        a.code = filing ? QStringLiteral("SIM-2001") : QStringLiteral("SIM-2002");
        a.description = (filing
                             ? Voice{english}("El simulador local de SUNAT rechazó la %1 (está configurado "
                                              "para rechazar).",
                                              "The local SUNAT simulator rejected the %1 (it is set to refuse).")
                                   .arg(what)
                             : Voice{english}("El simulador local de SUNAT rechazó la baja (está configurado "
                                              "para rechazar).",
                                              "The local SUNAT simulator refused the withdrawal (it is set to refuse).")) +
                        notice;
    } else if (status == u"error") {
        // No answer came, so there is no code or description, only the error.
        a.lastError = Voice{english}("El simulador local de SUNAT no responde (está configurado como inalcanzable).",
                                     "The local SUNAT simulator does not answer (it is set to be unreachable).") +
                      notice;
    }
    return a;
}

// Gives for instance "boleta B001-00000042", to stand after the article in the simulator's
// sentences.
QString whatOf(const DbRow &r) { return kindWord(r.text("type")) + QStringLiteral(" ") + r.text("number"); }

// A factura is always identified by its RUC, even if a DNI was given too. A boleta prefers the DNI
// and falls back to the RUC.
QString customerDocOf(const DbRow &r) {
    if (r.text("type") == u"01" || r.isNull("customer_dni"))
        return r.text("customer_ruc");
    return r.text("customer_dni");
}

QJsonValue receiptOrNull(const QString &text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The app's record of one receipt. The state is judged once and every part is drawn from it, so
// that status, answer and withdrawal agree with each other. Only texts depend on the language;
// codes and statuses do not.
QJsonObject documentObject(ServerContext &ctx, const DbRow &r, const QTimeZone &zone, bool english) {
    const ReceiptState s = stateOf(r, ctx.nowMs());
    const qint64 id = r.integer("id");
    // A voided receipt explains its withdrawal; one voided before SUNAT took it, that.
    Answer answer = simulatorAnswer(s.withdrawn || s.voidedAtOnce ? QString() : s.status, whatOf(r), english);
    // The first call got an empty status and so gave only nulls; this puts the accepted
    // withdrawal's answer in their place.
    if (s.withdrawn)
        answer = simulatorAnswer(QStringLiteral("accepted"), QString(), english);
    // Only the description is filled: no withdrawal was filed, so there is no code to show.
    if (s.voidedAtOnce)
        answer.description = Voice{english}("Anulado antes de que SUNAT lo aceptara.",
                                            "Voided before SUNAT accepted it.") +
                             QStringLiteral(" ") + simulationNotice(english);
    QJsonValue withdrawal(QJsonValue::Null);
    // Present once a withdrawal is queued for an accepted receipt. Its attempts are 0 while
    // pending and 1 from then on.
    if (s.withdrawal) {
        const Answer w = simulatorAnswer(s.withdrawal->status, QString(), english);
        withdrawal = QJsonObject{
            {QStringLiteral("status"), s.withdrawal->status},
            {QStringLiteral("cdrCode"), w.code},
            {QStringLiteral("cdrDescription"), w.description},
            {QStringLiteral("lastError"), w.lastError},
            {QStringLiteral("requestedOn"), r.text("void_requested_at")},
            {QStringLiteral("reason"), r.text("void_reason")},
            {QStringLiteral("attempts"), s.withdrawal->attempts},
            {QStringLiteral("cdrUrl"), QJsonValue(QJsonValue::Null)},
        };
    }
    const QString token = r.text("public_token");
    // The time of issue is stored as an instant and turned into the book's zone here. A receipt
    // made without a sale has saleId 0, not null, while a missing document or public address is
    // null.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("saleId"), r.isNull("sale_id") ? 0 : r.integer("sale_id")},
        {QStringLiteral("type"), r.text("type")},
        {QStringLiteral("number"), r.text("number")},
        {QStringLiteral("status"), s.status},
        {QStringLiteral("issuedAt"),
         QDateTime::fromString(r.text("issued_at"), Qt::ISODateWithMs).toTimeZone(zone).toString(Qt::ISODateWithMs)},
        {QStringLiteral("customerName"), r.text("customer_name")},
        {QStringLiteral("customerDoc"), receiptOrNull(customerDocOf(r))},
        {QStringLiteral("customerPhone"), r.textOrNull("customer_phone")},
        {QStringLiteral("customerEmail"), r.textOrNull("customer_email")},
        {QStringLiteral("currency"), r.text("currency")},
        {QStringLiteral("total"), centsJson(r.integer("total_cents"))},
        {QStringLiteral("igv"), centsJson(r.integer("igv_cents"))},
        {QStringLiteral("cdrCode"), answer.code},
        {QStringLiteral("cdrDescription"), answer.description},
        {QStringLiteral("lastError"), answer.lastError},
        {QStringLiteral("attempts"), s.attempts},
        {QStringLiteral("pdfUrl"), QStringLiteral("/api/sunat/documents/%1/pdf").arg(id)},
        // The simulator signs nothing and gets no answer file from SUNAT.
        {QStringLiteral("xmlUrl"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("cdrUrl"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("publicUrl"), token.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(publicUrl(ctx, token))},
        {QStringLiteral("void"), withdrawal},
    };
}

// The 404 does not tell an unknown id from one of another book.
DbRow requiredRow(Db &db, qint64 bookId, qint64 id) {
    auto r = documentRow(db, bookId, id);
    if (!r)
        throw ApiError(404, QStringLiteral("not_found"));
    return *r;
}

// Returns how many receipts this call voided or queued for withdrawal, not how many there are. The
// callers run it in a transaction so that all of a sale's or quote's receipts change together.
qint64 withdrawRows(ServerContext &ctx, const std::vector<DbRow> &rows, const QString &reason) {
    Db &db = ctx.db();
    qint64 started = 0;
    for (const DbRow &r : rows) {
        // Makes a second call harmless: it starts nothing and counts 0. A withdrawal that was
        // refused or got no answer is passed over as well, since its queue time remains.
        if (!r.isNull("voided_at") || !r.isNull("void_queued_ms"))
            continue;
        const ReceiptState s = stateOf(r, ctx.nowMs());
        // Only an accepted receipt needs a withdrawal of its own. One that is pending, sent,
        // rejected or in error was never accepted and is voided on the spot, keeping the attempts
        // made so far.
        if (s.status == u"accepted")
            queueWithdrawal(db, r.integer("id"), ctx.nowMs(), modeNow(ctx), ctx.nowText(), reason);
        else
            voidAtOnce(db, r.integer("id"), ctx.nowText(), s.attempts);
        ++started;
    }
    return started;
}

// Blank and missing texts both become NULL, which the record then shows as null rather than as an
// empty string.
QVariant given(const std::optional<QString> &text) {
    return text && !text->trimmed().isEmpty() ? QVariant(text->trimmed()) : QVariant();
}

} // namespace

// The one wording used in the PDF's footer, the e-mail, the public page and the simulator's
// answers.
QString simulationNotice(bool english) {
    return Voice{english}("Simulación local: nada se envió a SUNAT y este comprobante no tiene valor tributario.",
                          "Local simulation: nothing was filed with SUNAT and this receipt has no tax value.");
}

// Takes the number and writes the receipt in one transaction, so a failure in between leaves
// neither a gap in the series nor a receipt without lines. Returns nothing, and takes no number,
// when the book is not ready to issue.
std::optional<Issued> issue(ServerContext &ctx, qint64 bookId, const Request &request) {
    Db &db = ctx.db();
    return db.transaction([&]() -> std::optional<Issued> {
        if (!sunat::ready(ctx, bookId))
            return std::nullopt;
        // Dereferenced without a test: it counts on ready() having been true only for a book with
        // stored settings.
        const sunat::Issuer issuer = *sunat::issuerOf(db, bookId);
        const QString ruc = customers::documentDigits(request.customerRuc.value_or(QString()));
        // A factura needs both the request for one and a RUC of 11 digits. Asked for "01" with an
        // 8-digit document, this issues a boleta, "03", from the boleta series, and raises no
        // error.
        const bool factura = request.documentType == u"01" && ruc.size() == 11;
        const QString type = factura ? QStringLiteral("01") : QStringLiteral("03");
        const QString series = factura ? issuer.serieFactura : issuer.serieBoleta;
        const qint64 correlative = takeCorrelative(db, bookId, series);
        // Padded to eight digits: series B001 with correlative 42 gives B001-00000042. A longer
        // correlative is written in full. arg() works on the "-%1" part only, so the series text
        // is not searched for places to fill.
        const QString number = series + QStringLiteral("-%1").arg(correlative, 8, 10, QLatin1Char('0'));
        const QString name = request.customerName.trimmed();
        const QDateTime issuedAt = request.issuedAt.isValid() ? request.issuedAt : ctx.now();
        // Filing starts once the receipt is issued: a receipt dated earlier (the demo's) was sent back then.
        const qint64 queued = std::min(issuedAt.toMSecsSinceEpoch(), ctx.nowMs());
        // Filled by position, so this list must follow the order of DocumentRow's members. Many
        // neighbours share a type, and a swap would compile and store the values in the wrong
        // columns.
        const qint64 id = insertDocument(db,
                                         {bookId,
                                          request.saleId ? QVariant(*request.saleId) : QVariant(),
                                          request.quoteId ? QVariant(*request.quoteId) : QVariant(),
                                          request.position ? QVariant(*request.position) : QVariant(),
                                          type,
                                          series,
                                          correlative,
                                          number,
                                          isoInstant(issuedAt),
                                          name.isEmpty() ? QStringLiteral("Cliente Varios") : name,
                                          ruc.isEmpty() ? QVariant() : QVariant(ruc),
                                          given(request.customerDni),
                                          given(request.customerPhone),
                                          given(request.customerEmail),
                                          request.currency,
                                          request.totalCents,
                                          request.igvCents,
                                          request.affectation,
                                          queued,
                                          modeNow(ctx),
                                          ctx.nowText()},
                                         request.lines);
        return Issued{id, number, type};
    });
}

// Covers every receipt made for the sale. The reason is stored and comes back in the record as it
// is written here, in English for both languages.
qint64 withdrawSale(ServerContext &ctx, qint64 bookId, qint64 saleId) {
    return ctx.db().transaction([&] {
        return withdrawRows(ctx, documentRowsFor(ctx.db(), bookId, MadeFor::Sale, saleId),
                            QStringLiteral("sale cancelled"));
    });
}

// The same for the receipts made for a quote, which may be several, one for each position.
qint64 withdrawQuote(ServerContext &ctx, qint64 bookId, qint64 quoteId) {
    return ctx.db().transaction([&] {
        return withdrawRows(ctx, documentRowsFor(ctx.db(), bookId, MadeFor::Quote, quoteId),
                            QStringLiteral("quote cancelled"));
    });
}

// True as soon as one receipt's withdrawal was rejected or got no answer. One still pending or
// sent is not a refusal yet, so the result can change as time passes.
bool quoteWithdrawalRefused(ServerContext &ctx, qint64 bookId, qint64 quoteId) {
    for (const DbRow &r : documentRowsFor(ctx.db(), bookId, MadeFor::Quote, quoteId)) {
        const ReceiptState s = stateOf(r, ctx.nowMs());
        if (s.withdrawal && (s.withdrawal->status == u"rejected" || s.withdrawal->status == u"error"))
            return true;
    }
    return false;
}

// An empty object means that the sale has no receipt. With several, the newest counts, which is
// the last row as they come oldest first.
QJsonObject saleReceipt(ServerContext &ctx, qint64 bookId, qint64 saleId) {
    const auto rows = documentRowsFor(ctx.db(), bookId, MadeFor::Sale, saleId);
    if (rows.empty())
        return {};
    const DbRow &r = rows.back();
    return QJsonObject{{QStringLiteral("id"), r.integer("id")},
                       {QStringLiteral("number"), r.text("number")},
                       {QStringLiteral("type"), r.text("type")},
                       {QStringLiteral("status"), stateOf(r, ctx.nowMs()).status}};
}

// Tells whether time alone can still change the state of one of the sale's receipts. An error
// counts as finished, because it stays until someone retries. The withdrawal is looked at
// separately, as the receipt's own status remains accepted while it runs.
bool saleUnfinished(ServerContext &ctx, qint64 bookId, qint64 saleId) {
    for (const DbRow &r : documentRowsFor(ctx.db(), bookId, MadeFor::Sale, saleId)) {
        const ReceiptState s = stateOf(r, ctx.nowMs());
        if (s.status == u"pending" || s.status == u"sent")
            return true;
        if (s.withdrawal && (s.withdrawal->status == u"pending" || s.withdrawal->status == u"sent"))
            return true;
    }
    return false;
}

// Reads the row through its book and throws a 404 when there is none, so the caller always gets a
// full record.
QJsonObject documentJson(ServerContext &ctx, qint64 bookId, qint64 id, bool english) {
    const DbRow r = requiredRow(ctx.db(), bookId, id);
    return documentObject(ctx, r, bookFacts(ctx.db(), bookId).zone, english);
}

// Judges every receipt of the book at the present time. A status no receipt has is left out rather
// than given as 0, so readers must allow for a missing key.
QJsonObject counts(ServerContext &ctx, qint64 bookId) {
    QJsonObject out;
    for (const DbRow &r : bookDocumentRows(ctx.db(), bookId)) {
        const QString status = stateOf(r, ctx.nowMs()).status;
        // A missing key reads as 0, so the first receipt of a status gives 1.
        out.insert(status, out.value(status).toInteger() + 1);
    }
    return out;
}

// The counts are taken from the very records listed, so they agree with the items even if a
// receipt reaches its next step while the page is built. The zone is read once for all of them.
QJsonObject documentsPage(ServerContext &ctx, qint64 bookId, bool english) {
    const QTimeZone zone = bookFacts(ctx.db(), bookId).zone;
    QJsonArray items;
    QJsonObject tally;
    for (const DbRow &r : bookDocumentRows(ctx.db(), bookId)) {
        const QJsonObject doc = documentObject(ctx, r, zone, english);
        const QString status = doc.value(QStringLiteral("status")).toString();
        tally.insert(status, tally.value(status).toInteger() + 1);
        items.append(doc);
    }
    return QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("counts"), tally}};
}

// Queues a failed filing again under the options now in force, so it succeeds only if the
// simulator has been made to answer. A rejected receipt is not sent again, and a failed withdrawal
// does not qualify, since the receipt's own status is still accepted.
void retry(ServerContext &ctx, qint64 bookId, qint64 id, bool english) {
    Db &db = ctx.db();
    db.transaction([&] {
        const DbRow r = requiredRow(db, bookId, id);
        const ReceiptState s = stateOf(r, ctx.nowMs());
        if (s.status != u"error")
            throw ApiError(409, QStringLiteral("not_retryable"),
                           Voice{english}("Solo se reenvía un comprobante cuyo envío falló.",
                                          "Only a receipt whose sending failed can be sent again."));
        // The count passed on already holds the failed attempt: after a first failure it is 1,
        // shown as 1 while pending and as 2 once sent.
        requeueFiling(db, id, ctx.nowMs(), modeNow(ctx), s.attempts);
    });
}

// Made on first request and the same from then on, so links and printed QR codes keep working.
// Reading and writing share a transaction, so that two requests do not each set a token and leave
// one of them with a dead link.
QString publicToken(ServerContext &ctx, qint64 bookId, qint64 id) {
    Db &db = ctx.db();
    return db.transaction([&] {
        QString token = requiredRow(db, bookId, id).text("public_token");
        if (token.isEmpty()) {
            token = security::newToken();
            setPublicToken(db, id, token);
        }
        return token;
    });
}

// The path must match the public route in receipt_documents.cpp, which accepts only the token's
// own characters after the prefix.
QString publicUrl(ServerContext &ctx, const QString &token) {
    return ctx.origin() + QStringLiteral("/m/receipts/") + token;
}

// Gathers all that the PDF, the e-mail and the public page show, so that they cannot differ in
// content. The receipt's part comes from its row as issued, while the issuer's part comes from the
// settings as they are now: a changed trade name or address also appears on older receipts.
Printed printed(ServerContext &ctx, qint64 bookId, qint64 id) {
    Db &db = ctx.db();
    const DbRow r = requiredRow(db, bookId, id);
    const BookFacts book = bookFacts(db, bookId);
    Printed p;
    p.number = r.text("number");
    p.type = r.text("type");
    p.status = stateOf(r, ctx.nowMs()).status;
    p.issuedAt = QDateTime::fromString(r.text("issued_at"), Qt::ISODateWithMs).toTimeZone(book.zone);
    p.customerName = r.text("customer_name");
    // The label follows from the length alone: 11 characters are a RUC, anything else is called a
    // DNI. With no document the field stays empty and the row is left out.
    if (const QString doc = customerDocOf(r); !doc.isEmpty())
        p.customerDoc = (doc.size() == 11 ? QStringLiteral("RUC ") : QStringLiteral("DNI ")) + doc;
    p.currency = r.text("currency");
    p.totalCents = r.integer("total_cents");
    p.igvCents = r.integer("igv_cents");
    // Derived, not stored: 11800 in total with 1800 of IGV leaves 10000.
    p.netCents = p.totalCents - p.igvCents;
    p.affectation = r.text("affectation");
    // Left empty until publicToken() has made a token; the PDF then has no QR code and the e-mail
    // no link.
    if (const QString token = r.text("public_token"); !token.isEmpty())
        p.publicUrl = publicUrl(ctx, token);
    // documentLines() checks no book; requiredRow() above has already done so for this id.
    p.lines = documentLines(db, id);
    if (const auto issuer = sunat::issuerOf(db, bookId)) {
        // The book's own name stands in for a missing legal name, so the receipt is not left
        // without an issuer.
        p.issuerName = issuer->razonSocial.isEmpty() ? book.name : issuer->razonSocial;
        p.issuerTradeName = issuer->nombreComercial;
        p.issuerRuc = issuer->ruc;
        QStringList place;
        // Empty parts are skipped before joining, so a missing district leaves no doubled comma.
        for (const QString &part : {issuer->direccion, issuer->distrito, issuer->provincia, issuer->departamento})
            if (!part.isEmpty())
                place << part;
        p.issuerAddress = place.join(QStringLiteral(", "));
    } else {
        // Without stored settings only the name is set. RUC, trade name and address stay empty,
        // and the painter and the page leave those rows out.
        p.issuerName = book.name;
    }
    return p;
}

} // namespace standin::receipts
