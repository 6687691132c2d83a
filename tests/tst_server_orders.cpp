#include "support/money_literal.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "models/marketplace.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace standin;

namespace {

using Account = ServerFixture::Account;

// Used both for the shop and for the buyer's delivery point, which therefore lie at the same spot.
constexpr double kLat = -12.0867;
constexpr double kLng = -77.0347;

// What openShop() made. The stock and prices noted here are what the tests calculate with, so
// changing openShop() means going over their totals and limits too.
struct Shop {
    Account owner;
    QString token;
    qint64 water = 0; // 3.50, 5 in stock
    qint64 shirt = 0; // 25.00 with variants
    qint64 red = 0;   // the shirt in red: 4 in stock
    qint64 blue = 0;  // in blue at 28.00: 0 in stock
};

// Sends the request as the account, in the book that its bookId names. To act in another book,
// pass a copy of the account with bookId changed.
ServerFixture::Answer call(const ServerFixture &f, const char *method, const QString &path, const Account &a,
                           const QJsonObject &body = {}) {
    return f.call(method, path, body, a.token, a.bookId);
}

// The cost is fixed at 1 because the tests look at sale prices alone. The status is not checked,
// and a refused product gives the id 0.
qint64 addProduct(const ServerFixture &f, const Account &a, const QString &name, double price, qint64 stock) {
    return call(f, "POST", QStringLiteral("/api/products"), a,
                {{"name", name}, {"salePrice", price}, {"costPrice", 1}, {"stockQty", stock}, {"taxable", true}})
        .json.value("id")
        .toInteger();
}

// The order of steps matters: products come before their variants, and the link before the public
// page that is read with its token. Pass false for delivers to get a shop that only hands over at
// its door.
Shop openShop(ServerFixture &f, const QString &name, bool delivers = true) {
    Shop s;
    s.owner = f.signUp(name);
    // Only a listed shop can be ordered from; the tests that need a closed one set listed to false
    // afterwards.
    call(f, "PATCH", QStringLiteral("/api/issue-to-track"), s.owner,
         {{"latitude", kLat}, {"longitude", kLng}, {"listed", true}, {"delivers", delivers}});
    s.water = addProduct(f, s.owner, QStringLiteral("Agua"), 3.5, 5);
    // The shirt has no stock of its own, because its stock is counted per variant.
    s.shirt = addProduct(f, s.owner, QStringLiteral("Polo"), 25, 0);
    // Red names no price and so sells at the shirt's 25, while blue overrides it with 28 and is
    // out of stock from the start.
    QJsonArray variants{QJsonObject{{"colour", "Rojo"}, {"stockQty", 4}},
                        QJsonObject{{"colour", "Azul"}, {"stockQty", 0}, {"salePrice", 28}}};
    call(f, "PUT", QStringLiteral("/api/products/%1/variants").arg(s.shirt), s.owner, {{"variants", variants}});
    // The label given here is the one that orders may name in paidWith; a label that the shop does
    // not have is refused.
    call(f, "POST", QStringLiteral("/api/payment-methods"), s.owner,
         {{"kind", "qr"}, {"label", "Yape"}, {"phone", "987 654 321"}, {"holder", "Ana"}});
    s.token = call(f, "POST", QStringLiteral("/api/products/catalog-link"), s.owner)
                  .json.value("url")
                  .toString()
                  .section(QLatin1Char('/'), -1);
    // The variants' ids are read from the public shop data, where a buyer's app would find them,
    // since the answer to the PUT is not used.
    const QJsonArray items =
        QJsonDocument::fromJson(f.call("GET", QStringLiteral("/m/shop/") + s.token).body).object().value("items").toArray();
    // The conditional picks which field to assign to. Whatever is not labelled "Rojo" lands in
    // blue, so a third variant would overwrite it.
    for (const QJsonValue &i : items)
        for (const QJsonValue &v : i.toObject().value("variants").toArray())
            (v.toObject().value("label").toString() == QStringLiteral("Rojo")
                 ? s.red
                 : s.blue) = v.toObject().value("id").toInteger();
    return s;
}

// A complete pickup order that the server accepts, with the unused fields sent as explicit nulls.
// Tests replace single fields, so that a refusal has one cause.
QJsonObject order(const Shop &s, const QJsonArray &items) {
    return QJsonObject{{"token", s.token},         {"items", items},
                       {"note", QJsonValue::Null}, {"paidWith", QJsonValue::Null},
                       {"fulfilment", "pickup"},   {"deliveryAddress", QJsonValue::Null},
                       {"lat", QJsonValue::Null},  {"lng", QJsonValue::Null}};
}

// The variant is left out altogether when not given, not sent as null; the missing variant case in
// refusals() depends on that.
QJsonObject line(qint64 product, qint64 quantity, std::optional<qint64> variant = std::nullopt) {
    QJsonObject o{{"productId", product}, {"quantity", quantity}};
    if (variant)
        o.insert("variantId", *variant);
    return o;
}

// Reads the answer with the app's own model, so a field that the server names or types differently
// from what the app expects shows up as a wrong value.
Purchase readPurchase(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return Purchase::fromJson(JsonReader(doc.root()));
}

CustomerOrder readOrder(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return CustomerOrder::fromJson(JsonReader(doc.root()));
}

// Prints the refusal instead of failing, because QCOMPARE returns without a value and cannot be
// used in a function that returns one. The id is then 0.
qint64 place(const ServerFixture &f, const Account &buyer, const QJsonObject &body) {
    const auto placed = call(f, "POST", QStringLiteral("/api/purchases"), buyer, body);
    if (placed.status != 201)
        qWarning() << placed.body;
    return placed.json.value("id").toInteger();
}

// The seller's list as the app reads it, with its two counts.
struct SellerList {
    QList<CustomerOrder> items;
    // Counts the book's filed orders even when the list leaves them out: after one of two is
    // filed, the default list has one item and this is 1.
    qint64 archived = 0;
    qint64 pending = 0;
};
// The query is appended as it stands, so it must bring its own question mark, as in "?archived=1".
SellerList sellerList(const ServerFixture &f, const Account &a, const QString &query = {}) {
    const auto got = call(f, "GET", QStringLiteral("/api/orders") + query, a);
    const JsonDocument doc = JsonDocument::parse(got.body);
    const JsonReader r(doc.root());
    return SellerList{r.list<CustomerOrder>("items"), r.whole("archived"), r.whole("pending")};
}

// An answer route: its status and the order it gave back.
std::pair<int, CustomerOrder> answer(const ServerFixture &f, const Account &a, qint64 id, const char *action,
                                     const QJsonObject &body = {}) {
    // The body is parsed as an order only on 200; after a refusal the order is an empty one. Code
    // that dereferences its saleId must therefore expect the confirm to succeed. Use call() where
    // the refusal's code or message matters.
    const auto got = call(f, "POST", QStringLiteral("/api/orders/%1/%2").arg(id).arg(QLatin1String(action)), a, body);
    return {got.status, got.status == 200 ? readOrder(got.body) : CustomerOrder{}};
}

// Reads the tables directly, so it shows what is stored whatever the API reports. With a variant
// given, the product id is ignored and the variant's own stock is returned.
qint64 stockOf(ServerFixture &f, qint64 product, std::optional<qint64> variant = std::nullopt) {
    Db &db = f.server().context()->db();
    return variant ? db.scalar("SELECT stock_qty FROM product_variants WHERE id = ?", {*variant})
                   : db.scalar("SELECT stock_qty FROM products WHERE id = ?", {product});
}

QJsonArray salesOf(const ServerFixture &f, const Account &a, const QString &query = {}) {
    return call(f, "GET", QStringLiteral("/api/sales") + query, a).json.value("items").toArray();
}

// The ledger entries a sale brought in.
QList<QJsonObject> entriesOf(const ServerFixture &f, const Account &a, qint64 saleId) {
    // Keeps the entries whose origin is a sale with this id. Both parts are needed, because an id
    // alone could belong to another kind of origin.
    QList<QJsonObject> out;
    for (const QJsonValue &v : call(f, "GET", QStringLiteral("/api/transactions"), a).json.value("items").toArray()) {
        const QJsonObject origin = v.toObject().value("origin").toObject();
        if (origin.value("kind").toString() == QStringLiteral("sale") && origin.value("id").toInteger() == saleId)
            out << v.toObject();
    }
    return out;
}

} // namespace

