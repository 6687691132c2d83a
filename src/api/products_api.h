#pragma once

#include "api/result.h"
#include "models/products.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
struct DownloadedFile;
class QObject;
class StreamHandle;

struct ProductFilter {
    bool activeOnly = false;
    std::optional<int> limit;
    QString query;
};

// The product that carries a scanned barcode, and which of its variants does.
struct BarcodeMatch {
    Product product;
    std::optional<qint64> variantId;
    friend bool operator==(const BarcodeMatch &, const BarcodeMatch &) = default;
};

// What a public product catalogue knows of a barcode.
struct BarcodeInfo {
    QString brand;
    bool hasImage = false; // photoFromBarcode can fetch a picture for it
    QString name;
    QString quantity;
    QString source;
    friend bool operator==(const BarcodeInfo &, const BarcodeInfo &) = default;
};

// A product as the product form saves it.
struct ProductForm {
    std::optional<qint64> id; // none: a new product
    QString name;
    std::optional<QString> sku;
    std::optional<QString> description;
    std::optional<QString> category;
    bool taxable = true;
    std::optional<QString> barcode;
    std::optional<qint64> packSize;
    std::optional<Cents> packPrice;
    std::optional<QString> packLabel;
    Cents salePrice;
    Cents costPrice;
    qint64 stockQty = 0; // only for a new product; stock changes through adjustStock
};

// The public catalogue's addresses, with the session language where they take one.
struct CatalogLinks {
    QString list;
    QString pdf;
    QString qr;
    friend bool operator==(const CatalogLinks &, const CatalogLinks &) = default;
};

struct PaymentMethodForm {
    std::optional<qint64> id; // none: a new one
    QString kind = QStringLiteral("qr");
    std::optional<QString> label;
    std::optional<QString> bankName;
    std::optional<QString> accountNumber;
    std::optional<QString> cci;
    std::optional<QString> holder;
    std::optional<QString> phone;
};

// The catalogue's calls: products with their stock, pictures and variants,
// the assistant's drafts, the public catalogue and the ways to get paid.
// Book-scoped: every call carries the session headers and the server answers
// for the active book. Reads marked "cached" answer from the answer cache
// when the network fails.
class ProductsApi {
public:
    explicit ProductsApi(ApiService &api) : m_api(api) {}

    // Products
    CallHandle fetchProducts(const ProductFilter &filter, QObject *ctx, Callback<QList<Product>> cb); // cached
    // The same, `first` shown the first products of a long catalogue (by
    // name) before the whole is in (ApiService::sendList).
    CallHandle fetchProducts(const ProductFilter &filter, QObject *ctx, std::function<void(QList<Product>)> first,
                             Callback<QList<Product>> cb); // cached
    // None for an unknown code (404).
    CallHandle productByBarcode(const QString &code, QObject *ctx, Callback<std::optional<BarcodeMatch>> cb);
    CallHandle saveProduct(const ProductForm &form, QObject *ctx, Callback<Product> cb);
    CallHandle deleteProduct(qint64 id, QObject *ctx, Callback<void> cb);
    // clientKey (IdempotencyKey) names the step: sent again, it moves the stock once. Empty sends none.
    CallHandle adjustStock(qint64 id, qint64 delta, const QString &clientKey, QObject *ctx, Callback<Product> cb);
    // Replaces the product's colour and size combinations.
    CallHandle putProductVariants(qint64 id, const QList<ProductVariant> &variants, QObject *ctx, Callback<Product> cb);
    CallHandle uploadProductImage(qint64 id, const QString &filePath, QObject *ctx, Callback<Product> cb);
    CallHandle deleteProductImage(qint64 id, QObject *ctx, Callback<Product> cb);
    // None when no catalogue picture exists for the code (404).
    CallHandle photoFromBarcode(qint64 id, const QString &barcode, QObject *ctx, Callback<std::optional<Product>> cb);
    // None for an unknown code (404).
    CallHandle lookupBarcode(const QString &code, QObject *ctx, Callback<std::optional<BarcodeInfo>> cb);
    CallHandle draftProduct(const std::optional<QString> &photoPath, const QString &prompt, QObject *ctx,
                            Callback<ProductDraft> cb);
    // The assistant's price list, streamed: each proposed product as it comes,
    // the closing notes of every "done" line, then `onEnd` once (no error: the
    // server closed the answer). No time-out. Dropping the handle or losing
    // `ctx` closes the stream and runs nothing more.
    StreamHandle draftCatalogueStream(const QString &brief, const QString &businessType, int count, QObject *ctx,
                                      std::function<void(ProductDraft)> onDraft,
                                      std::function<void(QString notes)> onNotes,
                                      std::function<void(std::optional<CallError>)> onEnd);
    // The public catalogue
    CallHandle fetchCatalogLinks(QObject *ctx, Callback<CatalogLinks> cb);
    CallHandle fetchCatalogLink(QObject *ctx, Callback<QString> cb);
    CallHandle downloadCatalogQr(QObject *ctx, Callback<DownloadedFile> cb);
    CallHandle downloadProductCatalogPdf(QObject *ctx, Callback<DownloadedFile> cb);
    // Ways to get paid
    CallHandle fetchPaymentMethods(QObject *ctx, Callback<QList<PaymentMethod>> cb); // cached
    CallHandle savePaymentMethod(const PaymentMethodForm &form, QObject *ctx, Callback<PaymentMethod> cb);
    CallHandle uploadPaymentMethodImage(qint64 id, const QString &filePath, QObject *ctx, Callback<PaymentMethod> cb);
    CallHandle deletePaymentMethod(qint64 id, QObject *ctx, Callback<void> cb);

private:
    ApiService &m_api;
};
