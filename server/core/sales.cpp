/*
 * Passes calls about sales on to the functions the sales area registers, so other areas need not
 * know its tables. Two slots hold the shared state: setSaleBook() must run before the calls that
 * go through the sale book, and setReceiptDesk() fills the other. Only rateText() computes
 * something itself.
 */
#include "core/sales.h"

#include "core/hook_slot.h"

namespace standin::sales {

namespace {

HookSlot<SaleBook> &saleBookSlot() {
    static HookSlot<SaleBook> slot;
    return slot;
}

HookSlot<ReceiptDesk> &receiptDeskSlot() {
    static HookSlot<ReceiptDesk> slot;
    return slot;
}

} // namespace

QString rateText(qint64 rate) {
    QString t = QString::number(rate / kRateScale);
    // Padding to four digits keeps the leading zeros: 80500 leaves 500, so "0500", then "05",
    // giving 8.05. A whole rate skips this and gets no point.
    if (const qint64 frac = rate % kRateScale) {
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        // Ends before the text runs out, because the fraction is not zero here.
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        t += QLatin1Char('.') + f;
    }
    return t;
}

void setSaleBook(SaleBook book) { saleBookSlot().set(std::move(book)); }

qint64 recordSale(ServerContext &ctx, qint64 bookId, const SaleRequest &request) {
    return saleBookSlot().get().recordSale(ctx, bookId, request);
}

void cancelSale(ServerContext &ctx, qint64 bookId, qint64 saleId) {
    saleBookSlot().get().cancelSale(ctx, bookId, saleId);
}

std::string cancelledSql(const std::string &saleIdExpr) { return saleBookSlot().get().cancelledSql(saleIdExpr); }

QJsonObject saleJson(ServerContext &ctx, qint64 bookId, qint64 saleId) {
    return saleBookSlot().get().saleJson(ctx, bookId, saleId);
}

std::optional<SaleFacts> saleFacts(Db &db, qint64 bookId, qint64 saleId) {
    return saleBookSlot().get().saleFacts(db, bookId, saleId);
}

std::vector<TaxedSale> taxedSales(Db &db, qint64 bookId, const QString &fromUtc, const QString &toUtc) {
    return saleBookSlot().get().taxedSales(db, bookId, fromUtc, toUtc);
}

void setReceiptDesk(ReceiptDesk desk) { receiptDeskSlot().set(std::move(desk)); }

ReceiptDesk receiptDesk() { return receiptDeskSlot().get(); }

} // namespace standin::sales
