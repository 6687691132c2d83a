/*
 * Sends the calls for products, barcodes, catalogue links and payment methods through the shared
 * ApiService, each with a reader that decodes the answer. Saving picks between creating and
 * updating by whether the form has an id, and barcode calls treat 404 as an ordinary "nothing
 * found". The assistant's price list is the exception to one request, one answer: it arrives as a
 * stream of JSON lines that are passed on as drafts while the connection is open. Its callbacks
 * share a guarded pointer to the stream so that an error inside the answer can close it.
 */
#include "api/products_api.h"

#include "api/api_service.h"
#include "api/endpoint_helpers.h"
#include "api/list_answer.h"
#include "api/session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace {
QString productPath(qint64 id) { return QStringLiteral("/api/products/%1").arg(id); }
QString paymentMethodPath(qint64 id) { return QStringLiteral("/api/payment-methods/%1").arg(id); }

// Gives a barcode that cannot be a path segment the form of a failed call, with the exception's
// text as the message.
CallError refusedSegment(const std::invalid_argument &e) {
    return CallError(CallError::Kind::Other, QString::fromUtf8(e.what()));
}

// Lets a missing text read as an empty one, so a partly known product still gives a usable
// BarcodeInfo.
QString lookupText(const JsonReader &r, std::string_view key) { return r.textOpt(key).value_or(QString()); }
} // namespace

// ---- Products -------------------------------------------------------------------

namespace {
// Shared by both fetchProducts overloads, so the early head and the full list come from the same
// request. Filters that are not set are left out of the query.
ApiRequest productsRequest(const ProductFilter &f) {
    ApiQuery query;
    if (f.activeOnly)
        query.append({QStringLiteral("activeOnly"), QStringLiteral("1")});
    // Trimmed before the test: a search of blanks alone adds no "q" and lists everything the other
    // filters allow.
    if (const QString q = f.query.trimmed(); !q.isEmpty())
        query.append({QStringLiteral("q"), q});
    // Tests whether a limit is given, not its value; a limit of 0 would be sent as 0.
    if (f.limit)
        query.append({QStringLiteral("limit"), QString::number(*f.limit)});
    return ApiRequest::cachedGet(QStringLiteral("/api/products"), query);
}

QList<Product> readProducts(const ApiAnswer &a) {
    // AbsentList::ReadsEmpty asks for an answer without "items" to count as an empty list instead
    // of an error.
    return recordsOfAnswer<Product>(a, 200, "items", AbsentList::ReadsEmpty);
}
} // namespace

CallHandle ProductsApi::fetchProducts(const ProductFilter &f, QObject *ctx, Callback<QList<Product>> cb) {
    return m_api.sendList<QList<Product>>(productsRequest(f), ctx, std::move(cb), readProducts);
}

// Like the overload above, but `first` is shown the head of a long list early. `cb` still gets the
// full list, head included, so the caller should replace what it showed and not append to it.
CallHandle ProductsApi::fetchProducts(const ProductFilter &f, QObject *ctx, std::function<void(QList<Product>)> first,
                                      Callback<QList<Product>> cb) {
    return m_api.sendList<QList<Product>>(
        productsRequest(f), ctx, ListHead<Product>{"items", kListHead, std::move(first)}, std::move(cb), readProducts);
}

// Looks a code up among the shop's own products. Success with no value means the code is unknown;
// an error means the question was not answered.
CallHandle ProductsApi::productByBarcode(const QString &code, QObject *ctx, Callback<std::optional<BarcodeMatch>> cb) {
    QString path;
    try {
        // The code may come from a scanner or the keyboard, so it is encoded to stay one segment
        // of the path.
        path = QStringLiteral("/api/products/barcode/") + endpoint::segment(code);
    } catch (const std::invalid_argument &e) {
        return m_api.finish<std::optional<BarcodeMatch>>(ctx, std::move(cb), refusedSegment(e));
    }
    return m_api.send<std::optional<BarcodeMatch>>(
        ApiRequest::get(path), ctx, std::move(cb), [](const ApiAnswer &a) -> std::optional<BarcodeMatch> {
            // Tested before expect(200), which would turn the 404 into a failure.
            if (a.status() == 404)
                return std::nullopt;
            const JsonReader &r = a.expect(200);
            // The product is required, the variant is not: without "variantId" the match is the
            // product as a whole.
            return BarcodeMatch{Product::fromJson(r.requiredObject("product")), r.wholeOpt("variantId")};
        });
}

