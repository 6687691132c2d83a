#include "models/debts.h"

#include "core/clock.h"
#include "models/draft_dates.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {
// The start of day in the zone that instant is kept in (where a zone skips
// midnight, its first hour).
QDateTime startOfDayAs(const QDate &day, const QDateTime &instant) {
    return instant.timeSpec() == Qt::TimeZone ? day.startOfDay(instant.timeZone())
                                              : day.startOfDay(instant.timeSpec(), instant.offsetFromUtc());
}

// Not after the start of the book's day. The due day is the one the server
// wrote: a text with a zone was read as UTC and a plain one as local, so
// date() is that day in both cases; bookNow is kept in the book's zone.
bool dueBy(const QDateTime &due, const QDateTime &bookNow) {
    const QDate day = due.date();
    return day < bookNow.date() || (day == bookNow.date() && due <= startOfDayAs(day, due));
}
} // namespace

DebtMovement DebtMovement::fromJson(const JsonReader &r) {
    DebtMovement m;
    m.id = r.requiredInteger("id");
    // A movement without a type is money that came in.
    m.type = txnTypeFromApi(r.text("type", QStringLiteral("income")));
    m.amount = r.cents("amount");
    m.description = r.textOpt("description");
    r.lenientInstant("occurredAt");
    r.textOpt("photoUrl");
    r.textOpt("attachmentName");
    return m;
}

DebtInstalment DebtInstalment::fromJson(const JsonReader &r) {
    DebtInstalment i;
    i.id = r.requiredInteger("id");
    i.position = r.integer("position");
    i.dueAt = r.lenientInstant("dueAt").value_or(Clock::now());
    i.amount = r.cents("amount");
    i.paid = r.cents("paid");
    i.outstanding = r.cents("outstanding");
    i.daysLate = r.integer("daysLate");
    i.lateFee = r.cents("lateFee");
    i.lateFeePaid = r.cents("lateFeePaid");
    i.originalDueAt = r.lenientInstant("originalDueAt");
    r.lenientInstant("paidAt");
    return i;
}

bool DebtInstalment::dueNow(const QDateTime &bookNow) const {
    return outstanding.isPositive() && dueBy(dueAt, bookNow);
}

Debt Debt::fromJson(const JsonReader &r) {
    Debt d;
    d.id = r.requiredInteger("id");
    // A party's name repeats on each of their debts.
    d.direction = r.sharedText("direction", d.direction);
    d.partyId = r.integerOpt("partyId");
    d.partyName = r.sharedText("partyName");
    d.description = r.textOpt("description");
    d.amount = r.cents("amount");
    d.paid = r.cents("paid");
    d.outstanding = r.cents("outstanding");
    d.currency = r.sharedTextOpt("currency");
    d.issuedAt = r.lenientInstant("issuedAt").value_or(Clock::now());
    d.dueAt = r.lenientInstant("dueAt");
    d.settled = r.flag("settled");
    d.payments = r.list<DebtMovement>("payments");
    d.interestRate = r.amount("interestRate");
    d.interest = r.cents("interest");
    d.totalDue = r.cents("totalDue", d.amount);
    d.lateFees = r.cents("lateFees");
    d.instalments = r.list<DebtInstalment>("instalments");
    d.lost = r.flag("lost");
    d.canDelete = r.flag("canDelete", true);
    d.originalDueAt = r.lenientInstant("originalDueAt");
    r.lenientInstant("settledAt");
    r.textOpt("frequency");
    r.amountOpt("lateFeeRate");
    return d;
}

std::optional<DebtInstalment> Debt::nextInstalment() const {
    for (const DebtInstalment &i : instalments) {
        if (i.outstanding.isPositive())
            return i;
    }
    return std::nullopt;
}

std::optional<QDateTime> Debt::nextDue() const {
    if (auto next = nextInstalment())
        return next->dueAt;
    return dueAt;
}

bool Debt::isPaid(const DebtInstalment &instalment) const {
    if (!settled)
        return !instalment.outstanding.isPositive();
    return instalment.paidToInstalment() >= instalment.amount;
}

qint64 Debt::instalmentsPaid() const {
    qint64 n = 0;
    for (const DebtInstalment &i : instalments) {
        if (isPaid(i))
            ++n;
    }
    return n;
}

bool Debt::overdue(const QDateTime &bookNow) const {
    if (settled || !outstanding.isPositive())
        return false;
    if (inInstalments()) {
        for (const DebtInstalment &i : instalments) {
            if (i.overdue())
                return true;
        }
        return false;
    }
    if (!dueAt)
        return false;
    // Late once the book's clock is past the midnight that ends the due day.
    return bookNow > startOfDayAs(dueAt->date().addDays(1), bookNow);
}

bool Debt::canGiveTime(const QDateTime &bookNow) const {
    if (settled || !outstanding.isPositive())
        return false;
    if (!inInstalments())
        return !dueAt || dueBy(*dueAt, bookNow);
    const auto next = nextInstalment();
    return next && next->dueNow(bookNow);
}

Cents Debt::outstandingThrough(qint64 position) const {
    Cents sum;
    for (const DebtInstalment &i : instalments) {
        if (i.position <= position)
            sum += i.outstanding;
    }
    return sum;
}

DebtPage DebtPage::fromJson(const JsonReader &r) { return fromJson(r, r.list<Debt>("items")); }

DebtPage DebtPage::fromJson(const JsonReader &r, QList<Debt> items) {
    DebtPage p;
    p.items = std::move(items);
    if (auto totals = r.objectOpt("totals")) {
        p.owedToUs = totals->cents("owedToUs");
        p.owedByUs = totals->cents("owedByUs");
    }
    return p;
}

DebtDraft DebtDraft::fromJson(const JsonReader &r) {
    DebtDraft d;
    d.direction = r.text("direction", d.direction);
    d.partyName = r.trimmed("partyName");
    d.amount = r.cents("amount");
    d.description = r.trimmed("description");
    d.dueWeekday = r.trimmed("dueWeekday").toLower();
    d.dueInDays = r.whole("dueInDays");
    r.textOpt("notes");
    return d;
}

std::optional<QDateTime> DebtDraft::resolvedDue(const QDate &today) const {
    if (dueInDays >= 1)
        return startOfDayFrom(today, dueInDays);
    return nextWeekdayStartFrom(today, dueWeekday);
}

DebtPlanPreview debtPlanPreview(Cents amount, double ratePercent, int count) {
    DebtPlanPreview p;
    // Past these the figures mean nothing to a person, and the products below stay within 128 bits.
    constexpr qint64 kMaxCents = 100'000'000'000'000LL;
    constexpr double kMaxRateE4 = 1e9;
    if (count < 1 || !std::isfinite(ratePercent))
        return p;
    const qint64 cents = std::clamp<qint64>(amount.hundredths(), 0, kMaxCents);
    const qint64 rateE4 = std::llround(std::clamp(ratePercent * 10000.0, 0.0, kMaxRateE4));
    using Wide = __int128;
    const Wide num = Wide(cents) * rateE4 * count;
    const Wide den = 1000000; // percent, and the rate's four decimals
    p.interest = Cents(qint64((num + den / 2) / den));
    p.total = Cents(cents) + p.interest;
    p.each = Cents(p.total.hundredths() / count);
    return p;
}
