// Debts of a book: the list with its totals, a new debt with or without a
// plan, payments with their receipts, more time, settling, reopening,
// writing off and deleting. The Parts give debts no role rule: every member
// of the book may do all of it.

#include "core/api_router.h"
#include "core/audit_record.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/entry_hooks.h"
#include "core/idempotency.h"
#include "core/json_text.h"
#include "core/query_terms.h"
#include "debts/debt_store.h"

namespace standin {

using namespace debts;

namespace {

void answerDebt(ApiRequest &rq, ApiReply &rp, qint64 id, int status = 200) {
    Db &db = rq.ctx().db();
    JsonText out;
    writeDebt(out, debtOf(db, rq.bookId(), id), bookToday(db, rq.bookId(), rq.ctx().now()));
    rp.jsonText(std::move(out), status);
}

// What the audit log reads of a debt change: who the debt is with, and the
// figures the change is about ("amount", "outstanding", "totalDue"...).
void recordDebtChange(const ApiRequest &rq, const char *action, const StoredDebt &debt, QJsonObject figures = {}) {
    figures.insert(QStringLiteral("party"), debt.partyName);
    figures.insert(QStringLiteral("currency"), debt.currency);
    figures.insert(QStringLiteral("direction"), debt.direction);
    audit::record(rq, {.action = action, .entityType = "debt", .entityId = debt.id, .context = figures});
}

qint64 outstandingOf(const ApiRequest &rq, const StoredDebt &debt) {
    return figuresOf(debt, bookToday(rq.ctx().db(), rq.bookId(), rq.ctx().now())).outstanding;
}

void listDebts(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    // The book's day as asked; the answer is kept while neither the debts
    // nor the book's day change.
    const auto lock = db.lock();
    const BookFacts book = bookFacts(db, rq.bookId());
    const QDate today = ctx.now().toTimeZone(book.zone).date();
    const std::string key =
        QStringLiteral("debts %1 %2 %3").arg(book.id).arg(today.toString(Qt::ISODate), book.currency).toStdString();
    // Written a batch of debts at a time, the first ones leaving while the
    // rest are read.
    rp.jsonText(db.keptList(key, [bookId = book.id, currency = book.currency, today](Db &db, JsonText &out) {
        hooks::OwedCents totals;
        out.beginObject();
        out.key("items").beginArray();
        eachDebtBatch(db, bookId, [&](const std::vector<StoredDebt> &debts) {
            // Each debt worked out once, for its record and the totals.
            for (const StoredDebt &d : debts) {
                const DebtFigures figures = figuresOf(d, today);
                writeDebt(out, d, today, figures);
                addOwed(totals, d, figures, currency);
            }
        });
        out.endArray();
        out.key("totals").beginObject();
        out.key("owedByUs").cents(totals.byUs);
        out.key("owedToUs").cents(totals.toUs);
        out.endObject();
        out.endObject();
    }));
}

void postDebt(ApiRequest &rq, ApiReply &rp) {
    const Voice tr = voiceOf(rq);
    const NewDebtRequest debt = readNewDebt(rq.body(), tr);
    // A debt sent again after its answer was lost is the one already made,
    // its cash taken from or put in the till once.
    const OnceOutcome once = recordOnce(rq, "debt", [&] {
        const qint64 id = createDebt(rq.ctx(), rq.bookId(), rq.userId(), debt, tr);
        const StoredDebt made = debtOf(rq.ctx().db(), rq.bookId(), id);
        recordDebtChange(rq, "debt.created", made,
                         {{QStringLiteral("amount"), centsJson(made.amountCents)},
                          {QStringLiteral("totalDue"), centsJson(made.totalDueCents())}});
        return id;
    });
    answerDebt(rq, rp, once.id, once.status());
}

// JSON {"amount"}, or a multipart form with the text "amount" and the file "photo".
void postDebtPayment(ApiRequest &rq, ApiReply &rp) {
    const Voice tr = voiceOf(rq);
    std::optional<qint64> cents;
    std::optional<UploadedFile> receipt;
    if (rq.isMultipart()) {
        cents = centsFromText(rq.field("amount"));
        receipt = rq.file("photo");
    } else {
        cents = rq.body().optCents(QStringLiteral("amount"));
    }
    if (!cents)
        throw ApiError(400, QStringLiteral("invalid_field"), tr("Escribe un monto válido.", "Enter a valid amount."),
                       QStringLiteral("amount"));
    // A payment sent again after its answer was lost is recorded once: the
    // repeat gets the debt as it stands, even when that payment settled it.
    recordOnce(rq, "debt_payment", [&] {
        const qint64 move = payDebt(rq.ctx(), rq.bookId(), rq.userId(), rq.idParam(1), *cents, receipt, tr);
        const StoredDebt paid = debtOf(rq.ctx().db(), rq.bookId(), rq.idParam(1));
        recordDebtChange(rq, "debt.paid", paid,
                         {{QStringLiteral("amount"), centsJson(*cents)},
                          {QStringLiteral("outstanding"), centsJson(outstandingOf(rq, paid))}});
        return move;
    });
    answerDebt(rq, rp, rq.idParam(1));
}

// More time sent again after its answer was lost moves the day once.
void postDebtExtension(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    Extension e;
    e.instalmentId = body.optInteger(QStringLiteral("instalment"));
    if (const auto days = body.optInteger(QStringLiteral("days")))
        e.days = int(std::clamp<qint64>(*days, -1, 366));
    e.due = queryDay(body.text(QStringLiteral("dueAt")), QStringLiteral("dueAt"));
    recordOnce(rq, "debt_extension", [&] {
        extendDebt(rq.ctx(), rq.bookId(), rq.idParam(1), e, voiceOf(rq));
        const StoredDebt extended = debtOf(rq.ctx().db(), rq.bookId(), rq.idParam(1));
        std::optional<QDate> until = extended.parts.empty() ? std::nullopt : extended.parts.front().due;
        for (const DebtPart &p : extended.parts)
            if (e.instalmentId && p.id == *e.instalmentId)
                until = p.due;
        QJsonObject figures;
        if (until)
            figures.insert(QStringLiteral("until"), until->toString(Qt::ISODate));
        recordDebtChange(rq, "debt.extended", extended, figures);
        return extended.id;
    });
    answerDebt(rq, rp, rq.idParam(1));
}

void postDebtSettling(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    const bool reopen = body.flag(QStringLiteral("reopen"));
    const bool lost = body.flag(QStringLiteral("lost"));
    rq.ctx().db().transaction([&] {
        settleDebt(rq.ctx(), rq.bookId(), rq.idParam(1), reopen, lost, voiceOf(rq));
        const StoredDebt settled = debtOf(rq.ctx().db(), rq.bookId(), rq.idParam(1));
        QJsonObject figures;
        if (lost)
            figures.insert(QStringLiteral("amount"), centsJson(settled.lostCents));
        recordDebtChange(rq, reopen ? "debt.reopened" : lost ? "debt.written_off" : "debt.settled", settled, figures);
    });
    answerDebt(rq, rp, rq.idParam(1));
}

// The app takes 200 alone as done, so the answer carries a small body.
void deleteDebtRoute(ApiRequest &rq, ApiReply &rp) {
    rq.ctx().db().transaction([&] {
        // Read before it goes: the log keeps what was owed and what the till lost with it.
        const StoredDebt gone = debtOf(rq.ctx().db(), rq.bookId(), rq.idParam(1));
        const qint64 movements = std::count_if(gone.moves.begin(), gone.moves.end(),
                                               [](const DebtMove &m) { return m.entryId > 0; });
        recordDebtChange(rq, "debt.deleted", gone,
                         {{QStringLiteral("amount"), centsJson(gone.amountCents)},
                          {QStringLiteral("totalDue"), centsJson(gone.totalDueCents())},
                          {QStringLiteral("outstanding"), centsJson(outstandingOf(rq, gone))},
                          {QStringLiteral("movementsRemoved"), movements}});
        deleteDebt(rq.ctx(), rq.bookId(), rq.idParam(1));
    });
    rp.json(QJsonObject{{QStringLiteral("deleted"), true}});
}

std::optional<QString> debtUndoAdvice(Db &, const hooks::MadeEntry &entry, const Voice &say) {
    if (entry.originKind != u"debt")
        return std::nullopt;
    return say("Elimina la deuda para quitar este movimiento.", "Delete the debt to remove this entry.");
}

} // namespace

TARVIK_SERVER_AREA(debts) {
    area.schema(schema());
    ApiRouter &r = area.routes();
    r.get("/api/debts", Access::Member, listDebts);
    r.post("/api/debts", Access::Member, postDebt);
    r.post(R"(/api/debts/(\d+)/payments)", Access::Member, postDebtPayment);
    r.post(R"(/api/debts/(\d+)/extend)", Access::Member, postDebtExtension);
    r.post(R"(/api/debts/(\d+)/settle)", Access::Member, postDebtSettling);
    r.del(R"(/api/debts/(\d+))", Access::Member, deleteDebtRoute);
    // The balance card's owed figures are the debts page's totals.
    hooks::setOwedSource(QStringLiteral("debts"), owedTotals);
    hooks::setUndoAdvice(QStringLiteral("debts"), debtUndoAdvice);
}

} // namespace standin
