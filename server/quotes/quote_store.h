#pragma once

// What the quote routes share: the quote as stored (core/quotes.h, which the
// other areas read it through), its record as the app reads it, and the
// saving that the builder, the duplicate and the demo data go through.

#include "core/area_hooks.h"
#include "core/quotes.h"
#include "core/voice.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace standin {

class ApiRequest;
class Db;
class DbCursor;
class DbRow;
struct AreaSchema;
class JsonBody;
class JsonText;
class ServerContext;

namespace quotes {

// The area's tables, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// The plan's sum rule: the percents added in order as doubles are within
// 0.01 of 100 (three shares of 33.33 are not, three of 33.333 are).
bool planAddsUp(const std::vector<double> &percents);
// Each share's part of the total, rounded, the last taking what is left so
// the parts add up exactly; no part goes below 0.
std::vector<qint64> splitByShares(qint64 totalCents, const std::vector<double> &percents);

// What an answer needs besides the quote.
struct AnswerContext {
    QString bookCurrency;
    QDate today;    // in the book's zone: what is overdue
    QString origin; // for the public link
    bool issuesReceipts = false; // a Peruvian book whose receipts are issued
    // The book's quote threads as its admins read them, by quote id.
    QHash<qint64, threads::ThreadCounts> messages;
};
AnswerContext answerContext(ServerContext &ctx, qint64 bookId);

// What core/quotes.h's functions of the same names do.
namespace store {
std::optional<Quote> findQuote(Db &db, qint64 bookId, qint64 id);
std::optional<Quote> quoteByToken(Db &db, const QString &token);
std::optional<qint64> quoteIdNamed(Db &db, qint64 bookId, const QString &name);
} // namespace store

// 404 "not_found" when the quote is not in the book.
Quote quoteOf(Db &db, qint64 bookId, qint64 id);

// The records of the book's quotes, filed or not, newest first, as the app's
// `Budget` reads them: a JSON array written straight from the tables with
// one query per table (quote_record.cpp). One quote's record alone; 404
// "not_found" when it is not in the book.
void writeQuotes(JsonText &out, Db &db, const AnswerContext &context, qint64 bookId, bool archived);
void writeQuote(JsonText &out, ServerContext &ctx, qint64 bookId, qint64 id);
QJsonObject quoteJson(ServerContext &ctx, qint64 bookId, qint64 id);

// Creates (no id) or replaces a quote from the builder's body; learns the
// templates of its lines. 409 "quote_locked" for an approved, posted or
// booked quote. Returns the quote's id.
qint64 saveQuote(ServerContext &ctx, qint64 bookId, qint64 userId, std::optional<qint64> id, const JsonBody &body,
                 const Voice &tr);

// ---- the rows, for the quotes' routes and records

// Which quotes a record read takes: one of the book's, else the book's
// filed-away or current ones.
struct QuotePick {
    // A quote's place in the list, newest first: its day and id.
    struct Place {
        QString day;
        qint64 id = 0;
    };
    qint64 bookId = 0;
    std::optional<qint64> quoteId;
    bool archived = false; // without a quote id: the filed-away ones
    // Of those, only the ones up to this place (the newest), or past it.
    std::optional<Place> upTo, pastOf;
};
// The place of the picked quotes' n-th, newest first (from 0); none when
// there are no more.
std::optional<QuotePick::Place> placeOfQuote(Db &db, const QuotePick &pick, qint64 n);

// The quotes picked, newest first, their columns by position.
enum RecordColumn : int {
    RId,
    RName,
    RServiceLabel,
    RKind,
    RChargeExpenses,
    RServiceCents,
    RMarginPct,
    RCurrency,
    RRate,
    ROccurredOn,
    RCustomerId,
    RCustomerName,
    RCustomerFirstName,
    RCustomerLastName,
    RCustomerEmail,
    RCustomerPhone,
    RCustomerDocument,
    RCustomerAddress,
    REventDate,
    REventLocation,
    RPaymentTermsLabel,
    RStatus,
    RSignerName,
    RSentAt,
    RApprovedAt,
    RPostedAt,
    RArchivedAt,
    ROnBooks,
    RToken
};

void eachQuoteRow(Db &db, const QuotePick &pick, const std::function<void(const DbCursor &)> &row);
// The child rows of the same quotes, quote by quote in their order: column 0
// the quote's id, then
//   Lines: kind, label, cost_cents, price_cents, quantity;
//   Shares: percent, note, due_date;
//   Instalments: position, percent, amount_cents, note, due_date, paid_on,
//     paid_with, the quote's status, document_id, receipt_number.
enum class QuoteChild { Lines, Shares, Instalments };
void eachQuoteChildRow(Db &db, QuoteChild child, const QuotePick &pick, const std::function<void(const DbCursor &)> &row);

qint64 archivedQuoteCount(Db &db, qint64 bookId);
// The book's event places, trimmed, each with the last time a quote used it
// ("place", "used"), the latest first.
std::vector<DbRow> eventPlaceRows(Db &db, qint64 bookId);
// name, business_name, kind, country, tax_id, location, logo_file_id and
// timezone of the book: what a quote shows of its business.
std::optional<DbRow> quoteBookRow(Db &db, qint64 bookId);

// A day text "yyyy-MM-dd"; 400 "invalid_field" (detail = key) otherwise.
QDate dayField(const QString &text, const QString &key);
QString dayText(const QDate &day);
// Lower case, without the Spanish accents, spaces simplified: how labels match.
QString labelKey(const QString &label);

} // namespace quotes
} // namespace standin
