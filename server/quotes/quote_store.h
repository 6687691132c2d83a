#pragma once

// What the quote routes share: the quote as stored (lines, plan and
// instalments in integer cents), its figures, its record as the app reads it,
// and the saving that the builder, the duplicate and the demo data go through.

#include "core/area_hooks.h"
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

struct QuoteLine {
    QString kind; // "item", "extra" or "expense"
    QString label;
    qint64 costCents = 0;  // unit cost
    qint64 priceCents = 0; // unit price
    qint64 quantity = 1;

    qint64 cost() const { return costCents * quantity; }
    qint64 sale() const { return priceCents * quantity; }
};

struct PlanShare {
    double percent = 0; // kept as typed: the sum rule looks at the doubles themselves
    std::optional<QString> note;
    std::optional<QDate> due;
};

struct Instalment {
    qint64 position = 0;
    double percent = 0;
    qint64 cents = 0; // in the book's currency
    std::optional<QString> note;
    std::optional<QDate> due;
    std::optional<QDate> paidOn;
    std::optional<QString> paidWith;
    // The electronic receipt issued when it was collected, in a Peruvian book.
    std::optional<qint64> documentId;
    std::optional<QString> receiptNumber;
};

struct Quote {
    qint64 id = 0;
    qint64 bookId = 0;
    QString name;
    QString serviceLabel;
    QString kind = QStringLiteral("service");
    bool chargeExpenses = false;
    qint64 serviceCents = 0; // the item lines' sale as the builder sent it
    std::optional<double> marginPct;
    QString currency;
    double rate = 1;
    QDate occurredOn;
    std::optional<qint64> customerId;
    std::optional<QString> customerName, customerFirstName, customerLastName, customerEmail, customerPhone,
        customerDocument, customerAddress;
    std::optional<QDate> eventDate;
    std::optional<QString> eventLocation;
    std::optional<QString> paymentTermsLabel;
    QString status = QStringLiteral("draft");
    std::optional<QString> signerName;
    QString sentAt, approvedAt, postedAt, archivedAt; // instants; empty when not so
    bool onBooks = false;
    QString token; // of the public page; empty until a link is asked for
    std::vector<QuoteLine> lines;
    std::vector<PlanShare> shares;
    std::vector<Instalment> instalments;

    // The builder is locked then, and so is an update.
    bool locked() const { return status == u"approved" || status == u"posted" || onBooks; }
};

// The builder's figures, worked out from the stored quote in cents.
struct Figures {
    qint64 service = 0;     // the item lines, as sent
    qint64 extras = 0;      // the extras' sale
    qint64 billedCosts = 0; // the cost lines at their price, else at their cost
    qint64 total = 0;       // what the customer pays, in the quote's currency
    qint64 expenses = 0;    // every line's cost
    qint64 margin = 0;      // total less expenses
    qint64 totalInBook = 0; // total in the book's currency, rounded once
};
Figures figuresOf(const Quote &quote, const QString &bookCurrency);
// The same figures from the lines' sums, for a record written from the
// tables without a Quote (quote_record.cpp): one rule for both.
struct LineSums {
    qint64 extras = 0, billedCosts = 0, expenses = 0; // as in Figures
    void add(bool extra, bool expense, qint64 costCents, qint64 priceCents, qint64 quantity);
};
Figures figuresFrom(qint64 serviceCents, const LineSums &lines, bool chargeExpenses, bool inBookCurrency, double rate);
// An amount of the quote's currency in the book's, rounded once.
qint64 inBookCurrency(const Quote &quote, const QString &bookCurrency, qint64 cents);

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

std::optional<Quote> findQuote(Db &db, qint64 bookId, qint64 id);
// 404 "not_found" when the quote is not in the book.
Quote quoteOf(Db &db, qint64 bookId, qint64 id);
std::optional<Quote> quoteByToken(Db &db, const QString &token);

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

// The quotes that pass `where` (SQL on the quotes table as q, with params),
// newest first, their columns by position.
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

void eachQuoteRow(Db &db, const QString &where, const QVariantList &params,
                  const std::function<void(const DbCursor &)> &row);
// The child rows of the same quotes, quote by quote in their order: column 0
// the quote's id, then
//   Lines: kind, label, cost_cents, price_cents, quantity;
//   Shares: percent, note, due_date;
//   Instalments: position, percent, amount_cents, note, due_date, paid_on,
//     paid_with, the quote's status, document_id, receipt_number.
enum class QuoteChild { Lines, Shares, Instalments };
void eachQuoteChildRow(Db &db, QuoteChild child, const QString &where, const QVariantList &params,
                       const std::function<void(const DbCursor &)> &row);

qint64 archivedQuoteCount(Db &db, qint64 bookId);
// The book's quote of exactly that name (the demo's).
std::optional<qint64> quoteIdNamed(Db &db, qint64 bookId, const QString &name);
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
