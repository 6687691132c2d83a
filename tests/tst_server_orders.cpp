#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "models/marketplace.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace standin;

namespace {

using Account = ServerFixture::Account;

constexpr double kLat = -12.0867;
constexpr double kLng = -77.0347;

struct Shop {
    Account owner;
    QString token;
    qint64 water = 0; // 3.50, 5 in stock
    qint64 shirt = 0; // 25.00 with variants
    qint64 red = 0;   // the shirt in red: 4 in stock
    qint64 blue = 0;  // in blue at 28.00: 0 in stock
};

ServerFixture::Answer call(const ServerFixture &f, const char *method, const QString &path, const Account &a,
                           const QJsonObject &body = {}) {
    return f.call(method, path, body, a.token, a.bookId);
}

qint64 addProduct(const ServerFixture &f, const Account &a, const QString &name, double price, qint64 stock) {
    return call(f, "POST", QStringLiteral("/api/products"), a,
                {{"name", name}, {"salePrice", price}, {"costPrice", 1}, {"stockQty", stock}, {"taxable", true}})
        .json.value("id")
        .toInteger();
}

Shop openShop(ServerFixture &f, const QString &name, bool delivers = true) {
    Shop s;
    s.owner = f.signUp(name);
    call(f, "PATCH", QStringLiteral("/api/issue-to-track"), s.owner,
         {{"latitude", kLat}, {"longitude", kLng}, {"listed", true}, {"delivers", delivers}});
    s.water = addProduct(f, s.owner, QStringLiteral("Agua"), 3.5, 5);
    s.shirt = addProduct(f, s.owner, QStringLiteral("Polo"), 25, 0);
    QJsonArray variants{QJsonObject{{"colour", "Rojo"}, {"stockQty", 4}},
                        QJsonObject{{"colour", "Azul"}, {"stockQty", 0}, {"salePrice", 28}}};
    call(f, "PUT", QStringLiteral("/api/products/%1/variants").arg(s.shirt), s.owner, {{"variants", variants}});
    call(f, "POST", QStringLiteral("/api/payment-methods"), s.owner,
         {{"kind", "qr"}, {"label", "Yape"}, {"phone", "987 654 321"}, {"holder", "Ana"}});
    s.token = call(f, "POST", QStringLiteral("/api/products/catalog-link"), s.owner)
                  .json.value("url")
                  .toString()
                  .section(QLatin1Char('/'), -1);
    const QJsonArray items =
        QJsonDocument::fromJson(f.call("GET", QStringLiteral("/m/shop/") + s.token).body).object().value("items").toArray();
    for (const QJsonValue &i : items)
        for (const QJsonValue &v : i.toObject().value("variants").toArray())
            (v.toObject().value("label").toString() == QStringLiteral("Rojo")
                 ? s.red
                 : s.blue) = v.toObject().value("id").toInteger();
    return s;
}

QJsonObject order(const Shop &s, const QJsonArray &items) {
    return QJsonObject{{"token", s.token},         {"items", items},
                       {"note", QJsonValue::Null}, {"paidWith", QJsonValue::Null},
                       {"fulfilment", "pickup"},   {"deliveryAddress", QJsonValue::Null},
                       {"lat", QJsonValue::Null},  {"lng", QJsonValue::Null}};
}

QJsonObject line(qint64 product, qint64 quantity, std::optional<qint64> variant = std::nullopt) {
    QJsonObject o{{"productId", product}, {"quantity", quantity}};
    if (variant)
        o.insert("variantId", *variant);
    return o;
}

Purchase readPurchase(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return Purchase::fromJson(JsonReader(doc.root()));
}

} // namespace

class ServerOrdersTest : public QObject {
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void pricesComeFromTheCatalogue();
    void voucherIsForTheTwoSides();
    void purchasesAreListedAndFiledByTheBuyer();
    void webOrderKeepsItsReceiptAndEscapesText();
    void repeatUnderOneKeyPlacesOneOrder();
};

