/*
 * Turns a loaded list of tickets into the purchases, words and sums shown of them. A search first
 * yields positions in the list; these are sorted and grouped by purchase, and tickets are copied
 * only when at() turns positions back into tickets. For the newest-first order, newestRuns() tries
 * to read the purchases straight from the list, and purchasesOf() sorts only when that fails. The
 * functions keep nothing between calls except the SearchTexts a caller hands in.
 */
#include "screens/tickets/ticket_purchase.h"

#include "l10n/locale_controller.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace TicketPurchase {

QList<qint64> numbersOf(const QList<Ticket> &tickets) {
    QList<qint64> out;
    for (const Ticket &t : tickets)
        out << t.number;
    return out;
}

// Takes the list by value because it sorts it; the caller's order stays as it was.
QString numbers(QList<qint64> list) {
    std::sort(list.begin(), list.end());
    if (list.isEmpty())
        return {};
    if (list.size() == 1)
        return QStringLiteral("#%1").arg(list.first());
    // With distinct numbers, a run without gaps is as long as last minus first plus one. 7, 8, 9
    // gives 3 = 9 - 7 + 1 and becomes #7–9; 7, 12 gives 2 against 6 and goes on to the next case.
    if (list.size() == list.last() - list.first() + 1)
        return QStringLiteral("#%1–%2").arg(list.first()).arg(list.last());
    if (list.size() <= 2)
        return QStringLiteral("#%1 #%2").arg(list[0]).arg(list[1]);
    return QStringLiteral("#%1 #%2 +%3").arg(list[0]).arg(list[1]).arg(list.size() - 2);
}

State state(const QList<Ticket> &tickets) {
    // std::all_of is true for an empty list, so the extra test keeps an empty purchase from
    // counting as unsold and makes tickets.first() below valid. With no tickets no rule holds and
    // the last label is returned.
    auto all = [&](auto test) { return !tickets.isEmpty() && std::all_of(tickets.begin(), tickets.end(), test); };
    if (all([](const Ticket &t) { return t.isAvailable(); }))
        return {tr2("Sin vender", "Unsold"), ColorRole::Hint};
    // One refunded ticket in three is enough here, while the other rules need every ticket to
    // agree. A mixed purchase without a refund matches none of them and ends as to hand over.
    if (std::any_of(tickets.begin(), tickets.end(), [](const Ticket &t) { return t.isRefunded(); }))
        return {tr2("Devuelto", "Refunded"), ColorRole::Danger};
    if (all([](const Ticket &t) { return t.isRedeemed(); }))
        return {tr2("Entregado", "Handed over"), ColorRole::Income};
    if (all([](const Ticket &t) { return t.isAssigned(); })) {
        const QString name = tickets.first().sellerName.value_or(QString()).trimmed();
        return {name.isEmpty() ? tr2("Con vendedor", "With a seller") : tr2("Con %1", "With %1").arg(name),
                ColorRole::AccentPurple};
    }
    return {tr2("Por entregar", "To hand over"), ColorRole::Info};
}

// Tests refunded before redeemed, as state() does, so a ticket that is both shows as refunded.
// There is no unsold label here: whatever passes the three tests is to hand over.
State stateOf(const Ticket &t) {
    if (t.isRefunded())
        return {tr2("Devuelto", "Refunded"), ColorRole::Danger};
    if (t.isRedeemed())
        return {tr2("Entregado", "Handed over"), ColorRole::Income};
    if (t.isAssigned()) {
        const QString name = t.sellerName.value_or(QString()).trimmed();
        return {name.isEmpty() ? tr2("Con vendedor", "With a seller") : tr2("Con %1", "With %1").arg(name),
                ColorRole::AccentPurple};
    }
    return {tr2("Por entregar", "To hand over"), ColorRole::Info};
}

// An absent and an empty `what` both fall back to the product's name, so *t.what is read only when
// it holds text.
QString what(const Ticket &t) { return t.what.value_or(QString()).isEmpty() ? t.productName : *t.what; }