// Each test starts its own fixture and opens its own shop, so counts over whole tables, such as
// all customer orders, are exact.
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
    void webFormSentTwicePlacesOneOrder();
    void webFormSentAgainChangedSaysItWasSent_data();
    void webFormSentAgainChangedSaysItWasSent();
    void webFormFollowsTheCatalogueLanguage();
    void confirmRecordsOneSaleAtThePricesPaid();
    void turningDownRecordsNothingAndReopeningUndoesTheSale();
    void deletedProductRefusesDeactivatedConfirms();
    void saleCancelledInTheSalesBookShowsOnTheOrder();
    void plainMemberAnswersAndSeesThreadCounts();
};

void ServerOrdersTest::refusals_data() {
    // The first column names a branch in refusals(). A name without a branch would leave the order
    // valid, and the row would fail with 201.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // The statuses fall into three groups: 404 when the shop cannot be found, 409 when the order
    // clashes with how the shop or its goods stand, and 400 when a field is wrong in itself.
    QTest::newRow("shop not live") << "unlisted" << 404 << "shop_not_found";
    QTest::newRow("unknown shop") << "token" << 404 << "shop_not_found";
    QTest::newRow("own shop") << "own" << 409 << "own_shop";
    QTest::newRow("product of another shop") << "foreign" << 409 << "product_unavailable";
    QTest::newRow("missing variant") << "novariant" << 409 << "variant_unavailable";
    QTest::newRow("variant of another product") << "wrongvariant" << 409 << "variant_unavailable";
    // A quantity of 0 is refused with the stock code and not as an invalid field, although the
    // product has 5 in stock.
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
    // The second shop does not deliver, and it also supplies the product and the variant that do
    // not belong to the first.
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Shop other = openShop(f, QStringLiteral("Otra"), false);
    Account buyer = f.signUp(QStringLiteral("Comprador"));
    // Valid as it stands, with 2 of the 5 in stock.
    QJsonObject body = order(shop, {line(shop.water, 2)});
    // Each branch spoils one thing. The limits are just overstepped where there is one to meet: 6
    // units against 5 in stock, and a note of 501 characters. The unlisted case changes the shop
    // and not the body, and the own shop case changes who is buying.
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
        // The order is rebuilt for the shop that does not deliver, since the token and the product
        // must match. The address is filled in so that it cannot be the reason for the refusal.
        body = order(other, {line(other.water, 1)});
        body["fulfilment"] = "delivery";
        body["deliveryAddress"] = "Av. Arequipa 1";
    } else if (change == "blank") {
        body["fulfilment"] = "delivery";
        // Spaces alone count as no address.
        body["deliveryAddress"] = "   ";
    } else if (change == "paid")
        body["paidWith"] = "Plin";
    else if (change == "note")
        body["note"] = QString(501, QLatin1Char('x'));
    else if (change == "point") {
        body["fulfilment"] = "delivery";
        body["deliveryAddress"] = "Av. Arequipa 1";
        // Latitudes end at 90, so 91 is just outside the range; the longitude of 0 is valid, and
        // the address is present.
        body["lat"] = 91;
        body["lng"] = 0;
    }
    const auto answer = call(f, "POST", QStringLiteral("/api/purchases"), buyer, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json.value("code").toString(), code);
    QVERIFY(!answer.json.value("message").toString().isEmpty());
    // Asked as the same account that tried to buy, which in the own shop case is the owner.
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
    // Qt's JSON containers hand out copies, so the changed line has to be put back into the array
    // and the array back into the body; otherwise the false price would never be sent.
    QJsonArray items = body["items"].toArray();
    QJsonObject cheap = items[0].toObject();
    cheap.insert("price", 0.01);
    items[0] = cheap;
    body["items"] = items;
    // The note and the address carry spaces around them; the address is expected back without
    // them.
    body["note"] = "  Sin bolsa  ";
    body["paidWith"] = "Yape";
    body["fulfilment"] = "delivery";
    body["deliveryAddress"] = " Av. Arequipa 1 ";
    body["lat"] = kLat;
    body["lng"] = kLng;
    const auto placed = call(f, "POST", QStringLiteral("/api/purchases"), buyer, body);
    QCOMPARE(placed.status, 201);
    const Purchase p = readPurchase(placed.body);
    // Two waters at 3.50 and three red shirts at 25 make 82. The price of 0.01 slipped into the
    // first line would have given 75.02.
    QCOMPARE(p.total, 2 * 3.5 + 3 * 25.0);
    QCOMPARE(p.status, QStringLiteral("pending"));
    QCOMPARE(p.shop, QStringLiteral("Tienda"));
    QCOMPARE(p.deliveryAddress, std::optional<QString>(QStringLiteral("Av. Arequipa 1")));
    QCOMPARE(p.items.size(), 2);
    // The label joins the product's name with the variant's, while name alone, checked further
    // down, is the product's.
    QCOMPARE(p.items.at(1).label(), QStringLiteral("Polo · Rojo"));

    // The catalogue changes; the order reads the same.
    call(f, "PUT", QStringLiteral("/api/products/%1").arg(shop.water), shop.owner,
         {{"name", "Agua mineral"}, {"salePrice", 9}, {"costPrice", 1}, {"stockQty", 5}, {"taxable", true}});
    const QJsonArray listed = call(f, "GET", QStringLiteral("/api/purchases"), buyer).json.value("items").toArray();
    QCOMPARE(listed.size(), 1);
    const Purchase again = readPurchase(QJsonDocument(listed.first().toObject()).toJson());
    // The new name and the price of 9 would show here as "Agua mineral" and a total of 93 if the
    // order looked them up again instead of keeping its own.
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
    // Added as a plain member, not an admin, because reading the proof takes no more than
    // membership.
    f.addMember(shop.owner.bookId, member.userId, false);
    const qint64 id = call(f, "POST", QStringLiteral("/api/purchases"), buyer, order(shop, {line(shop.water, 1)}))
                          .json.value("id")
                          .toInteger();
    const QByteArray pdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
    const QString path = QStringLiteral("/api/purchases/%1/voucher").arg(id);
    // The stranger tries first, while there is no proof yet. The answer is 404 and not 403, so it
    // does not reveal that the purchase exists.
    QCOMPARE(
        f.upload(path, {{"voucher", "../../pago.pdf", pdf, "application/pdf"}}, stranger.token, stranger.bookId).status,
        404);
    const auto uploaded = f.upload(path, {{"voucher", "../../pago.pdf", pdf, "application/pdf"}}, buyer.token,
                                   buyer.bookId);
    QCOMPARE(uploaded.status, 200);
    // The proof is read at the same address that it was sent to.
    QCOMPARE(uploaded.json.value("voucherUrl").toString(), path);
    // Holds a pointer because the accounts above outlive the loop, so none of them needs to be
    // copied.
    struct Reader {
        const Account *who;
        int status;
    };
    for (const Reader &r : {Reader{&buyer, 200}, Reader{&shop.owner, 200}, Reader{&member, 200}, Reader{&stranger, 404}}) {
        // No book is passed along, so the right to read has to be worked out from the account and
        // the purchase alone.
        const auto got = f.call("GET", path, {}, r.who->token);
        QCOMPARE(got.status, r.status);
        if (r.status == 200)
            QCOMPARE(got.body, pdf);
    }
    // Without a token the answer is 401, before any question of whose purchase it is.
    QCOMPARE(f.call("GET", path).status, 401);
    // Kept under a generated name, never the one the client sent.
    QDirIterator files(f.dataDir(), QDir::Files, QDirIterator::Subdirectories);
    // The whole path is searched, so a folder named after the client's file would be caught as
    // well as the file itself.
    while (files.hasNext())
        QVERIFY(!files.next().contains(QStringLiteral("pago")));
}

