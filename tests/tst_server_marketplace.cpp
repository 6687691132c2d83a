/*
 * Drives a running server over HTTP and checks the public side of the marketplace: searching for
 * shops near a point, reading one shop's price list, and the map picture. Helpers build the
 * starting state through the server's own API: sign up, patch the book, add products, publish a
 * link. The last part of that link is the token that later opens the shop page. Each test builds
 * its own fixture, and so does each data row, so expected shop lists and counts can be exact.
 * Helpers that return a value report trouble as warnings, and the assertions sit in the test
 * methods.
 */
#include "support/money_literal.h"
#include "support/read_record.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "models/book.h"
#include "models/marketplace.h"

#include <httplib.h>

#include <QImage>
#include <QTest>
#include <QUrl>

using namespace standin;

namespace {

using Account = ServerFixture::Account;

// Around the demo's shop in Lince; one kilometre north is this many degrees.
constexpr double kCentreLat = -12.0867;
// Both centre values have six significant digits, the most that QString::arg writes for a double
// by default. A longer value would be rounded in searchPath but sent in full by openShop, and the
// measured distances would drift.
constexpr double kCentreLng = -77.0347;
// Holds for latitude alone, since a degree of longitude shrinks away from the equator. That is why
// openShop moves shops north or south and keeps the longitude fixed. Half a kilometre comes to
// about 0.0045 degrees.
constexpr double kDegreesPerKm = 1.0 / 111.195;

// What a test needs to go on working with an opened shop: the owner's account for changes, the
// link token for public pages, and the product ids in the order the names were given, so last()
// belongs to the last name.
struct Shop {
    Account owner;
    QString token;
    QList<qint64> productIds;
};

// Builds a complete product body that serves both POST and PUT; callers insert "active" when they
// need it. The default price of 10 is relied on by the search test, which expects 10.0 for each
// match.
QJsonObject product(const QString &name, double sale = 10, qint64 stock = 5, double cost = 0) {
    return QJsonObject{{QStringLiteral("name"), name},         {QStringLiteral("salePrice"), sale},
                       {QStringLiteral("costPrice"), cost},    {QStringLiteral("stockQty"), stock},
                       {QStringLiteral("taxable"), true},      {QStringLiteral("sku"), QJsonValue::Null},
                       {QStringLiteral("barcode"), QJsonValue::Null}};
}

// Sends just the keys given in body, for the account's own book, and hands back the whole answer.
// Callers that depend on the change compare the status; others look at the book afterwards.
ServerFixture::Answer patchBook(const ServerFixture &f, const Account &a, const QJsonObject &body) {
    return f.call("PATCH", QStringLiteral("/api/issue-to-track"), body, a.token, a.bookId);
}

// Returns the new product's id, or 0 when the answer carries none. QCOMPARE leaves a function with
// a plain return, which does not fit a function with a result, so a failure is logged here and
// shows up in the caller's checks.
qint64 addProduct(const ServerFixture &f, const Account &a, const QJsonObject &body) {
    const auto answer = f.call("POST", QStringLiteral("/api/products"), body, a.token, a.bookId);
    if (answer.status != 201)
        qWarning("product answered %d: %s", answer.status, answer.body.constData());
    return answer.json.value(QStringLiteral("id")).toInteger();
}

// Keeps what follows the last slash of the link, so a link ending in /m/catalog/abc gives "abc",
// with or without a host in front. An answer without a url gives an empty token.
QString publish(const ServerFixture &f, const Account &a) {
    const QString url =
        f.call("POST", QStringLiteral("/api/products/catalog-link"), {}, a.token, a.bookId).json.value("url").toString();
    return url.section(QLatin1Char('/'), -1);
}

// A listed shop kmNorth kilometres north of the centre, its price list published.
Shop openShop(ServerFixture &f, const QString &name, double kmNorth, const QStringList &products = {QStringLiteral("Agua")},
              const QJsonObject &settings = {}) {
    // The sign-up name doubles as the shop's shown name unless the settings carry a businessName.
    Shop shop;
    shop.owner = f.signUp(name);
    QJsonObject body{{QStringLiteral("latitude"), kCentreLat + kmNorth * kDegreesPerKm},
                     {QStringLiteral("longitude"), kCentreLng},
                     {QStringLiteral("listed"), true}};
    // Settings go in after the defaults, and insert replaces an existing key, so a caller can
    // override the position or "listed" as well as add new keys.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        body.insert(it.key(), it.value());
    const auto patched = patchBook(f, shop.owner, body);
    if (patched.status != 200)
        qWarning("settings answered %d: %s", patched.status, patched.body.constData());
    // An empty list leaves the shop without an active product, and then it is not live even though
    // its link exists. Publishing does not have to come after the products:
    // listingStateFollowsTheBook does it the other way round.
    for (const QString &p : products)
        shop.productIds << addProduct(f, shop.owner, product(p));
    shop.token = publish(f, shop.owner);
    return shop;
}

// rawQuery must already be percent-encoded. It is appended after the placeholders are filled,
// because arg would otherwise take a piece such as "%20" for a placeholder.
QString searchPath(double km, const QString &rawQuery = {}) {
    QString path = QStringLiteral("/m/search?lat=%1&lng=%2&km=%3").arg(kCentreLat).arg(kCentreLng).arg(km);
    if (!rawQuery.isEmpty())
        path += QStringLiteral("&q=") + rawQuery;
    return path;
}

// The address goes as written, "+" included, as the app's form encoding sends it.
QList<MarketplaceShop> searchShops(const ServerFixture &f, double km, const QString &rawQuery = {}) {
    // Uses its own client rather than the fixture's call, so that the encoding can be switched off
    // for this request.
    httplib::Client client("127.0.0.1", f.port());
    // With encoding on, the client could rewrite the escapes and the plus sign, and the rows that
    // tell "pan+de" from "pan%20de" would no longer test what they spell out.
    client.set_url_encode(false);
    const auto answer = client.Get(searchPath(km, rawQuery).toStdString());
    // The result is false when no response arrived at all, and 0 is logged then; otherwise the
    // server's own status is logged.
    if (!answer || answer->status != 200)
        qWarning("search answered %d", answer ? answer->status : 0);
    const JsonDocument doc = JsonDocument::parse(answer ? QByteArray::fromStdString(answer->body) : QByteArray());
    return JsonReader(doc.root()).list<MarketplaceShop>("items");
}

// Keeps the order of the answer, so comparing the names also checks the sorting.
QStringList namesOf(const QList<MarketplaceShop> &shops) {
    QStringList out;
    for (const MarketplaceShop &s : shops)
        out << s.name;
    return out;
}

// Asks the server again on each call, so it shows the stored state and not an earlier answer. If
// the account's book is not in the list, a default-constructed book comes back.
IssueToTrack bookOf(const ServerFixture &f, const Account &a) {
    const auto answer = f.call("GET", QStringLiteral("/api/issues-to-track"), {}, a.token);
    const JsonDocument doc = JsonDocument::parse(answer.body);
    for (const IssueToTrack &b : JsonReader(doc.root()).list<IssueToTrack>("items"))
        if (b.id == a.bookId)
            return b;
    return {};
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// of its own: it fills the table for the slot of the same name, which then runs once per row.
class ServerMarketplaceTest : public QObject {
    Q_OBJECT

private slots:
    void searchKeepsTheRadiusNearestFirst();
    void searchWordsMatchShopsAndProducts_data();
    void searchWordsMatchShopsAndProducts();
    void searchRefusesBadPlaces_data();
    void searchRefusesBadPlaces();
    void shopPageIsThePublishedPriceList();
    void shopPageRefusesWhatIsNotALiveShop();
    void publicAnswersCarryNothingPrivate();
    void listingStateFollowsTheBook();
    void memberCannotSaveTheListing();
    void mapIsAPictureOfThePoint();
    void demoListsShopsAroundTheDemoShop();
};

// Only live listings within the radius come back, nearest first, with the keys a card reads.
void ServerMarketplaceTest::searchKeepsTheRadiusNearestFirst() {
    // Shops are opened in the order 3.0, 0.5, -7.0 and -1.2 km, so an answer in order of creation
    // would fail. Negative values lie south, which checks that distance is measured without its
    // sign.
    ServerFixture f;
    openShop(f, QStringLiteral("Tres"), 3.0);
    const Shop near = openShop(f, QStringLiteral("Uno"), 0.5, {QStringLiteral("Agua"), QStringLiteral("Pan")},
                               {{QStringLiteral("delivers"), true}, {QStringLiteral("deliveryArea"), QStringLiteral("Lince")},
                                {QStringLiteral("listingBlurb"), QStringLiteral("Abarrotes")},
                                {QStringLiteral("themeColor"), QStringLiteral("blue")},
                                {QStringLiteral("location"), QStringLiteral("Av. Arequipa 1234")},
                                {QStringLiteral("businessName"), QStringLiteral("Bodega Uno S.A.C.")}});
    openShop(f, QStringLiteral("Siete"), -7.0);
    openShop(f, QStringLiteral("Dos"), -1.2);
    // Not live: unlisted, and listed without a published price list.
    const Shop unlisted = openShop(f, QStringLiteral("Oculta"), 0.2);
    // At 0.2 km this shop would head the list if unlisted shops were let through.
    QCOMPARE(patchBook(f, unlisted.owner, {{QStringLiteral("listed"), false}}).status, 200);
    // Sits exactly at the centre with an active product, so the link that is never published is
    // all it lacks.
    const Account unpublished = f.signUp(QStringLiteral("Sin lista"));
    patchBook(f, unpublished, {{QStringLiteral("latitude"), kCentreLat}, {QStringLiteral("longitude"), kCentreLng},
                               {QStringLiteral("listed"), true}});
    addProduct(f, unpublished, product(QStringLiteral("Agua")));

    // Of the live shops, those at 0.5, 1.2 and 3.0 km fit in the radius and the one at 7 km does
    // not.
    const QList<MarketplaceShop> within5 = searchShops(f, 5);
    QCOMPARE(namesOf(within5), QStringList({QStringLiteral("Bodega Uno S.A.C."), QStringLiteral("Dos"), QStringLiteral("Tres")}));
    // A hundredth of a kilometre, ten metres, leaves room for rounding in the coordinates and the
    // distance formula.
    QVERIFY(qAbs(within5.at(0).km - 0.5) < 0.01);
    QVERIFY(qAbs(within5.at(1).km - 1.2) < 0.01);
    const MarketplaceShop &first = within5.at(0);
    QCOMPARE(first.url, QStringLiteral("/m/catalog/") + near.token);
    QCOMPARE(first.token(), near.token);
    QCOMPARE(first.products, 2);
    QCOMPARE(first.description, std::optional<QString>(QStringLiteral("Abarrotes")));
    // The card's area is filled from the book's "location" setting; deliveryArea stays a field of
    // its own.
    QCOMPARE(first.area, std::optional<QString>(QStringLiteral("Av. Arequipa 1234")));
    QVERIFY(first.delivers);
    QCOMPARE(first.deliveryArea, std::optional<QString>(QStringLiteral("Lince")));
    // Taken from the first two words, "Bodega Uno"; the company suffix adds no letter.
    QCOMPARE(first.initials, QStringLiteral("BU"));
    // The setting was sent as the name "blue" and is read back as a packed number.
    QCOMPARE(first.colour, std::optional<quint32>(0xFF1A4E8A));
    QCOMPARE(first.currency, QStringLiteral("PEN"));
    QVERIFY(first.lat && first.lng);
    // Matches name the products that fit the searched words, and this search had none.
    QVERIFY(first.matches.isEmpty());

    // Ten kilometres brings in the shop 7 km to the south as the fourth.
    QCOMPARE(namesOf(searchShops(f, 10)).size(), 4);
    // The nearest live shop is 0.5 km away, so nothing fits. The two shops that are not live, at 0
    // and 0.2 km, do lie inside this circle, so an empty list also shows that they stay out.
    QCOMPARE(namesOf(searchShops(f, 0.4)), QStringList());
}

// Each row gives the query as it stands in the address, the shops expected, and the products
// listed as matches of the first shop.
void ServerMarketplaceTest::searchWordsMatchShopsAndProducts_data() {
    QTest::addColumn<QString>("rawQuery");
    QTest::addColumn<QStringList>("shops");
    QTest::addColumn<QStringList>("firstMatches");
    const QStringList none;
    QTest::newRow("product, case") << "YEMA" << QStringList{"Panadería La Espiga"} << QStringList{"Pan de Yema"};
    // %C3%A9 is "é" in UTF-8. This row and the next must give the same result, so accents are
    // ignored both in the typed words and in the stored names.
    QTest::newRow("product, accent typed") << "caf%C3%A9" << QStringList{"Cafetería"} << QStringList{"Café orgánico"};
    QTest::newRow("product, accent left out") << "cafe" << QStringList{"Cafetería"} << QStringList{"Café orgánico"};
    // A hit on the shop's name or blurb finds the shop without listing products, so the matches
    // stay empty here and in the next row.
    QTest::newRow("shop name, accents") << "PANADERIA" << QStringList{"Panadería La Espiga"} << none;
    QTest::newRow("blurb") << "bocaditos" << QStringList{"Panadería La Espiga"} << none;
    // "Pan francés" has "pan" but not "de", so it must not appear among the matches.
    QTest::newRow("space as plus") << "pan+de" << QStringList{"Panadería La Espiga"} << QStringList{"Pan de Yema"};
    QTest::newRow("space as %20") << "pan%20de" << QStringList{"Panadería La Espiga"} << QStringList{"Pan de Yema"};
    QTest::newRow("percent is literal") << "100%25" << QStringList{"Cafetería"} << QStringList{"Jugo 100% natural"};
    // Read as a wildcard for one character, "n_t" would fit the "nat" in "natural" and find the
    // café.
    QTest::newRow("underscore is literal") << "n_t" << none << none;
    QTest::newRow("nothing") << "ferreteria" << none << none;
    QTest::newRow("inactive product") << "escondido" << none << none;
}

// Words match the shop's name, its blurb or its active products, ignoring case and accents; "%" and "_" are themselves.
void ServerMarketplaceTest::searchWordsMatchShopsAndProducts() {
    QFETCH(QString, rawQuery);
    QFETCH(QStringList, shops);
    QFETCH(QStringList, firstMatches);
    ServerFixture f;
    openShop(f, QStringLiteral("Panadería La Espiga"), 0.3, {QStringLiteral("Pan de Yema"), QStringLiteral("Pan francés")},
             {{QStringLiteral("listingBlurb"), QStringLiteral("Tortas y bocaditos")}});
    const Shop cafe = openShop(f, QStringLiteral("Cafetería"), 0.6,
                               {QStringLiteral("Café orgánico"), QStringLiteral("Jugo 100% natural"), QStringLiteral("Escondido")});
    // A product is switched off by sending its full body again with "active" false; the name stays
    // the same, so a search would find it if inactive products counted.
    QJsonObject hidden = product(QStringLiteral("Escondido"));
    hidden.insert(QStringLiteral("active"), false);
    // The ids follow the order of the names passed to openShop, so the last one is "Escondido".
    QCOMPARE(f.call("PUT", QStringLiteral("/api/products/%1").arg(cafe.productIds.last()), hidden, cafe.owner.token,
                    cafe.owner.bookId)
                 .status,
             200);

    const QList<MarketplaceShop> found = searchShops(f, 5, rawQuery);
    QCOMPARE(namesOf(found), shops);
    // Rows that expect no shop end up with an empty list, on which first() must not be called.
    if (!found.isEmpty()) {
        QStringList matched;
        for (const MarketplaceMatch &m : found.first().matches)
            matched << m.name;
        // Compared as whole lists, so an extra match fails as well as a missing one.
        QCOMPARE(matched, firstMatches);
        for (const MarketplaceMatch &m : found.first().matches)
            QCOMPARE(m.price, 10.0_money);
    }
}

void ServerMarketplaceTest::searchRefusesBadPlaces_data() {
    QTest::addColumn<QString>("query");
    QTest::newRow("lat not a number") << "lat=abc&lng=-77&km=5";
    // Qt's number reader accepts "nan" and "inf". Every ordering comparison with NaN is false, so
    // a check written as "below -90 or above 90" would let it pass; finiteness has to be tested
    // separately.
    QTest::newRow("lat nan") << "lat=nan&lng=-77&km=5";
    QTest::newRow("lng inf") << "lat=-12&lng=inf&km=5";
    QTest::newRow("lat past the pole") << "lat=90.5&lng=-77&km=5";
    QTest::newRow("lng past 180") << "lat=-12&lng=181&km=5";
    QTest::newRow("km zero") << "lat=-12&lng=-77&km=0";
    QTest::newRow("km negative") << "lat=-12&lng=-77&km=-3";
    QTest::newRow("km too far") << "lat=-12&lng=-77&km=500.5";
    QTest::newRow("km missing") << "lat=-12&lng=-77";
}

// A place or radius that is not a finite number in range is refused with 400, whatever Qt's number reader takes;
// by its code alone, for the app to word (it sends no language).
void ServerMarketplaceTest::searchRefusesBadPlaces() {
    QFETCH(QString, query);
    ServerFixture f;
    const auto answer = f.call("GET", QStringLiteral("/m/search?") + query);
    QCOMPARE(answer.status, 400);
    // Accepts either code for any row, since the table holds both a missing parameter and
    // malformed or out-of-range ones. The body is printed on failure to show which code came.
    QVERIFY2(QStringList({"invalid_field", "missing_field"}).contains(answer.json.value("code").toString()),
             answer.body.constData());
    QVERIFY(!answer.json.contains("message"));
}

// The shop page is the published price list: active products, active variants with their own prices and counts, and the ways to pay.
void ServerMarketplaceTest::shopPageIsThePublishedPriceList() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Polos"), 0.5, {QStringLiteral("Vincha")},
                               {{QStringLiteral("delivers"), true}, {QStringLiteral("deliveryNote"), QStringLiteral("S/ 5")}});
    const Account &a = shop.owner;
    // Added after openShop has published the link, so the page must follow the book as it is now
    // and not a copy from the time of publishing.
    const qint64 polo = addProduct(f, a, product(QStringLiteral("Polo"), 25));
    // The first variant has no price and takes the product's 25, the second has its own 28 and no
    // stock, and the third is inactive. Stock is 3 + 0 + 9 = 12; the 5 given with the product
    // itself does not count.
    QJsonArray variants;
    variants.append(QJsonObject{{"colour", "Rojo"}, {"size", "S"}, {"stockQty", 3}});
    variants.append(QJsonObject{{"colour", "Azul"}, {"size", "M"}, {"stockQty", 0}, {"salePrice", 28}});
    variants.append(QJsonObject{{"colour", "Verde"}, {"size", "L"}, {"stockQty", 9}, {"active", false}});
    QCOMPARE(f.call("PUT", QStringLiteral("/api/products/%1/variants").arg(polo), QJsonObject{{"variants", variants}}, a.token,
                    a.bookId)
                 .status,
             200);
    const QJsonObject wallet{{"kind", "qr"}, {"label", "Yape"}, {"phone", "987 654 321"}, {"holder", "Ana"}};
    QCOMPARE(f.call("POST", QStringLiteral("/api/payment-methods"), wallet, a.token, a.bookId).status, 201);

