#pragma once

// The rows a quote's moves write: its status and filing, its public link and
// the instalments it is posted with.

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace standin {

class Db;
class DbRow;

namespace quotes {

void setQuoteStatus(Db &db, qint64 quoteId, const QString &status, const QString &now);
// Off the books as well.
void markQuoteCancelled(Db &db, qint64 quoteId, const QString &now);
// Back to a draft: no instalments, no signer and none of the moves' times.
void reopenQuoteAsDraft(Db &db, qint64 quoteId, const QString &now);
void markQuoteSent(Db &db, qint64 quoteId, const QString &now);
// A draft again, without its public link.
void markQuoteUnsent(Db &db, qint64 quoteId, const QString &now);
void markQuoteApproved(Db &db, qint64 quoteId, const QString &signer, const QString &now);
// On the books.
void markQuotePosted(Db &db, qint64 quoteId, const QString &now);
// Filing away again keeps the first filing's time.
void setQuoteArchived(Db &db, qint64 quoteId, bool archived, const QString &now);
void removeQuoteRow(Db &db, qint64 quoteId);

std::optional<QString> quoteStatusOf(Db &db, qint64 quoteId);
// Empty when the quote has no public link.
QString quotePublicToken(Db &db, qint64 quoteId);
void setQuotePublicToken(Db &db, qint64 quoteId, const QString &token);

// name and the earliest unpaid due day before today of each posted quote.
std::vector<DbRow> overdueQuoteRows(Db &db, qint64 bookId, const QString &today);

struct InstalmentRow {
    qint64 position = 0;
    double percent = 0;
    qint64 cents = 0;
    QVariant note;    // null: none
    QVariant dueDate; // null: none
};
void insertInstalmentRow(Db &db, qint64 quoteId, const InstalmentRow &row);
void markInstalmentPaid(Db &db, qint64 quoteId, qint64 position, const QString &paidOn, const QVariant &paidWith);
void setInstalmentReceipt(Db &db, qint64 quoteId, qint64 position, qint64 documentId, const QString &number);

} // namespace quotes
} // namespace standin
