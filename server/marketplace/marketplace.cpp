// The public marketplace: the directory of listed shops near a point and each
// shop's price list, read by anyone without signing in. A shop is a book
// whose listing is live (marketplace/listing.h); it is named by the token of
// its published price list, so the shared catalogue link and the marketplace
// page lead to one shop. The answers carry only what a listing publishes: no
// member, no e-mail, no cost price.

#include "core/api_router.h"
#include "core/area_hooks.h"
#include "core/catalogue.h"
#include "core/db.h"
#include "core/distance.h"
#include "core/json_text.h"
#include "core/palettes.h"
#include "core/payment_methods.h"
#include "core/query_terms.h"
#include "marketplace/listing.h"
#include "marketplace/market_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace standin::marketplace {

namespace {

constexpr double kMaxRadiusKm = 500;
constexpr double kEarthRadiusKm = 6371.0;
constexpr int kMaxMatchesPerShop = 5; // a card shows a few of the products that matched

double queryNumber(const ApiRequest &rq, const char *key, double low, double high, bool lowIncluded) {
    if (!rq.hasQuery(key))
        throw ApiError(400, QStringLiteral("missing_field"),
                       Bilingual{QStringLiteral("Falta la ubicación o la distancia de la búsqueda."),
                                 QStringLiteral("The search needs a place and a distance.")},
                       QString::fromLatin1(key));
    bool ok = false;
    // toDouble takes "nan" and "inf" too: only a finite number in range passes.
    const double value = rq.query(key).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value > high || value < low || (!lowIncluded && value == low))
        throw ApiError(400, QStringLiteral("invalid_field"),
                       Bilingual{QStringLiteral("La ubicación o la distancia de la búsqueda no son válidas."),
                                 QStringLiteral("The search's place or distance is not valid.")},
                       QString::fromLatin1(key));
    return value;
}

// Every point within km of the centre lies in the box: its latitudes, and its
// longitudes as one or two closed ranges (two when the box crosses the 180th
// meridian), or all of them near a pole.
struct SearchBox {
    double latMin = 0;
    double latMax = 0;
    std::vector<std::pair<double, double>> lngRanges;
};

SearchBox boxAround(double lat, double lng, double km) {
    constexpr double kDeg = 180.0 / M_PI;
    const double angle = km / kEarthRadiusKm; // radians of arc
    SearchBox box;
    box.latMin = lat - angle * kDeg;
    box.latMax = lat + angle * kDeg;
    if (box.latMin <= -90 || box.latMax >= 90) {
        box.latMin = std::max(box.latMin, -90.0);
        box.latMax = std::min(box.latMax, 90.0);
        box.lngRanges = {{-180.0, 180.0}};
        return box;
    }
    const double spread = std::sin(angle) / std::cos(lat / kDeg);
    if (spread >= 1) {
        box.lngRanges = {{-180.0, 180.0}};
        return box;
    }
    const double dLng = std::asin(spread) * kDeg;
    const double lo = lng - dLng, hi = lng + dLng;
    if (lo < -180)
        box.lngRanges = {{lo + 360, 180.0}, {-180.0, hi}};
    else if (hi > 180)
        box.lngRanges = {{lo, 180.0}, {-180.0, hi - 360}};
    else
        box.lngRanges = {{lo, hi}};
    return box;
}

// Two letters for the badge: the first of the first two words that begin
// with a letter or a digit, in capitals.
QString initialsOf(const QString &name) {
    QString out;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!word.front().isLetterOrNumber())
            continue;
        out += word.front().toUpper();
        if (out.size() == 2)
            break;
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

QString shopUrl(const QString &token) { return QStringLiteral("/m/catalog/") + token; }

struct FoundMatch {
    QString name;
    qint64 cents = 0;
};

struct FoundShop {
    qint64 bookId = 0;
    double lat = 0;
    double lng = 0;
    double km = 0;
    bool nameHit = false;
    QString name;
    std::optional<QString> blurb;
    std::optional<QString> area;
    QString token;
    bool delivers = false;
    std::optional<QString> deliveryArea;
    qint64 products = 0;
    QString currency;
    QString theme;
    std::vector<FoundMatch> matches;
};

std::optional<QString> textOrNull(const DbCursor &c, int column) {
    return c.isNull(column) ? std::nullopt : std::optional(c.text(column));
}

void writeTextOrNull(JsonText &out, const std::optional<QString> &text) {
    if (text)
        out.string(*text);
    else
        out.null();
}