    const auto answer = f.call("GET", QStringLiteral("/m/shop/") + shop.token);
    QCOMPARE(answer.status, 200);
    const MarketplaceCatalog c = read<MarketplaceCatalog>(answer.body);
    QCOMPARE(c.name, QStringLiteral("Polos"));
    QCOMPARE(c.token, shop.token);
    QVERIFY(c.delivers);
    QCOMPARE(c.deliveryNote, std::optional<QString>(QStringLiteral("S/ 5")));
    // Polo is expected in first place although Vincha was created before it; the checks below
    // depend on that position.
    QCOMPARE(c.items.size(), 2);
    const MarketplaceItem &p = c.items.at(0);
    QCOMPARE(p.name, QStringLiteral("Polo"));
    // The item's count is its variants' sum (the hidden colour included, as the catalogue counts it).
    QCOMPARE(p.stock, 12);
    // The inactive green variant is left out of the list even though its 9 pieces are in the sum
    // above.
    QCOMPARE(p.variants.size(), 2);
    QCOMPARE(p.variants.at(0).label, QStringLiteral("Rojo · S"));
    QCOMPARE(p.variants.at(0).price, 25.0_money);
    QCOMPARE(p.variants.at(0).stock, 3);
    QCOMPARE(p.variants.at(1).price, 28.0_money);
    // A variant that is sold out stays on the page with a count of 0.
    QCOMPARE(p.variants.at(1).stock, 0);
    QCOMPARE(c.payments.size(), 1);
    QCOMPARE(c.payments.at(0).label, QStringLiteral("Yape"));
    QVERIFY(c.payments.at(0).isQr());
    // The wallet's "phone" is read back through number(), with its spaces kept.
    QCOMPARE(c.payments.at(0).number(), std::optional<QString>(QStringLiteral("987 654 321")));

