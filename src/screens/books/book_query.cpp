/*
 * Filters and orders lists of books and composes the short texts shown with them. A search text
 * goes through normalize() once, and the result is passed to filter(), which asks matches() about
 * each book and keeps the incoming order. sort() then rearranges a list in place, favourites ahead
 * of the rest. The functions keep no state, and the labels follow the language at the time of the
 * call.
 */
#include "screens/books/book_query.h"

#include "core/money.h"
#include "l10n/locale_controller.h"

#include <QStringList>

#include <algorithm>

namespace {

// Code-point order; UTF-16 unit order would put characters above U+E000
// after those written with surrogate pairs.
int compareCodePoints(const QString &a, const QString &b) {
    // Both strings become lists of whole code points, so a surrogate pair counts as one value.
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    // Stops at the first difference or at the end of the shorter list. For "ana" and "anabel" the
    // first list runs out, so the result is -1 and the prefix sorts first.
    const auto [ia, ib] = std::mismatch(ua.begin(), ua.end(), ub.begin(), ub.end());
    if (ia == ua.end())
        return ib == ub.end() ? 0 : -1;
    if (ib == ub.end())
        return 1;
    return *ia < *ib ? -1 : 1;
}

// Holds the lower-cased name next to its book, so that it is computed once per book and not in
// every comparison.
struct Keyed {
    IssueToTrack book;
    QString name; // lower-cased
};

} // namespace

QList<BookSort> BookQuery::sortOrders() {
    return {BookSort::Name, BookSort::NameDesc, BookSort::Newest, BookSort::Currency};
}

QString BookQuery::sortLabel(BookSort sort) {
    switch (sort) {
    case BookSort::Name: return tr2(QStringLiteral("Nombre (A–Z)"), QStringLiteral("Name (A–Z)"));
    case BookSort::NameDesc: return tr2(QStringLiteral("Nombre (Z–A)"), QStringLiteral("Name (Z–A)"));
    case BookSort::Newest: return tr2(QStringLiteral("Más recientes primero"), QStringLiteral("Newest first"));
    case BookSort::Currency: return tr2(QStringLiteral("Moneda"), QStringLiteral("Currency"));
    }
    return {};
}

QString BookQuery::normalize(const QString &text) { return text.trimmed().toLower(); }

bool BookQuery::matches(const IssueToTrack &book, const QString &query) {
    // Only the book's side is lower-cased here, so a query with capitals would find nothing in it.
    // The query "us" matches a book in "USD" whatever its name.
    return query.isEmpty() || book.name.toLower().contains(query) || book.currency.toLower().contains(query);
}

QList<IssueToTrack> BookQuery::filter(const QList<IssueToTrack> &books, const QString &query) {
    QList<IssueToTrack> out;
    for (const IssueToTrack &book : books)
        if (matches(book, query))
            out.append(book);
    return out;
}

void BookQuery::sort(QList<IssueToTrack> &books, BookSort order) {
    QList<Keyed> keyed;
    keyed.reserve(books.size());
    for (const IssueToTrack &book : books)
        keyed.append({book, book.name.toLower()});
    // The comparison returns false for equal books, as the algorithm requires, and the stable sort
    // then leaves them in their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(), [order](const Keyed &a, const Keyed &b) {
        // Decided before the chosen order, so NameDesc reverses the names inside each group but
        // never moves favourites to the end.
        if (a.book.favourite != b.book.favourite)
            return a.book.favourite;
        switch (order) {
        case BookSort::Name: return compareCodePoints(a.name, b.name) < 0;
        case BookSort::NameDesc: return compareCodePoints(a.name, b.name) > 0;
        // Newest means the highest id; no date is consulted.
        case BookSort::Newest: return a.book.id > b.book.id;
        case BookSort::Currency: {
            const int byCode = compareCodePoints(a.book.currency, b.book.currency);
            // Books in the same currency fall back to the name, A to Z.
            return byCode != 0 ? byCode < 0 : compareCodePoints(a.name, b.name) < 0;
        }
        }
        return false;
    });
    books.clear();
    for (const Keyed &k : keyed)
        books.append(k.book);
}

QString BookQuery::countLabel(int count) {
    if (count == 0)
        return tr2(QStringLiteral("Sin asuntos a controlar"), QStringLiteral("No issues to track"));
    if (count == 1)
        return tr2(QStringLiteral("1 asunto a controlar"), QStringLiteral("1 issue to track"));
    return QString::number(count) + tr2(QStringLiteral(" asuntos a controlar"), QStringLiteral(" issues to track"));
}

QString BookQuery::metaLine(const IssueToTrack &book) {
    QStringList parts;
    // Member appears only for someone who is not an admin, and a blank location is left out. A
    // company book with code USD and location " Lima ", seen by a non-admin, gives "USD · Company
    // · Member · Lima".
    parts << currencyInfo(book.currency).code;
    parts << (book.isCompany() ? tr2(QStringLiteral("Empresa"), QStringLiteral("Company")) : QStringLiteral("Personal"));
    if (!book.isAdmin)
        parts << tr2(QStringLiteral("Miembro"), QStringLiteral("Member"));
    if (book.location && !book.location->trimmed().isEmpty())
        parts << book.location->trimmed();
    return parts.join(QStringLiteral(" · "));
}