QString contents(const QList<Ticket> &tickets) {
    QStringList order;
    // QHash keeps no order, so `order` notes a label when it is first met and the hash only
    // counts. Plato, Papas, Plato gives "2× Plato · 1× Papas".
    QHash<QString, int> counts;
    for (const Ticket &t : tickets) {
        const QString label = what(t);
        if (!counts.contains(label))
            order << label;
        ++counts[label];
    }
    QStringList parts;
    for (const QString &label : order)
        parts << QStringLiteral("%1× %2").arg(counts.value(label)).arg(label);
    return parts.join(QStringLiteral(" · "));
}

Cents owed(const QList<Ticket> &tickets) {
    return Cents::sum(tickets, [](const Ticket &t) { return t.isCollectable() ? t.owed() : Cents(); });
}

Cents priceOf(const QList<Ticket> &tickets) {
    return Cents::sum(tickets, [](const Ticket &t) { return t.price; });
}

QString holder(const QList<Ticket> &tickets) {
    for (const Ticket &t : tickets)
        if (const QString name = t.holderName.value_or(QString()).trimmed(); !name.isEmpty())
            return name;
    return {};
}

QString seller(const QList<Ticket> &tickets) {
    for (const Ticket &t : tickets)
        if (const QString name = t.sellerName.value_or(QString()).trimmed(); !name.isEmpty())
            return name;
    return {};
}

QString searchTextOf(const Ticket &t) {
    return SearchTexts::of({QString::number(t.number), t.code, t.holderName.value_or(QString()), what(t)});
}

namespace {

// A sale's key is even, a lone ticket's odd.
qint64 purchaseKey(const Ticket &t) { return t.saleId ? *t.saleId * 2 : t.id * 2 + 1; }

// The positions of the tickets the lower-cased query finds, in the list's order.
QList<qsizetype> ticketsFound(const QList<Ticket> &tickets, SearchTexts &texts, const QString &query) {
    return texts.found(tickets, searchTextOf, query);
}

void putInSortOrder(QList<qsizetype> &positions, const QList<Ticket> &tickets, TicketSort sort) {
    const auto by = [&positions, &tickets](auto less) {
        std::sort(positions.begin(), positions.end(),
                  [&](qsizetype a, qsizetype b) { return less(tickets.at(a), tickets.at(b)); });
    };
    switch (sort) {
    case TicketSort::Newest: by([](const Ticket &a, const Ticket &b) { return a.number > b.number; }); break;
    case TicketSort::Oldest: by([](const Ticket &a, const Ticket &b) { return a.number < b.number; }); break;
    case TicketSort::Pending:
        by([](const Ticket &a, const Ticket &b) {
            // Tickets not yet redeemed come first, and within each half the higher number leads:
            // #3 redeemed, #2 and #5 open gives 5, 2, 3.
            if (a.isRedeemed() != b.isRedeemed())
                return !a.isRedeemed();
            return a.number > b.number;
        });
        break;
    }
}

} // namespace

QList<qsizetype> orderOf(const QList<Ticket> &tickets, SearchTexts &texts, const QString &query, TicketSort sort) {
    QList<qsizetype> out = ticketsFound(tickets, texts, query);
    putInSortOrder(out, tickets, sort);
    return out;
}

// Walks the positions once and gives up at the first ticket out of order, so a list that fits
// costs no sort. No positions give an empty list, which is not the same as nullopt.
std::optional<QList<QList<qsizetype>>> newestRuns(const QList<Ticket> &tickets, const QList<qsizetype> &positions) {
    QList<QList<qsizetype>> out;
    QSet<qint64> seen;
    seen.reserve(positions.size());
    qint64 last = 0;
    for (const qsizetype i : positions) {
        const Ticket &t = tickets.at(i);
        const qint64 key = purchaseKey(t);
        // A new purchase is compared with the highest number of the one before, not its lowest.
        // Sale A with 9 and 4 followed by sale B with 7 passes, since 7 is below 9, and sorting
        // then grouping would also give A before B.
        const bool same = !out.isEmpty() && key == last;
        // Within a purchase below its last ticket; a new purchase below the last one's highest.
        if (!out.isEmpty() && t.number >= tickets.at(same ? out.last().last() : out.last().first()).number)
            return std::nullopt;
        if (same) {
            out.last().append(i);
            continue;
        }
        if (seen.contains(key))
            return std::nullopt; // a purchase in two places
        seen.insert(key);
        out.append(QList<qsizetype>{i});
        last = key;
    }
    return out;
}