void ServerOrdersTest::refusals_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("shop not live") << "unlisted" << 404 << "shop_not_found";
    QTest::newRow("unknown shop") << "token" << 404 << "shop_not_found";
    QTest::newRow("own shop") << "own" << 409 << "own_shop";
    QTest::newRow("product of another shop") << "foreign" << 409 << "product_unavailable";
    QTest::newRow("missing variant") << "novariant" << 409 << "variant_unavailable";
    QTest::newRow("variant of another product") << "wrongvariant" << 409 << "variant_unavailable";
    QTest::newRow("quantity 0") << "zero" << 409 << "not_enough_stock";
    QTest::newRow("above stock") << "many" << 409 << "not_enough_stock";
    QTest::newRow("variant out of stock") << "blue" << 409 << "not_enough_stock";
    QTest::newRow("no delivery") << "nodelivery" << 409 << "no_delivery";
    QTest::newRow("blank address") << "blank" << 400 << "address_missing";
    QTest::newRow("unknown way to pay") << "paid" << 400 << "unknown_payment_option";
    QTest::newRow("note too long") << "note" << 400 << "note_too_long";
    QTest::newRow("point out of range") << "point" << 400 << "invalid_field";
}

// Each refusal carries its code and a message, and records nothing.
void ServerOrdersTest::refusals() {
    QFETCH(QString, change);
    QFETCH(int, status);
    QFETCH(QString, code);
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Shop other = openShop(f, QStringLiteral("Otra"), false);
    Account buyer = f.signUp(QStringLiteral("Comprador"));
    QJsonObject body = order(shop, {line(shop.water, 2)});
    if (change == "unlisted")
        call(f, "PATCH", QStringLiteral("/api/issue-to-track"), shop.owner, {{"listed", false}});
    else if (change == "token")
        body["token"] = QString(43, QLatin1Char('A'));
    else if (change == "own")
        buyer = shop.owner;
    else if (change == "foreign")
        body["items"] = QJsonArray{line(other.water, 1)};
    else if (change == "novariant")
        body["items"] = QJsonArray{line(shop.shirt, 1)};
    else if (change == "wrongvariant")
        body["items"] = QJsonArray{line(shop.shirt, 1, other.red)};
    else if (change == "zero")
        body["items"] = QJsonArray{line(shop.water, 0)};
    else if (change == "many")
        body["items"] = QJsonArray{line(shop.water, 6)};
    else if (change == "blue")
        body["items"] = QJsonArray{line(shop.shirt, 1, shop.blue)};
    else if (change == "nodelivery") {
        body = order(other, {line(other.water, 1)});
        body["fulfilment"] = "delivery";
        body["deliveryAddress"] = "Av. Arequipa 1";
    } else if (change == "blank") {
        body["fulfilment"] = "delivery";
        body["deliveryAddress"] = "   ";
    } else if (change == "paid")
        body["paidWith"] = "Plin";
    else if (change == "note")
        body["note"] = QString(501, QLatin1Char('x'));
    else if (change == "point") {
        body["fulfilment"] = "delivery";
        body["deliveryAddress"] = "Av. Arequipa 1";
        body["lat"] = 91;
        body["lng"] = 0;
    }
    const auto answer = call(f, "POST", QStringLiteral("/api/purchases"), buyer, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json.value("code").toString(), code);
    QVERIFY(!answer.json.value("message").toString().isEmpty());
    const auto list = call(f, "GET", QStringLiteral("/api/purchases"), buyer);
    QCOMPARE(list.json.value("items").toArray().size(), 0);
}