    // Narrowed by words, ignoring accents.
    const auto narrowed = read<MarketplaceCatalog>(f.call("GET", QStringLiteral("/m/shop/%1?q=VINCHA").arg(shop.token)).body);
    QCOMPARE(narrowed.items.size(), 1);
    QCOMPARE(narrowed.items.at(0).name, QStringLiteral("Vincha"));

    // Pictures are served under the shop's public path, to a buyer who is no member.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489000000"
                                               "0d49444154789c6360000002000001e221bc330000000049454e44ae426082");
    QCOMPARE(f.upload(QStringLiteral("/api/products/%1/image").arg(polo), {{"image", "p.png", png, "image/png"}}, a.token,
                      a.bookId)
                 .status,
             200);
    const auto pictured = read<MarketplaceCatalog>(f.call("GET", QStringLiteral("/m/shop/") + shop.token).body);
    // A missing picture becomes an empty text, which fails the prefix check below with a readable
    // message.
    const QString url = pictured.items.at(0).imageUrl.value_or(QString());
    QVERIFY2(url.startsWith(QStringLiteral("/m/catalog/") + shop.token + QStringLiteral("/products/")), qPrintable(url));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    // The buyer sends their own token and book id, so access comes from the shop's token in the
    // path and not from membership.
    QCOMPARE(f.call("GET", url, {}, buyer.token, buyer.bookId).status, 200);
}

