// Electronic receipts of a Peruvian book: the issuer's settings and
// certificate, the receipts issued with their filing and withdrawal, and the
// desks through which sales and quotes ask for receipts.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/catalogue.h"
#include "core/customer_file.h"
#include "core/db.h"
#include "core/demo_businesses.h"
#include "core/json_text.h"
#include "core/quotes.h"
#include "core/sales.h"
#include "core/security.h"
#include "tax/issuer_store.h"
#include "tax/receipt_store.h"
#include "tax/receipts.h"
#include "tax/sunat_issuer.h"

namespace standin {

namespace {

// Every locale other than exactly "en" gives false, which the receipts code answers in Spanish.
bool englishCaller(const ApiRequest &rq) { return rq.caller().locale == QLatin1String("en"); }

// The counts are given even when the book has no issuer yet; "issuer" is then null rather than an
// empty object.
void overview(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const auto issuer = sunat::issuerOf(ctx.db(), rq.bookId());
    rp.json(QJsonObject{
        {QStringLiteral("counts"), receipts::counts(ctx, rq.bookId())},
        {QStringLiteral("issuer"), issuer ? QJsonValue(sunat::issuerJson(*issuer, ctx.now())) : QJsonValue()},
    });
}

// The reply is built from the issuer that saveIssuer returns, not from the request body, so the
// caller sees what was kept.
void saveSettings(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const sunat::Issuer issuer = sunat::saveIssuer(ctx, rq.bookId(), rq.body(), englishCaller(rq));
    rp.json(QJsonObject{{QStringLiteral("issuer"), sunat::issuerJson(issuer, ctx.now())}});
}

// Both refusals, 400 for a missing or empty file and 422 for one that cannot be opened, come
// before anything is stored, so a failed upload leaves the issuer's current certificate in place.
void uploadSunatCertificate(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const auto file = rq.file("certificate");
    if (!file || file->content.isEmpty())
        throw ApiError(400, QStringLiteral("file_missing"),
                       rq.tr("Falta el archivo del certificado.", "The certificate file is missing."),
                       QStringLiteral("certificate"));
    // The password opens the file here and goes with the request; only the
    // certificate's expiry and name are kept.
    const auto facts = sunat::readCertificate(file->content, rq.field("password"));
    if (!facts)
        throw ApiError(422, QStringLiteral("invalid_certificate"),
                       rq.tr("No pudimos abrir el certificado: revisa que sea un .pfx, .p12 o .pem y su clave.",
                             "The certificate could not be opened: check that it is a .pfx, .p12 or .pem and its "
                             "password."),
                       QStringLiteral("certificate"));
    const sunat::Issuer issuer = sunat::storeCertificate(ctx, rq.bookId(), *facts);
    rp.json(QJsonObject{{QStringLiteral("issuer"), sunat::issuerJson(issuer, ctx.now())}});
}

void documents(ApiRequest &rq, ApiReply &rp) {
    rp.json(receipts::documentsPage(rq.ctx(), rq.bookId(), englishCaller(rq)));
}

// Serves both the GET route and the answer to a retry. An id that belongs to another book ends in
// the 404 thrown by documentJson.
void documentAnswer(ApiRequest &rq, ApiReply &rp) {
    rp.json(QJsonObject{
        {QStringLiteral("document"), receipts::documentJson(rq.ctx(), rq.bookId(), rq.idParam(1), englishCaller(rq))}});
}

void retryDocument(ApiRequest &rq, ApiReply &rp) {
    // Throws 409 unless the receipt's filing had failed, so the answer below is only built once it
    // has been queued again. Both steps read the id from the route's first capture group.
    receipts::retry(rq.ctx(), rq.bookId(), rq.idParam(1), englishCaller(rq));
    documentAnswer(rq, rp);
}

void shareDocument(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    // The token is made on the first share and reused afterwards, so sharing again gives the same
    // address and links already handed out keep working.
    const QString token = receipts::publicToken(ctx, rq.bookId(), rq.idParam(1));
    rp.json(QJsonObject{{QStringLiteral("publicUrl"), receipts::publicUrl(ctx, token)}});
}

// ---- the desks

// A sale's receipt: the sale's customer, lines, total and IGV.
void issueForSale(ServerContext &ctx, qint64 bookId, qint64 saleId) {
    // A sale not found in this book ends quietly: the function returns nothing, so the caller gets
    // no sign that no receipt was made.
    const auto sale = sales::saleFacts(ctx.db(), bookId, saleId);
    if (!sale)
        return;
    receipts::Request req;
    req.saleId = saleId;
    // A sale without a document type passes an empty string, which asks for a boleta, since only
    // "01" asks for a factura.
    req.documentType = sale->documentType.value_or(QString());
    req.affectation = sale->affectation.value_or(QStringLiteral("10"));
    req.customerName = sale->customerName;
    req.customerRuc = sale->customerRuc;
    req.customerDni = sale->customerDni;
    // Phone and email come from the customer's file, not from the sale's facts. A sale without a
    // linked customer leaves both unset, and so does a value in the file that is not a string,
    // such as null.
    if (sale->customerId) {
        const QJsonObject customer = customers::customerJson(ctx, bookId, *sale->customerId);
        for (auto [key, slot] : {std::pair{"phone", &req.customerPhone}, std::pair{"email", &req.customerEmail}})
            if (const QJsonValue v = customer.value(QLatin1String(key)); v.isString())
                *slot = v.toString();
    }
    req.currency = sale->currency;
    // Total and IGV are copied from the sale and not worked out again, so the receipt agrees to
    // the cent with what was charged.
    req.totalCents = sale->totalCents;
    req.igvCents = sale->igvCents;
    req.issuedAt = sale->occurredAt;
    for (const sales::SaleFacts::Line &l : sale->lines)
        req.lines.push_back({l.name, l.quantity, l.unitCents, l.totalCents});
    // The result is dropped: for a book that is not ready to issue there is no receipt, and no
    // error is raised here.
    receipts::issue(ctx, bookId, req);
}

// IGV inside a taxed amount at 18 %: what is left once the net is rounded to the cent.
qint64 igvWithin(qint64 cents) {
    // Computes cents × 100 / 118 rounded half up, in integers: doubling both sides lets half the
    // divisor be added exactly. For 100 cents, (20000 + 118) / 236 gives 85, so the IGV is 15.
    // Taking the IGV as the remainder keeps net plus IGV equal to the amount. The rounding holds
    // for amounts of zero or more, as integer division truncates toward zero.
    const qint64 net = (cents * 100 * 2 + 118) / (118 * 2);
    return cents - net;
}

// A quote paid at once, or one of its collected instalments.
std::optional<quotes::IssuedReceipt> issueForQuote(ServerContext &ctx, qint64 bookId, const quotes::Quote &q,
                                                   const quotes::ReceiptAsk &ask) {
    receipts::Request req;
    req.quoteId = q.id;
    req.position = ask.position;
    req.documentType = ask.documentType;
    req.affectation = ask.affectation;
    req.customerName = q.customerName.value_or(QString());
    // A document of 11 digits is a RUC; any other is taken as a DNI.
    const QString doc = ask.customerDoc ? *ask.customerDoc : q.customerDocument.value_or(QString()).trimmed();
    // The length is tested on the digits, and a RUC is stored as those digits, while a DNI keeps
    // the text as given. A document in the ask wins over the quote's even when it is empty; an
    // empty one leaves both fields unset.
    const QString digits = customers::documentDigits(doc);
    if (digits.size() == 11)
        req.customerRuc = digits;
    else if (!doc.isEmpty())
        req.customerDni = doc;
    req.customerPhone = q.customerPhone;
    req.customerEmail = q.customerEmail;
    req.currency = bookFacts(ctx.db(), bookId).currency;
    req.totalCents = ask.cents;
    // The asked amount already includes the tax, so the IGV is taken out of it, not added: 11800
    // cents under "10" carry 1800. Every other affectation carries none.
    req.igvCents = ask.affectation == u"10" ? igvWithin(ask.cents) : 0;
    // The payment is one line of quantity 1 whose total equals the receipt's total. The quote's
    // own items are not listed, since an instalment covers only part of them.
    req.lines.push_back({ask.description, 1, ask.cents, ask.cents});
    req.issuedAt = ask.issuedAt;
    const auto issued = receipts::issue(ctx, bookId, req);
    // Empty tells the quotes code that no receipt was issued, as for a book not ready to issue.
    if (!issued)
        return std::nullopt;
    return quotes::IssuedReceipt{issued->id, issued->number};
}

// Sales and quotes reach receipts only through these callbacks, so they must be set before a sale
// or quote asks for a receipt, the demo's sales included.
void openDesks() {
    sales::ReceiptDesk sale;
    sale.issue = issueForSale;
    // Drops the count that withdrawSale returns.
    sale.withdraw = [](ServerContext &ctx, qint64 bookId, qint64 saleId) { receipts::withdrawSale(ctx, bookId, saleId); };
    sale.receipt = [](ServerContext &ctx, qint64 bookId, qint64 saleId) {
        return receipts::saleReceipt(ctx, bookId, saleId);
    };
    sale.unfinished = receipts::saleUnfinished;
    sales::setReceiptDesk(std::move(sale));

    quotes::ReceiptDesk quote;
    quote.issue = issueForQuote;
    quote.withdraw = receipts::withdrawQuote;
    quote.withdrawalRefused = receipts::quoteWithdrawalRefused;
    quotes::setReceiptDesk(std::move(quote));
}

// ---- demo

// The Peruvian demo book issues receipts: its issuer is set up through the
// settings' own steps (a certificate made now), then a few sales go through
// the counter's path, under each of the simulator's behaviours in turn.
void seedReceipts(ServerContext &ctx, const DemoSeed &demo) {
    const qint64 book = demo.peruBookId;
    Db &db = ctx.db();
    const demo::PeruvianShop &shop = demo::kShop;
    const QString legalName = QString::fromUtf8(shop.legalName);
    // The issuer is set up in order: identity and credentials first, then the certificate, and
    // "enabled" last in a body of its own.
    sunat::saveIssuer(ctx, book,
                      JsonBody(QJsonObject{{"ruc", QString::fromLatin1(shop.ruc)},
                                           {"razonSocial", legalName},
                                           {"nombreComercial", QString::fromUtf8(shop.tradeName)},
                                           {"direccion", QString::fromUtf8(shop.street)},
                                           {"distrito", QString::fromUtf8(shop.district)},
                                           {"provincia", QString::fromUtf8(shop.province)},
                                           {"departamento", QString::fromUtf8(shop.department)},
                                           {"ubigeo", QString::fromLatin1(shop.ubigeo)},
                                           {"solUser", "FACTURA1"},
                                           {"solPass", security::newToken()}}),
                      false);
    // This random password lives only in this function: it seals the new certificate and opens it
    // again just below. The expiry is counted from the server's clock, so the certificate is
    // current whenever the demo is seeded.
    const QString password = security::newToken();
    const sunat::MadeCertificate made =
        sunat::makeCertificate(legalName.toUpper(), ctx.now().addDays(300), password);
    if (const auto facts = sunat::readCertificate(made.pkcs12, password))
        sunat::storeCertificate(ctx, book, *facts);
    sunat::saveIssuer(ctx, book, JsonBody(QJsonObject{{"enabled", true}}), false);

    // What the counter sells there: products in stock, sold one by one.
    const QList<qint64> shelf = products::singlesInStock(db, book, 5);
    // Also guards the index % shelf.size() below against a division by zero. The simulator's flags
    // are still untouched here, so there is nothing to put back.
    if (shelf.isEmpty())
        return;
    struct DemoReceipt {
        int daysAgo;
        QString name, ruc, dni, documentType;
        bool unreachable = false, refuses = false;
    };
    // Both flags are set on every call, before the sale is recorded, because the simulator's
    // answer is fixed when the receipt is queued. One sale's behaviour therefore never carries
    // over to the next.
    auto sell = [&](const DemoReceipt &d, int index) {
        ctx.setSunatUnreachable(d.unreachable);
        ctx.setSunatRefuses(d.refuses);
        sales::SaleRequest req;
        // Products rotate through the shelf and quantities alternate between 1 and 2: with two
        // products, index 3 sells the second one, twice.
        req.lines.append({shelf.at(index % shelf.size()), std::nullopt, false, 1 + index % 2, std::nullopt});
        req.buyer.name = d.name;
        req.buyer.ruc = d.ruc.isEmpty() ? std::nullopt : std::optional<QString>(d.ruc);
        req.buyer.dni = d.dni.isEmpty() ? std::nullopt : std::optional<QString>(d.dni);
        req.affectation = QStringLiteral("10");
        req.documentType = d.documentType;
        req.userId = demo.userId;
        // The extra hours keep each sale in the past and apart from the others: index 0 at 12 days
        // ago falls 12 days and 1 hour back, and index 6 at 0 days falls 7 hours back.
        req.occurredAt = ctx.now().addDays(-d.daysAgo).addSecs(-3600 * (index + 1));
        return sales::recordSale(ctx, book, req);
    };
    const QString boleta = QStringLiteral("03"), factura = QStringLiteral("01");
    sell({12, QStringLiteral("Rosa Chávez"), {}, QStringLiteral("72345678"), boleta}, 0);
    sell({8, QStringLiteral("Distribuidora El Sol S.A.C."), QStringLiteral("20512345678"), {}, factura}, 1);
    sell({5, QStringLiteral("Jorge Ramírez"), {}, {}, boleta, true}, 2);
    sell({4, QStringLiteral("Comercial Vargas E.I.R.L."), QStringLiteral("20498765433"), {}, factura, false, true}, 3);
    const qint64 withdrawn = sell({3, QStringLiteral("María Quispe Huamán"), {}, QStringLiteral("41234567"), boleta}, 4);
    const qint64 standing = sell({2, {}, {}, {}, boleta}, 5);
    sell({0, QStringLiteral("Carmen Flores"), {}, {}, boleta}, 6);
    // The last sell left both flags off, so a withdrawal queued by this cancellation meets a
    // simulator that answers and accepts. The flag set next makes the second one meet a refusal,
    // so the order of these lines matters.
    sales::cancelSale(ctx, book, withdrawn);
    ctx.setSunatRefuses(true);
    sales::cancelSale(ctx, book, standing);
    // The flags belong to the shared context, so without this the refusal set above would also
    // apply to receipts queued after seeding.
    ctx.setSunatUnreachable(ctx.options().sunatUnreachable);
    ctx.setSunatRefuses(ctx.options().sunatRefuses);
}

} // namespace

// Members may read, retry and share receipts; changing the issuer or its certificate takes an
// admin. The desks are opened before the demo seeding is registered, as its sales issue their
// receipts through them.
TARVIK_SERVER_AREA(sunat) {
    area.schema(sunat::schema());
    area.schema(receipts::schema());
    openDesks();
    ApiRouter &r = area.routes();
    r.get("/api/sunat", Access::Member, overview);
    r.put("/api/sunat", Access::Admin, saveSettings);
    r.post("/api/sunat/certificate", Access::Admin, uploadSunatCertificate);
    r.get("/api/sunat/documents", Access::Member, documents);
    // The capture group is what idParam(1) reads in the handlers, so it must stay the first group
    // in each of these patterns.
    r.get(R"(/api/sunat/documents/(\d+))", Access::Member, documentAnswer);
    r.post(R"(/api/sunat/documents/(\d+)/retry)", Access::Member, retryDocument);
    r.post(R"(/api/sunat/documents/(\d+)/share)", Access::Member, shareDocument);
    area.onSeedDemo(seedReceipts);
}

} // namespace standin