QList<QList<qsizetype>> purchasesOf(const QList<Ticket> &tickets, SearchTexts &texts, const QString &query,
                                    TicketSort sort) {
    QList<qsizetype> positions = ticketsFound(tickets, texts, query);
    // Only the newest-first order can be read off the list. newestRuns() leaves `positions`
    // unchanged, so after a nullopt the sort below starts from the full search result.
    if (sort == TicketSort::Newest)
        if (std::optional<QList<QList<qsizetype>>> runs = newestRuns(tickets, positions))
            return *std::move(runs);
    putInSortOrder(positions, tickets, sort);
    return groupOf(tickets, positions);
}

std::optional<QList<QList<Ticket>>> firstPurchases(const QList<Ticket> &first, qint64 productId) {
    // Other products' tickets are left out before the order is checked, so they can stand between
    // two tickets of one purchase without breaking its run.
    QList<qsizetype> mine;
    for (qsizetype i = 0; i < first.size(); ++i)
        if (first.at(i).productId == productId)
            mine << i;
    std::optional<QList<QList<qsizetype>>> runs = newestRuns(first, mine);
    // Callers must tell nullopt (not in order) from an empty list, which also results when there
    // is just one purchase, as the last is dropped.
    if (!runs)
        return std::nullopt;
    // The last purchase may go on past these tickets.
    if (!runs->isEmpty())
        runs->removeLast();
    QList<QList<Ticket>> out;
    for (const QList<qsizetype> &run : std::as_const(*runs))
        out << at(first, run);
    return out;
}

QList<QList<qsizetype>> groupOf(const QList<Ticket> &tickets, const QList<qsizetype> &order) {
    QList<QList<qsizetype>> out;
    // Maps a purchase's key to its index in `out`, so later tickets join their group wherever they
    // stand: keys A, B, A give positions [0, 2] and [1]. Inside this function the name hides the
    // at() function.
    QHash<qint64, qsizetype> at;
    at.reserve(order.size());
    for (const qsizetype i : order) {
        const qint64 key = purchaseKey(tickets.at(i));
        const auto it = at.constFind(key);
        if (it == at.constEnd()) {
            at.insert(key, out.size());
            out.append(QList<qsizetype>{i});
        } else {
            out[*it].append(i);
        }
    }
    return out;
}

// The positions must come from this same list, as they are used as indexes unchecked.
QList<Ticket> at(const QList<Ticket> &tickets, const QList<qsizetype> &positions) {
    QList<Ticket> out;
    out.reserve(positions.size());
    for (const qsizetype i : positions)
        out << tickets.at(i);
    return out;
}

QList<Ticket> matching(const QList<Ticket> &tickets, const QString &query, TicketSort sort) {
    // Made anew for this call, so nothing is reused by the next search; orderOf() with a kept
    // SearchTexts is the way for repeated ones.
    SearchTexts texts;
    return at(tickets, orderOf(tickets, texts, query, sort));
}

QList<QList<Ticket>> group(const QList<Ticket> &tickets) {
    // groupOf() wants an order, so it gets 0, 1, 2 and so on: the list as it stands.
    QList<qsizetype> all(tickets.size());
    std::iota(all.begin(), all.end(), qsizetype(0));
    QList<QList<Ticket>> out;
    for (const QList<qsizetype> &purchase : groupOf(tickets, all))
        out << at(tickets, purchase);
    return out;
}

Figures figures(const QList<Ticket> &tickets) {
    Figures f;
    f.total = int(tickets.size());
    for (const Ticket &t : tickets) {
        // Counted before refunded tickets are skipped, so a refunded one that is not available
        // still counts as sold and is not in `left`, though it adds nothing to the money or to
        // handedOver.
        if (!t.isAvailable())
            ++f.sold;
        if (t.isRefunded())
            continue;
        if (t.isRedeemed())
            ++f.handedOver;
        f.takenIn += t.paid;
        if (t.isCollectable())
            f.toCollect += t.owed();
    }
    f.left = f.total - f.sold;
    return f;
}

} // namespace TicketPurchase