// An unknown token, a text of another form and a shop that is no longer live all get 404 with the shop's code.
void ServerMarketplaceTest::shopPageRefusesWhatIsNotALiveShop() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Cerrada"), 0.5);
    // Shows that the page works first, so the 404 at the end can be put down to the unlisting.
    QCOMPARE(f.call("GET", QStringLiteral("/m/shop/") + shop.token).status, 200);
    // Includes the real token with one letter added, so a match on the beginning of a token is not
    // enough.
    for (const QString &token :
         {QString(43, QLatin1Char('A')), QStringLiteral("abc"), shop.token + QStringLiteral("x"), QStringLiteral("%27%20OR%201")}) {
        const auto answer = f.call("GET", QStringLiteral("/m/shop/") + token);
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.json.value("code").toString(), QStringLiteral("shop_not_found"));
    }
    // Unlisting takes effect on a token already handed out, and the answer is the same as for a
    // token that never existed.
    QCOMPARE(patchBook(f, shop.owner, {{QStringLiteral("listed"), false}}).status, 200);
    const auto closed = f.call("GET", QStringLiteral("/m/shop/") + shop.token);
    QCOMPARE(closed.status, 404);
    QCOMPARE(closed.json.value("code").toString(), QStringLiteral("shop_not_found"));
}

