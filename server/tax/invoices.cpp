// The invoice form's side of the stand-in: what the form needs to know about
// the book, and the invoice it issues, recorded as a sale of its own source.

#include "core/api_router.h"
#include "core/db.h"
#include "core/exchange_rates.h"
#include "ledger/ledger_store.h"
#include "tax/sunat_issuer.h"

#include <QJsonArray>

namespace standin {

namespace {

void invoiceContext(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const ledger::BookFacts book = ledger::bookFacts(ctx.db(), rq.bookId());
    // The book's own currency first, then every other one the rate table converts.
    QJsonArray currencies{book.currency};
    for (const QString &code : exchangeCurrencies())
        if (code != book.currency && exchangeRate(code, book.currency))
            currencies.append(code);
    QJsonObject answer{{QStringLiteral("country"), book.country},
                       {QStringLiteral("currency"), book.currency},
                       {QStringLiteral("currencies"), currencies}};
    if (book.country == QLatin1String("PE")) {
        const auto issuer = sunat::issuerOf(ctx.db(), rq.bookId());
        const sunat::Issuer i = issuer.value_or(sunat::Issuer{});
        answer.insert(QStringLiteral("sunat"), QJsonObject{{QStringLiteral("ready"), sunat::ready(ctx, rq.bookId())},
                                                           {QStringLiteral("production"), i.production},
                                                           {QStringLiteral("serieFactura"), i.serieFactura},
                                                           {QStringLiteral("serieBoleta"), i.serieBoleta}});
    }
    rp.json(answer);
}

} // namespace

TARVIK_SERVER_AREA(invoices) {
    ApiRouter &r = area.routes();
    r.get("/api/invoices/context", Access::Member, invoiceContext);
}

} // namespace standin