// Newest first, split by the buyer's filed mark, which the shop's side never sees.
void ServerOrdersTest::purchasesAreListedAndFiledByTheBuyer() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    // Kept in the order of placing, so the newest is ids[1] and the lists are expected the other
    // way round.
    QList<qint64> ids;
    for (int i = 0; i < 2; ++i)
        ids << call(f, "POST", QStringLiteral("/api/purchases"), buyer, order(shop, {line(shop.water, 1)}))
                   .json.value("id")
                   .toInteger();
    // Returns the ids of one half of the list together with the count of filed purchases, so a
    // single comparison covers both.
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
    // The filed half holds just the first purchase, and the count agrees.
    QCOMPARE(listed(true), std::make_pair(QList<qint64>({ids[0]}), qint64(1)));
    // The shop's owner is not the buyer, so for the owner this purchase is not found and its mark
    // stays as it was.
    QCOMPARE(
        call(f, "POST", QStringLiteral("/api/purchases/%1/archive").arg(ids[0]), shop.owner, {{"archived", false}}).status,
        404);
    call(f, "POST", QStringLiteral("/api/purchases/%1/archive").arg(ids[0]), buyer, {{"archived", false}});
    // Taking the mark away brings the purchase back to the default list, which holds both again.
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
    // The form names a quantity field qty_ and the product's id, with the variant's id added after
    // another underscore where there is one. The name holds markup to show how the page writes it
    // out.
    const auto placed = f.upload(
        form, {{"qty_" + QByteArray::number(shop.water), {}, "2", {}},
               {"qty_" + QByteArray::number(shop.shirt) + "_" + QByteArray::number(shop.red), {}, "1", {}},
               {"name", {}, "<b>x</b>", {}},
               {"phone", {}, "999", {}},
               {"fulfilment", {}, "pickup", {}},
               {"paidWith", {}, "Yape", {}},
               {"receipt", "pago.png", png, "image/png"}});
    QCOMPARE(placed.status, 303);
    // Takes the address between the first href=" and the next quote mark of the redirect's body.
    const QString page =
        QString::fromUtf8(placed.body).section(QStringLiteral("href=\""), 1).section(QLatin1Char('"'), 0, 0);
    QVERIFY2(page.startsWith(QStringLiteral("/m/orders/")), qPrintable(page));
    const auto shown = f.call("GET", page);
    QCOMPARE(shown.status, 200);
    QVERIFY(shown.body.contains("&lt;b&gt;x&lt;/b&gt;"));
    QVERIFY(!shown.body.contains("<b>x</b>"));
    // Two waters at 3.50 and one red shirt at 25 come to 32.00, which the order's row stores as
    // 3200 cents.
    QVERIFY(shown.body.contains("32.00"));
    Db &db = f.server().context()->db();
    // No condition is needed because this is the only order in the database. The buyer column is
    // null because the customer of the web page has no account.
    const auto row = db.queryOne(
        "SELECT receipt_file_id, voucher_file_id, buyer_user_id, total_cents FROM customer_orders");
    QVERIFY(row && !row->isNull("receipt_file_id") && row->isNull("voucher_file_id") && row->isNull("buyer_user_id"));
    QCOMPARE(row->integer("total_cents"), 3200);
    // Checked like the app's orders: above the stock is refused and records nothing.
    const auto refused = f.upload(form,
                                  {{"qty_" + QByteArray::number(shop.water), {}, "9", {}}, {"name", {}, "Ana", {}}});
    QCOMPARE(refused.status, 409);
    // Nine units were asked for with 5 in stock, and the count still shows only the first order.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customer_orders"), 1);
    // A token that belongs to no order answers 404, so the page gives nothing away.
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
    // Hides the helper of the same name inside this test, because here the key has to travel as a
    // header and the whole answer is compared.
    auto place = [&](const QByteArray &key) {
        return f.call("POST", QStringLiteral("/api/purchases"), body, buyer.token, buyer.bookId,
                      {{"Idempotency-Key", key}});
    };
    // Counts in the database for the shop's own book, so a second order would be seen even if a
    // list left it out.
    auto orders = [&] {
        return f.server().context()->db().scalar("SELECT COUNT(*) FROM customer_orders WHERE issue_to_track_id = ?",
                                                 {shop.owner.bookId});
    };
    const auto first = place("k-1");
    QCOMPARE(first.status, 201);
    const auto again = place("k-1");
    // The status alone tells a repeat from a first placing, 200 against 201; the body must be the
    // same in full.
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json, first.json);
    QCOMPARE(orders(), 1);
    // The body has not changed, so it is the key and not the contents that makes this a second
    // order.
    QCOMPARE(place("k-2").status, 201);
    QCOMPARE(orders(), 2);
    // A malformed key is refused outright. Dropping it and placing the order without one would
    // raise the count to 3.
    QCOMPARE(place("no spaces allowed").status, 400);
    QCOMPARE(orders(), 2);
}

