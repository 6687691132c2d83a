#pragma once

// The moves of a quote that the routes, the public page and the demo data
// share, each in one transaction. They throw ApiError when the quote's status
// does not allow the move.

#include "quotes/quote_store.h"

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

} // namespace quotes
} // namespace standin
