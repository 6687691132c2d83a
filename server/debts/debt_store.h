#pragma once

// What the debt routes, the payer's standing and the demo data share: a debt
// as stored (its parts in integer cents), its figures on a given day, its
// record as the app reads it, and the moves that change it, each in one
// transaction.
//
// A debt without a plan is one part (its own due day); with a plan, each
// instalment is a part. Late fees are worked out when read: each part that
// still owes after its due day charges the late-fee rate, in percent, of what
// it still owes for every day late. What a part charged up to a payment, an
// extension or a settling is kept; the count then starts again from that day,
// on what it owes from then on.

#include "core/entry_hooks.h"
#include "core/voice.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace standin {

class ApiRequest;
class Db;
struct AreaSchema;
class JsonBody;
class JsonText;
class ServerContext;
struct UploadedFile;

namespace debts {

// The area's tables, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// A rate in percent, kept exactly in ten-thousandths of a percent.
using RateE4 = qint64;
constexpr RateE4 kRateScale = 10000;

// Interest on the principal once per instalment, rounded once to the cent
// (halves away from zero): rate × amount ÷ 100 × n.
qint64 interestCents(qint64 amountCents, RateE4 rate, int count);
// The total cut into n parts of whole cents, never raised; the last takes what
// is left so the parts add up to the total.
std::vector<qint64> instalmentCents(qint64 totalCents, int count);
// rate × what is owed × days, rounded once to the cent.
qint64 lateFeeCents(RateE4 rate, qint64 owedCents, qint64 days);

struct DebtPart {
    qint64 id = 0;
    qint64 position = 0; // instalments from 1; 0 for the one part of a debt without a plan
    std::optional<QDate> due;
    std::optional<QDate> originalDue; // before the first extension
    qint64 amountCents = 0;
    qint64 principalPaidCents = 0;
    qint64 feeKeptCents = 0; // charged up to feeSince
    qint64 feePaidCents = 0;
    std::optional<QDate> feeSince; // the running fee counts from the later of this and the due day
    std::optional<QDate> paidOn;   // the day its principal was paid in full

    qint64 owedPrincipal() const { return amountCents - principalPaidCents; }
};

struct DebtMove {
    qint64 id = 0;
    QString type; // "income" or "expense"
    qint64 cents = 0;
    QString description;
    QString occurredAt;
    qint64 entryId = 0; // its ledger entry
    qint64 fileId = 0;  // the receipt, when one came with it
    QString fileName;
};

struct StoredDebt {
    qint64 id = 0;
    qint64 bookId = 0;
    QString direction;
    std::optional<qint64> partyId;
    QString partyName;
    std::optional<QString> description;
    qint64 amountCents = 0;
    QString currency;
    QDate issuedOn;
    std::optional<QDate> planDue; // a plan's due day as it was given
    int instalmentCount = 0;      // 0: no plan
    QString frequency;
    RateE4 interestRate = 0;
    RateE4 lateFeeRate = 0;
    qint64 interestCents = 0;
    bool settled = false;
    bool lost = false;
    qint64 lostCents = 0; // what was owed when it was written off
    QString settledAt;
    std::vector<DebtPart> parts; // its instalments in position order, else its one part
    std::vector<DebtMove> moves; // oldest first

    bool payable() const { return direction == u"payable"; }
    bool hasPlan() const { return instalmentCount > 0; }
    qint64 totalDueCents() const { return amountCents + interestCents; }
    std::optional<QDate> due() const { return hasPlan() || parts.empty() ? planDue : parts.front().due; }
};

// A part's figures on a day.
struct PartFigures {
    qint64 lateFee = 0;
    qint64 paid = 0;
    qint64 outstanding = 0;
    qint64 daysLate = 0;
};
PartFigures partFigures(const DebtPart &part, RateE4 lateFeeRate, const QDate &today, bool running);

struct DebtFigures {
    qint64 lateFees = 0;
    qint64 paid = 0;
    qint64 outstanding = 0; // 0 once settled or written off
    bool late = false;      // owes something past its due day
};
DebtFigures figuresOf(const StoredDebt &debt, const QDate &today);

// The book's day at that instant, in its zone.
QDate bookToday(Db &db, qint64 bookId, const QDateTime &now);

std::optional<StoredDebt> findDebt(Db &db, qint64 bookId, qint64 id);
// 404 "not_found" when the debt is not in the book.
StoredDebt debtOf(Db &db, qint64 bookId, qint64 id);
// Every debt of the book, newest first; with a party, only that party's.
std::vector<StoredDebt> debtsOf(Db &db, qint64 bookId, std::optional<qint64> partyId = std::nullopt);
// The book's debts as debtsOf() gives them, handed over a few hundred at a
// time: a long list's first debts are written before the rest are read.
void eachDebtBatch(Db &db, qint64 bookId, const std::function<void(const std::vector<StoredDebt> &)> &batch);

// Writes the `Debt` record the app reads; figures are figuresOf(debt, today).
void writeDebt(JsonText &out, const StoredDebt &debt, const QDate &today, const DebtFigures &figures);
void writeDebt(JsonText &out, const StoredDebt &debt, const QDate &today);

// An amount of the debt's currency in the book's, rounded once; nullopt when
// the exchange table lacks either currency.
std::optional<qint64> inBookCurrency(qint64 cents, const QString &currency, const QString &bookCurrency);

// Open debts' outstanding sums per direction, in the book's currency; a debt
// in a currency the exchange table lacks is left out.
hooks::OwedCents owedTotals(Db &db, qint64 bookId, const QDateTime &now);
// What one debt, with its figures on the book's day, adds to those sums: the
// list totals the debts it has loaded and worked out already.
void addOwed(hooks::OwedCents &totals, const StoredDebt &debt, const DebtFigures &figures, const QString &bookCurrency);

// ---- moves, each in one transaction

struct NewDebtRequest {
    QString direction;
    QString partyName;
    qint64 amountCents = 0;
    std::optional<qint64> partyId;
    std::optional<QString> description;
    std::optional<QDate> due;
    QDate issuedOn;   // invalid: today
    QString currency; // empty: the book's
    bool withCash = false;
    int instalments = 0;
    QString frequency = QStringLiteral("monthly");
    RateE4 interestRate = 0;
    RateE4 lateFeeRate = 0;
    std::optional<QDate> firstDue;
};
// The request as the app's form sends it; 400 for anything out of bounds.
NewDebtRequest readNewDebt(const JsonBody &body, const Voice &tr);
// Returns the new debt's id.
qint64 createDebt(ServerContext &ctx, qint64 bookId, qint64 userId, const NewDebtRequest &request, const Voice &tr);

// A payment: late fees and instalments in position order, one ledger entry
// with the receipt attached, one movement. 422 "amount_too_large" past what
// is owed. Returns the movement's id.
qint64 payDebt(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 debtId, qint64 cents,
               const std::optional<UploadedFile> &receipt, const Voice &tr);

struct Extension {
    std::optional<qint64> instalmentId;
    std::optional<int> days;
    std::optional<QDate> due;
};
void extendDebt(ServerContext &ctx, qint64 bookId, qint64 debtId, const Extension &extension, const Voice &tr);

// Plain settling, reopening or writing off.
void settleDebt(ServerContext &ctx, qint64 bookId, qint64 debtId, bool reopen, bool lost, const Voice &tr);

// The debt, its movements and their ledger entries.
void deleteDebt(ServerContext &ctx, qint64 bookId, qint64 debtId);

} // namespace debts
} // namespace standin