// Creates or updates, depending on `f.id`. Optional fields without a value stay in the body as
// null, so an update can clear them.
CallHandle ProductsApi::saveProduct(const ProductForm &f, QObject *ctx, Callback<Product> cb) {
    QJsonObject body{
        {QStringLiteral("name"), f.name},
        {QStringLiteral("sku"), endpoint::orNull(f.sku)},
        {QStringLiteral("description"), endpoint::orNull(f.description)},
        {QStringLiteral("category"), endpoint::orNull(f.category)},
        {QStringLiteral("taxable"), f.taxable},
        {QStringLiteral("barcode"), endpoint::orNull(f.barcode)},
        {QStringLiteral("packSize"), f.packSize ? QJsonValue(*f.packSize) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("packPrice"), endpoint::orNull(f.packPrice)},
        {QStringLiteral("packLabel"), endpoint::orNull(f.packLabel)},
        {QStringLiteral("salePrice"), f.salePrice.toJson()},
        {QStringLiteral("costPrice"), f.costPrice.toJson()},
    };
    // Stock changes only through adjustStock once the product exists.
    if (!f.id)
        body.insert(QStringLiteral("stockQty"), f.stockQty);
    // With an id the form is put to that product's path, without one it is posted to the
    // collection. Leaving the id out when editing would therefore create a second product.
    ApiRequest req = f.id ? ApiRequest::put(productPath(*f.id), body)
                          : ApiRequest::post(QStringLiteral("/api/products"), body);
    return m_api.send<Product>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) {
        // Accepts 200 and 201 for both verbs, so the reader need not know which one was used.
        return Product::fromJson(a.expect({200, 201}));
    });
}

CallHandle ProductsApi::deleteProduct(qint64 id, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(productPath(id)), ctx, std::move(cb), [](const ApiAnswer &a) {
        // Only the status counts. A 204 has no body, so nothing is read from the answer.
        a.expect({200, 204});
    });
}

// Sends a difference, not a total, so repeating it is not harmless: -3 on a stock of 10 should
// give 7, but counted twice gives 4. A retry of the same change must reuse its `clientKey`, and a
// new change needs a new one.
CallHandle ProductsApi::adjustStock(qint64 id, qint64 delta, const QString &clientKey, QObject *ctx,
                                    Callback<Product> cb) {
    return m_api.send<Product>(
        ApiRequest::post(productPath(id) + QStringLiteral("/stock"), {{QStringLiteral("delta"), delta}})
            .withIdempotencyKey(clientKey),
        ctx, std::move(cb), [](const ApiAnswer &a) { return Product::fromJson(a.expect(200)); });
}

CallHandle ProductsApi::putProductVariants(qint64 id, const QList<ProductVariant> &variants, QObject *ctx,
                                           Callback<Product> cb) {
    // The variants travel as one complete list. An empty list is sent as an empty array and not
    // left out, which is how a product is put without variants.
    QJsonArray list;
    for (const ProductVariant &v : variants)
        list.append(v.toJson());
    return m_api.send<Product>(
        ApiRequest::put(productPath(id) + QStringLiteral("/variants"), {{QStringLiteral("variants"), list}}), ctx,
        std::move(cb), [](const ApiAnswer &a) { return Product::fromJson(a.expect(200)); });
}

// Shares endpoint::imageUpload with the payment methods, so both kinds of image are sent in the
// same form.
CallHandle ProductsApi::uploadProductImage(qint64 id, const QString &filePath, QObject *ctx, Callback<Product> cb) {
    return m_api.send<Product>(endpoint::imageUpload(productPath(id) + QStringLiteral("/image"), filePath), ctx,
                               std::move(cb), [](const ApiAnswer &a) { return Product::fromJson(a.expect(200)); });
}

// Expects 200 and a body, unlike deleteProduct: the product lives on and comes back without its
// image.
CallHandle ProductsApi::deleteProductImage(qint64 id, QObject *ctx, Callback<Product> cb) {
    return m_api.send<Product>(ApiRequest::del(productPath(id) + QStringLiteral("/image")), ctx, std::move(cb),
                               [](const ApiAnswer &a) { return Product::fromJson(a.expect(200)); });
}

CallHandle ProductsApi::photoFromBarcode(qint64 id, const QString &barcode, QObject *ctx,
                                         Callback<std::optional<Product>> cb) {
    // Sends only a short JSON body, yet gets the upload time-out in place of the default one.
    return m_api.send<std::optional<Product>>(ApiRequest::post(productPath(id) + QStringLiteral("/photo-from-barcode"),
                                                               {{QStringLiteral("barcode"), barcode}})
                                                  .withTimeout(kUploadTimeout),
                                              ctx, std::move(cb), [](const ApiAnswer &a) -> std::optional<Product> {
                                                  // No photo for this barcode is a normal outcome: the
                                                  // callback gets an empty optional and the caller
                                                  // keeps the product it has.
                                                  if (a.status() == 404)
                                                      return std::nullopt;
                                                  return Product::fromJson(a.expect(200));
                                              });
}