// Prices are the catalogue's whatever the body says, and the order keeps them
// after the catalogue changes; the buyer's name and phone come from the account.
void ServerOrdersTest::pricesComeFromTheCatalogue() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    QJsonObject body = order(shop, {line(shop.water, 2), line(shop.shirt, 3, shop.red)});
    QJsonArray items = body["items"].toArray();
    QJsonObject cheap = items[0].toObject();
    cheap.insert("price", 0.01);
    items[0] = cheap;
    body["items"] = items;
    body["note"] = "  Sin bolsa  ";
    body["paidWith"] = "Yape";
    body["fulfilment"] = "delivery";
    body["deliveryAddress"] = " Av. Arequipa 1 ";
    body["lat"] = kLat;
    body["lng"] = kLng;
    const auto placed = call(f, "POST", QStringLiteral("/api/purchases"), buyer, body);
    QCOMPARE(placed.status, 201);
    const Purchase p = readPurchase(placed.body);
    QCOMPARE(p.total, 2 * 3.5 + 3 * 25.0);
    QCOMPARE(p.status, QStringLiteral("pending"));
    QCOMPARE(p.shop, QStringLiteral("Tienda"));
    QCOMPARE(p.deliveryAddress, std::optional<QString>(QStringLiteral("Av. Arequipa 1")));
    QCOMPARE(p.items.size(), 2);
    QCOMPARE(p.items.at(1).label(), QStringLiteral("Polo · Rojo"));

    // The catalogue changes; the order reads the same.
    call(f, "PUT", QStringLiteral("/api/products/%1").arg(shop.water), shop.owner,
         {{"name", "Agua mineral"}, {"salePrice", 9}, {"costPrice", 1}, {"stockQty", 5}, {"taxable", true}});
    const QJsonArray listed = call(f, "GET", QStringLiteral("/api/purchases"), buyer).json.value("items").toArray();
    QCOMPARE(listed.size(), 1);
    const Purchase again = readPurchase(QJsonDocument(listed.first().toObject()).toJson());
    QCOMPARE(again.total, p.total);
    QCOMPARE(again.items.first().name, QStringLiteral("Agua"));
    // Stock does not move at placement.
    const QJsonArray page = QJsonDocument::fromJson(f.call("GET", QStringLiteral("/m/shop/") + shop.token).body)
                                .object()
                                .value("items")
                                .toArray();
    for (const QJsonValue &i : page)
        if (i.toObject().value("id").toInteger() == shop.water)
            QCOMPARE(i.toObject().value("stock").toInteger(), 5);
}

// The proof is stored under a generated name and served to the buyer and the
// shop's members only; a PDF comes as an attachment.
void ServerOrdersTest::voucherIsForTheTwoSides() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    const Account stranger = f.signUp(QStringLiteral("Extraño"));
    const Account member = f.signUp(QStringLiteral("Ayudante"));
    f.addMember(shop.owner.bookId, member.userId, false);
    const qint64 id = call(f, "POST", QStringLiteral("/api/purchases"), buyer, order(shop, {line(shop.water, 1)}))
                          .json.value("id")
                          .toInteger();
    const QByteArray pdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
    const QString path = QStringLiteral("/api/purchases/%1/voucher").arg(id);
    QCOMPARE(
        f.upload(path, {{"voucher", "../../pago.pdf", pdf, "application/pdf"}}, stranger.token, stranger.bookId).status,
        404);
    const auto uploaded = f.upload(path, {{"voucher", "../../pago.pdf", pdf, "application/pdf"}}, buyer.token,
                                   buyer.bookId);
    QCOMPARE(uploaded.status, 200);
    QCOMPARE(uploaded.json.value("voucherUrl").toString(), path);
    struct Reader {
        const Account *who;
        int status;
    };
    for (const Reader &r : {Reader{&buyer, 200}, Reader{&shop.owner, 200}, Reader{&member, 200}, Reader{&stranger, 404}}) {
        const auto got = f.call("GET", path, {}, r.who->token);
        QCOMPARE(got.status, r.status);
        if (r.status == 200)
            QCOMPARE(got.body, pdf);
    }
    QCOMPARE(f.call("GET", path).status, 401);
    // Kept under a generated name, never the one the client sent.
    QDirIterator files(f.dataDir(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        QVERIFY(!files.next().contains(QStringLiteral("pago")));
}

// Newest first, split by the buyer's filed mark, which the shop's side never sees.
void ServerOrdersTest::purchasesAreListedAndFiledByTheBuyer() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    QList<qint64> ids;
    for (int i = 0; i < 2; ++i)
        ids << call(f, "POST", QStringLiteral("/api/purchases"), buyer, order(shop, {line(shop.water, 1)}))
                   .json.value("id")
                   .toInteger();
    auto listed = [&](bool archived) {
        const auto a = call(
            f, "GET", archived ? QStringLiteral("/api/purchases?archived=1") : QStringLiteral("/api/purchases"), buyer);
        QList<qint64> out;
        for (const QJsonValue &v : a.json.value("items").toArray())
            out << v.toObject().value("id").toInteger();
        return std::make_pair(out, a.json.value("archived").toInteger());
    };
    QCOMPARE(listed(false).first, QList<qint64>({ids[1], ids[0]}));
    const auto filed = call(f, "POST", QStringLiteral("/api/purchases/%1/archive").arg(ids[0]), buyer,
                            {{"archived", true}});
    QCOMPARE(filed.status, 200);
    QVERIFY(!filed.json.value("archivedAt").isNull());
    QCOMPARE(listed(false).first, QList<qint64>({ids[1]}));
    QCOMPARE(listed(true), std::make_pair(QList<qint64>({ids[0]}), qint64(1)));
    QCOMPARE(
        call(f, "POST", QStringLiteral("/api/purchases/%1/archive").arg(ids[0]), shop.owner, {{"archived", false}}).status,
        404);
    call(f, "POST", QStringLiteral("/api/purchases/%1/archive").arg(ids[0]), buyer, {{"archived", false}});
    QCOMPARE(listed(false).first.size(), 2);
}

