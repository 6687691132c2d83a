#pragma once

// Electronic receipts (factura "01", boleta "03") of a Peruvian book and the
// local SUNAT simulator that files and withdraws them. No tax authority is
// reachable from the stand-in: every answer it gives says so.
//
// Filing is worked out when a receipt is read, from the server's clock: a
// receipt queued at t is "pending" until t + kStepSeconds, "sent" until
// t + 2 × kStepSeconds, then "accepted". How the simulator answers (it may be
// unreachable, or refuse) is taken from the server's options when the receipt
// or its withdrawal is queued. A withdrawal (its "void") runs the same steps
// once the sale or quote behind an accepted receipt is cancelled; a receipt
// never accepted is voided at once.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace standin {

class ServerContext;

namespace receipts {

constexpr int kStepSeconds = 3;

// The receipts' tables and rows: tax/receipt_store.h.

struct Line {
    QString name;
    qint64 quantity = 1;
    qint64 unitCents = 0;
    qint64 totalCents = 0;
};

// What a sale, a quote or an instalment asks a receipt for.
struct Request {
    std::optional<qint64> saleId;
    std::optional<qint64> quoteId;
    std::optional<qint64> position; // the instalment, for a quote's collected payment
    QString documentType;           // "01" asks for a factura; anything else gets a boleta
    QString affectation = QStringLiteral("10");
    QString customerName;
    std::optional<QString> customerRuc;
    std::optional<QString> customerDni;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    QString currency;
    qint64 totalCents = 0;
    qint64 igvCents = 0;
    std::vector<Line> lines;
    QDateTime issuedAt;
};

struct Issued {
    qint64 id = 0;
    QString number;
    QString type;
};

// Numbers the receipt with its series' next correlative and queues it for
// filing, inside the caller's transaction (a correlative is never skipped nor
// shared). Nothing for a book that is not ready to issue.
std::optional<Issued> issue(ServerContext &ctx, qint64 bookId, const Request &request);

// Starts the withdrawal of every receipt of the sale (or quote) that is not
// voided or being withdrawn yet; returns how many it started or voided.
qint64 withdrawSale(ServerContext &ctx, qint64 bookId, qint64 saleId);
qint64 withdrawQuote(ServerContext &ctx, qint64 bookId, qint64 quoteId);
// A receipt of the quote whose withdrawal SUNAT refused (it still stands).
bool quoteWithdrawalRefused(ServerContext &ctx, qint64 bookId, qint64 quoteId);

// The sale's receipt as the sale record carries it ({"id", "number", "type",
// "status"}), or an empty object.
QJsonObject saleReceipt(ServerContext &ctx, qint64 bookId, qint64 saleId);
// The sale's receipt or its withdrawal is still with SUNAT.
bool saleUnfinished(ServerContext &ctx, qint64 bookId, qint64 saleId);

// The receipt as the app's `TaxDocument` reads it; 404 "not_found" when it is
// not the book's. Texts of the simulator in English or Spanish.
QJsonObject documentJson(ServerContext &ctx, qint64 bookId, qint64 id, bool english);
// Every receipt of the book, newest first, and how many are in each state.
QJsonObject documentsPage(ServerContext &ctx, qint64 bookId, bool english);
QJsonObject counts(ServerContext &ctx, qint64 bookId);

// Sends a receipt whose filing failed again; 409 "not_retryable" otherwise.
void retry(ServerContext &ctx, qint64 bookId, qint64 id, bool english);

// The token of the receipt's public page, made once; the page's address.
QString publicToken(ServerContext &ctx, qint64 bookId, qint64 id);
QString publicUrl(ServerContext &ctx, const QString &token);

// Everything a printed receipt shows.
struct Printed {
    QString number;
    QString type;
    QString status;
    QDateTime issuedAt; // in the book's zone
    QString customerName;
    QString customerDoc; // "RUC 20…" or "DNI 4…", empty when none
    QString currency;
    std::vector<Line> lines;
    qint64 netCents = 0;
    qint64 igvCents = 0;
    qint64 totalCents = 0;
    QString affectation;
    QString publicUrl; // empty until the receipt was shared
    QString issuerName, issuerTradeName, issuerRuc, issuerAddress;
};
Printed printed(ServerContext &ctx, qint64 bookId, qint64 id);

// The simulator's notice, on every CDR text, page and PDF.
QString simulationNotice(bool english);

} // namespace receipts
} // namespace standin