// Asks for general facts about a code (name, brand, quantity, source), while productByBarcode asks
// for a product of the shop. Both share the path up to the code.
CallHandle ProductsApi::lookupBarcode(const QString &code, QObject *ctx, Callback<std::optional<BarcodeInfo>> cb) {
    QString path;
    try {
        // Only the code is encoded. "/lookup" is joined afterwards, so its slash still separates
        // segments.
        path = QStringLiteral("/api/products/barcode/") + endpoint::segment(code) + QStringLiteral("/lookup");
    } catch (const std::invalid_argument &e) {
        return m_api.finish<std::optional<BarcodeInfo>>(ctx, std::move(cb), refusedSegment(e));
    }
    return m_api.send<std::optional<BarcodeInfo>>(
        ApiRequest::get(path), ctx, std::move(cb), [](const ApiAnswer &a) -> std::optional<BarcodeInfo> {
            if (a.status() == 404)
                return std::nullopt;
            const JsonReader &r = a.expect(200);
            BarcodeInfo info;
            info.name = lookupText(r, "name");
            info.brand = lookupText(r, "brand");
            info.quantity = lookupText(r, "quantity");
            info.source = lookupText(r, "source");
            // Read as a raw value and tested by hand: a missing, non-text or empty "imageUrl" all
            // give hasImage = false. Only the flag is kept, not the address.
            const auto image = r.value("imageUrl");
            info.hasImage = image && image->isString() && !image->toText().isEmpty();
            return info;
        });
}

CallHandle ProductsApi::draftProduct(const std::optional<QString> &photoPath, const QString &prompt, QObject *ctx,
                                     Callback<ProductDraft> cb) {
    // Stays empty without a photo. The request is an upload either way, so the server finds the
    // prompt in the same form field.
    QList<UploadFile> files;
    if (photoPath)
        files.append(UploadFile{QStringLiteral("photo"), *photoPath});
    // The assistant's own time-out replaces the default.
    return m_api.send<ProductDraft>(
        ApiRequest::upload(QStringLiteral("/api/ai/product"), {{QStringLiteral("prompt"), prompt}}, std::move(files))
            .withTimeout(kAssistantTimeout),
        ctx, std::move(cb), [](const ApiAnswer &a) { return ProductDraft::fromJson(a.expect(200)); });
}

// ---- The streamed price list ----------------------------------------------------

