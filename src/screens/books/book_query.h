#pragma once

#include "models/book.h"

#include <QList>
#include <QString>

// The orders of the book chooser, in the order its sort menu lists them.
enum class BookSort { Name, NameDesc, Newest, Currency };

// The list rules the chooser and the switcher share, and the few texts they
// compose from the session.
namespace BookQuery {

// From this many books on, a list of books offers a search field.
inline constexpr int kSearchFrom = 5;

QList<BookSort> sortOrders();
QString sortLabel(BookSort sort);

// What the search field's text becomes as a query: trimmed and lower-cased.
QString normalize(const QString &text);
// query already normalized; an empty one matches every book.
bool matches(const IssueToTrack &book, const QString &query);
// The books that match, in the given order.
QList<IssueToTrack> filter(const QList<IssueToTrack> &books, const QString &query);
// Favourites first; within each group the chosen order. Names and codes are
// compared by code point, with no language collation, so "é" sorts after "z".
void sort(QList<IssueToTrack> &books, BookSort order);

// "3 issues to track", "No issues to track" (not upper-cased).
QString countLabel(int count);
// A card's second line: currency · kind [· "Member"] [· location].
QString metaLine(const IssueToTrack &book);

} // namespace BookQuery