// A customer of the public page orders with a receipt: it is the order's
// receipt, never its voucher, and the order's page shows every text as text.
void ServerOrdersTest::webOrderKeepsItsReceiptAndEscapesText() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489000000"
                                               "0d49444154789c6360000002000001e221bc330000000049454e44ae426082");
    const QString form = QStringLiteral("/m/catalog/%1/order").arg(shop.token);
    QCOMPARE(f.call("GET", form).status, 200);
    const auto placed = f.upload(
        form, {{"qty_" + QByteArray::number(shop.water), {}, "2", {}},
               {"qty_" + QByteArray::number(shop.shirt) + "_" + QByteArray::number(shop.red), {}, "1", {}},
               {"name", {}, "<b>x</b>", {}},
               {"phone", {}, "999", {}},
               {"fulfilment", {}, "pickup", {}},
               {"paidWith", {}, "Yape", {}},
               {"receipt", "pago.png", png, "image/png"}});
    QCOMPARE(placed.status, 303);
    const QString page =
        QString::fromUtf8(placed.body).section(QStringLiteral("href=\""), 1).section(QLatin1Char('"'), 0, 0);
    QVERIFY2(page.startsWith(QStringLiteral("/m/orders/")), qPrintable(page));
    const auto shown = f.call("GET", page);
    QCOMPARE(shown.status, 200);
    QVERIFY(shown.body.contains("&lt;b&gt;x&lt;/b&gt;"));
    QVERIFY(!shown.body.contains("<b>x</b>"));
    QVERIFY(shown.body.contains("32.00"));
    Db &db = f.server().context()->db();
    const auto row = db.queryOne(
        "SELECT receipt_file_id, voucher_file_id, buyer_user_id, total_cents FROM customer_orders");
    QVERIFY(row && !row->isNull("receipt_file_id") && row->isNull("voucher_file_id") && row->isNull("buyer_user_id"));
    QCOMPARE(row->integer("total_cents"), 3200);
    // Checked like the app's orders: above the stock is refused and records nothing.
    const auto refused = f.upload(form,
                                  {{"qty_" + QByteArray::number(shop.water), {}, "9", {}}, {"name", {}, "Ana", {}}});
    QCOMPARE(refused.status, 409);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customer_orders"), 1);
    QCOMPARE(f.call("GET", QStringLiteral("/m/orders/") + QString(43, QLatin1Char('A'))).status, 404);
}

// An order sent again under its client key after the answer was lost is the
// order placed the first time: 200 with the same order, one order for the
// shop. Another key is another order; a key of another form is refused.
void ServerOrdersTest::repeatUnderOneKeyPlacesOneOrder() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    const QJsonObject body = order(shop, {line(shop.water, 2), line(shop.shirt, 1, shop.red)});
    auto place = [&](const QByteArray &key) {
        return f.call("POST", QStringLiteral("/api/purchases"), body, buyer.token, buyer.bookId,
                      {{"Idempotency-Key", key}});
    };
    auto orders = [&] {
        return f.server().context()->db().scalar("SELECT COUNT(*) FROM customer_orders WHERE issue_to_track_id = ?",
                                                 {shop.owner.bookId});
    };
    const auto first = place("k-1");
    QCOMPARE(first.status, 201);
    const auto again = place("k-1");
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json, first.json);
    QCOMPARE(orders(), 1);
    QCOMPARE(place("k-2").status, 201);
    QCOMPARE(orders(), 2);
    QCOMPARE(place("no spaces allowed").status, 400);
    QCOMPARE(orders(), 2);
}

QTEST_MAIN(ServerOrdersTest)
#include "tst_server_orders.moc"
