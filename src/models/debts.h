#pragma once

#include "core/json.h"
#include "models/txn_type.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A movement recorded on a debt: a payment received or made.
struct DebtMovement {
    qint64 id = 0;
    TxnType type = TxnType::Income;
    Cents amount;
    std::optional<QString> description;

    static DebtMovement fromJson(const JsonReader &r);

    friend bool operator==(const DebtMovement &, const DebtMovement &) = default;
};

// One instalment of a debt's plan.
struct DebtInstalment {
    qint64 id = 0;
    qint64 position = 0;
    QDateTime dueAt;
    Cents amount;
    Cents paid; // to the instalment and to its late fee, together
    Cents outstanding;
    qint64 daysLate = 0;
    Cents lateFee;
    Cents lateFeePaid; // of paid, what went to the late fee
    std::optional<QDateTime> originalDueAt;

    static DebtInstalment fromJson(const JsonReader &r);

    // Of paid, what went to the instalment itself.
    Cents paidToInstalment() const { return paid - lateFeePaid; }

    // The server's count of late days decides, not the device's clock.
    bool overdue() const { return outstanding.isPositive() && daysLate >= 1; }
    // Due on or before the book's day; bookNow is the book's wall clock
    // (the time in the book's zone), so the computer's own zone does not decide.
    bool dueNow(const QDateTime &bookNow) const;
    bool partial() const { return outstanding.isPositive() && paid.isPositive(); }

    friend bool operator==(const DebtInstalment &, const DebtInstalment &) = default;
};

// Money others owe the book ("receivable") or the book owes ("payable").
struct Debt {
    qint64 id = 0;
    QString direction = QStringLiteral("receivable");
    std::optional<qint64> partyId;
    QString partyName;
    std::optional<QString> description;
    Cents amount;
    Cents paid;
    Cents outstanding;
    std::optional<QString> currency;
    QDateTime issuedAt;
    std::optional<QDateTime> dueAt;
    bool settled = false;
    QList<DebtMovement> payments;
    double interestRate = 0;
    Cents interest;
    Cents totalDue;
    Cents lateFees;
    QList<DebtInstalment> instalments;
    bool lost = false;
    bool canDelete = true;
    std::optional<QDateTime> originalDueAt;

    static Debt fromJson(const JsonReader &r);

    // First instalment in list order with something outstanding.
    std::optional<DebtInstalment> nextInstalment() const;
    std::optional<QDateTime> nextDue() const;
    // Whether an instalment is paid: nothing outstanding on an open debt. A
    // settled debt (written off, or settled without collecting) owes nothing
    // on any, so there only one whose own amount was paid in full counts.
    bool isPaid(const DebtInstalment &instalment) const;
    qint64 instalmentsPaid() const;
    bool inInstalments() const { return !instalments.isEmpty(); }
    bool owedByUs() const { return direction == u"payable"; }
    // Both read the book's wall clock (the time in its zone): a debt is late, or may
    // be given time, by the book's day, not by the computer's.
    bool overdue(const QDateTime &bookNow) const;
    bool canGiveTime(const QDateTime &bookNow) const;
    // What clears every instalment up to and including this position.
    Cents outstandingThrough(qint64 position) const;

    friend bool operator==(const Debt &, const Debt &) = default;
};

// Every debt of the active book with the server's two totals.
struct DebtPage {
    QList<Debt> items;
    Cents owedToUs;
    Cents owedByUs;

    static DebtPage fromJson(const JsonReader &r);
    // The page of `items` (the list read apart) with the totals of the
    // answer's other members.
    static DebtPage fromJson(const JsonReader &r, QList<Debt> items);

    friend bool operator==(const DebtPage &, const DebtPage &) = default;
};

// The assistant's reading of a sentence into a new debt.
struct DebtDraft {
    QString direction = QStringLiteral("receivable");
    QString partyName;
    Cents amount;
    QString description;
    QString dueWeekday;
    qint64 dueInDays = 0;

    static DebtDraft fromJson(const JsonReader &r);

    bool isReceivable() const { return direction != u"payable"; }
    // The start of the day the sentence named, counted from today (the book's
    // day), strictly after it for a weekday.
    std::optional<QDateTime> resolvedDue(const QDate &today) const;

    friend bool operator==(const DebtDraft &, const DebtDraft &) = default;
};

// What the new-debt form shows for a plan before the server works it out,
// in whole cents with the server's one rounding rule: the amount rounded to
// the cent and the rate to four decimals, both halves away from zero; the
// interest (rate × amount ÷ 100, once per instalment) rounded once to the
// cent the same way; each instalment the total cut down to whole cents (the
// last takes what is left).
struct DebtPlanPreview {
    Cents each;
    Cents interest;
    Cents total;

    friend bool operator==(const DebtPlanPreview &, const DebtPlanPreview &) = default;
};
// Amount and rate as typed (already read as numbers); nothing for a count below 1.
DebtPlanPreview debtPlanPreview(Cents amount, double ratePercent, int count);