StreamHandle ProductsApi::draftCatalogueStream(const QString &brief, const QString &businessType, int count,
                                               QObject *ctx, std::function<void(ProductDraft)> onDraft,
                                               std::function<void(QString notes)> onNotes,
                                               std::function<void(std::optional<CallError>)> onEnd) {
    // The three values the list is drafted from. They go in the body of a POST, so the brief needs
    // no encoding for a path or query.
    const QJsonObject body{{QStringLiteral("count"), count},
                           {QStringLiteral("businessType"), businessType},
                           {QStringLiteral("brief"), brief}};
    // The stream is known only once opened; the sink reaches it through this.
    auto self = std::make_shared<QPointer<LineStream>>();
    // Used by the body and line callbacks for errors found in the answer itself; problems of the
    // connection are reported by the end callback.
    auto fail = [self, onEnd](CallError error) {
        // Close first, so the answer is released before the listener hears of it.
        if (*self)
            (*self)->close();
        if (onEnd)
            onEnd(std::move(error));
    };

    LineStream::Sink sink;
    // Binds the service itself and not `this`, so the callback does not depend on this ProductsApi
    // object still being there.
    sink.head = [&api = m_api](int status) {
        // A status line of any kind proves that the server was reached, so the offline flag is
        // cleared even for a refusal.
        api.setOffline(false);
        // A refusal is collected whole, because its body holds the server's error message; only a
        // 200 is read line by line.
        return status == 200 ? LineStream::HeadAction::Lines : LineStream::HeadAction::WholeBody;
    };
    sink.body = [&api = m_api, fail](int status, const QByteArray &bytes) {
        try {
            // Wraps the refusal in an ApiAnswer so that its error is worked out as for an ordinary
            // call, in the session's language. The content type is set by hand, as the callback
            // receives only status and bytes.
            fail(ApiAnswer(status, bytes, "application/json", api.session().locale()).failure());
        } catch (const AnswerFormatError &e) {
            // The refusal's body could not be read as the expected format, so that is reported in
            // place of the server's message.
            fail(CallError(CallError::Kind::Format, QString::fromUtf8(e.what())));
        }
    };
    // Each line is one JSON object with a "type". Blank lines, broken JSON and objects without a
    // text type are skipped, but a known type with bad content ends the stream with an error.
    sink.line = [fail, onDraft, onNotes](const QString &line) {
        if (line.trimmed().isEmpty())
            return;
        const auto doc = JsonDocument::tryParse(line.toUtf8());
        if (!doc || !doc->root().isObject())
            return;
        try {
            const JsonReader r(doc->root());
            const auto type = r.value("type");
            if (!type || !type->isString())
                return;
            // "item", "done" and "error" are handled; another kind falls through without effect,
            // so the server can add kinds without breaking this reader.
            const QString kind = type->toText();
            if (kind == u"item") {
                // An "item" line must hold an object. JsonReader::fail leaves through the catch
                // below, which is why `*item` can be used after the test.
                const auto item = r.value("item");
                if (!item || !item->isObject())
                    JsonReader::fail("item", "an object");
                ProductDraft draft = ProductDraft::fromJson(JsonReader(*item));
                if (onDraft)
                    onDraft(std::move(draft));
            } else if (kind == u"done") {
                // Missing notes are passed on as an empty text, so onNotes still marks the end of
                // the drafts. The stream is not closed here; onEnd follows when the server ends
                // the answer.
                const QString notes = r.textOpt("notes").value_or(QString());
                if (onNotes)
                    onNotes(notes);
            } else if (kind == u"error") {
                // The status was 200 long ago, so a later failure can only be told in a line of
                // its own. A line without a message gets the fixed text.
                const QString message = r.textOpt("error").value_or(QStringLiteral("The assistant stopped."));
                fail(ApiException(message, std::nullopt, std::nullopt, false));
            }
        } catch (const JsonReadError &e) {
            // Closes the stream at the first unreadable record. Drafts handed over before it stay
            // with the caller.
            fail(CallError(CallError::Kind::Read, QString::fromUtf8(e.what())));
        }
    };
    // Covers endings that come from the connection. Without a listener there is nothing to do, and
    // the offline flag is then left alone too.
    sink.end = [&api = m_api, onEnd](const StreamEnd &end) {
        if (!onEnd)
            return;
        switch (end.kind) {
        case StreamEnd::Kind::Finished: onEnd(std::nullopt); break;
        case StreamEnd::Kind::NetworkError:
            // No status line ever came, so the server counts as unreachable: the flag is set and
            // the usual offline error is given. A break later, in the middle of the list, is only
            // a failed stream, and the flag stays as the head callback left it.
            if (end.beforeHead) {
                api.setOffline(true);
                onEnd(CallError(offlineError(api.session().locale())));
            } else {
                onEnd(CallError(CallError::Kind::Other, end.detail));
            }
            break;
        case StreamEnd::Kind::BadText: onEnd(CallError(CallError::Kind::Format, end.detail)); break;
        }
    };
    // The query is empty and the compact JSON is the whole input. `self` is filled right after
    // this call, which is why `fail` tests it before closing.
    StreamHandle handle = m_api.openLineStream("POST", QStringLiteral("/api/ai/catalogue/stream"), {},
                                               QJsonDocument(body).toJson(QJsonDocument::Compact), ctx, std::move(sink));
    *self = handle.stream();
    return handle;
}

// ---- The public catalogue -------------------------------------------------------

CallHandle ProductsApi::fetchCatalogLinks(QObject *ctx, Callback<CatalogLinks> cb) {
    // The language is captured when the call is made, so changing it while the answer is under way
    // does not alter the links.
    return m_api.send<CatalogLinks>(ApiRequest::post(QStringLiteral("/api/products/catalog-link")), ctx, std::move(cb),
                                    [lang = m_api.session().locale()](const ApiAnswer &a) {
                                        const JsonReader &r = a.expect(200);
                                        const QString url = r.requiredText("url");
                                        // Starts a query of its own, so the addresses it is added
                                        // to must not already have one.
                                        const QString suffix = QStringLiteral("?lang=") + lang;
                                        CatalogLinks links;
                                        links.list = url + suffix;
                                        // A missing "pdfUrl" or "qrUrl" is derived from the main
                                        // address. With U as "url" and es as the language, the
                                        // results are U?lang=es, U/pdf?lang=es and U/qr, the last
                                        // without a language.
                                        links.pdf = r.textOpt("pdfUrl").value_or(url + QStringLiteral("/pdf")) + suffix;
                                        links.qr = r.textOpt("qrUrl").value_or(url + QStringLiteral("/qr"));
                                        return links;
                                    });
}