// The public answers hold what the listing publishes: no owner e-mail or name, no cost price.
void ServerMarketplaceTest::publicAnswersCarryNothingPrivate() {
    ServerFixture f;
    // The empty list suppresses the default product, so the one added next is the shop's only
    // product.
    const Shop shop = openShop(f, QStringLiteral("Privada"), 0.5, {});
    // The cost of 17.77 differs from the price and the stock, so finding it in an answer can only
    // mean that the cost got out.
    addProduct(f, shop.owner, product(QStringLiteral("Arroz"), 21, 4, 17.77));
    const QByteArray search = f.call("GET", searchPath(5, QStringLiteral("arroz"))).body;
    const QByteArray page = f.call("GET", QStringLiteral("/m/shop/") + shop.token).body;
    // Makes sure both answers really contain the product; an error or empty body would pass all
    // the checks for absence below.
    QVERIFY(search.contains("Arroz") && page.contains("Arroz"));
    // Searches the raw bytes, so a leak is found under whatever key and at whatever depth it sits.
    for (const QByteArray &body : {search, page}) {
        QVERIFY(!body.contains(shop.owner.email.toUtf8()));
        QVERIFY(!body.contains("17.77"));
        QVERIFY(!body.contains("cost"));
        QVERIFY(!body.contains("Test User"));
    }
}

