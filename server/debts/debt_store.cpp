/*
 * Stores what is owed to or by a book and works out its interest, late fees and balances. Each
 * debt loads whole, with its parts and movements, and partFigures turns a part and a day into
 * figures that figuresOf adds up for the listing, the totals and the payment checks. A running
 * late fee is not stored: keepDebtFee banks it into the part before a payment, an extension or a
 * closing alters what the fee is computed from. The changes to a stored debt reload it inside a
 * transaction, so their checks and writes use the same state, and money that moves is also written
 * to the ledger.
 */
#include "debts/debt_store.h"

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/customer_file.h"
#include "core/db.h"
#include "core/entry_hooks.h"
#include "core/exchange_rates.h"
#include "core/file_store.h"
#include "core/json_text.h"
#include "core/linked_entries.h"
#include "core/money_text.h"
#include "core/query_terms.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace standin {

using namespace debts;

namespace {

// A debt without a plan has a single part at position 0; a plan's parts run from position 1, which
// is how the rest of the code tells an instalment from a whole debt. plan_due_on is filled only
// for plans, since a single part carries its own due day. Deleting a debt takes its parts and
// movements along, while deleting a contact, ledger entry or file only clears the reference, so
// party_name and the movement's own amount and text must be able to stand alone.
const char *const kDebtsSchema = R"(
CREATE TABLE IF NOT EXISTS debts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    direction TEXT NOT NULL,
    party_id INTEGER REFERENCES customers(id) ON DELETE SET NULL,
    party_name TEXT NOT NULL,
    description TEXT,
    amount_cents INTEGER NOT NULL,
    currency TEXT NOT NULL,
    issued_on TEXT NOT NULL,
    plan_due_on TEXT,
    instalment_count INTEGER NOT NULL DEFAULT 0,
    frequency TEXT,
    interest_rate_e4 INTEGER NOT NULL DEFAULT 0,
    late_fee_rate_e4 INTEGER NOT NULL DEFAULT 0,
    interest_cents INTEGER NOT NULL DEFAULT 0,
    settled INTEGER NOT NULL DEFAULT 0,
    lost INTEGER NOT NULL DEFAULT 0,
    lost_cents INTEGER NOT NULL DEFAULT 0,
    settled_at TEXT,
    created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS debts_book ON debts (issue_to_track_id, id);
CREATE INDEX IF NOT EXISTS debts_party ON debts (issue_to_track_id, party_id);
CREATE TABLE IF NOT EXISTS debt_parts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    debt_id INTEGER NOT NULL REFERENCES debts(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    due_on TEXT,
    original_due_on TEXT,
    amount_cents INTEGER NOT NULL,
    principal_paid_cents INTEGER NOT NULL DEFAULT 0,
    fee_kept_cents INTEGER NOT NULL DEFAULT 0,
    fee_paid_cents INTEGER NOT NULL DEFAULT 0,
    fee_since TEXT,
    paid_on TEXT,
    UNIQUE (debt_id, position)
);
CREATE TABLE IF NOT EXISTS debt_movements (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    debt_id INTEGER NOT NULL REFERENCES debts(id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    amount_cents INTEGER NOT NULL,
    description TEXT,
    occurred_at TEXT NOT NULL,
    entry_id INTEGER REFERENCES transactions(id) ON DELETE SET NULL,
    file_id INTEGER REFERENCES files(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS debt_movements_debt ON debt_movements (debt_id, id);
)";

constexpr int kMaxPartyName = 200;
constexpr int kMaxDebtText = 1000;
// A count of 0 in the request means no plan, so a plan starts at 2 and a count of 1 is refused.
constexpr int kMinInstalments = 2;
constexpr int kMaxInstalments = 120;
constexpr int kMaxExtensionDays = 365;
// A rate past 1000 % a period or a day is a typing slip, not a loan.
constexpr RateE4 kMaxRateE4 = 1000 * kRateScale;
constexpr qint64 kRateE6 = 1000000; // the exchange table's six decimals

using DebtWide = __int128;

// num ÷ den rounded half away from zero, for num >= 0 and den > 0.
qint64 debtRoundedQuotient(DebtWide num, DebtWide den) { return qint64((num + den / 2) / den); }

// A missing day becomes a null QVariant, which is stored as NULL and read back by storedDebtDay as
// no day.
QVariant debtDayValue(const std::optional<QDate> &d) { return d ? QVariant(d->toString(Qt::ISODate)) : QVariant(); }

// NULL and text that does not parse as an ISO day both come back as no day. For a due day that
// means the part never counts as late and charges no fee.
std::optional<QDate> storedDebtDay(const DbCursor &r, int column) {
    if (r.isNull(column))
        return std::nullopt;
    const QDate d = QDate::fromString(r.text(column), Qt::ISODate);
    return d.isValid() ? std::optional(d) : std::nullopt;
}

// Any frequency other than daily or weekly steps by months, so callers must have checked the word
// first, as readNewDebt does. Months are clamped to their last day: 31 January plus one step is 28
// February in a common year. Count steps from a fixed first day, not from the previous result, or
// the clamped day sticks.
QDate debtStepDay(const QDate &from, const QString &frequency, int steps) {
    if (frequency == u"daily")
        return from.addDays(steps);
    if (frequency == u"weekly")
        return from.addDays(qint64(steps) * 7);
    return from.addMonths(steps);
}

// ---- loading
//
// A book's whole list is tens of thousands of debts: their rows are read in
// place (Db::each), each column by its position in the query's list.

const char *const kDebtColumns = "d.id, d.issue_to_track_id, d.direction, d.party_id, d.party_name, d.description, "
                                 "d.amount_cents, d.currency, d.issued_on, d.plan_due_on, d.instalment_count, "
                                 "d.frequency, d.interest_rate_e4, d.late_fee_rate_e4, d.interest_cents, d.settled, "
                                 "d.lost, d.lost_cents, d.settled_at";

// The indexes follow the order of kDebtColumns, so a column inserted in the middle of that list
// shifts each one after it. Parts and moves stay empty here; loadDebts fills them from its other
// two queries.
StoredDebt debtRow(const DbCursor &r) {
    StoredDebt d;
    d.id = r.integer(0);
    d.bookId = r.integer(1);
    d.direction = r.text(2);
    if (!r.isNull(3))
        d.partyId = r.integer(3);
    d.partyName = r.text(4);
    if (!r.isNull(5))
        d.description = r.text(5);
    d.amountCents = r.integer(6);
    d.currency = r.text(7);
    d.issuedOn = QDate::fromString(r.text(8), Qt::ISODate);
    d.planDue = storedDebtDay(r, 9);
    d.instalmentCount = int(r.integer(10));
    d.frequency = r.text(11);
    d.interestRate = r.integer(12);
    d.lateFeeRate = r.integer(13);
    d.interestCents = r.integer(14);
    d.settled = r.integer(15) != 0;
    d.lost = r.integer(16) != 0;
    d.lostCents = r.integer(17);
    d.settledAt = r.text(18);
    return d;
}

// After the debt's id (column 0).
const char *const kPartColumns = "p.debt_id, p.id, p.position, p.due_on, p.original_due_on, p.amount_cents, "
                                 "p.principal_paid_cents, p.fee_kept_cents, p.fee_paid_cents, p.fee_since, p.paid_on";

// Column 0 is the debt's id, which loadDebts uses to find the owner, so the part's own fields
// start at 1.
DebtPart debtPartOf(const DbCursor &r) {
    DebtPart p;
    p.id = r.integer(1);
    p.position = r.integer(2);
    p.due = storedDebtDay(r, 3);
    p.originalDue = storedDebtDay(r, 4);
    p.amountCents = r.integer(5);
    p.principalPaidCents = r.integer(6);
    p.feeKeptCents = r.integer(7);
    p.feePaidCents = r.integer(8);
    p.feeSince = storedDebtDay(r, 9);
    p.paidOn = storedDebtDay(r, 10);
    return p;
}

// After the debt's id (column 0).
const char *const kMoveColumns = "m.debt_id, m.id, m.type, m.amount_cents, m.description, m.occurred_at, m.entry_id, "
                                 "m.file_id, f.original_name";

DebtMove debtMoveOf(const DbCursor &r) {
    DebtMove m;
    m.id = r.integer(1);
    m.type = r.text(2);
    m.cents = r.integer(3);
    m.description = r.text(4);
    m.occurredAt = r.text(5);
    m.entryId = r.integer(6);
    m.fileId = r.integer(7);
    m.fileName = r.text(8);
    return m;
}

// The debts that pass `where` (on d, the debts table), with their parts and
// movements: three queries whatever the number of debts.
std::vector<StoredDebt> loadDebts(Db &db, const char *where, const QVariantList &params) {
    // The condition is spliced into three statements that share one parameter list, so it must be
    // fixed text that names only columns of d, with its values passed as placeholders.
    const std::string w(where);
    std::vector<StoredDebt> out;
    QHash<qint64, size_t> at;
    db.each(std::string("SELECT ") + kDebtColumns + " FROM debts d WHERE " + w + " ORDER BY d.id DESC", params,
            [&](const DbCursor &r) {
                // Remembers where each debt sits in the result, because the debts come newest
                // first while parts and movements come by ascending debt id. A lookup of an
                // unknown id would give index 0 and attach the row to the wrong debt, so all three
                // queries have to select the same debts.
                at.insert(r.integer(0), out.size());
                out.push_back(debtRow(r));
            });
    // With no debts there is nothing to attach parts to, and indexing the empty vector below would
    // be invalid.
    if (out.empty())
        return out;
    db.each(std::string("SELECT ") + kPartColumns + " FROM debt_parts p JOIN debts d ON d.id = p.debt_id WHERE " + w +
                " ORDER BY p.debt_id, p.position",
            params, [&](const DbCursor &r) { out[at.value(r.integer(0))].parts.push_back(debtPartOf(r)); });
    db.each(std::string("SELECT ") + kMoveColumns +
                " FROM debt_movements m JOIN debts d ON d.id = m.debt_id LEFT JOIN files f ON f.id = m.file_id WHERE " +
                w + " ORDER BY m.debt_id, m.id",
            params, [&](const DbCursor &r) { out[at.value(r.integer(0))].moves.push_back(debtMoveOf(r)); });
    return out;
}

// Writes back only the fields that payments, extensions and closings change. The part's amount and
// position are left alone, so the split made by createDebt stays as it was.
void saveDebtPart(Db &db, const DebtPart &p) {
    db.exec("UPDATE debt_parts SET due_on = ?, original_due_on = ?, principal_paid_cents = ?, fee_kept_cents = ?, "
            "fee_paid_cents = ?, fee_since = ?, paid_on = ? WHERE id = ?",
            {debtDayValue(p.due), debtDayValue(p.originalDue), p.principalPaidCents, p.feeKeptCents, p.feePaidCents,
             debtDayValue(p.feeSince), debtDayValue(p.paidOn), p.id});
}

// What the part charged so far is kept, and the count starts again today:
// before what it owes changes, and when it stops or starts owing.
void keepDebtFee(DebtPart &p, RateE4 rate, const QDate &today) {
    // Counts the fee as running, so this is for open debts only; each caller has run
    // requireOpenDebt first. With 1 % a day on 50.00 owed and three days since the due day, 1.50
    // is added to the kept fee and the count restarts. A second call on the same day adds nothing,
    // because zero days have passed since feeSince.
    p.feeKeptCents = partFigures(p, rate, today, true).lateFee;
    p.feeSince = today;
}

[[noreturn]] void refuseDebt(int status, const QString &code, const QString &message, const QString &detail = {}) {
    throw ApiError(status, code, message, detail);
}

qint64 debtRateField(const JsonBody &body, const QString &key, const Voice &tr) {
    // A missing rate means 0. The finite test comes first because NaN would pass both comparisons
    // that follow it. The accepted percentage is stored as a whole number of 1/kRateScale steps,
    // rounded to the nearest, so later sums are done on integers.
    const double rate = body.optNumber(key).value_or(0);
    if (!std::isfinite(rate) || rate < 0 || rate * kRateScale > double(kMaxRateE4))
        refuseDebt(400, QStringLiteral("invalid_field"),
                   tr("La tasa tiene que ser un porcentaje de 0 a 1000.", "The rate must be a percentage from 0 to 1000."),
                   key);
    return std::llround(rate * kRateScale);
}

std::optional<QDate> debtDayOf(const JsonBody &body, const QString &key) {
    return queryDay(body.text(key), key);
}


// The till entry of a debt's movement, in the book's currency; a movement in
// another currency says its own amount in the entry's text.
qint64 writeTillEntry(ServerContext &ctx, const StoredDebt &debt, const QString &type, qint64 cents,
                      const QString &description, qint64 userId, qint64 fileId, const Voice &tr) {
    Db &db = ctx.db();
    const BookFacts book = bookFacts(db, debt.bookId);
    // The entry is refused when the amount cannot be expressed in the book's currency. Callers run
    // this inside their transaction, so the refusal also undoes the debt or payment being
    // recorded.
    const auto inBook = inBookCurrency(cents, debt.currency, book.currency);
    if (!inBook)
        refuseDebt(422, QStringLiteral("rate_unknown"),
                   tr("No hay tipo de cambio para la moneda de la deuda.",
                      "There is no exchange rate for the debt's currency."));
    QString text = description;
    if (debt.currency != book.currency)
        text += QStringLiteral(" (%1)").arg(moneyText(cents, debt.currency));
    // The entry carries the converted amount, while the movement that callers add afterwards keeps
    // the amount in the debt's currency. The "debt" kind and the debt's id form the link by which
    // deleteDebt later finds and removes these entries.
    ledger::LinkedEntry entry{type, *inBook, text, {}, ctx.nowText(), userId, fileId};
    return ledger::writeLinkedEntry(db, debt.bookId, {QStringLiteral("debt"), debt.id, debt.partyName}, entry,
                                    ctx.nowText());
}

qint64 addDebtMove(Db &db, qint64 debtId, const QString &type, qint64 cents, const QString &description,
                   const QString &at, qint64 entryId, qint64 fileId) {
    // An entry or file id of 0 means none and is stored as NULL, since these columns refer to rows
    // of other tables.
    return db.insert("INSERT INTO debt_movements (debt_id, type, amount_cents, description, occurred_at, entry_id, file_id) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {debtId, type, cents, description, at, entryId > 0 ? QVariant(entryId) : QVariant(),
                      fileId > 0 ? QVariant(fileId) : QVariant()});
}

// Call this on a debt loaded inside the same transaction as the change it guards; a copy loaded
// earlier could have been closed since.
void requireOpenDebt(const StoredDebt &debt, const Voice &tr) {
    if (debt.settled)
        refuseDebt(
            409, QStringLiteral("debt_settled"),
            tr("Esta deuda ya está cerrada: vuelve a abrirla primero.", "This debt is closed: open it again first."));
}

} // namespace

namespace debts {

AreaSchema schema() { return {.tables = kDebtsSchema, .keptIds = {"debts", "debt_parts", "debt_movements"}}; }

// Simple interest: the rate applies to the full amount once per instalment, whatever has been
// repaid by then. For example, 100.00 at 5 % over 3 instalments gives 15.00. The product is taken
// in 128 bits and divided once at the end, so there is a single rounding.
qint64 interestCents(qint64 amountCents, RateE4 rate, int count) {
    if (amountCents <= 0 || rate <= 0 || count <= 0)
        return 0;
    return debtRoundedQuotient(DebtWide(amountCents) * rate * count, DebtWide(100) * kRateScale);
}

// The last part takes what the division leaves over, so the parts always add up to the total.
// 115.00 over 3 gives 38.33, 38.33 and 38.34. When there are fewer cents than parts, the earlier
// ones are 0 and the last holds everything.
std::vector<qint64> instalmentCents(qint64 totalCents, int count) {
    if (count <= 0)
        return {};
    std::vector<qint64> parts(size_t(count), totalCents / count);
    parts.back() = totalCents - (totalCents / count) * (count - 1);
    return parts;
}

// The rate is a percentage per day of the principal still owed; fees already charged do not earn
// further fees. A negative number of days, as for a part not yet due, gives 0 here, so partFigures
// need not test for it.
qint64 lateFeeCents(RateE4 rate, qint64 owedCents, qint64 days) {
    if (rate <= 0 || owedCents <= 0 || days <= 0)
        return 0;
    return debtRoundedQuotient(DebtWide(rate) * owedCents * days, DebtWide(100) * kRateScale);
}

// Works out a part's position on a given day without changing it. Pass running as false for a
// closed debt: then only the kept fee counts and the part is not shown as late.
PartFigures partFigures(const DebtPart &p, RateE4 lateFeeRate, const QDate &today, bool running) {
    PartFigures f;
    qint64 runningFee = 0;
    if (running && p.owedPrincipal() > 0 && p.due) {
        // The fee runs from the later of the due day and the day it was last banked, while
        // lateness is measured from the due day itself. Due on 10 March, banked on 15 March and
        // seen on 20 March, a part charges five more days but is ten days late. Using the due day
        // for both would charge the first five days twice.
        const QDate from = p.feeSince && *p.feeSince > *p.due ? *p.feeSince : *p.due;
        runningFee = lateFeeCents(lateFeeRate, p.owedPrincipal(), from.daysTo(today));
        f.daysLate = std::max<qint64>(0, p.due->daysTo(today));
    }
    f.lateFee = p.feeKeptCents + runningFee;
    f.paid = p.principalPaidCents + p.feePaidCents;
    // Held at zero for each part, so that a surplus on one part cannot hide what another still
    // owes when figuresOf adds them up.
    f.outstanding = std::max<qint64>(0, p.amountCents + f.lateFee - f.paid);
    return f;
}

DebtFigures figuresOf(const StoredDebt &debt, const QDate &today) {
    DebtFigures f;
    for (const DebtPart &p : debt.parts) {
        const PartFigures pf = partFigures(p, debt.lateFeeRate, today, !debt.settled);
        f.lateFees += pf.lateFee;
        f.paid += pf.paid;
        f.outstanding += pf.outstanding;
        f.late = f.late || pf.daysLate > 0;
    }
    // A debt can be closed while its parts are unpaid, by hand or as a write-off. It then owes
    // nothing, though the fees and payments added up above are still reported.
    if (debt.settled)
        f.outstanding = 0;
    return f;
}

QDate bookToday(Db &db, qint64 bookId, const QDateTime &now) {
    // The day depends on the book's time zone: at 02:00 UTC a book five hours behind is still on
    // the previous day. Due days and late fees are counted against this day, not the server's.
    return now.toTimeZone(bookFacts(db, bookId).zone).date();
}

std::optional<StoredDebt> findDebt(Db &db, qint64 bookId, qint64 id) {
    // Both ids are in the condition, so an id that belongs to another book is simply not found,
    // and debtOf answers 404 for it.
    auto found = loadDebts(db, "d.issue_to_track_id = ? AND d.id = ?", {bookId, id});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

StoredDebt debtOf(Db &db, qint64 bookId, qint64 id) {
    auto d = findDebt(db, bookId, id);
    if (!d)
        throw ApiError(404, QStringLiteral("not_found"));
    return std::move(*d);
}

std::vector<StoredDebt> debtsOf(Db &db, qint64 bookId, std::optional<qint64> partyId) {
    // Matches on the linked contact only. Debts that merely carry the same name, or whose contact
    // has been deleted, are not included.
    if (partyId)
        return loadDebts(db, "d.issue_to_track_id = ? AND d.party_id = ?", {bookId, *partyId});
    return loadDebts(db, "d.issue_to_track_id = ?", {bookId});
}

void eachDebtBatch(Db &db, qint64 bookId, const std::function<void(const std::vector<StoredDebt> &)> &batch) {
    constexpr qint64 kBatch = 500;
    // Held from the first query to the last batch, so the callback runs under the lock as well.
    const auto lock = db.lock();
    std::optional<qint64> below;
    for (;;) {
        // The batch's ids by the book's index; the debts, parts and movements
        // of that span of ids, each query as one of the whole list's.
        std::vector<qint64> ids;
        // Pages by the last id seen rather than by an offset. If the first batch covers ids 900
        // down to 401, the next one asks for ids below 401. The first round has no such bound and
        // uses the largest integer.
        db.each("SELECT id FROM debts WHERE issue_to_track_id = ? AND id < ? ORDER BY id DESC LIMIT ?",
                {bookId, below.value_or(std::numeric_limits<qint64>::max()), kBatch},
                [&](const DbCursor &r) { ids.push_back(r.integer(0)); });
        if (ids.empty())
            return;
        // The ids come in descending order, so back() is the low end of the span and front() the
        // high end. BETWEEN includes both, and the book condition drops other books' debts whose
        // ids fall inside the span.
        batch(loadDebts(db, "d.issue_to_track_id = ? AND d.id BETWEEN ? AND ?", {bookId, ids.back(), ids.front()}));
        // A short batch is the last one, which saves a final empty query. When the count is an
        // exact multiple of the batch size, the empty check above ends the loop instead.
        if (qint64(ids.size()) < kBatch)
            return;
        below = ids.back();
    }
}

void writeDebt(JsonText &out, const StoredDebt &d, const QDate &today) {
    writeDebt(out, d, today, figuresOf(d, today));
}

// The figures must have been computed for the same debt and day, because the instalments below are
// worked out here from today and have to agree with these totals. This overload lets a caller that
// already has them avoid a second pass over the parts.
void writeDebt(JsonText &out, const StoredDebt &d, const QDate &today, const DebtFigures &figures) {
    auto day = [&out](const std::optional<QDate> &day) {
        if (day)
            out.string(day->toString(Qt::ISODate));
        else
            out.null();
    };
    auto text = [&out](const std::optional<QString> &text) {
        if (text)
            out.string(*text);
        else
            out.null();
    };
    auto rate = [&out](RateE4 rate) { out.number(double(rate) / double(kRateScale)); };
    // Straight into the answer's text: a book's list can be tens of
    // thousands of debts. The keys come in QJsonObject's order (JsonText).
    const DebtPart *own = d.hasPlan() || d.parts.empty() ? nullptr : &d.parts.front();
    out.beginObject();
    out.key("amount").cents(d.amountCents);
    // Nothing here closes a period, so every debt may go.
    out.key("canDelete").boolean(true);
    out.key("currency").string(d.currency);
    out.key("description");
    text(d.description);
    out.key("direction").string(d.direction);
    out.key("dueAt");
    day(d.due());
    out.key("frequency");
    text(d.hasPlan() ? std::optional(d.frequency) : std::nullopt);
    out.key("id").integer(d.id);
    out.key("instalments").beginArray();
    // A debt without a plan gives an empty array; its single part shows only through the debt's
    // own fields.
    if (d.hasPlan()) {
        for (const DebtPart &p : d.parts) {
            const PartFigures pf = partFigures(p, d.lateFeeRate, today, !d.settled);
            out.beginObject();
            out.key("amount").cents(p.amountCents);
            out.key("daysLate").integer(pf.daysLate);
            out.key("dueAt");
            day(p.due);
            out.key("id").integer(p.id);
            out.key("lateFee").cents(pf.lateFee);
            out.key("lateFeePaid").cents(p.feePaidCents);
            out.key("originalDueAt");
            day(p.originalDue);
            // Follows figuresOf, where a closed debt owes nothing, so the instalments agree with
            // the debt's own outstanding amount.
            out.key("outstanding").cents(d.settled ? 0 : pf.outstanding);
            out.key("paid").cents(pf.paid);
            out.key("paidAt");
            day(p.paidOn);
            out.key("position").integer(p.position);
            out.endObject();
        }
    }
    out.endArray();
    out.key("interest").cents(d.interestCents);
    out.key("interestRate");
    rate(d.interestRate);
    out.key("issuedAt").string(d.issuedOn.toString(Qt::ISODate));
    out.key("lateFeeRate");
    rate(d.lateFeeRate);
    out.key("lateFees").cents(figures.lateFees);
    out.key("lost").boolean(d.lost);
    out.key("originalDueAt");
    // Filled only for a debt without a plan, from its single part; with a plan each instalment
    // reports its own original day.
    day(own ? own->originalDue : std::nullopt);
    out.key("outstanding").cents(figures.outstanding);
    out.key("paid").cents(figures.paid);
    out.key("partyId");
    if (d.partyId)
        out.integer(*d.partyId);
    else
        out.null();
    out.key("partyName").string(d.partyName);
    out.key("payments").beginArray();
    for (const DebtMove &m : d.moves) {
        // The receipt is the ledger entry's attachment, served to the book's members only.
        const bool file = m.fileId > 0 && m.entryId > 0;
        out.beginObject();
        out.key("amount").cents(m.cents);
        out.key("attachmentName");
        text(file ? std::optional(m.fileName) : std::nullopt);
        out.key("description").string(m.description);
        out.key("id").integer(m.id);
        out.key("occurredAt").string(m.occurredAt);
        out.key("photoUrl");
        // The address is built from the entry's id, so a movement whose entry has been deleted
        // offers no attachment, even if it still has a file id.
        text(file ? std::optional(QStringLiteral("/api/transactions/%1/attachment").arg(m.entryId)) : std::nullopt);
        out.key("type").string(m.type);
        out.endObject();
    }
    out.endArray();
    out.key("settled").boolean(d.settled);
    out.key("settledAt");
    text(d.settledAt.isEmpty() ? std::nullopt : std::optional(d.settledAt));
    out.key("totalDue").cents(d.totalDueCents());
    out.endObject();
}

// Gives no value when the rate is unknown or the result exceeds kMaxAmountCents, so callers must
// decide what that means: writeTillEntry refuses, addOwed leaves the debt out.
std::optional<qint64> inBookCurrency(qint64 cents, const QString &currency, const QString &bookCurrency) {
    if (currency == bookCurrency)
        return cents;
    const auto rate = exchangeRate(currency, bookCurrency);
    if (!rate)
        return std::nullopt;
    // The rate becomes a whole number of millionths and the sign is set aside, so positive and
    // negative amounts round alike. At a rate of 0.9237, 1000 cents become 923.7 and round to 924,
    // and -1000 becomes -924.
    const DebtWide scaled = DebtWide(std::llround(rate->rate * kRateE6));
    const DebtWide magnitude = DebtWide(cents < 0 ? -cents : cents) * scaled;
    const qint64 out = debtRoundedQuotient(magnitude, kRateE6);
    if (out > kMaxAmountCents)
        return std::nullopt;
    return cents < 0 ? -out : out;
}

hooks::OwedCents owedTotals(Db &db, qint64 bookId, const QDateTime &now) {
    const BookFacts book = bookFacts(db, bookId);
    const QDate today = now.toTimeZone(book.zone).date();
    hooks::OwedCents totals;
    for (const StoredDebt &d : debtsOf(db, bookId))
        addOwed(totals, d, figuresOf(d, today), book.currency);
    return totals;
}

void addOwed(hooks::OwedCents &totals, const StoredDebt &debt, const DebtFigures &figures, const QString &bookCurrency) {
    if (debt.settled)
        return;
    const auto owed = inBookCurrency(figures.outstanding, debt.currency, bookCurrency);
    // A debt whose currency cannot be converted is left out of the totals instead of making the
    // whole sum fail.
    if (!owed || *owed <= 0)
        return;
    qint64 &sum = debt.payable() ? totals.byUs : totals.toUs;
    sum = addCents(sum, *owed);
}

// ---- moves

NewDebtRequest readNewDebt(const JsonBody &body, const Voice &tr) {
    // Checks the request on its own, without the database. What depends on the book, such as the
    // contact, the exchange rate and the latest start day, is checked in createDebt.
    NewDebtRequest r;
    r.direction = body.text(QStringLiteral("direction")).trimmed();
    if (r.direction != u"receivable" && r.direction != u"payable")
        refuseDebt(400, QStringLiteral("invalid_field"),
                   tr("Di si te deben o si debes.", "Say whether you are owed or you owe."), QStringLiteral("direction"));
    r.partyName = body.text(QStringLiteral("partyName")).simplified();
    if (r.partyName.isEmpty())
        refuseDebt(400, QStringLiteral("missing_field"),
                   tr("Falta con quién es la deuda.", "Say who the debt is with."), QStringLiteral("partyName"));
    if (r.partyName.size() > kMaxPartyName)
        JsonBody::invalid(QStringLiteral("partyName"));
    const auto amount = body.optCents(QStringLiteral("amount"));
    if (!amount || *amount <= 0)
        refuseDebt(400, QStringLiteral("invalid_field"),
                   tr("El monto tiene que ser mayor que 0.", "The amount must be more than 0."),
                   QStringLiteral("amount"));
    r.amountCents = *amount;
    r.partyId = body.optInteger(QStringLiteral("partyId"));
    // A blank description is treated as absent, and the length limit applies to the trimmed text
    // that is kept.
    if (const auto text = body.optText(QStringLiteral("description")); text && !text->trimmed().isEmpty()) {
        if (text->trimmed().size() > kMaxDebtText)
            JsonBody::invalid(QStringLiteral("description"));
        r.description = text->trimmed();
    }
    r.due = debtDayOf(body, QStringLiteral("dueAt"));
    // An invalid QDate stands for a day not given; createDebt replaces it with the book's today.
    // An empty currency likewise becomes the book's own.
    r.issuedOn = debtDayOf(body, QStringLiteral("issuedAt")).value_or(QDate());
    r.currency = body.text(QStringLiteral("currency")).trimmed();
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    if (!r.currency.isEmpty() && !code.match(r.currency).hasMatch())
        JsonBody::invalid(QStringLiteral("currency"));
    r.withCash = body.flag(QStringLiteral("withCash"));

    const qint64 count = body.integer(QStringLiteral("instalments"), 0);
    // Without a plan the remaining fields are not read at all, so a frequency, rate or first due
    // day sent with such a request is ignored, not refused.
    if (count == 0)
        return r;
    if (count < kMinInstalments || count > kMaxInstalments)
        refuseDebt(400, QStringLiteral("invalid_field"),
                   tr("Las cuotas van de 2 a 120.", "A plan has from 2 to 120 instalments."),
                   QStringLiteral("instalments"));
    r.instalments = int(count);
    r.frequency = body.text(QStringLiteral("frequency"), QStringLiteral("monthly")).trimmed();
    if (r.frequency != u"daily" && r.frequency != u"weekly" && r.frequency != u"monthly")
        JsonBody::invalid(QStringLiteral("frequency"));
    r.interestRate = debtRateField(body, QStringLiteral("interestRate"), tr);
    r.lateFeeRate = debtRateField(body, QStringLiteral("lateFeeRate"), tr);
    r.firstDue = debtDayOf(body, QStringLiteral("firstDueAt"));
    return r;
}

qint64 createDebt(ServerContext &ctx, qint64 bookId, qint64 userId, const NewDebtRequest &req, const Voice &tr) {
    Db &db = ctx.db();
    const BookFacts book = bookFacts(db, bookId);
    const QDate today = bookToday(db, bookId, ctx.now());
    const QDate issued = req.issuedOn.isValid() ? req.issuedOn : today;
    // The app sends its own local day; a device a zone ahead of the book may be a day on.
    if (issued > today.addDays(1))
        refuseDebt(400, QStringLiteral("invalid_field"),
                   tr("La deuda no puede empezar en el futuro.", "A debt cannot start in the future."),
                   QStringLiteral("issuedAt"));
    const QString currency = req.currency.isEmpty() ? book.currency : req.currency;
    // Its payments go into the till in the book's currency, so the rate must be known.
    if (!inBookCurrency(req.amountCents, currency, book.currency))
        refuseDebt(400, QStringLiteral("invalid_field"),
                   tr("No hay tipo de cambio para esa moneda.", "There is no exchange rate for that currency."),
                   QStringLiteral("currency"));

    // Interest exists only with a plan. It is added up front and becomes part of the instalments,
    // which is why the limit below applies to the amount and the interest together.
    const bool plan = req.instalments > 0;
    const qint64 interest = plan ? interestCents(req.amountCents, req.interestRate, req.instalments) : 0;
    if (req.amountCents + interest > kMaxAmountCents)
        refuseDebt(400, QStringLiteral("invalid_field"),
                   tr("El interés es demasiado alto.", "The interest is too high."), QStringLiteral("interestRate"));

    return db.transaction([&] {
        // Checked in the same transaction as the insert, so the contact cannot pass the test and
        // then be gone when the debt is written.
        if (req.partyId && !customers::isLiveCustomerOf(db, bookId, *req.partyId))
            refuseDebt(400, QStringLiteral("invalid_field"),
                       tr("Ese contacto no está en este libro.", "That contact is not in this book."),
                       QStringLiteral("partyId"));
        // Without a plan both rates are written as 0, so such a debt never builds up a late fee
        // however long it is overdue. Its due day goes into the single part below and plan_due_on
        // stays NULL.
        const qint64 id = db.insert(
            "INSERT INTO debts (issue_to_track_id, direction, party_id, party_name, description, amount_cents, currency, "
            "issued_on, plan_due_on, instalment_count, frequency, interest_rate_e4, late_fee_rate_e4, interest_cents, "
            "created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {bookId, req.direction, req.partyId ? QVariant(*req.partyId) : QVariant(), req.partyName,
             req.description ? QVariant(*req.description) : QVariant(), req.amountCents, currency,
             issued.toString(Qt::ISODate), plan ? debtDayValue(req.due) : QVariant(), req.instalments,
             plan ? QVariant(req.frequency) : QVariant(), plan ? req.interestRate : 0, plan ? req.lateFeeRate : 0,
             interest, userId > 0 ? QVariant(userId) : QVariant(), ctx.nowText()});
        if (plan) {
            // Without a given first day, the first instalment falls one period after the issue
            // day. Each due day is then stepped from that first one: from 31 January, monthly
            // instalments fall on 28 February and then 31 March, not 28 March.
            const QDate first = req.firstDue ? *req.firstDue : debtStepDay(issued, req.frequency, 1);
            const std::vector<qint64> amounts = instalmentCents(req.amountCents + interest, req.instalments);
            for (int i = 0; i < req.instalments; ++i)
                db.insert("INSERT INTO debt_parts (debt_id, position, due_on, amount_cents) VALUES (?, ?, ?, ?)",
                          {id, i + 1, debtStepDay(first, req.frequency, i).toString(Qt::ISODate), amounts[size_t(i)]});
        } else {
            db.insert("INSERT INTO debt_parts (debt_id, position, due_on, amount_cents) VALUES (?, 0, ?, ?)",
                      {id, debtDayValue(req.due), req.amountCents});
        }
        // Only a debt made with cash gets an opening entry and movement. It is loaded back first
        // because writeTillEntry needs the stored debt with its new id. If the entry is refused,
        // the debt and its parts are rolled back with it.
        if (req.withCash) {
            // Lending takes money out of the till; borrowing brings it in.
            const StoredDebt debt = debtOf(db, bookId, id);
            const QString type = debt.payable() ? QStringLiteral("income") : QStringLiteral("expense");
            const QString text = debt.payable() ? tr("Préstamo de %1", "Loan from %1").arg(debt.partyName)
                                                : tr("Préstamo a %1", "Loan to %1").arg(debt.partyName);
            const qint64 entry = writeTillEntry(ctx, debt, type, debt.amountCents, text, userId, 0, tr);
            addDebtMove(db, id, type, debt.amountCents, text, ctx.nowText(), entry, 0);
        }
        return id;
    });
}

qint64 payDebt(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 debtId, qint64 cents,
               const std::optional<UploadedFile> &receipt, const Voice &tr) {
    if (cents <= 0)
        refuseDebt(400, QStringLiteral("invalid_field"),
                   tr("El abono tiene que ser mayor que 0.", "The payment must be more than 0."),
                   QStringLiteral("amount"));
    Db &db = ctx.db();
    // Declared outside the transaction so that the handler below can still see which file was
    // stored.
    std::optional<StoredFile> stored;
    try {
        return db.transaction([&] {
            StoredDebt debt = debtOf(db, bookId, debtId);
            requireOpenDebt(debt, tr);
            const QDate today = bookToday(db, bookId, ctx.now());
            // The limit includes late fees up to today. Banking them in the loop does not change
            // this sum, so the payment is spread over the same balance it was checked against.
            const qint64 owed = figuresOf(debt, today).outstanding;
            if (cents > owed)
                refuseDebt(422, QStringLiteral("amount_too_large"),
                           tr("El abono es mayor que lo que falta pagar (%1).",
                              "The payment is more than what is still owed (%1).")
                               .arg(moneyText(owed, debt.currency)),
                           QStringLiteral("amount"));
            // Each part in position order: its late fee, then what it owes.
            qint64 left = cents;
            for (DebtPart &p : debt.parts) {
                if (left == 0)
                    break;
                // The fee has to be banked before the principal goes down, or the days already
                // late would be charged on the smaller amount. Take a payment of 40.00 with 1.00
                // of fee and 33.33 of principal owed on the first part: it takes 34.33, and the
                // remaining 5.67 goes to the next part, again fee first.
                keepDebtFee(p, debt.lateFeeRate, today);
                const qint64 toFee = std::min(left, p.feeKeptCents - p.feePaidCents);
                p.feePaidCents += toFee;
                left -= toFee;
                const qint64 toPrincipal = std::min(left, p.owedPrincipal());
                p.principalPaidCents += toPrincipal;
                left -= toPrincipal;
                // Set once, on the day the principal is cleared; a later payment that passes over
                // this part leaves the day as it is.
                if (p.owedPrincipal() <= 0 && !p.paidOn)
                    p.paidOn = today;
                saveDebtPart(db, p);
            }
            if (receipt)
                stored = ctx.files().store(*receipt, FileKind::Any, ctx.options().maxUploadBytes, bookId, userId);
            const QString type = debt.payable() ? QStringLiteral("expense") : QStringLiteral("income");
            const QString text = debt.payable() ? tr("Abono a %1", "Payment to %1").arg(debt.partyName)
                                                : tr("Abono de %1", "Payment from %1").arg(debt.partyName);
            const qint64 entry = writeTillEntry(ctx, debt, type, cents, text, userId, stored ? stored->id : 0, tr);
            const qint64 move = addDebtMove(db, debtId, type, cents, text, ctx.nowText(), entry, stored ? stored->id : 0);
            // Read again after the parts are saved, so the debt closes on what is stored. Reaching
            // zero closes it in the same transaction as the payment, with no separate call to
            // settleDebt.
            if (figuresOf(debtOf(db, bookId, debtId), today).outstanding <= 0)
                db.exec("UPDATE debts SET settled = 1, settled_at = ? WHERE id = ?", {ctx.nowText(), debtId});
            return move;
        });
    } catch (...) {
        // A rollback undoes the database rows but not the file already written to disk, so it is
        // removed by hand before the error goes on to the caller.
        if (stored)
            ctx.files().removeFromDisk({stored->storedName});
        throw;
    }
}

void extendDebt(ServerContext &ctx, qint64 bookId, qint64 debtId, const Extension &e, const Voice &tr) {
    // True when both are given as well as when neither is: exactly one of them must be set.
    if (e.days.has_value() == e.due.has_value())
        refuseDebt(400, QStringLiteral("missing_field"),
                   tr("Di cuántos días más o la nueva fecha.", "Say how many more days, or the new date."),
                   QStringLiteral("days"));
    if (e.days && (*e.days < 1 || *e.days > kMaxExtensionDays))
        refuseDebt(400, QStringLiteral("invalid_field"),
                   tr("El plazo va de 1 a 365 días.", "More time goes from 1 to 365 days."), QStringLiteral("days"));
    Db &db = ctx.db();
    db.transaction([&] {
        StoredDebt debt = debtOf(db, bookId, debtId);
        requireOpenDebt(debt, tr);
        DebtPart *part = nullptr;
        if (e.instalmentId) {
            // Position 0 is excluded, so the single part of a debt without a plan cannot be named
            // as an instalment; it is reached by leaving the instalment out.
            for (DebtPart &p : debt.parts)
                if (p.id == *e.instalmentId && p.position > 0)
                    part = &p;
            if (!part)
                refuseDebt(404, QStringLiteral("not_found"),
                           tr("Esa cuota no es de esta deuda.", "That instalment is not one of this debt's."),
                           QStringLiteral("instalment"));
        } else if (debt.hasPlan()) {
            refuseDebt(400, QStringLiteral("missing_field"),
                       tr("Di a qué cuota le das plazo.", "Say which instalment gets more time."),
                       QStringLiteral("instalment"));
        } else {
            part = &debt.parts.front();
        }
        if (part->owedPrincipal() <= 0)
            refuseDebt(409, QStringLiteral("already_paid"), tr("Eso ya está pagado.", "That is already paid."));
        const QDate today = bookToday(db, bookId, ctx.now());
        QDate next;
        // With today 10 March and five more days, a part due on 1 March moves to 15 March, and one
        // due on 20 March moves to 25 March.
        if (e.days) {
            // More days count from its due day, or from today once that has passed.
            const QDate base = part->due && *part->due > today ? *part->due : today;
            next = base.addDays(*e.days);
        } else {
            // A new date may equal the current due day but not come before it. It may still lie in
            // the past when the part is already overdue; the fee then goes on from today, since
            // the earlier days are banked below.
            const QDate floor = part->due ? *part->due : today;
            if (*e.due < floor)
                refuseDebt(400, QStringLiteral("invalid_field"),
                           tr("La nueva fecha no puede ser antes de la actual.",
                              "The new date cannot be before the current one."),
                           QStringLiteral("dueAt"));
            next = *e.due;
        }
        // This must come before the due day moves, because the running fee is counted from that
        // day. A part due on 1 March and extended on 10 March to 15 March keeps nine days of fee
        // and charges nothing more until after 15 March. With the order reversed, those nine days
        // would vanish.
        keepDebtFee(*part, debt.lateFeeRate, today);
        // Only the first extension records the original day, so later ones do not overwrite it. A
        // part that had no due day still has none recorded after this.
        if (!part->originalDue)
            part->originalDue = part->due;
        part->due = next;
        saveDebtPart(db, *part);
    });
}

// Closes or reopens a debt without moving money: no ledger entry or movement is written, and the
// parts keep the principal they still owe. Reopening therefore brings the unpaid balance back.
void settleDebt(ServerContext &ctx, qint64 bookId, qint64 debtId, bool reopen, bool lost, const Voice &tr) {
    if (reopen && lost)
        refuseDebt(
            400, QStringLiteral("invalid_field"),
            tr("No se puede reabrir y dar por perdida a la vez.", "A debt cannot be reopened and written off at once."),
            QStringLiteral("lost"));
    Db &db = ctx.db();
    db.transaction([&] {
        StoredDebt debt = debtOf(db, bookId, debtId);
        const QDate today = bookToday(db, bookId, ctx.now());
        if (reopen) {
            if (!debt.settled)
                refuseDebt(409, QStringLiteral("not_settled"),
                           tr("Esta deuda ya está abierta.", "This debt is already open."));
            // No late fee runs for the days it stood closed.
            for (DebtPart &p : debt.parts) {
                // The fee kept at closing stays and the count restarts today. Otherwise the next
                // reading would charge each day since feeSince, including those when the debt was
                // closed.
                p.feeSince = today;
                saveDebtPart(db, p);
            }
            db.exec("UPDATE debts SET settled = 0, lost = 0, lost_cents = 0, settled_at = NULL WHERE id = ?", {debtId});
            return;
        }
        requireOpenDebt(debt, tr);
        const qint64 owed = figuresOf(debt, today).outstanding;
        if (lost && (debt.payable() || owed <= 0))
            refuseDebt(409, QStringLiteral("cannot_write_off"),
                       tr("Solo se da por perdida una deuda que te deben y que no está pagada.",
                          "Only a debt owed to you that is not paid can be written off."));
        // Once the debt is closed, partFigures counts only the kept fee, so a fee still running at
        // this moment would disappear from its figures unless banked first.
        for (DebtPart &p : debt.parts) {
            keepDebtFee(p, debt.lateFeeRate, today);
            saveDebtPart(db, p);
        }
        // A write-off keeps what was owed on the payer's record.
        db.exec("UPDATE debts SET settled = 1, lost = ?, lost_cents = ?, settled_at = ? WHERE id = ?",
                {lost, lost ? owed : 0, ctx.nowText(), debtId});
    });
}

void deleteDebt(ServerContext &ctx, qint64 bookId, qint64 debtId) {
    Db &db = ctx.db();
    QList<qint64> files;
    db.transaction([&] {
        // The file ids are gathered before the delete, because the movements that hold them go
        // with the debt.
        const StoredDebt debt = debtOf(db, bookId, debtId);
        for (const DebtMove &m : debt.moves)
            if (m.fileId > 0)
                files << m.fileId;
        ledger::removeLinkedEntries(db, bookId, QStringLiteral("debt"), debtId);
        db.exec("DELETE FROM debts WHERE id = ?", {debtId});
    });
    // Done only after the transaction has succeeded, so a failed delete leaves both the debt and
    // its receipts in place.
    for (const qint64 id : files)
        ledger::releaseFile(ctx, id);
}

} // namespace debts
} // namespace standin
