#pragma once

// A quote as the other areas read it: the quote as stored (lines, plan and
// instalments in integer cents) and its figures, found by id, by its public
// page's token or, for the demo, by name. The quotes area keeps the tables
// and hands its reader over here at start-up (setQuoteBook); a call made
// before that is a fault of the program and throws. The other way round,
// the tax area hands the quotes its receipt desk here.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace standin {

class Db;
class ServerContext;

namespace quotes {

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

// What the quotes area hands over; each member does what the function of the
// same name below says.
struct QuoteBook {
    std::function<std::optional<Quote>(Db &, qint64 bookId, qint64 id)> findQuote;
    std::function<std::optional<Quote>(Db &, const QString &token)> quoteByToken;
    std::function<std::optional<qint64>(Db &, qint64 bookId, const QString &name)> quoteIdNamed;
};
void setQuoteBook(QuoteBook book);

// The book's quote of that id, if it is one.
std::optional<Quote> findQuote(Db &db, qint64 bookId, qint64 id);
// The quote whose public page has that token, if one has.
std::optional<Quote> quoteByToken(Db &db, const QString &token);
// The book's quote of exactly that name (the demo's).
std::optional<qint64> quoteIdNamed(Db &db, qint64 bookId, const QString &name);

// Electronic receipts are issued by the tax area once a book's issuer is set
// up. The quote paths reach them only through this desk: each member may be
// left empty (and is until the tax area hands it over), and each runs inside
// the caller's transaction.
struct ReceiptAsk {
    std::optional<qint64> position; // the collected instalment; none for a quote paid at once
    QString documentType;           // "01" asks for a factura
    QString affectation = QStringLiteral("10");
    std::optional<QString> customerDoc; // the document given with the payment, else the quote's
    qint64 cents = 0;                   // in the book's currency
    QString description;                // the receipt's one line
    QDateTime issuedAt;
};
struct IssuedReceipt {
    qint64 id = 0;
    QString number;
};
struct ReceiptDesk {
    std::function<std::optional<IssuedReceipt>(ServerContext &, qint64 bookId, const Quote &, const ReceiptAsk &)> issue;
    // Starts withdrawing every receipt of the quote; how many it started.
    std::function<qint64(ServerContext &, qint64 bookId, qint64 quoteId)> withdraw;
    // A receipt of the quote that SUNAT would not withdraw, so it still stands.
    std::function<bool(ServerContext &, qint64 bookId, qint64 quoteId)> withdrawalRefused;
};
void setReceiptDesk(ReceiptDesk desk);
ReceiptDesk receiptDesk();

} // namespace quotes
} // namespace standin