// The public form sent twice (a double click, the browser sending it again
// after a lost answer) carries the one-time value its page was made with:
// one order, both answers leading to its page. A page
// opened again is a new order; a value that is no client id is refused.
void ServerOrdersTest::webFormSentTwicePlacesOneOrder() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const QString form = QStringLiteral("/m/catalog/%1/order").arg(shop.token);
    // Opens the form anew on each call and picks the hidden value out of its HTML, so every call
    // stands for a freshly opened page. If the field is not found, the result is empty.
    auto pageValue = [&] {
        static const QRegularExpression once(QStringLiteral(R"re(name="once" value="([^"]+)")re"));
        return once.match(QString::fromUtf8(f.call("GET", form).body)).captured(1).toUtf8();
    };
    auto send = [&](const QByteArray &value) {
        return f.upload(
            form,
            {{"once", {}, value, {}}, {"qty_" + QByteArray::number(shop.water), {}, "2", {}}, {"name", {}, "Ana", {}}});
    };
    auto orderPage = [](const ServerFixture::Answer &a) {
        return QString::fromUtf8(a.body).section(QStringLiteral("href=\""), 1).section(QLatin1Char('"'), 0, 0);
    };
    Db &db = f.server().context()->db();
    const QByteArray value = pageValue();
    // Checked first, since with an empty value the two sends below would not be testing the
    // one-time value.
    QVERIFY(!value.isEmpty());
    const auto first = send(value);
    QCOMPARE(first.status, 303);
    const auto again = send(value);
    QCOMPARE(again.status, 303);
    QVERIFY(orderPage(first).startsWith(QStringLiteral("/m/orders/")));
    // Both answers redirect to one page, so the buyer cannot tell which of the two sends placed
    // the order.
    QCOMPARE(orderPage(again), orderPage(first));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customer_orders"), 1);
    // The contents are the same but the value comes from a newly opened page, so this counts as a
    // second order.
    QCOMPARE(send(pageValue()).status, 303);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customer_orders"), 2);
    QCOMPARE(send("no spaces allowed").status, 400);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customer_orders"), 2);
}

void ServerOrdersTest::webFormSentAgainChangedSaysItWasSent_data() {
    // The second column is the sentence that the page must show for the language in the first.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("said");
    QTest::newRow("es") << "es" << "Este pedido ya se envió";
    QTest::newRow("en") << "en" << "This order was already sent";
}

// The form sent again with its one-time value after an edit (Back, change a
// quantity, send) records nothing, and tells the buyer in the page's language
// that the order was already sent, with a way on to a fresh form.
void ServerOrdersTest::webFormSentAgainChangedSaysItWasSent() {
    QFETCH(QString, lang);
    QFETCH(QString, said);
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    // The two-argument arg() fills both places in one go, so a percent sign in the token could not
    // be taken for a place to fill.
    const QString form = QStringLiteral("/m/catalog/%1/order?lang=%2").arg(shop.token, lang);
    static const QRegularExpression once(QStringLiteral(R"re(name="once" value="([^"]+)")re"));
    const QByteArray value = once.match(QString::fromUtf8(f.call("GET", form).body)).captured(1).toUtf8();
    QVERIFY(!value.isEmpty());
    // Sends the same one-time value each time, with only the quantity changing between calls.
    auto send = [&](const QByteArray &quantity) {
        return f.upload(form, {{"once", {}, value, {}},
                               {"qty_" + QByteArray::number(shop.water), {}, quantity, {}},
                               {"name", {}, "Ana", {}}});
    };
    QCOMPARE(send("2").status, 303);
    const auto changed = send("3");
    // An exact repeat would be redirected to its order with 303. Here the value is known but the
    // contents differ, 3 in place of 2, so the answer is 422.
    QCOMPARE(changed.status, 422);
    const QString page = QString::fromUtf8(changed.body);
    QVERIFY2(page.contains(said), qPrintable(page));
    QVERIFY2(page.contains(QStringLiteral("<html lang=\"%1\"").arg(lang)), qPrintable(page));
    // The address comes out of an HTML attribute, where an ampersand is written as an entity, so
    // it is turned back before use.
    const QString fresh =
        page.section(QStringLiteral("href=\""), 1).section(QLatin1Char('"'), 0, 0).replace(QStringLiteral("&amp;"), "&");
    QCOMPARE(fresh, QStringLiteral("/m/catalog/%1/order?lang=%2").arg(shop.token, lang));
    Db &db = f.server().context()->db();
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customer_orders"), 1);
    // The sum tells three outcomes apart: 2 means the first order stands, 3 that it was
    // overwritten and 5 that a second one was added.
    QCOMPARE(db.scalar("SELECT SUM(quantity) FROM customer_order_lines"), 2);
    // The fresh form is another order.
    const QByteArray next = once.match(QString::fromUtf8(f.call("GET", fresh).body)).captured(1).toUtf8();
    // A new value is what makes the fresh form usable; with the old one it would be answered with
    // 422 again.
    QVERIFY(!next.isEmpty() && next != value);
}

// The catalogue offers its order form only where the form takes orders, in
// the page's language, and the form and its refusals speak that language.
void ServerOrdersTest::webFormFollowsTheCatalogueLanguage() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const QString catalogue = QStringLiteral("/m/catalog/") + shop.token;
    // Looks for the first link whose address contains "/order". When the catalogue offers none,
    // captured() gives an empty string, and the last part of the test relies on that.
    auto orderLink = [&](const QString &lang) {
        const QString page = QString::fromUtf8(f.call("GET", catalogue + QStringLiteral("?lang=") + lang).body);
        static const QRegularExpression link(QStringLiteral(R"re(href="([^"]*/order[^"]*)")re"));
        return link.match(page).captured(1);
    };
    // One row per language: the order button, the refusal for a missing name and the refusal for
    // too many units.
    const struct {
        const char *lang;
        const char *button;
        const char *noName;
        const char *tooMany;
    } voices[] = {{"en", "Place the order", "Type your name.", "The shop does not have that many"},
                  {"es", "Hacer el pedido", "Escribe tu nombre.", "La tienda no tiene tantas unidades"}};
    for (const auto &v : voices) {
        const QString lang = QString::fromLatin1(v.lang);
        const QString form = orderLink(lang);
        // The link carries the language along, so the form opens in the language of the page that
        // it was found on.
        QCOMPARE(form, catalogue + QStringLiteral("/order?lang=") + lang);
        const auto shown = f.call("GET", form);
        QCOMPARE(shown.status, 200);
        QVERIFY(shown.body.contains(v.button));
        // The form posts back to its own address, language and all.
        const auto refused = f.upload(form, {{"qty_" + QByteArray::number(shop.water), {}, "1", {}}});
        // One unit is in stock, so the missing name is the only thing wrong with this order.
        QCOMPARE(refused.status, 400);
        QVERIFY2(refused.body.contains(v.noName), refused.body.constData());
        const auto tooMany =
            f.upload(form, {{"qty_" + QByteArray::number(shop.water), {}, "9", {}}, {"name", {}, "Ana", {}}});
        // Now the name is there and 9 units are asked for with 5 in stock, so the refusal is about
        // stock.
        QCOMPARE(tooMany.status, 409);
        QVERIFY2(tooMany.body.contains(v.tooMany), tooMany.body.constData());
    }

    // Taken off the marketplace, the shop takes no orders through the form:
    // the catalogue stops offering it, and an old link says so in its language.
    call(f, "PATCH", QStringLiteral("/api/issue-to-track"), shop.owner, {{"listed", false}});
    // Unlisting closes the order form but not the catalogue, which can still be read with its
    // link.
    QCOMPARE(f.call("GET", catalogue + QStringLiteral("?lang=en")).status, 200);
    QCOMPARE(orderLink(QStringLiteral("en")), QString());
    const auto closed = f.call("GET", catalogue + QStringLiteral("/order?lang=en"));
    QCOMPARE(closed.status, 404);
    QVERIFY2(closed.body.contains("This shop takes no orders here."), closed.body.constData());
}

// Confirming records one sale of the order as the counter would, at the
// prices the buyer saw even after the catalogue changed: stock drawn, the
// income in the ledger, the sale in the sales book as a marketplace sale. A
// confirm sent again gives back the order as it stands and records nothing.
void ServerOrdersTest::confirmRecordsOneSaleAtThePricesPaid() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    const qint64 id = place(f, buyer, order(shop, {line(shop.water, 2), line(shop.shirt, 1, shop.red)}));
    // At the new price of 9 the order would come to 43, so the 32 checked below can only come from
    // the prices kept at placing. The stock is left out of the body and has to stay at 5.
    call(f, "PUT", QStringLiteral("/api/products/%1").arg(shop.water), shop.owner,
         {{"name", "Agua"}, {"salePrice", 9}, {"costPrice", 1}, {"taxable", true}});

    SellerList list = sellerList(f, shop.owner);
    QCOMPARE(list.items.size(), 1);
    QCOMPARE(list.pending, 1);
    // Copied before the confirm, so that the customer's name on the sale can be compared with what
    // the order showed while it was waiting.
    const CustomerOrder pending = list.items.first();
    QVERIFY(pending.isPending());
    QCOMPARE(pending.total, 32.0_money);
    QCOMPARE(pending.items.size(), 2);
    QCOMPARE(pending.items.at(1).variant, std::optional<QString>(QStringLiteral("Rojo")));
    QVERIFY(pending.items.at(0).productExists && pending.items.at(1).productExists);
    QCOMPARE(stockOf(f, shop.water), 5);

    const auto [status, confirmed] = answer(f, shop.owner, id, "confirm");
    QCOMPARE(status, 200);
    QVERIFY(confirmed.isConfirmed());
    QVERIFY(confirmed.saleId.has_value());
    QVERIFY(!confirmed.saleCancelled);
    // Water goes from 5 to 3. The shirt is drawn from its red variant, from 4 to 3, since the
    // shirt itself holds no stock.
    QCOMPARE(stockOf(f, shop.water), 3);
    QCOMPARE(stockOf(f, shop.shirt, shop.red), 3);
    const QJsonArray sales = salesOf(f, shop.owner);
    QCOMPARE(sales.size(), 1);
    const QJsonObject sale = sales.first().toObject();
    // The order and the sales book must name the same sale; later steps, such as cancelling it, go
    // by this id.
    QCOMPARE(sale.value("id").toInteger(), *confirmed.saleId);
    QCOMPARE(sale.value("source").toString(), QStringLiteral("marketplace"));
    QCOMPARE(sale.value("total").toDouble(), 32.0);
    QCOMPARE(sale.value("customerName").toString(), pending.customerName);
    // The filter by source has to keep it out of the counter's sales, even though it is recorded
    // like one.
    QCOMPARE(salesOf(f, shop.owner, QStringLiteral("?source=counter")).size(), 0);
    const QList<QJsonObject> entries = entriesOf(f, shop.owner, *confirmed.saleId);
    // The income is searched for by type, so the test does not depend on how many entries a sale
    // brings or in which order. The check for end() must come before the iterator is used.
    const auto income = std::find_if(entries.begin(), entries.end(),
                                     [](const QJsonObject &e) { return e.value("type").toString() == "income"; });
    QVERIFY(income != entries.end());
    QCOMPARE(income->value("amount").toDouble(), 32.0);

    // Sent again after a lost answer: the order as it stands, no second sale.
    const auto [again, same] = answer(f, shop.owner, id, "confirm");
    QCOMPARE(again, 200);
    // The repeat answers 200 with the same sale id. A second sale would also show in the sales
    // list and as a stock of 1.
    QCOMPARE(same.saleId, confirmed.saleId);
    QCOMPARE(salesOf(f, shop.owner).size(), 1);
    QCOMPARE(stockOf(f, shop.water), 3);
    // The confirmed order has left the count of those waiting.
    QCOMPARE(sellerList(f, shop.owner).pending, 0);
    // The buyer's side reads the answer.
    QCOMPARE(
        readPurchase(
            QJsonDocument(
                call(f, "GET", QStringLiteral("/api/purchases"), buyer).json.value("items").toArray().first().toObject())
                .toJson())
            .status,
        QStringLiteral("confirmed"));
}

// Turning down records nothing; an answered order is not confirmed after.
// Reopening a confirmed, filed order cancels its sale (stock back, entries
// gone), forgets it, clears the delivery and the seller's filed mark; filing
// is the seller's side only and refused while the order waits.
void ServerOrdersTest::turningDownRecordsNothingAndReopeningUndoesTheSale() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    const qint64 down = place(f, buyer, order(shop, {line(shop.water, 1)}));
    const qint64 sold = place(f, buyer, order(shop, {line(shop.water, 2)}));

    // An order still waiting cannot be filed away, where it would be overlooked.
    QCOMPARE(answer(f, shop.owner, down, "archive", {{"archived", true}}).first, 409);
    const auto [status, turned] = answer(f, shop.owner, down, "cancel");
    QCOMPARE(status, 200);
    QVERIFY(turned.isCancelled());
    QVERIFY(!turned.saleId);
    // Cancelling twice is a harmless repeat, but a turned-down order can be neither confirmed nor
    // marked as delivered; it has to be reopened first.
    QCOMPARE(answer(f, shop.owner, down, "cancel").first, 200);
    QCOMPARE(answer(f, shop.owner, down, "confirm").first, 409);
    QCOMPARE(answer(f, shop.owner, down, "delivery", {{"delivered", true}}).first, 409);
    QCOMPARE(salesOf(f, shop.owner).size(), 0);
    QCOMPARE(stockOf(f, shop.water), 5);

    // Kept in a local because reopening clears the id from the order, and the ledger is searched
    // for it afterwards. The dereference relies on the confirm having succeeded.
    const qint64 saleId = *answer(f, shop.owner, sold, "confirm").second.saleId;
    QCOMPARE(stockOf(f, shop.water), 3);
    QVERIFY(answer(f, shop.owner, sold, "delivery", {{"delivered", true}}).second.deliveredAt.has_value());
    // The body must say which way the switch goes; one without the delivered field is refused and
    // not read as false.
    QCOMPARE(answer(f, shop.owner, sold, "delivery", {}).first, 400);
    QVERIFY(answer(f, shop.owner, sold, "archive", {{"archived", true}}).second.archivedAt.has_value());
    SellerList list = sellerList(f, shop.owner);
    // Only the turned-down order is left in the default list, while the count still tells that one
    // is filed.
    QCOMPARE(list.items.size(), 1);
    QCOMPARE(list.archived, 1);
    list = sellerList(f, shop.owner, QStringLiteral("?archived=1"));
    QCOMPARE(list.items.size(), 1);
    QCOMPARE(list.items.first().id, sold);
    // The buyer still sees it among their purchases.
    QCOMPARE(call(f, "GET", QStringLiteral("/api/purchases"), buyer).json.value("items").toArray().size(), 2);

    const auto [reopenStatus, reopened] = answer(f, shop.owner, sold, "reopen");
    QCOMPARE(reopenStatus, 200);
    QVERIFY(reopened.isPending());
    QVERIFY(!reopened.saleId && !reopened.saleCancelled && !reopened.deliveredAt && !reopened.archivedAt);
    // The two units drawn by the confirm are back, 3 and 2 making 5.
    QCOMPARE(stockOf(f, shop.water), 5);
    // The sale stays in the book marked as cancelled, whereas its ledger entries are removed.
    QCOMPARE(salesOf(f, shop.owner).first().toObject().value("status").toString(), QStringLiteral("cancelled"));
    QVERIFY(entriesOf(f, shop.owner, saleId).isEmpty());
    list = sellerList(f, shop.owner);
    QCOMPARE(list.items.size(), 2);
    QCOMPARE(list.pending, 1);
    QCOMPARE(list.archived, 0);
    // Reopened again (a repeat) changes nothing; a turned-down order reopens too.
    QCOMPARE(answer(f, shop.owner, sold, "reopen").first, 200);
    // A repeat that gave the stock back again would leave 7 here.
    QCOMPARE(stockOf(f, shop.water), 5);
    QVERIFY(answer(f, shop.owner, down, "reopen").second.isPending());
    // Both orders are waiting again, the one that was sold and the one that was turned down.
    QCOMPARE(sellerList(f, shop.owner, QStringLiteral("?status=pending")).items.size(), 2);
}

// A product deactivated since the order still sells at the order's price; a
// deleted one (or its variant) refuses the confirm with its own code and a
// text in the seller's language, and the list marks its line.
void ServerOrdersTest::deletedProductRefusesDeactivatedConfirms() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    // Two orders, so that the two cases stay apart: the first has only the product to be
    // deactivated, and the second has also the one to be deleted.
    const qint64 water = place(f, buyer, order(shop, {line(shop.water, 1)}));
    const qint64 shirt = place(f, buyer, order(shop, {line(shop.water, 1), line(shop.shirt, 1, shop.red)}));
    call(f, "PUT", QStringLiteral("/api/products/%1").arg(shop.water), shop.owner,
         {{"name", "Agua"}, {"salePrice", 3.5}, {"costPrice", 1}, {"active", false}});
    // Dividing by 100 accepts any success status, since 200 and 204 both give 2.
    QCOMPARE(call(f, "DELETE", QStringLiteral("/api/products/%1").arg(shop.shirt), shop.owner).status / 100, 2);
    // The refusal's text follows the locale of the seller's profile, so it is set to English
    // before the message is compared.
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/profile"), {{"locale", "en"}}, shop.owner.token).status, 200);

    const QList<CustomerOrder> listed = sellerList(f, shop.owner).items;
    // The list is newest first, so the order with the shirt leads. Its deactivated water still
    // counts as existing, and its deleted shirt does not.
    QCOMPARE(listed.first().id, shirt);
    QVERIFY(listed.first().items.at(0).productExists);
    QVERIFY(!listed.first().items.at(1).productExists);
    // Sent with call() and not answer(), because the refusal's code and message are needed.
    const auto refused = call(f, "POST", QStringLiteral("/api/orders/%1/confirm").arg(shirt), shop.owner);
    QCOMPARE(refused.status, 409);
    QCOMPARE(refused.json.value("code").toString(), QStringLiteral("product_gone"));
    QCOMPARE(refused.json.value("message").toString(), QStringLiteral("One of this order's products no longer exists."));
    QCOMPARE(salesOf(f, shop.owner).size(), 0);
    // The refused order also had a line of water that could have been sold. It was not drawn, so a
    // confirm goes through whole or not at all.
    QCOMPARE(stockOf(f, shop.water), 5);

    const auto [status, confirmed] = answer(f, shop.owner, water, "confirm");
    QCOMPARE(status, 200);
    QCOMPARE(salesOf(f, shop.owner).first().toObject().value("total").toDouble(), 3.5);
    // One unit was drawn, 5 to 4, so being deactivated does not stop an order that is already
    // placed.
    QCOMPARE(stockOf(f, shop.water), 4);
}

// A sale cancelled in the sales book shows on its order without anything
// telling the orders: the delivery switch is refused, the buyer reads the
// order cancelled, and reopening does not cancel it twice.
void ServerOrdersTest::saleCancelledInTheSalesBookShowsOnTheOrder() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    const qint64 id = place(f, buyer, order(shop, {line(shop.water, 2)}));
    const qint64 saleId = *answer(f, shop.owner, id, "confirm").second.saleId;
    QCOMPARE(call(f, "POST", QStringLiteral("/api/sales/%1/cancel").arg(saleId), shop.owner).status, 200);
    // The confirm took 2 of 5, and cancelling the sale has brought them back before the order is
    // touched again.
    QCOMPARE(stockOf(f, shop.water), 5);

    const CustomerOrder read = sellerList(f, shop.owner).items.first();
    // The order itself stays confirmed, and the cancelled sale is reported beside it. Code that
    // only looks at the status would still take it for a delivery to make.
    QVERIFY(read.isConfirmed());
    QVERIFY(read.saleCancelled);
    QVERIFY(!read.awaitingDelivery());
    const auto refused = call(f, "POST", QStringLiteral("/api/orders/%1/delivery").arg(id), shop.owner,
                              {{"delivered", true}});
    QCOMPARE(refused.status, 409);
    QCOMPARE(refused.json.value("code").toString(), QStringLiteral("not_deliverable"));
    // The two sides read it differently: the seller sees a confirmed order with a cancelled sale,
    // the buyer simply a cancelled purchase.
    QCOMPARE(call(f, "GET", QStringLiteral("/api/purchases"), buyer)
                 .json.value("items")
                 .toArray()
                 .first()
                 .toObject()
                 .value("status")
                 .toString(),
             QStringLiteral("cancelled"));
    const auto [status, reopened] = answer(f, shop.owner, id, "reopen");
    QCOMPARE(status, 200);
    QVERIFY(reopened.isPending());
    // Reopening normally cancels the sale and returns its stock. Doing so a second time here would
    // give 7.
    QCOMPARE(stockOf(f, shop.water), 5);
}

