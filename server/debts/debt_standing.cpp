// A contact's record as a payer, from this book's debts with them, and the
// block on giving them more credit.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/customer_file.h"
#include "core/db.h"
#include "debts/debt_store.h"

namespace standin {

using namespace debts;

namespace {

// A debt was late when any of its parts owed past its due day: paid after
// it, or still owing after it today (or on the day the debt was closed).
bool wasLate(const StoredDebt &d, const QDate &today, const QTimeZone &zone) {
    QDate until = today;
    if (d.settled && !d.settledAt.isEmpty()) {
        const QDateTime closed = QDateTime::fromString(d.settledAt, Qt::ISODateWithMs);
        if (closed.isValid())
            until = closed.toTimeZone(zone).date();
    }
    for (const DebtPart &p : d.parts) {
        if (!p.due)
            continue;
        if (p.paidOn ? *p.paidOn > *p.due : (p.owedPrincipal() > 0 && *p.due < until))
            return true;
    }
    return false;
}

// The rating, by a plain rule: nothing to judge yet is "unknown"; any
// write-off makes a bad payer; else no lateness is good, lateness on at most a
// third of the debts mostly good, and more than that slow.
QString ratingOf(qint64 total, qint64 settled, qint64 late, qint64 lost) {
    if (total == 0 || (settled + lost == 0 && late == 0))
        return QStringLiteral("unknown");
    if (lost > 0)
        return QStringLiteral("bad");
    if (late == 0)
        return QStringLiteral("good");
    if (late * 3 <= total)
        return QStringLiteral("mostly_good");
    return QStringLiteral("slow");
}

void standing(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const qint64 partyId = rq.idParam(1);
    // 404 for a contact of another book.
    const QJsonObject customer = customers::customerJson(ctx, rq.bookId(), partyId);
    const BookFacts book = bookFacts(db, rq.bookId());
    const QDate today = ctx.now().toTimeZone(book.zone).date();

    qint64 total = 0, open = 0, settled = 0, late = 0, lost = 0, lostCents = 0;
    for (const StoredDebt &d : debtsOf(db, rq.bookId(), partyId)) {
        ++total;
        if (d.lost) {
            ++lost;
            lostCents = addCents(lostCents, inBookCurrency(d.lostCents, d.currency, book.currency).value_or(0));
        } else if (d.settled) {
            ++settled;
        } else {
            ++open;
        }
        if (wasLate(d, today, book.zone))
            ++late;
    }
    rp.json(QJsonObject{{QStringLiteral("rating"), ratingOf(total, settled, late, lost)},
                        {QStringLiteral("name"), customer.value(QStringLiteral("name"))},
                        {QStringLiteral("phone"), customer.value(QStringLiteral("phone"))},
                        {QStringLiteral("total"), total},
                        {QStringLiteral("open"), open},
                        {QStringLiteral("settled"), settled},
                        {QStringLiteral("late"), late},
                        {QStringLiteral("lost"), lost},
                        {QStringLiteral("lostAmount"), centsJson(lostCents)},
                        {QStringLiteral("lendingBlocked"), customer.value(QStringLiteral("lendingBlocked"))},
                        {QStringLiteral("blockedNote"), customer.value(QStringLiteral("blockedNote"))}});
}

// Only a block: nothing in the app lifts one.
void lending(ApiRequest &rq, ApiReply &rp) {
    if (!rq.body().flag(QStringLiteral("blocked")))
        throw ApiError(400, QStringLiteral("invalid_field"),
                       rq.tr("El bloqueo de crédito no se puede quitar.", "A credit block cannot be lifted."),
                       QStringLiteral("blocked"));
    customers::blockLending(rq.ctx(), rq.bookId(), rq.idParam(1));
    rp.json(customers::customerJson(rq.ctx(), rq.bookId(), rq.idParam(1)));
}

} // namespace

TARVIK_SERVER_AREA(debts_standing) {
    ApiRouter &r = area.routes();
    r.get(R"(/api/customers/(\d+)/standing)", Access::Member, standing);
    r.post(R"(/api/customers/(\d+)/lending)", Access::Member, lending);
}

} // namespace standin
