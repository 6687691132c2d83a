#pragma once

// A book's facts as every area reads them: its name, business, currency,
// country and zone. The books area keeps the table and hands its reader over
// here at start-up; the other areas ask here rather than read the table or
// include the books area (which records to the audit trail, which names the
// book). Until the reader is handed over there is no book.

#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace standin {

class Db;

struct BookFacts {
    qint64 id = 0;
    QString name;
    QString businessName;
    QString businessType;
    QString currency = QStringLiteral("PEN");
    QString country = QStringLiteral("PE");
    QTimeZone zone;
};

using BookFactsReader = std::function<std::optional<BookFacts>(Db &, qint64 bookId)>;
void setBookFactsReader(BookFactsReader reader);

// The book's facts; 404 "not_found" when there is no such book.
BookFacts bookFacts(Db &db, qint64 bookId);
// The same, or nothing when there is no such book.
std::optional<BookFacts> findBookFacts(Db &db, qint64 bookId);

} // namespace standin