// Every member lists and answers the book's orders; each order carries its
// thread's counts as the seller's side reads them; the pending orders not
// filed away wait in the alerts with their customers' names; other people's
// books' orders are not found.
void ServerOrdersTest::plainMemberAnswersAndSeesThreadCounts() {
    ServerFixture f;
    const Shop shop = openShop(f, QStringLiteral("Tienda"));
    const Account buyer = f.signUp(QStringLiteral("Comprador"));
    const Account member = f.signUp(QStringLiteral("Ayudante"));
    const Account stranger = f.signUp(QStringLiteral("Extraño"));
    f.addMember(shop.owner.bookId, member.userId, false);
    // The account's own bookId points to the member's own book, so a copy is turned towards the
    // shop's book for the calls that follow.
    Account asMember = member;
    asMember.bookId = shop.owner.bookId;
    const qint64 first = place(f, buyer, order(shop, {line(shop.water, 1)}));
    const qint64 second = place(f, buyer, order(shop, {line(shop.water, 1)}));
    // The message goes to the older order, which is second in a newest-first list; that is why its
    // counts are checked at index 1.
    QCOMPARE(
        call(f, "POST", QStringLiteral("/api/purchases/%1/messages").arg(first), buyer, {{"body", "¿Llega hoy?"}}).status /
            100,
        2);

    SellerList list = sellerList(f, asMember);
    QCOMPARE(list.items.size(), 2);
    QCOMPARE(list.items.at(0).id, second);
    QCOMPARE(list.items.at(1).messageCount, 1);
    QCOMPARE(list.items.at(1).unreadMessages, 1);
    QCOMPARE(list.items.at(0).messageCount, 0);

    // Returns an empty object when no such alert is raised, and a count read from that is 0.
    auto alert = [&](const Account &a) {
        for (const QJsonValue &v : call(f, "GET", QStringLiteral("/api/alerts"), a).json.value("items").toArray())
            if (v.toObject().value("kind").toString() == QStringLiteral("orders_pending"))
                return v.toObject();
        return QJsonObject();
    };
    const QJsonObject waiting = alert(asMember);
    QCOMPARE(waiting.value("count").toInteger(), 2);
    // Two orders wait but one buyer placed them, so the name is listed once.
    QCOMPARE(waiting.value("names").toArray(), QJsonArray{list.items.first().customerName});

    QCOMPARE(answer(f, asMember, first, "confirm").first, 200);
    QCOMPARE(answer(f, asMember, second, "cancel").first, 200);
    // Confirming and cancelling both take an order out of the waiting ones, so nothing is left to
    // alert about.
    QCOMPARE(alert(asMember).value("count").toInteger(), 0);
    // For someone of another book the order and its proof are simply not found, while that
    // person's own list answers normally and is empty.
    QCOMPARE(answer(f, stranger, first, "reopen").first, 404);
    QCOMPARE(call(f, "GET", QStringLiteral("/api/orders/%1/voucher").arg(first), stranger).status, 404);
    QCOMPARE(sellerList(f, stranger).items.size(), 0);
}

// Supplies main() for the test. The include that follows brings in the generated code for the
// Q_OBJECT class declared in this .cpp, without which it would not link.
QTEST_MAIN(ServerOrdersTest)
#include "tst_server_orders.moc"
