// The invoice form's side of the stand-in: what the form needs to know about
// the book, and the invoice it issues, recorded as a sale of its own source.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/customer_file.h"
#include "core/db.h"
#include "core/exchange_rates.h"
#include "core/idempotency.h"
#include "core/sales.h"
#include "core/voice.h"
#include "tax/issuer_store.h"
#include "tax/sunat_issuer.h"

#include <QJsonArray>

namespace standin {

namespace {

void invoiceContext(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const BookFacts book = bookFacts(ctx.db(), rq.bookId());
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

constexpr int kMaxInvoiceLines = 200;
constexpr int kMaxConcept = 300;

[[noreturn]] void refuseInvoice(const ApiRequest &rq, const QString &key, const char *es, const char *en) {
    throw ApiError(400, QStringLiteral("invalid_field"), rq.tr(es, en), key);
}

// The lines as the form sends them: a concept, a whole quantity, the unit
// price as two-decimal text (read exactly, never through a double) and the
// IGV treatment. A line is a typed concept: one that names a product would
// be kept without it, so it is refused.
QList<sales::FreeLine> invoiceLines(const ApiRequest &rq, const JsonBody &body) {
    const QJsonValue items = body.value(QStringLiteral("items"));
    if (!items.isArray() || items.toArray().isEmpty())
        refuseInvoice(rq, QStringLiteral("items"), "La factura necesita al menos un concepto.",
                      "An invoice needs at least one line.");
    if (items.toArray().size() > kMaxInvoiceLines)
        JsonBody::invalid(QStringLiteral("items"));
    QList<sales::FreeLine> lines;
    for (const QJsonValue item : items.toArray()) {
        if (!item.isObject())
            JsonBody::invalid(QStringLiteral("items"));
        const JsonBody line(item.toObject());
        if (line.has(QStringLiteral("productId")))
            refuseInvoice(rq, QStringLiteral("productId"), "Una línea de factura no lleva producto: escribe su concepto.",
                          "An invoice line names no product: type its concept.");
        sales::FreeLine l;
        l.name = line.text(QStringLiteral("concept")).trimmed();
        if (l.name.isEmpty() || l.name.size() > kMaxConcept)
            refuseInvoice(rq, QStringLiteral("concept"), "Cada concepto necesita una descripción.",
                          "Every line needs a concept.");
        const auto quantity = line.optInteger(QStringLiteral("quantity"));
        if (!quantity || *quantity < 1)
            refuseInvoice(rq, QStringLiteral("quantity"), "La cantidad es un número entero de 1 o más.",
                          "The quantity is a whole number of 1 or more.");
        l.quantity = *quantity;
        const QJsonValue price = line.value(QStringLiteral("unitPrice"));
        const auto cents = price.isString() ? centsFromText(price.toString()) : std::nullopt;
        if (!cents || *cents <= 0)
            refuseInvoice(rq, QStringLiteral("unitPrice"), "El precio unitario va como texto y es mayor que 0.",
                          "The unit price is a text above 0.");
        l.unitCents = *cents;
        l.affectation = line.text(QStringLiteral("affectation"), QStringLiteral("10")).trimmed();
        if (!QStringList{"10", "20", "30", "40"}.contains(l.affectation))
            refuseInvoice(rq, QStringLiteral("affectation"), "La afectación del IGV es 10, 20, 30 o 40.",
                          "The IGV treatment is 10, 20, 30 or 40.");
        lines.append(l);
    }
    return lines;
}

// A sale of its own source, through the same recording as the counter's.
void createInvoice(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    sales::SaleRequest req;
    req.freeLines = invoiceLines(rq, body);
    req.source = QStringLiteral("invoice");
    req.userId = rq.userId();
    req.currency = body.text(QStringLiteral("currency")).trimmed().toUpper();
    req.buyer.id = body.optInteger(QStringLiteral("customerId"));
    req.buyer.name = body.requiredText(QStringLiteral("customerName"));
    const QString document = body.text(QStringLiteral("customerDocument")).trimmed();
    const QString digits = customers::documentDigits(document);
    if (digits.size() == 11)
        req.buyer.ruc = digits;
    else if (!document.isEmpty())
        req.buyer.dni = document;
    for (auto [key, slot] : {std::pair{"customerPhone", &req.buyer.phone}, std::pair{"customerEmail", &req.buyer.email}})
        if (const QString v = body.text(QString::fromLatin1(key)).trimmed(); !v.isEmpty())
            *slot = v;
    req.documentType = body.optText(QStringLiteral("documentType"));
    if (req.documentType && req.documentType->trimmed() == u"01" && digits.size() != 11)
        refuseInvoice(rq, QStringLiteral("customerDocument"), "Una factura necesita el RUC del cliente: 11 dígitos.",
                      "A factura needs the customer's RUC: 11 digits.");
    // The form sends every line with the one treatment of the document.
    req.affectation = req.freeLines.first().affectation;
    req.english = voiceOf(rq).english;
    // A repeat of an invoice whose answer was lost gets that invoice back, recorded once.
    const OnceOutcome once = recordOnce(rq, "invoice", [&] { return sales::recordSale(rq.ctx(), rq.bookId(), req); });
    rp.json(sales::saleJson(rq.ctx(), rq.bookId(), once.id), once.status());
}

} // namespace

TARVIK_SERVER_AREA(invoices) {
    ApiRouter &r = area.routes();
    r.get("/api/invoices/context", Access::Member, invoiceContext);
    r.post("/api/invoices", Access::Member, createInvoice);
}

} // namespace standin