// Written straight as text: a 5 km answer in a city holds a thousand shops,
// and building them as Qt objects first cost more than finding them. Keys in
// QJsonObject's order.
std::string searchAnswer(const std::vector<FoundShop> &found) {
    JsonText out(found.size() * 360 + 16);
    out.beginObject();
    out.key("items");
    out.beginArray();
    for (const FoundShop &shop : found) {
        out.beginObject();
        out.key("area");
        writeTextOrNull(out, shop.area);
        out.key("colour");
        out.string(paletteMainColour(shop.theme));
        out.key("currency");
        out.string(shop.currency);
        out.key("delivers");
        out.boolean(shop.delivers);
        out.key("deliveryArea");
        writeTextOrNull(out, shop.deliveryArea);
        out.key("description");
        writeTextOrNull(out, shop.blurb);
        out.key("initials");
        out.string(initialsOf(shop.name));
        out.key("km");
        out.number(std::round(shop.km * 1000) / 1000);
        out.key("lat");
        out.number(shop.lat);
        out.key("lng");
        out.number(shop.lng);
        out.key("matches");
        out.beginArray();
        for (const FoundMatch &m : shop.matches) {
            out.beginObject();
            out.key("name");
            out.string(m.name);
            out.key("price");
            out.cents(m.cents);
            out.endObject();
        }
        out.endArray();
        out.key("name");
        out.string(shop.name);
        out.key("products");
        out.integer(shop.products);
        out.key("url");
        out.string(shopUrl(shop.token));
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return out.take();
}

void search(ApiRequest &rq, ApiReply &rp) {
    const double lat = queryNumber(rq, "lat", -90, 90, true);
    const double lng = queryNumber(rq, "lng", -180, 180, true);
    const double km = queryNumber(rq, "km", 0, kMaxRadiusKm, false);
    const QString words = fold(rq.formQuery("q").simplified()).left(200);

    const SearchBox box = boxAround(lat, lng, km);
    Db &db = rq.ctx().db();
    const auto lock = db.lock();
    // First the places alone, from the index: a box holds a quarter more
    // shops than the circle inside it, and only those within km are read.
    std::vector<FoundShop> found;
    QHash<qint64, size_t> byBook;
    QJsonArray near;
    eachListedPlaceIn(db, box.latMin, box.latMax, box.lngRanges, [&](const DbCursor &c) {
        FoundShop shop;
        shop.lat = c.real(1);
        shop.lng = c.real(2);
        shop.km = distanceKm(lat, lng, shop.lat, shop.lng);
        if (shop.km > km)
            return;
        shop.bookId = c.integer(0);
        near.append(shop.bookId);
        byBook.insert(shop.bookId, found.size());
        found.push_back(std::move(shop));
    });
    const QString nearIds = QString::fromUtf8(QJsonDocument(near).toJson(QJsonDocument::Compact));

    // The products are counted on an index of the live ones alone, not by
    // reading each product's row.
    std::vector<char> live(found.size(), 0);
    if (!found.empty())
        eachLiveShop(db, words, nearIds, [&](const DbCursor &c) {
            const size_t at = byBook.value(c.integer(0));
            FoundShop &shop = found[at];
            live[at] = 1;
            shop.name = c.text(1);
            shop.blurb = textOrNull(c, 2);
            shop.area = textOrNull(c, 3);
            shop.delivers = c.integer(4) != 0;
            shop.deliveryArea = textOrNull(c, 5);
            shop.currency = c.text(6);
            shop.theme = c.text(7);
            shop.token = c.text(8);
            shop.products = c.integer(9);
            shop.nameHit = words.isEmpty() || c.integer(10) != 0;
        });

    if (!words.isEmpty() && !found.empty()) {
        products::eachNameMatch(db, nearIds, words, [&](const products::NameMatch &m) {
            FoundShop &shop = found[byBook.value(m.bookId)];
            if (shop.matches.size() < size_t(kMaxMatchesPerShop))
                shop.matches.push_back({m.name, m.salePrice});
        });
    }

    std::vector<FoundShop> shown;
    shown.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        if (live[i] && (found[i].nameHit || !found[i].matches.empty()))
            shown.push_back(std::move(found[i]));
    std::sort(shown.begin(), shown.end(),
              [](const FoundShop &a, const FoundShop &b) { return a.km != b.km ? a.km < b.km : a.bookId < b.bookId; });
    rp.jsonText(searchAnswer(shown));
}

// ---- one shop's price list

[[noreturn]] void shopNotFound() {
    throw ApiError(404, QStringLiteral("shop_not_found"),
                   Bilingual{QStringLiteral("Esta tienda no está en el Marketplace."),
                             QStringLiteral("This shop is not in the Marketplace.")});
}

QJsonArray variantsOf(const products::ProductFacts &product) {
    QJsonArray out;
    for (const products::VariantFacts &v : product.variants)
        if (v.active)
            out.append(QJsonObject{
                {QStringLiteral("id"), v.id},
                {QStringLiteral("label"), v.name},
                {QStringLiteral("price"), centsJson(v.price)},
                {QStringLiteral("stock"), std::max<qint64>(0, v.stock)},
            });
    return out;
}

QJsonArray itemsOf(Db &db, qint64 bookId, const QString &token, const QString &words) {
    QJsonArray items;
    for (const products::ProductFacts &p : products::onSale(db, bookId, words))
        items.append(QJsonObject{
            {QStringLiteral("id"), p.id},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("description"),
             p.description.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(p.description)},
            {QStringLiteral("price"), centsJson(p.salePrice)},
            // With colours and sizes this is the sum of their counts (the stock rule of the product store).
            {QStringLiteral("stock"), std::max<qint64>(0, p.stock)},
            {QStringLiteral("imageUrl"),
             p.imageFileId == 0
                 ? QJsonValue(QJsonValue::Null)
                 : QJsonValue(shopUrl(token) + QStringLiteral("/products/%1/image?v=%2").arg(p.id).arg(p.imageFileId))},
            {QStringLiteral("variants"), variantsOf(p)},
        });
    return items;
}