// The book's answer works the listing out from the book as it is now, after every change of what it needs.
void ServerMarketplaceTest::listingStateFollowsTheBook() {
    ServerFixture f;
    const Account a = f.signUp(QStringLiteral("Tienda"));
    // Compares the stored state with the expected one; a null problem stands for no problem.
    // QCOMPARE returns from the lambda alone, so after a mismatch the test counts as failed but
    // still runs its later steps.
    auto expect = [&](bool live, const char *problem) {
        const IssueToTrack b = bookOf(f, a);
        QCOMPARE(b.listingLive, live);
        QCOMPARE(b.listingProblem, problem ? std::optional<QString>(QString::fromLatin1(problem)) : std::nullopt);
    };
    // A new book is not listed, yet it already reports what it would lack.
    expect(false, "catalog_missing");
    patchBook(f, a, {{QStringLiteral("listed"), true}});
    expect(false, "catalog_missing");
    publish(f, a);
    expect(false, "catalog_missing"); // a price list without an active product leads nowhere
    const qint64 id = addProduct(f, a, product(QStringLiteral("Agua")));
    // With a link and an active product the price list is complete, and the next gap is named.
    expect(false, "location_missing");
    patchBook(f, a, {{QStringLiteral("latitude"), kCentreLat}, {QStringLiteral("longitude"), kCentreLng}});
    expect(true, nullptr);
    QJsonObject off = product(QStringLiteral("Agua"));
    off.insert(QStringLiteral("active"), false);
    f.call("PUT", QStringLiteral("/api/products/%1").arg(id), off, a.token, a.bookId);
    expect(false, "catalog_missing");
    off.insert(QStringLiteral("active"), true);
    // Switching the product on again is enough to go live; the link does not have to be published
    // anew.
    f.call("PUT", QStringLiteral("/api/products/%1").arg(id), off, a.token, a.bookId);
    expect(true, nullptr);
    const auto unlisted = patchBook(f, a, {{QStringLiteral("listed"), false}});
    // The PATCH answer carries the listing state itself, so no second request is needed to see it.
    QCOMPARE(unlisted.json.value("listingLive").toBool(), false);
    // value() gives an undefined value for an absent key, and isNull() is false for that, so the
    // key must be present and null. Unlisted by choice with nothing lacking is not a problem.
    QVERIFY(unlisted.json.value("listingProblem").isNull());
    // An explicit null clears a coordinate, whereas leaving the key out keeps it.
    patchBook(f, a, {{QStringLiteral("listed"), true}, {QStringLiteral("latitude"), QJsonValue::Null},
                     {QStringLiteral("longitude"), QJsonValue::Null}});
    expect(false, "location_missing");
    f.call("DELETE", QStringLiteral("/api/products/%1").arg(id), {}, a.token, a.bookId);
    expect(false, "catalog_missing"); // both missing: the price list is named first
}

