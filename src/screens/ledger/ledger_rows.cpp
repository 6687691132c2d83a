/*
 * Turns ledger entries into what the home list shows: a filtered and sorted list, then a flat run
 * of rows with day headers, along with totals and icons. A search query must go through fold()
 * before shown(), which matches it unchanged against text that searchText() has already folded.
 * The list from shown(), or a page cut from it, then goes to build(). The rows hold indexes
 * instead of entries, so they are valid only against that same page. No function remembers
 * anything about earlier calls.
 */
#include "screens/ledger/ledger_rows.h"

#include "core/local_zone.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"

#include <algorithm>

QString LedgerRows::fold(const QString &text) {
    // Lowering first means the table needs small letters only: "Ñ" becomes "ñ", is found at index
    // 6 and is replaced by to[6], "n". The two strings run in parallel, so a letter added to one
    // needs its plain form at the same place in the other.
    QString out = text.toLower();
    static const QString from = QStringLiteral(u"áéíóúüñ");
    static const QString to = QStringLiteral("aeiouun");
    for (QChar &c : out) {
        const int at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return out;
}

QString LedgerRows::searchText(const Transaction &entry) {
    const QString label = entry.origin && entry.origin->label ? *entry.origin->label : QString();
    // The space keeps the end of one field from running into the start of the next: "rent" and
    // "home" give "rent home", not "renthome". Absent fields count as empty text.
    return fold(QStringList{entry.description.value_or(QString()), entry.category.value_or(QString()), label,
                            entry.amount.fixedText()}
                    .join(QLatin1Char(' ')));
}

QList<Transaction> LedgerRows::shown(const QList<Transaction> &entries, const QString &foldedQuery, LedgerSort sort) {
    QList<Transaction> out;
    if (foldedQuery.isEmpty()) {
        out = entries;
    } else {
        for (const Transaction &t : entries)
            if (searchText(t).contains(foldedQuery))
                out.append(t);
    }
    // stable_sort leaves entries that compare equal in the order they came in. The two amount
    // sorts ignore the type, so under Highest an expense of 50 ranks above an income of 40.
    switch (sort) {
    case LedgerSort::Recent: break;
    case LedgerSort::Oldest:
        std::stable_sort(out.begin(), out.end(),
                         [](const Transaction &a, const Transaction &b) { return a.occurredAt < b.occurredAt; });
        break;
    case LedgerSort::Highest:
        std::stable_sort(out.begin(), out.end(),
                         [](const Transaction &a, const Transaction &b) { return a.amount > b.amount; });
        break;
    case LedgerSort::Lowest:
        std::stable_sort(out.begin(), out.end(),
                         [](const Transaction &a, const Transaction &b) { return a.amount < b.amount; });
        break;
    }
    return out;
}

QString LedgerRows::dayKey(const QDateTime &instant) {
    // The key is for equality only. Its parts are not zero-padded, so as text "2024-3-10" would
    // sort before "2024-3-5".
    const QDate d = LocalZone::toLocal(instant).date();
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString LedgerRows::dayLabel(const QDateTime &instant, const QDate &today) {
    const QDate day = LocalZone::toLocal(instant).date();
    // Positive for past days, so yesterday gives 1. A day after today gives a negative count and
    // falls through to the written date.
    const qint64 days = day.daysTo(today);
    const AppLocalizations &l = AppLocalizations::current();
    if (days == 0)
        return l.text(QStringLiteral("Hoy"), QStringLiteral("Today"));
    if (days == 1)
        return l.text(QStringLiteral("Ayer"), QStringLiteral("Yesterday"));
    return DateText::weekdayDate(day);
}

Summary LedgerRows::totals(const Summary &summary, const QList<PendingTransaction> &waiting) {
    if (waiting.isEmpty())
        return summary;
    Cents income;
    Cents expense;
    for (const PendingTransaction &p : waiting)
        (p.type == TxnType::Income ? income : expense) += p.amount;
    Summary out = summary;
    out.income = summary.income + income;
    out.expense = summary.expense + expense;
    // With income 100, expense 40 and waiting entries of +10 and -5, the sums become 110 and 45,
    // the balance 65, and profit rises by 5.
    out.balance = out.income - out.expense;
    out.profit = summary.profit + income - expense;
    return out;
}

QList<LedgerRow> LedgerRows::build(int waitingCount, const QList<Transaction> &page, LedgerSort sort, bool hasMore,
                                   const QDate &today) {
    QList<LedgerRow> rows;
    if (waitingCount > 0) {
        rows.append(LedgerRow(LedgerRow::Kind::Section));
        for (int i = 0; i < waitingCount; ++i)
            rows.append(LedgerRow(LedgerRow::Kind::Waiting, i));
    }
    const bool byDay = sort == LedgerSort::Recent || sort == LedgerSort::Oldest;
    QHash<QString, Cents> nets;
    QList<QString> keys;
    // A header comes before its entries but shows their sum, so the nets have to be complete
    // before the first row is made.
    if (byDay) {
        keys.reserve(page.size());
        for (const Transaction &t : page) {
            keys.append(dayKey(t.occurredAt));
            nets[keys.last()] += t.type == TxnType::Income ? t.amount : -t.amount;
        }
    }
    QString previous;
    for (int i = 0; i < page.size(); ++i) {
        // Only neighbours are compared, so the page must arrive in date order for a day to get a
        // single header. Entries of +10 and -4 on one day and -3 on the next give Day (net 6),
        // Entry 0, Entry 1, Day (net -3), Entry 2.
        if (byDay && (i == 0 || keys[i] != previous)) {
            rows.append(LedgerRow(LedgerRow::Kind::Day, i, dayLabel(page[i].occurredAt, today), nets.value(keys[i])));
            previous = keys[i];
        }
        rows.append(LedgerRow(LedgerRow::Kind::Entry, i));
    }
    if (hasMore)
        rows.append(LedgerRow(LedgerRow::Kind::More));
    return rows;
}

QString LedgerRows::leadingIcon(const Transaction &entry) {
    if (entry.origin) {
        const QString &kind = entry.origin->kind;
        if (kind == u"sale")
            return QStringLiteral("point_of_sale");
        if (kind == u"invoice")
            return QStringLiteral("receipt_long");
        if (kind == u"quote")
            return QStringLiteral("request_quote");
        if (kind == u"debt")
            return QStringLiteral("handshake");
        if (kind == u"manual")
            return QStringLiteral("edit_note");
    }
    // Entries without an origin, or with a kind not listed above, end up here.
    return categoryIcon(entry.category, entry.type == TxnType::Income);
}

QString LedgerRows::categoryIcon(const std::optional<QString> &name, bool isIncome) {
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("food"), QStringLiteral("restaurant")},
        {QStringLiteral("groceries"), QStringLiteral("local_grocery_store")},
        {QStringLiteral("transport"), QStringLiteral("directions_car")},
        {QStringLiteral("fuel"), QStringLiteral("local_gas_station")},
        {QStringLiteral("shopping"), QStringLiteral("shopping_bag")},
        {QStringLiteral("bills"), QStringLiteral("receipt_long")},
        {QStringLiteral("utilities"), QStringLiteral("bolt")},
        {QStringLiteral("rent"), QStringLiteral("home")},
        {QStringLiteral("health"), QStringLiteral("favorite")},
        {QStringLiteral("entertainment"), QStringLiteral("movie")},
        {QStringLiteral("travel"), QStringLiteral("flight")},
        {QStringLiteral("salary"), QStringLiteral("payments")},
        {QStringLiteral("income"), QStringLiteral("savings")},
        {QStringLiteral("gift"), QStringLiteral("card_giftcard")},
        {QStringLiteral("education"), QStringLiteral("school")},
    };
    if (name) {
        // The first table word found anywhere in the name wins, so "Food shopping" gets the icon
        // for "food". The order of the table therefore matters.
        const QString key = name->trimmed().toLower();
        for (const auto &[word, icon] : table)
            if (key.contains(word))
                return icon;
    }
    return isIncome ? QStringLiteral("south_west") : QStringLiteral("north_east");
}
