#pragma once

// The moves of a quote that the routes, the public page and the demo data
// share, each in one transaction. They throw ApiError when the quote's status
// does not allow the move.

#include "quotes/quote_store.h"

#include <QDateTime>

#include <functional>

namespace standin {

class JsonBody;
class ServerContext;

namespace quotes {

// "draft" or "declined" becomes "sent"; with a customer e-mail the link goes
// to the mail drop. A quote already sent stays as it is.
void sendQuote(ServerContext &ctx, qint64 bookId, qint64 quoteId, const Voice &tr);
// "sent" back to "draft": the customer can no longer sign.
void unsendQuote(ServerContext &ctx, qint64 bookId, qint64 quoteId, const Voice &tr);
// The token of the quote's public page, made once.
QString publicToken(ServerContext &ctx, qint64 quoteId);
QString publicUrl(ServerContext &ctx, const QString &token);
// The customer's answer on the public page, only while the quote is "sent".
void decideQuote(ServerContext &ctx, qint64 quoteId, bool approve, const QString &signer, const Voice &tr);

struct Posting {
    qint64 incomes = 0;
    qint64 pendingInstalments = 0;
    std::optional<QString> receiptNumber; // of a quote paid at once, in a book that issues receipts
};
// Records an approved quote in the ledger.
Posting postQuote(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 quoteId, const Voice &tr);
// Registers one instalment's payment (body as the app sends it); the number
// of the receipt issued for it, if any.
std::optional<QString> payInstalment(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 quoteId, qint64 position,
                                     const JsonBody &body, const Voice &tr);

// Electronic receipts are issued by the tax area once a book's issuer is set
// up. The quote paths reach them only through this desk: each member may be
// left empty, and each runs inside the caller's transaction.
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

} // namespace quotes
} // namespace standin