// Only the book's admins change its listing; a member's save is refused and changes nothing.
void ServerMarketplaceTest::memberCannotSaveTheListing() {
    ServerFixture f;
    const Account owner = f.signUp(QStringLiteral("Tienda"));
    const Account member = f.signUp(QStringLiteral("Casa"));
    f.addMember(owner.bookId, member.userId, false);
    // The member's token goes with the owner's book id, so the request targets the shared book and
    // not the member's own.
    const auto answer =
        f.call("PATCH", QStringLiteral("/api/issue-to-track"),
               {{QStringLiteral("listed"), true}, {QStringLiteral("listingBlurb"), QStringLiteral("x")}}, member.token,
               owner.bookId);
    QCOMPARE(answer.status, 403);
    // Read back as the owner, to see what is stored. A new book starts unlisted and without a
    // blurb, so both must still be so.
    const IssueToTrack b = bookOf(f, owner);
    QVERIFY(!b.listed);
    QVERIFY(!b.listingBlurb);
}

// The map is a 16:9 PNG at the asked width (capped), for a signed-in user, of a valid point only.
void ServerMarketplaceTest::mapIsAPictureOfThePoint() {
    ServerFixture f;
    const Account a = f.signUp();
    const auto answer = f.call("GET", QStringLiteral("/api/places/map?lat=-12.0867&lng=-77.0347&w=320"), {}, a.token);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, QByteArray("image/png"));
    const QImage image = QImage::fromData(answer.body, "PNG");
    // 320 * 9 / 16 = 180. Bytes that cannot be decoded give a null image of size 0 by 0, so this
    // check covers that case too.
    QCOMPARE(image.size(), QSize(320, 180));
    const QImage wide =
        QImage::fromData(f.call("GET", QStringLiteral("/api/places/map?lat=1&lng=2&w=90000"), {}, a.token).body, "PNG");
    // The width is cut to 1280 instead of the request being refused.
    QCOMPARE(wide.width(), 1280);
    // Valid coordinates but no token, so the refusal is about signing in.
    QCOMPARE(f.call("GET", QStringLiteral("/api/places/map?lat=-12&lng=-77")).status, 401);
    QCOMPARE(f.call("GET", QStringLiteral("/api/places/map?lat=nan&lng=-77"), {}, a.token).status, 400);
    QCOMPARE(f.call("GET", QStringLiteral("/api/places/map?lat=-12"), {}, a.token).status, 400);
}

