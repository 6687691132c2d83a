/*
 * Builds the requests for SUNAT receipts, hand-made invoices and sales tax, and turns their
 * answers into typed results. A method composes an ApiRequest and hands it to ApiService with the
 * caller's context, the callback and a reader; the reader names the statuses it accepts through
 * expect, then picks its fields out of the JSON. Downloads differ: they pass a file name and a
 * check in place of a reader. A state code that cannot go into a path ends through finish, without
 * a request. Nothing is kept between calls but the reference to ApiService.
 */
#include "api/tax_api.h"

#include "api/api_service.h"
#include "api/endpoint_helpers.h"
#include "core/iso_time.h"
#include "models/sales.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

namespace {
// The retry, pdf, share and email calls append their own last segment, so this must end without a
// slash or a query: id 42 gives /api/sunat/documents/42.
QString documentPath(qint64 id) { return QStringLiteral("/api/sunat/documents/%1").arg(id); }

// Receipt counts by state. Anything but an object counts as none; inside
// one, every count must be a number (truncated to a whole number).
TaxCounts tally(const JsonReader &r, std::string_view key) {
    TaxCounts counts;
    const auto value = r.value(key);
    // The presence test has to come first, since isObject is reached through value.
    if (!value || !value->isObject())
        return counts;
    for (const auto &[name, count] : value->members()) {
        // One bad count throws away those already gathered. The message joins the key and the
        // state, as in "counts.pending: expected a number".
        if (!count.isNumber())
            throw JsonReadError(std::string(key) + "." + name.toStdString() + ": expected a number");
        // Truncation goes toward zero, so 2.9 is stored as 2. The map orders its entries by state
        // name, so the server's order is not kept.
        counts.insert(name, qint64(std::trunc(count.toNumber())));
    }
    return counts;
}

// Saving the settings and uploading a certificate both require the "issuer" object here, while
// fetchSunat reads the same key into an optional, for a book not set up yet.
SunatIssuer readIssuer(const ApiAnswer &a) { return SunatIssuer::fromJson(a.expect(200).requiredObject("issuer")); }
// Shared by fetch and retry, so a retried receipt comes back in the same shape as a fetched one.
TaxDocument readDocument(const ApiAnswer &a) { return TaxDocument::fromJson(a.expect(200).requiredObject("document")); }

// "?from=YYYY-MM-DD&to=YYYY-MM-DD": day texts need no encoding.
QString period(const QDate &from, const QDate &to) {
    // This already opens the query with "?", so anything added after it must go on with "&", as
    // the CSV download does.
    return QStringLiteral("?from=") + dayText(from) + QStringLiteral("&to=") + dayText(to);
}

// A state code goes into the path; whatever it holds stays one segment.
std::optional<QString> salesTaxPath(const QString &state, std::optional<CallError> &refused) {
    // A ".." left as it is could resolve to /api/issue-to-track/, another resource altogether.
    // segment throws for such a text, and catching it here lets the refusal reach the caller as a
    // CallError through the callback instead of as an exception.
    try {
        return QStringLiteral("/api/issue-to-track/sales-tax/") + endpoint::segment(state);
    } catch (const std::invalid_argument &e) {
        // `refused` is set exactly when no path is returned. Both callers rely on this pairing
        // when they dereference it.
        refused = CallError(CallError::Kind::Other, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
} // namespace

// The twelve texts and the production flag go out on every save, and a text left unfilled is sent
// as an empty string, not left out. Only `enabled` and `solPass` can be missing from the body.
QJsonObject SunatSettingsForm::toJson() const {
    QJsonObject o{
        {QStringLiteral("ruc"), ruc.trimmed()},
        {QStringLiteral("razonSocial"), razonSocial.trimmed()},
        {QStringLiteral("nombreComercial"), nombreComercial.trimmed()},
        {QStringLiteral("ubigeo"), ubigeo.trimmed()},
        {QStringLiteral("direccion"), direccion.trimmed()},
        {QStringLiteral("urbanizacion"), urbanizacion.trimmed()},
        {QStringLiteral("distrito"), distrito.trimmed()},
        {QStringLiteral("provincia"), provincia.trimmed()},
        {QStringLiteral("departamento"), departamento.trimmed()},
        {QStringLiteral("solUser"), solUser.trimmed()},
        {QStringLiteral("serieBoleta"), serieBoleta.trimmed()},
        {QStringLiteral("serieFactura"), serieFactura.trimmed()},
        {QStringLiteral("production"), production},
    };
    // This tests whether the switch was set, not its value: a switch turned off is still sent, as
    // false, while an untouched one leaves no key.
    if (enabled)
        o.insert(QStringLiteral("enabled"), *enabled);
    // Trimming comes before the test, so a password of three spaces counts as blank and leaves no
    // key, just like an untouched field.
    if (const QString pass = solPass.trimmed(); !pass.isEmpty())
        o.insert(QStringLiteral("solPass"), pass);
    return o;
}

// ---- SUNAT issuer and receipts ---------------------------------------------------------

CallHandle TaxApi::fetchSunat(QObject *ctx, Callback<SunatOverview> cb) {
    return m_api.send<SunatOverview>(ApiRequest::cachedGet(QStringLiteral("/api/sunat")), ctx, std::move(cb),
                                     [](const ApiAnswer &a) {
                                         const JsonReader &r = a.expect(200);
                                         return SunatOverview{tally(r, "counts"), r.object<SunatIssuer>("issuer")};
                                     });
}

CallHandle TaxApi::saveSunat(const SunatSettingsForm &settings, QObject *ctx, Callback<SunatIssuer> cb) {
    return m_api.send<SunatIssuer>(ApiRequest::put(QStringLiteral("/api/sunat"), settings.toJson()), ctx, std::move(cb),
                                   readIssuer);
}

CallHandle TaxApi::uploadSunatCertificate(const QByteArray &bytes, const QString &fileName, const QString &password,
                                          QObject *ctx, Callback<SunatIssuer> cb) {
    // The certificate's password travels as a text field beside the file part and is sent as
    // typed, spaces included, unlike solPass, which toJson trims.
    return m_api.send<SunatIssuer>(ApiRequest::upload(QStringLiteral("/api/sunat/certificate"),
                                                      {{QStringLiteral("password"), password}},
                                                      {UploadFile{QStringLiteral("certificate"), {}, fileName, bytes}}),
                                   ctx, std::move(cb), readIssuer);
}

CallHandle TaxApi::fetchTaxDocuments(QObject *ctx, Callback<TaxDocumentPage> cb) {
    return m_api.send<TaxDocumentPage>(ApiRequest::cachedGet(QStringLiteral("/api/sunat/documents")), ctx,
                                       std::move(cb), [](const ApiAnswer &a) {
                                           // The counts follow the rules of tally here too: a
                                           // missing table gives an empty map, but one count that
                                           // is not a number fails the read of the whole page,
                                           // items included.
                                           const JsonReader &r = a.expect(200);
                                           return TaxDocumentPage{tally(r, "counts"), r.list<TaxDocument>("items")};
                                       });
}

CallHandle TaxApi::fetchTaxDocument(qint64 id, QObject *ctx, Callback<TaxDocument> cb) {
    return m_api.send<TaxDocument>(ApiRequest::cachedGet(documentPath(id)), ctx, std::move(cb), readDocument);
}

CallHandle TaxApi::retryTaxDocument(qint64 id, QObject *ctx, Callback<TaxDocument> cb) {
    // This post has no body and names its header set explicitly, as shareTaxDocument does.
    return m_api.send<TaxDocument>(
        ApiRequest::post(documentPath(id) + QStringLiteral("/retry")).withHeaders(ApiRequest::Headers::Auth), ctx,
        std::move(cb), readDocument);
}

CallHandle TaxApi::downloadReceiptPdf(qint64 id, QObject *ctx, Callback<DownloadedFile> cb) {
    // The PDF is given kUploadTimeout in place of the request's own timeout, and asks for the PDF
    // check, which the CSV download does not. For id 42 the file name is receipt-42.pdf.
    return m_api.downloadFile(ApiRequest::get(documentPath(id) + QStringLiteral("/pdf")).withTimeout(kUploadTimeout),
                              QStringLiteral("receipt-%1.pdf").arg(id), ApiService::FileCheck::Pdf, ctx, std::move(cb));
}

CallHandle TaxApi::shareTaxDocument(qint64 id, QObject *ctx, Callback<QString> cb) {
    return m_api.send<QString>(
        ApiRequest::post(documentPath(id) + QStringLiteral("/share")).withHeaders(ApiRequest::Headers::Auth), ctx,
        std::move(cb), [](const ApiAnswer &a) { return a.expect(200).requiredText("publicUrl"); });
}

CallHandle TaxApi::emailTaxDocument(qint64 id, const QString &email, const QString &lang, QObject *ctx,
                                    Callback<void> cb) {
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("lang"), lang}};
    // The reader has nothing to return; its only job is to hold the answer to status 200.
    return m_api.send<void>(ApiRequest::post(documentPath(id) + QStringLiteral("/email"), body), ctx, std::move(cb),
                            [](const ApiAnswer &a) { a.expect(200); });
}

// ---- Hand-made invoices -----------------------------------------------------------------

CallHandle TaxApi::invoiceContext(QObject *ctx, Callback<InvoiceContext> cb) {
    return m_api.send<InvoiceContext>(ApiRequest::cachedGet(QStringLiteral("/api/invoices/context")), ctx, std::move(cb),
                                      [](const ApiAnswer &a) { return InvoiceContext::fromJson(a.expect(200)); });
}

// Both the body that createInvoice posts and the bytes of invoiceContent come from here. Keep it
// that way: a field added in only one of them would let the idempotency key and the invoice sent
// under it drift apart.
QJsonObject TaxApi::invoiceBody(const InvoiceForm &f) {
    QJsonArray items;
    for (const InvoiceLine &line : f.items)
        items.append(line.toJson());
    QJsonObject body{
        {QStringLiteral("items"), items},
        {QStringLiteral("customerName"), f.customerName},
        {QStringLiteral("currency"), f.currency},
    };
    // An unset optional leaves its key out, while one set to an empty text is sent as an empty
    // text. The two make different bodies, and so different content for the key.
    if (f.customerId)
        body.insert(QStringLiteral("customerId"), *f.customerId);
    if (f.customerDocument)
        body.insert(QStringLiteral("customerDocument"), *f.customerDocument);
    if (f.customerPhone)
        body.insert(QStringLiteral("customerPhone"), *f.customerPhone);
    if (f.customerEmail)
        body.insert(QStringLiteral("customerEmail"), *f.customerEmail);
    if (f.documentType)
        body.insert(QStringLiteral("documentType"), *f.documentType);
    return body;
}

QByteArray TaxApi::invoiceContent(const InvoiceForm &form) {
    // QJsonObject keeps its keys sorted and Compact adds no whitespace, so equal forms give equal
    // bytes. The invoice lines keep their order, so the same lines in another order count as other
    // content.
    return QJsonDocument(invoiceBody(form)).toJson(QJsonDocument::Compact);
}

CallHandle TaxApi::createInvoice(const InvoiceForm &f, const QString &clientKey, QObject *ctx, Callback<Sale> cb) {
    // Either status is read as the same Sale, so the caller cannot tell from the result which one
    // came.
    return m_api.send<Sale>(ApiRequest::post(QStringLiteral("/api/invoices"), invoiceBody(f)).withIdempotencyKey(clientKey),
                            ctx, std::move(cb), [](const ApiAnswer &a) { return Sale::fromJson(a.expect({200, 201})); });
}

// ---- Sales tax --------------------------------------------------------------------------

CallHandle TaxApi::fetchSalesTaxSettings(QObject *ctx, Callback<SalesTaxSettings> cb) {
    // A plain get, unlike the SUNAT reads: without a network this does not fall back on a stored
    // answer.
    return m_api.send<SalesTaxSettings>(ApiRequest::get(QStringLiteral("/api/issue-to-track/sales-tax")), ctx,
                                        std::move(cb),
                                        [](const ApiAnswer &a) { return SalesTaxSettings::fromJson(a.expect(200)); });
}

CallHandle TaxApi::lookupSalesTaxRate(QObject *ctx, Callback<SalesTaxLookupResult> cb) {
    // No address is sent, so a new shop address must be stored on the book before the lookup. The
    // result is only handed back; keeping the rate takes a separate saveSalesTaxRate.
    return m_api.send<SalesTaxLookupResult>(
        ApiRequest::post(QStringLiteral("/api/issue-to-track/sales-tax/lookup")), ctx, std::move(cb),
        [](const ApiAnswer &a) { return SalesTaxLookupResult::fromJson(a.expect(200)); });
}

CallHandle TaxApi::saveSalesTaxRate(const QString &state, double rate, const std::optional<QString> &note, QObject *ctx,
                                    Callback<SalesTaxRate> cb) {
    std::optional<CallError> refused;
    const auto path = salesTaxPath(state, refused);
    // finish delivers the refusal through the same callback, so callers handle a bad state like
    // any other failed call.
    if (!path)
        return m_api.finish<SalesTaxRate>(ctx, std::move(cb), *refused);
    // The note key is in the body even when no note is given, unlike the invoice's optionals,
    // whose keys disappear. The rate goes out in the unit the caller used; nothing converts it
    // here.
    const QJsonObject body{{QStringLiteral("rate"), rate}, {QStringLiteral("note"), endpoint::orNull(note)}};
    return m_api.send<SalesTaxRate>(ApiRequest::put(*path, body), ctx, std::move(cb),
                                    [](const ApiAnswer &a) { return SalesTaxRate::fromJson(a.expect(200)); });
}

CallHandle TaxApi::deleteSalesTaxRate(const QString &state, QObject *ctx, Callback<void> cb) {
    std::optional<CallError> refused;
    const auto path = salesTaxPath(state, refused);
    // Stopping here matters most for a delete, which must not be sent to a path other than that of
    // one state.
    if (!path)
        return m_api.finish<void>(ctx, std::move(cb), *refused);
    return m_api.send<void>(ApiRequest::del(*path), ctx, std::move(cb), [](const ApiAnswer &a) { a.expect(200); });
}

CallHandle TaxApi::fetchSalesTaxReport(const QDate &from, const QDate &to, QObject *ctx, Callback<SalesTaxReport> cb) {
    return m_api.send<SalesTaxReport>(ApiRequest::get(QStringLiteral("/api/reports/sales-tax") + period(from, to)), ctx,
                                      std::move(cb),
                                      [](const ApiAnswer &a) { return SalesTaxReport::fromJson(a.expect(200)); });
}

CallHandle TaxApi::downloadSalesCsv(const QDate &from, const QDate &to, QObject *ctx, Callback<DownloadedFile> cb) {
    // The same address and period as fetchSalesTaxReport, with format=csv asking for the file
    // form. Both days go into the file name, so exports of different periods get different names.
    return m_api.downloadFile(
        ApiRequest::get(QStringLiteral("/api/reports/sales-tax") + period(from, to) + QStringLiteral("&format=csv")),
        QStringLiteral("sales-tax-%1-%2.csv").arg(dayText(from), dayText(to)), ApiService::FileCheck::None, ctx,
        std::move(cb));
}
