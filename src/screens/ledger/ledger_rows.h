#pragma once

#include "models/ledger.h"
#include "shell/pending_transaction.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

enum class LedgerSort { Recent, Oldest, Highest, Lowest };

// One row of the home screen's list, as built before any widget exists.
struct LedgerRow {
    enum class Kind { Section, Waiting, Day, Entry, More };
    LedgerRow() = default;
    // A constructor rather than a braced list: GCC warns of every member a
    // braced list leaves out, defaults or not.
    explicit LedgerRow(Kind kind, int index = -1, QString label = {}, Cents net = {})
        : kind(kind), index(index), label(std::move(label)), net(net) {}

    Kind kind = Kind::Entry;
    int index = -1; // into the waiting list or the shown entries
    QString label;  // day label, upper-cased by the caller
    Cents net;      // a day's income minus expense on the page
};

// The home screen's list logic, kept free of widgets so it is cheap to run
// on every keystroke and easy to check on its own.
namespace LedgerRows {

// Lower case without the Spanish accents, so "cafe" finds "Café".
QString fold(const QString &text);
QString searchText(const Transaction &entry);
// entries narrowed by the folded query, then sorted; Recent keeps the order.
QList<Transaction> shown(const QList<Transaction> &entries, const QString &foldedQuery, LedgerSort sort);
QString dayKey(const QDateTime &instant);
// "Today", "Yesterday", else the weekday and date in the UI language.
QString dayLabel(const QDateTime &instant, const QDate &today);
// The book's totals with its waiting entries counted in.
Summary totals(const Summary &summary, const QList<PendingTransaction> &waiting);
// The rows for waitingCount waiting entries and a page of shown entries.
QList<LedgerRow> build(int waitingCount, const QList<Transaction> &page, LedgerSort sort, bool hasMore,
                       const QDate &today);

// Icon of an entry: by what made it, else by its category.
QString leadingIcon(const Transaction &entry);
// Icon for a category name (English keywords), else an arrow by direction.
QString categoryIcon(const std::optional<QString> &name, bool isIncome);

} // namespace LedgerRows