CallHandle ProductsApi::fetchCatalogLink(QObject *ctx, Callback<QString> cb) {
    // Reuses fetchCatalogLinks and keeps only the list address; errors pass through unchanged. The
    // handle returned is that of the inner call, so it governs this one as well.
    return fetchCatalogLinks(ctx, [cb = std::move(cb)](Result<CatalogLinks> r) {
        if (!cb)
            return;
        if (r.ok())
            cb(r->list);
        else
            cb(r.error());
    });
}

CallHandle ProductsApi::downloadCatalogQr(QObject *ctx, Callback<DownloadedFile> cb) {
    // The image is taken as it comes, with no check of its content, and gets the upload time-out.
    return m_api.downloadFile(ApiRequest::get(QStringLiteral("/api/products/catalog-qr")).withTimeout(kUploadTimeout),
                              QStringLiteral("catalog-qr.png"), ApiService::FileCheck::None, ctx, std::move(cb));
}

CallHandle ProductsApi::downloadProductCatalogPdf(QObject *ctx, Callback<DownloadedFile> cb) {
    // The language goes through the query list here and not through a hand-made suffix.
    // FileCheck::Pdf asks for the content to be checked as a PDF, so that some other answer is not
    // kept as catalog.pdf.
    return m_api.downloadFile(ApiRequest::get(QStringLiteral("/api/products/catalog.pdf"),
                                              {{QStringLiteral("lang"), m_api.session().locale()}})
                                  .withTimeout(kUploadTimeout),
                              QStringLiteral("catalog.pdf"), ApiService::FileCheck::Pdf, ctx, std::move(cb));
}

// ---- Ways to get paid -----------------------------------------------------------

CallHandle ProductsApi::fetchPaymentMethods(QObject *ctx, Callback<QList<PaymentMethod>> cb) {
    // Asks for a cacheable answer, so the ways to pay can still be listed when the network fails.
    return m_api.send<QList<PaymentMethod>>(
        ApiRequest::cachedGet(QStringLiteral("/api/payment-methods")), ctx, std::move(cb),
        [](const ApiAnswer &a) { return a.expect(200).list<PaymentMethod>("items"); });
}

CallHandle ProductsApi::savePaymentMethod(const PaymentMethodForm &f, QObject *ctx, Callback<PaymentMethod> cb) {
    // Only "kind" is always given; the other fields depend on the way of paying and stay in the
    // body as null when unset.
    const QJsonObject body{
        {QStringLiteral("kind"), f.kind},
        {QStringLiteral("label"), endpoint::orNull(f.label)},
        {QStringLiteral("bankName"), endpoint::orNull(f.bankName)},
        {QStringLiteral("accountNumber"), endpoint::orNull(f.accountNumber)},
        {QStringLiteral("cci"), endpoint::orNull(f.cci)},
        {QStringLiteral("holder"), endpoint::orNull(f.holder)},
        {QStringLiteral("phone"), endpoint::orNull(f.phone)},
    };
    // Same rule as in saveProduct: an id means update, no id means create.
    ApiRequest req = f.id ? ApiRequest::put(paymentMethodPath(*f.id), body)
                          : ApiRequest::post(QStringLiteral("/api/payment-methods"), body);
    return m_api.send<PaymentMethod>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) {
        return PaymentMethod::fromJson(a.expect({200, 201}));
    });
}

// Works on a saved method only, as the path needs its id. A new method is therefore saved first
// and given its image with the id from that answer.
CallHandle ProductsApi::uploadPaymentMethodImage(qint64 id, const QString &filePath, QObject *ctx,
                                                 Callback<PaymentMethod> cb) {
    return m_api.send<PaymentMethod>(endpoint::imageUpload(paymentMethodPath(id) + QStringLiteral("/image"), filePath),
                                     ctx, std::move(cb),
                                     [](const ApiAnswer &a) { return PaymentMethod::fromJson(a.expect(200)); });
}

CallHandle ProductsApi::deletePaymentMethod(qint64 id, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(paymentMethodPath(id)), ctx, std::move(cb), [](const ApiAnswer &a) {
        // As in deleteProduct, the status is the whole answer.
        a.expect({200, 204});
    });
}