// The demo's shop is listed with shops of other accounts around it, each with a price list to order from.
void ServerMarketplaceTest::demoListsShopsAroundTheDemoShop() {
    // Starts with the demo's own data, so no shop is opened here.
    ServerFixture f(ServerFixture::demoOptions());
    const QList<MarketplaceShop> near = searchShops(f, 5);
    // A lower bound, so the demo can gain shops without breaking the test; the names found are
    // printed on failure.
    QVERIFY2(near.size() >= 4, qPrintable(namesOf(near).join(", ")));
    QCOMPARE(near.first().name, QStringLiteral("Bodega Santa Rosa S.A.C."));
    // At least one demo shop has to lie between 5 and 10 km away, so that widening the radius
    // shows a difference.
    QVERIFY(namesOf(searchShops(f, 10)).size() > near.size());
    // Collected over all nearby shops: one with variants and one with payment methods is enough,
    // and they may be different shops. Products, by contrast, are required of each.
    bool variants = false, payments = false;
    for (const MarketplaceShop &s : near) {
        const auto answer = f.call("GET", QStringLiteral("/m/shop/") + s.token());
        QCOMPARE(answer.status, 200);
        const MarketplaceCatalog c = read<MarketplaceCatalog>(answer.body);
        QVERIFY(!c.items.isEmpty());
        payments = payments || !c.payments.isEmpty();
        for (const MarketplaceItem &i : c.items)
            variants = variants || !i.variants.isEmpty();
    }
    QVERIFY(variants && payments);
}

// Supplies main() and runs the class. As the Q_OBJECT class is defined in a source file, its
// generated .moc has to be included after it, or the meta-object is missing at link time.
QTEST_MAIN(ServerMarketplaceTest)
#include "tst_server_marketplace.moc"