QJsonArray paymentsOf(Db &db, qint64 bookId, const QString &token) {
    auto orNull = [](const QString &v) { return v.trimmed().isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(v); };
    QJsonArray out;
    for (const payment_methods::PaymentMethodRow &m : payment_methods::methodsOf(db, bookId)) {
        // A wallet has no account number: its phone is where the buyer pays.
        const QString number = m.fields.accountNumber.trimmed().isEmpty() ? m.fields.phone : m.fields.accountNumber;
        out.append(QJsonObject{
            {QStringLiteral("id"), m.id},
            {QStringLiteral("kind"), m.fields.kind},
            {QStringLiteral("label"), m.fields.label},
            {QStringLiteral("holder"), orNull(m.fields.holder)},
            {QStringLiteral("bankName"), orNull(m.fields.bankName)},
            {QStringLiteral("accountNumber"), orNull(number)},
            {QStringLiteral("cci"), orNull(m.fields.cci)},
            {QStringLiteral("imageUrl"),
             m.imageFileId > 0 ? QJsonValue(shopUrl(token) +
                                            QStringLiteral("/payment-methods/%1/image?v=%2").arg(m.id).arg(m.imageFileId))
                               : QJsonValue(QJsonValue::Null)},
        });
    }
    return out;
}

void shopPage(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const QString token = rq.param(1);
    const auto lock = db.lock();
    const qint64 bookId = products::bookOfCatalogueToken(db, token);
    if (bookId == 0)
        shopNotFound();
    const auto book = liveShopRow(db, bookId);
    if (!book)
        shopNotFound();
    rp.json(QJsonObject{
        {QStringLiteral("name"), book->text("shop_name")},
        {QStringLiteral("currency"), book->text("currency")},
        {QStringLiteral("delivers"), book->flag("delivers")},
        {QStringLiteral("deliveryArea"), book->textOrNull("delivery_area")},
        {QStringLiteral("deliveryNote"), book->textOrNull("delivery_note")},
        {QStringLiteral("token"), token},
        {QStringLiteral("description"), book->textOrNull("listing_blurb")},
        {QStringLiteral("area"), book->textOrNull("location")},
        {QStringLiteral("url"), shopUrl(token)},
        {QStringLiteral("items"), itemsOf(db, bookId, token, fold(rq.formQuery("q").simplified()).left(200))},
        {QStringLiteral("payments"), paymentsOf(db, bookId, token)},
    });
}

} // namespace

// The search keys' triggers (marketplace/listing.cpp) watch the books' table,
// which the books area makes before this one starts; the products' name keys
// are the products area's own.
TARVIK_SERVER_AREA(shops) {
    area.schema(schema());
    setListingSql({listingLiveSql(), listingProblemSql()});
    ApiRouter &r = area.routes();
    r.get("/m/search", Access::Public, search);
    r.get(R"(/m/shop/([^/]+))", Access::Public, shopPage);
}

} // namespace standin::marketplace
