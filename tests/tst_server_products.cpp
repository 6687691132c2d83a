#define ZX_USE_UTF8
#include "support/money_literal.h"
#include "support/read_record.h"
#include "support/server_fixture.h"

#include "core/api_error.h"
#include "core/db.h"
#include "core/stand_in_server.h"
#include "models/ledger.h"
#include "models/products.h"
#include "products/product_store.h"

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

#include <numeric>

#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/BitMatrix.h>

#include <thread>

using namespace standin;

namespace {

using Part = ServerFixture::Part;
using Account = ServerFixture::Account;

// Sent as the picture in the upload tests. Two tests compare the served bytes with it exactly, so
// they also prove that the server hands a PNG back unchanged.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944"
                                            "4154789c6360000002000001e221bc330000000049454e44ae426082");

// Parses a list answer and turns the entries under "items" into records of T, in the order the
// server sent them. The tests on sorting and on positions rely on that order.
template <typename T>
QList<T> readItems(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return JsonReader(doc.root()).list<T>("items");
}

// A complete body for creating or updating a product, with the optional fields as explicit nulls
// that callers overwrite by key. There is no "active" key: updateLeavesStockAlone shows that a
// product created this way comes back active.
QJsonObject productBody(const QString &name, double sale = 10, qint64 stock = 0) {
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("sku"), QJsonValue::Null},
                       {QStringLiteral("description"), QJsonValue::Null},
                       {QStringLiteral("category"), QJsonValue::Null},
                       {QStringLiteral("taxable"), true},
                       {QStringLiteral("barcode"), QJsonValue::Null},
                       {QStringLiteral("packSize"), QJsonValue::Null},
                       {QStringLiteral("packPrice"), QJsonValue::Null},
                       {QStringLiteral("packLabel"), QJsonValue::Null},
                       {QStringLiteral("salePrice"), sale},
                       {QStringLiteral("costPrice"), 0},
                       {QStringLiteral("stockQty"), stock}};
}

// Takes the object by value, so the caller's body stays as it was. That lets a loop spoil one
// field per request and start from the same good body each time; an existing key is replaced, not
// doubled.
QJsonObject with(QJsonObject o, const QString &key, const QJsonValue &value) {
    o.insert(key, value);
    return o;
}

// Creates a product in the account's book and returns it as the server answered it, so the tests
// can use its id and compare later reads with it.
Product create(const ServerFixture &f, const Account &a, const QJsonObject &body) {
    const auto answer = f.call("POST", QStringLiteral("/api/products"), body, a.token, a.bookId);
    // Only a warning, because QCOMPARE leaves the function with a bare return and cannot stand in
    // one that returns a value. A refused create shows up here and then fails in the caller's own
    // checks.
    if (answer.status != 201)
        qWarning("create answered %d: %s", answer.status, answer.body.constData());
    return read<Product>(answer.body);
}

// Builds one row for putVariants through the app's own record, so the row has the shape the app
// sends. An empty colour or size leaves that optional unset, and variant({}, {}, 1) gives the row
// with neither that the server must refuse.
QJsonObject variant(const QString &colour, const QString &size, qint64 stock, std::optional<Cents> own = std::nullopt) {
    ProductVariant v;
    if (!colour.isEmpty())
        v.colour = colour;
    if (!size.isEmpty())
        v.size = size;
    v.stockQty = stock;
    v.ownPrice = own;
    return v.toJson();
}

// Sends the full list of a product's combinations. It replaces the stored list: rows left out are
// removed, and an empty list turns the product back into one without variants. The answer keeps
// the order of the rows, so variants.at(1) is the second row sent.
ServerFixture::Answer putVariants(const ServerFixture &f, const Account &a, qint64 id, const QJsonArray &rows) {
    return f.call("PUT", QStringLiteral("/api/products/%1/variants").arg(id), QJsonObject{{QStringLiteral("variants"), rows}},
                  a.token, a.bookId);
}

// Encodes the image in memory, for use as an upload part. The buffer has to be open for writing
// before save() can put anything in it.
QByteArray pngOf(const QImage &image) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return b.data();
}

// A photo of a packet: its EAN-13 code drawn clean on white.
QImage barcodePhoto(const std::string &code) {
    // The margin leaves white space around the bars, which a reader needs to find where the code
    // starts and ends. The loops below use the matrix's own width and height, not the 600 by 200
    // asked for.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::EAN13).setMargin(20).encode(code, 600, 200);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    // A set bit is a bar and becomes black, a clear bit becomes white.
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            image.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// Reads the QR code in a PNG and returns its text, or an empty string when none is found, so a
// comparison with the expected address fails instead of crashing. ZX_USE_UTF8, defined ahead of
// the ZXing headers, makes text() a std::string; fromStdString depends on that.
QString decodeQr(const QByteArray &png) {
    const QImage grey = QImage::fromData(png).convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The view points into the grey image's memory without copying it, so that image must live
    // until the call returns. The line length is passed because QImage pads rows to a multiple of
    // 4 bytes: a picture 33 pixels wide has rows of 36 bytes, and assuming 33 would skew the code.
    const ZXing::Result r = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine())), hints);
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
}

// The answer's lines as the app's line reader splits them.
QList<QByteArray> lines(const QByteArray &body) { return body.split('\n'); }

// Keeps the lines that parse as JSON objects and drops the others: blank lines, noise, and the
// empty piece after the last newline. Two objects, each ended by a newline, split into three
// pieces and give two results.
QList<QJsonObject> jsonLines(const QByteArray &body) {
    QList<QJsonObject> out;
    for (const QByteArray &l : lines(body)) {
        const QJsonDocument d = QJsonDocument::fromJson(l);
        if (d.isObject())
            out << d.object();
    }
    return out;
}

// Picks the "item" lines and reads the object inside each one as a draft, in stream order. The
// nested object is written out as JSON again because read() takes bytes. "done" and "error" lines
// are passed over, so the size is the number of proposals.
QList<ProductDraft> drafts(const QByteArray &body) {
    QList<ProductDraft> out;
    for (const QJsonObject &o : jsonLines(body))
        if (o.value(QStringLiteral("type")) == QLatin1String("item"))
            out << read<ProductDraft>(QJsonDocument(o.value(QStringLiteral("item")).toObject()).toJson());
    return out;
}

// The notes of the last JSON object in the stream, whatever its type; a last line without notes,
// or no JSON line at all, gives an empty string. A test that needs a "done" line has to check the
// type itself, as priceListStream does.
QString doneNotes(const QByteArray &body) {
    const QList<QJsonObject> all = jsonLines(body);
    return all.isEmpty() ? QString() : all.last().value(QStringLiteral("notes")).toString();
}

// Passes the count on unchecked, so that priceListRefusesBadRequests can send 0 and 201.
QJsonObject streamBody(const QString &businessType, const QString &brief, int count) {
    return QJsonObject{{QStringLiteral("count"), count}, {QStringLiteral("businessType"), businessType}, {QStringLiteral("brief"), brief}};
}

// The fixture's default options with a chosen wait between stream lines. With 0 the list comes at
// full speed; the test for a client that leaves passes 200 so that the stream is still running
// when it goes.
StandInOptions streamOptions(int pacingMs = 0) {
    StandInOptions o = ServerFixture::defaultOptions();
    o.catalogueLinePacingMs = pacingMs;
    return o;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot once per row
// when a slot of the same name with _data exists. Most tests start a server of their own, so their
// counts and ids do not depend on other tests. Only m_shared and m_searcher live on between them.
class ServerProductsTest : public QObject {
    Q_OBJECT

private:
    // One server for the search and draft tables.
    std::unique_ptr<ServerFixture> m_shared;
    // Filled when shared() first starts the server; before that its token and book id are not
    // usable.
    Account m_searcher;

    // Starts the shared server on first use and signs up its account in the same step, so a run of
    // tests that do not need it never pays for it. Later calls return the same server with
    // everything earlier rows stored in it.
    ServerFixture &shared() {
        if (!m_shared) {
            m_shared = std::make_unique<ServerFixture>();
            m_searcher = m_shared->signUp();
        }
        return *m_shared;
    }

private slots:
    // Qt Test calls this once after the last test function, so the shared server ends before the
    // test object itself is destroyed.
    void cleanupTestCase() { m_shared.reset(); }

    void listFiltersAndSearch_data();
    void listFiltersAndSearch();
    void twoClientsDeltasAddUp();
    void updateLeavesStockAlone();
    void packPriceRule_data();
    void packPriceRule();
    void moneyFieldsStopAtTheLargestAmount_data();
    void moneyFieldsStopAtTheLargestAmount();
    void publicPageLeavesOffAPackPastTheLargestAmount();
    void deletionKeepsTheRecord();
    void barcodeFindsProductOrVariant();
    void lookupAndPhotoFromTheServersTable();
    void picturesAreReplacedAndRemoved();
    void anotherBooksProductIsRefused_data();
    void anotherBooksProductIsRefused();
    void stockOutAlert();
    void draftFromWords_data();
    void draftFromWords();
    void draftFromAPhotoOfABarcode();
    void demoSeedHasCatalogues();

    void variantsKeepTheirIds();
    void stockRuleFollowsVariants();
    void publicPageEscapesAndHidesPrivateFields();
    void catalogueLinkQrAndPdf();
    void paymentMethodsRoundTrip();

    void priceListStream_data();
    void priceListStream();
    void priceListSkipsTheCatalogue();
    void priceListRefusesBadRequests();
    void priceListFaults_data();
    void priceListFaults();
    void priceListStopsWhenTheClientLeaves();
};

// The query column is the raw text after the question mark, already percent-encoded. The names are
// the full expected answer in order, so a surplus product or a wrong order fails the row too.
void ServerProductsTest::listFiltersAndSearch_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");

    // In name order, while the test creates them starting with Oferta, so the sorting has to come
    // from the server. No name holds a comma, which makes the split exact.
    const QString all = QStringLiteral("Cable USB-C,Cable_USB,Inactivo,Jabón 50 g,Oferta 50% extra");
    QTest::newRow("everything but the deleted") << QString() << all.split(',');
    // %25 arrives as a percent sign, so the search text is "50%". Taken as a wildcard it would
    // also find "Jabón 50 g". The deleted "Borrado 50%" matches literally and must still stay out.
    QTest::newRow("percent is literal") << QStringLiteral("q=50%25") << QStringList{QStringLiteral("Oferta 50% extra")};
    // As a wildcard for any one character, the underscore would match all five names.
    QTest::newRow("underscore is literal") << QStringLiteral("q=_") << QStringList{QStringLiteral("Cable_USB")};
    // %C3%93 is the UTF-8 form of Ó, so ignoring case has to work beyond the ASCII letters.
    QTest::newRow("capitals find lower case") << QStringLiteral("q=JAB%C3%93N")
                                              << QStringList{QStringLiteral("Jabón 50 g")};
    QTest::newRow("code") << QStringLiteral("q=sku-7") << QStringList{QStringLiteral("Cable USB-C")};
    // The product's barcode is 7751234, so part of a code is enough here. The barcode address, by
    // contrast, is asked for whole codes.
    QTest::newRow("barcode") << QStringLiteral("q=77512") << QStringList{QStringLiteral("Jabón 50 g")};
    QTest::newRow("active only") << QStringLiteral("activeOnly=1")
                                 << QStringList{QStringLiteral("Cable USB-C"), QStringLiteral("Cable_USB"),
                                                QStringLiteral("Jabón 50 g"), QStringLiteral("Oferta 50% extra")};
    // The first two by name were created fourth and third. A limit applied before sorting would
    // give Oferta and Jabón instead.
    QTest::newRow("limit keeps the name order") << QStringLiteral("limit=2")
                                                << QStringList{QStringLiteral("Cable USB-C"), QStringLiteral("Cable_USB")};
    QTest::newRow("nothing") << QStringLiteral("q=zzz") << QStringList{};
}

// The list leaves deleted products out and takes the search text literally, ignoring case.
void ServerProductsTest::listFiltersAndSearch() {
    // Fills the catalogue on the first row only; later rows find the server running and just
    // search. This holds only while no earlier test calls shared(), because then m_shared would be
    // set and these products would never be created. Keep this test declared ahead of the others
    // that use the shared server.
    if (!m_shared) {
        const ServerFixture &f = shared();
        create(f, m_searcher, productBody(QStringLiteral("Oferta 50% extra")));
        create(f, m_searcher, with(productBody(QStringLiteral("Jabón 50 g")), QStringLiteral("barcode"), QStringLiteral("7751234")));
        create(f, m_searcher, productBody(QStringLiteral("Cable_USB")));
        create(f, m_searcher, with(productBody(QStringLiteral("Cable USB-C")), QStringLiteral("sku"), QStringLiteral("SKU-7")));
        create(f, m_searcher, with(productBody(QStringLiteral("Inactivo")), QStringLiteral("active"), false));
        // Its name contains "50%", so it would show up in the percent row and in the full list if
        // deletion did not hide it.
        const Product gone = create(f, m_searcher, productBody(QStringLiteral("Borrado 50%")));
        QCOMPARE(f.call("DELETE", QStringLiteral("/api/products/%1").arg(gone.id), {}, m_searcher.token, m_searcher.bookId).status, 204);
    }
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    // The question mark is added only when there is a query, so the first row asks for the bare
    // address.
    const auto answer = shared().call("GET", QStringLiteral("/api/products") + (query.isEmpty() ? QString() : QLatin1Char('?') + query),
                                       {}, m_searcher.token, m_searcher.bookId);
    QCOMPARE(answer.status, 200);
    QStringList got;
    for (const Product &p : readItems<Product>(answer.body))
        got << p.name;
    QCOMPARE(got, names);
}

// Steps from two devices at once are added, never one overwriting the other.
void ServerProductsTest::twoClientsDeltasAddUp() {
    ServerFixture f;
    const Account a = f.signUp();
    const Product p = create(f, a, productBody(QStringLiteral("Arroz"), 5, 10));
    // Runs on two threads at once, each sending 20 steps. The answers are not checked here,
    // because a step that failed or was lost shows in the final sum.
    auto steps = [&](int delta) {
        for (int i = 0; i < 20; ++i)
            f.call("POST", QStringLiteral("/api/products/%1/stock").arg(p.id), QJsonObject{{QStringLiteral("delta"), delta}}, a.token, a.bookId);
    };
    // Starting from 10, one thread adds 20 times 3 and the other takes away 20 times 1, which must
    // end at 10 + 60 - 20 = 50. If the server read the stock, changed it and wrote it back without
    // protection, some steps would vanish from that sum.
    std::thread one(steps, 3);
    std::thread two(steps, -1);
    // Both threads use the lambda and the fixture by reference, so they must be finished before
    // the next request and before the locals go. Destroying a std::thread that was not joined also
    // ends the program.
    one.join();
    two.join();
    // A step of 0 changes nothing and answers with the product, which makes it a plain read of the
    // stock.
    const auto last = f.call("POST", QStringLiteral("/api/products/%1/stock").arg(p.id), QJsonObject{{QStringLiteral("delta"), 0}}, a.token, a.bookId);
    QCOMPARE(read<Product>(last.body).stockQty, 10 + 20 * 3 - 20);
    // A step without a whole number is refused and changes nothing.
    QCOMPARE(f.call("POST", QStringLiteral("/api/products/%1/stock").arg(p.id), QJsonObject{{QStringLiteral("delta"), 1.5}}, a.token, a.bookId).status, 400);
    // A body without "delta" is refused as well, not taken as 0.
    QCOMPARE(f.call("POST", QStringLiteral("/api/products/%1/stock").arg(p.id), QJsonObject{}, a.token, a.bookId).status, 400);
    // The same step sent again under its client id (the answer was lost) moves the stock once.
    for (int i = 0; i < 2; ++i) {
        // Both rounds carry the same key and must both answer 200 with 54, that is 50 + 4. If the
        // key were ignored, the second round would answer 58.
        const auto again = f.call("POST", QStringLiteral("/api/products/%1/stock").arg(p.id),
                                  QJsonObject{{QStringLiteral("delta"), 4}}, a.token, a.bookId,
                                  {{"Idempotency-Key", "step-1"}});
        QCOMPARE(again.status, 200);
        // The expected value is the same in both rounds, so the repeat has to report the stock
        // after the single step.
        QCOMPARE(read<Product>(again.body).stockQty, 10 + 20 * 3 - 20 + 4);
    }
}

// An update changes every field but the stock, which moves only by steps.
void ServerProductsTest::updateLeavesStockAlone() {
    ServerFixture f;
    const Account a = f.signUp();
    const Product p = create(f, a, productBody(QStringLiteral("Arroz"), 5, 7));
    QCOMPARE(p.stockQty, 7);
    QVERIFY(p.active && p.taxable && p.variants.isEmpty());
    // Sends 100 as the stock of a product that has 7. The request succeeds and the answer must
    // still say 7.
    QJsonObject body = productBody(QStringLiteral("Arroz extra"), 6.5, 100);
    body.insert(QStringLiteral("taxable"), false);
    // The surrounding spaces are there to be trimmed: the stored category is compared with
    // "Abarrotes".
    body.insert(QStringLiteral("category"), QStringLiteral(" Abarrotes "));
    body.insert(QStringLiteral("costPrice"), 4.25);
    const auto updated = f.call("PUT", QStringLiteral("/api/products/%1").arg(p.id), body, a.token, a.bookId);
    QCOMPARE(updated.status, 200);
    const Product u = read<Product>(updated.body);
    QCOMPARE(u.name, QStringLiteral("Arroz extra"));
    QCOMPARE(u.salePrice, 6.5_money);
    QCOMPARE(u.costPrice, 4.25_money);
    QCOMPARE(u.category, std::optional<QString>(QStringLiteral("Abarrotes")));
    QVERIFY(!u.taxable);
    QCOMPARE(u.stockQty, 7);

    // Bad values are refused, naming the field, and store nothing.
    for (const auto &[key, value] : QList<std::pair<QString, QJsonValue>>{{QStringLiteral("name"), QStringLiteral("  ")},
                                                                        {QStringLiteral("salePrice"), -1},
                                                                        {QStringLiteral("taxable"), QStringLiteral("true")}}) {
        // Starts from the good body with one field spoiled, so the field named in the answer can
        // only be that one. The name is nothing but spaces, the price is below zero, and the text
        // "true" does not pass for a boolean.
        const auto refused = f.call("PUT", QStringLiteral("/api/products/%1").arg(p.id), with(body, key, value), a.token, a.bookId);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json.value(QStringLiteral("detail")).toString(), key);
    }
    // Compares the whole stored product with the answer to the good update, so a refused request
    // that had saved even one of its other fields would show.
    QCOMPARE(readItems<Product>(f.call("GET", QStringLiteral("/api/products"), {}, a.token, a.bookId).body), QList<Product>{u});
}

// The first two columns are what is sent, the last two what must come back; an empty optional
// means that nothing is stored. With a size of 25, a price of 0 or -3 keeps the size and drops
// only the price, while a size of 0 leaves no pack at all.
void ServerProductsTest::packPriceRule_data() {
    QTest::addColumn<QJsonValue>("packSize");
    QTest::addColumn<QJsonValue>("packPrice");
    QTest::addColumn<std::optional<qint64>>("size");
    QTest::addColumn<std::optional<double>>("total");

    QTest::newRow("a box of 25 for 20") << QJsonValue(25) << QJsonValue(20.0) << std::optional<qint64>(25) << std::optional<double>(20);
    QTest::newRow("empty pack price field") << QJsonValue(25) << QJsonValue(0) << std::optional<qint64>(25) << std::optional<double>();
    QTest::newRow("negative pack price") << QJsonValue(25) << QJsonValue(-3) << std::optional<qint64>(25) << std::optional<double>();
    QTest::newRow("switch off") << QJsonValue() << QJsonValue() << std::optional<qint64>() << std::optional<double>();
    QTest::newRow("size 0") << QJsonValue(0) << QJsonValue() << std::optional<qint64>() << std::optional<double>();
}

// "packPrice" goes in and comes back as "packTotal"; 0 or less stores none, so a pack is never given away.
void ServerProductsTest::packPriceRule() {
    QFETCH(QJsonValue, packSize);
    QFETCH(QJsonValue, packPrice);
    QFETCH(std::optional<qint64>, size);
    QFETCH(std::optional<double>, total);
    ServerFixture f;
    const Account a = f.signUp();
    // productBody already holds null pack fields, so the inserts below replace them instead of
    // adding a second set.
    QJsonObject body = productBody(QStringLiteral("Agua"), 1);
    body.insert(QStringLiteral("packSize"), packSize);
    body.insert(QStringLiteral("packPrice"), packPrice);
    body.insert(QStringLiteral("packLabel"), QStringLiteral("Caja"));
    const Product p = create(f, a, body);
    QCOMPARE(p.packSize, size);
    QCOMPARE(p.packTotal, total);
    // Sends the same body as an update, because the rule has to hold on that path as well as on
    // creation.
    const Product again = read<Product>(f.call("PUT", QStringLiteral("/api/products/%1").arg(p.id), body, a.token, a.bookId).body);
    QCOMPARE(again.packTotal, total);
}

// A row either sets fields of the product or gives a combination's price, and names the field that
// must be refused. The limit is tried from both sides, at exactly 10^12 and one cent above it.
void ServerProductsTest::moneyFieldsStopAtTheLargestAmount_data() {
    QTest::addColumn<QJsonObject>("product");
    QTest::addColumn<QJsonValue>("variantPrice");  // undefined: no combination is saved
    QTest::addColumn<QString>("refused");          // the field named, or empty when taken

    // Undefined is something a row's real price can never be, so it marks the rows that save no
    // combination.
    const QJsonValue none(QJsonValue::Undefined);
    const auto price = [](const char *key, const QJsonValue &v) { return QJsonObject{{QString::fromLatin1(key), v}}; };
    const QJsonValue largest(1e12), largestText(QStringLiteral("1000000000000.00"));
    // Near 10^12 neighbouring doubles lie about 0.0001 apart, so the extra cent survives as a
    // number and has to be noticed there just as in the text form.
    const QJsonValue past(1000000000000.01), pastText(QStringLiteral("1000000000000.01"));
    QTest::newRow("sale price, the largest") << price("salePrice", largest) << none << QString();
    QTest::newRow("sale price, the largest as text") << price("salePrice", largestText) << none << QString();
    QTest::newRow("sale price, a cent past") << price("salePrice", past) << none << QStringLiteral("salePrice");
    QTest::newRow("sale price, a cent past as text") << price("salePrice", pastText) << none << QStringLiteral("salePrice");
    // At this size doubles are 0.125 apart, so the literal is held as 10^15 exactly. It is far
    // past the limit either way.
    QTest::newRow("sale price, fifteen digits") << price("salePrice", 999999999999999.99) << none << QStringLiteral("salePrice");
    QTest::newRow("cost price, the largest") << price("costPrice", largest) << none << QString();
    QTest::newRow("cost price, a cent past") << price("costPrice", pastText) << none << QStringLiteral("costPrice");
    QTest::newRow("pack price, a cent past") << QJsonObject{{QStringLiteral("packSize"), 2}, {QStringLiteral("packPrice"), past}}
                                             << none << QStringLiteral("packPrice");
    // A pack without a price of its own costs the sale price times its size, here 10^12 times 2,
    // which is past the limit. The sale price alone is allowed, so the size is the field to name.
    QTest::newRow("pack at the sale price, past the largest")
        << QJsonObject{{QStringLiteral("salePrice"), largest}, {QStringLiteral("packSize"), 2}} << none << QStringLiteral("packSize");
    // The same product and size, but the pack's own price takes the place of the multiplication,
    // so 10^12 is accepted.
    QTest::newRow("pack with its own price, the largest")
        << QJsonObject{{QStringLiteral("salePrice"), largest}, {QStringLiteral("packSize"), 2}, {QStringLiteral("packPrice"), largest}}
        << none << QString();
    QTest::newRow("combination's price, the largest") << QJsonObject() << largestText << QString();
    QTest::newRow("combination's price, a cent past") << QJsonObject() << past << QStringLiteral("salePrice");
}

// Every price takes at most 10^12, as a number or as text: one cent more is
// refused naming the field, and nothing is stored.
void ServerProductsTest::moneyFieldsStopAtTheLargestAmount() {
    QFETCH(QJsonObject, product);
    QFETCH(QJsonValue, variantPrice);
    QFETCH(QString, refused);
    ServerFixture &f = shared();
    // The server is shared, but a new account gives each row a book of its own, so the list below
    // holds this row's product and nothing else.
    const Account a = f.signUp();
    QJsonObject body = productBody(QStringLiteral("Oro"));
    for (auto it = product.begin(); it != product.end(); ++it)
        body.insert(it.key(), it.value());
    auto answer = f.call("POST", QStringLiteral("/api/products"), body, a.token, a.bookId);
    // For a combination the product itself must be created first. From here on "answer" is the
    // reply to the request that carried the price under test, so the checks below serve both kinds
    // of row.
    if (!variantPrice.isUndefined()) {
        QCOMPARE(answer.status, 201);
        // Written by hand, not with variant(), because the price has to go out exactly as the row
        // has it, as a number or as text.
        const QJsonObject row{{QStringLiteral("colour"), QStringLiteral("Rojo")}, {QStringLiteral("stockQty"), 1},
                              {QStringLiteral("salePrice"), variantPrice}};
        answer = putVariants(f, a, read<Product>(answer.body).id, QJsonArray{row});
    }
    const QList<Product> stored = readItems<Product>(f.call("GET", QStringLiteral("/api/products"), {}, a.token, a.bookId).body);
    // One product is stored except when the create itself was refused, where 1 - 1 leaves 0. A
    // refused combination still leaves its product, created beforehand, so the size is 1 there.
    QCOMPARE(stored.size(), 1 - int(variantPrice.isUndefined() && !refused.isEmpty()));
    if (!refused.isEmpty()) {
        QCOMPARE(answer.status, 400);
        QCOMPARE(answer.json.value(QStringLiteral("error")).toString(), QStringLiteral("invalid_field"));
        QCOMPARE(answer.json.value(QStringLiteral("detail")).toString(), refused);
        // When the combination was the part refused, its product is there and must have gained no
        // variant.
        if (!stored.isEmpty())
            QVERIFY(stored.first().variants.isEmpty());
        return;
    }
    // Creating answers 201 and saving the combinations answers 200; which one applies depends on
    // the request made last.
    QVERIFY2(answer.status == 200 || answer.status == 201, answer.body.constData());
    const Product p = stored.first();
    // Only the fields that the row set are compared, since the others keep the values of
    // productBody.
    if (product.contains(QStringLiteral("salePrice")))
        QCOMPARE(p.salePrice, 1e12);
    if (product.contains(QStringLiteral("costPrice")))
        QCOMPARE(p.costPrice, 1e12);
    if (product.contains(QStringLiteral("packPrice")))
        QCOMPARE(p.packTotal, std::optional<double>(1e12));
    // value(0) gives a default record when the list is empty, so a combination that was not saved
    // fails the comparison instead of crashing.
    if (!variantPrice.isUndefined())
        QCOMPARE(p.variants.value(0).salePrice, 1e12);
}

// A pack stored before packs were held to the largest amount, priced at the
// sale price times a huge size, is left off the public page, not shown wrapped.
void ServerProductsTest::publicPageLeavesOffAPackPastTheLargestAmount() {
    ServerFixture f;
    const Account a = f.signUp();
    const Product p = create(f, a, with(productBody(QStringLiteral("Lingote"), 1e12), QStringLiteral("packLabel"), QStringLiteral("Caja")));
    // Written straight into the table, because the API refuses such a pack. With no price of its
    // own it costs 10^12 times 10^9; in cents that is 10^23, far beyond the 9.2 times 10^18 a
    // signed 64-bit number can hold.
    f.server().context()->db().exec("UPDATE products SET pack_size = 1000000000, pack_cents = NULL WHERE id = ?", {p.id});
    const QString url = f.call("POST", QStringLiteral("/api/products/catalog-link"), {}, a.token, a.bookId).json.value(QStringLiteral("url")).toString();
    // The link is absolute, while call() takes a path, so host and scheme are cut off. No token is
    // sent: the page is read as a customer would read it.
    const auto page = f.call("GET", QUrl(url).path() + QStringLiteral("?lang=en"));
    QCOMPARE(page.status, 200);
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(html.contains(QStringLiteral("Lingote")));
    QVERIFY(html.contains(QStringLiteral("1,000,000,000,000.00")));
    // "Caja" would betray the pack's line, and "-S/" an amount that had wrapped round to a
    // negative one. The product and its own price must still be there, as checked above.
    QVERIFY2(!html.contains(QStringLiteral("Caja")) && !html.contains(QStringLiteral("-S/")), qPrintable(html));
}

// A deleted product leaves the catalogue but its row stays, so past sales keep its name.
void ServerProductsTest::deletionKeepsTheRecord() {
    ServerFixture f;
    const Account a = f.signUp();
    const Product p = create(f, a, with(productBody(QStringLiteral("Galletas")), QStringLiteral("barcode"), QStringLiteral("123456")));
    const QString path = QStringLiteral("/api/products/%1").arg(p.id);
    // Deleting answers 204; the list, the barcode, the update, the stock step and a second delete
    // must all treat the product as gone afterwards.
    QCOMPARE(f.call("DELETE", path, {}, a.token, a.bookId).status, 204);
    QVERIFY(readItems<Product>(f.call("GET", QStringLiteral("/api/products"), {}, a.token, a.bookId).body).isEmpty());
    QCOMPARE(f.call("GET", QStringLiteral("/api/products/barcode/123456"), {}, a.token, a.bookId).status, 404);
    QCOMPARE(f.call("PUT", path, productBody(QStringLiteral("Otra")), a.token, a.bookId).status, 404);
    QCOMPARE(f.call("POST", path + QStringLiteral("/stock"), QJsonObject{{QStringLiteral("delta"), 1}}, a.token, a.bookId).status, 404);
    QCOMPARE(f.call("DELETE", path, {}, a.token, a.bookId).status, 404);
    // Read from the table directly, because the API no longer shows the product. The name has to
    // be intact and deleted_at set, which is what tells a hidden row from an erased one.
    const auto row = f.server().context()->db().queryOne("SELECT name, deleted_at FROM products WHERE id = ?", {p.id});
    QVERIFY(row);
    QCOMPARE(row->text("name"), QStringLiteral("Galletas"));
    QVERIFY(!row->isNull("deleted_at"));
    // A sale cancelled later still puts its units back on the deleted product.
    QVERIFY(products::moveStock(f.server().context()->db(), a.bookId, p.id, std::nullopt, 2));
}

// A barcode finds the product that carries it, or the variant with its id, and 404 otherwise.
void ServerProductsTest::barcodeFindsProductOrVariant() {
    ServerFixture f;
    const Account a = f.signUp();
    const Product plain = create(f, a, with(productBody(QStringLiteral("Leche")), QStringLiteral("barcode"), QStringLiteral("7750001")));
    const Product shirt = create(f, a, productBody(QStringLiteral("Polo")));
    // variant() has no parameter for a barcode, so it is added to the row afterwards. Only the
    // second combination gets one, which shows that the search picks the right variant and not
    // simply the first.
    QJsonObject red = variant(QStringLiteral("Rojo"), QStringLiteral("M"), 2);
    red.insert(QStringLiteral("barcode"), QStringLiteral("7750002"));
    const Product saved = read<Product>(putVariants(f, a, shirt.id, {variant(QStringLiteral("Azul"), QStringLiteral("M"), 1), red}).body);

    auto find = [&](const QString &code) { return f.call("GET", QStringLiteral("/api/products/barcode/") + code, {}, a.token, a.bookId); };
    const auto own = find(QStringLiteral("7750001"));
    QCOMPARE(own.status, 200);
    // The product is nested inside the answer, so it is written out as JSON and read again, then
    // compared in full with what the create returned.
    QCOMPARE(read<Product>(QJsonDocument(own.json.value(QStringLiteral("product")).toObject()).toJson()), plain);
    // isNull() is false for a key that is not there, so the answer must contain "variantId" as an
    // explicit null.
    QVERIFY(own.json.value(QStringLiteral("variantId")).isNull());

    const auto ofVariant = find(QStringLiteral("7750002"));
    QCOMPARE(ofVariant.status, 200);
    QCOMPARE(ofVariant.json.value(QStringLiteral("product")).toObject().value(QStringLiteral("id")).toInteger(), shirt.id);
    // at(1) is the red row, because the answer to putVariants keeps the order sent.
    QCOMPARE(ofVariant.json.value(QStringLiteral("variantId")).toInteger(), *saved.variants.at(1).id);

    QCOMPARE(find(QStringLiteral("999")).status, 404);
    // An encoded slash inside the code. Dropping it would turn the text into 7750001, a code that
    // exists, so the 404 shows that the code is not quietly repaired.
    QCOMPARE(find(QStringLiteral("77%2F50001")).status, 404);
}

// The lookup and the photo answer from the server's own table; unknown codes are 404.
void ServerProductsTest::lookupAndPhotoFromTheServersTable() {
    ServerFixture f;
    const Account a = f.signUp();
    auto lookup = [&](const QString &code) {
        return f.call("GET", QStringLiteral("/api/products/barcode/%1/lookup").arg(code), {}, a.token, a.bookId);
    };
    // This code is in the server's table with a name, a brand, a quantity and a picture. The test
    // for a draft from a photo uses the same entry.
    const auto hit = lookup(QStringLiteral("2007751000011"));
    QCOMPARE(hit.status, 200);
    QCOMPARE(hit.json.value(QStringLiteral("name")).toString(), QStringLiteral("Agua de mesa sin gas"));
    QCOMPARE(hit.json.value(QStringLiteral("brand")).toString(), QStringLiteral("Santa Rosa"));
    QCOMPARE(hit.json.value(QStringLiteral("quantity")).toString(), QStringLiteral("625 ml"));
    QVERIFY(!hit.json.value(QStringLiteral("source")).toString().isEmpty());
    const QString picture = hit.json.value(QStringLiteral("imageUrl")).toString();
    // The address in the answer has to lead to a real picture: the bytes are decoded, not merely
    // received.
    QVERIFY(!QImage::fromData(f.call("GET", picture, {}, a.token, a.bookId).body).isNull());
    // A code that is known but has no picture. The check needs the key to be present with null; a
    // 404 answer without the key would fail it.
    QVERIFY(lookup(QStringLiteral("2007751000042")).json.value(QStringLiteral("imageUrl")).isNull());
    QCOMPARE(lookup(QStringLiteral("7751234567890")).status, 404);

    const Product p = create(f, a, productBody(QStringLiteral("Agua")));
    auto photo = [&](const QString &code) {
        return f.call("POST", QStringLiteral("/api/products/%1/photo-from-barcode").arg(p.id), QJsonObject{{QStringLiteral("barcode"), code}},
                      a.token, a.bookId);
    };
    // The same known code gives 404 here, since there is no picture to copy, and so does a code
    // the table does not hold.
    QCOMPARE(photo(QStringLiteral("2007751000042")).status, 404);
    QCOMPARE(photo(QStringLiteral("123")).status, 404);
    const Product pictured = read<Product>(photo(QStringLiteral("2007751000011")).body);
    QVERIFY(pictured.imageUrl);
    // The product's new picture is fetched through its own address and must arrive as a readable
    // PNG.
    const auto served = f.call("GET", *pictured.imageUrl, {}, a.token, a.bookId);
    QCOMPARE(served.contentType, QByteArray("image/png"));
    QVERIFY(!QImage::fromData(served.body).isNull());
}

// A new picture gets a new address (the app's cache keys pictures by it); removal clears it and the file.
void ServerProductsTest::picturesAreReplacedAndRemoved() {
    ServerFixture f;
    const Account a = f.signUp();
    const Product p = create(f, a, productBody(QStringLiteral("Queso")));
    const QString path = QStringLiteral("/api/products/%1/image").arg(p.id);
    // Two uploads to the same path with different pictures. The first answer is kept so that its
    // address can be compared with the second.
    const Product first = read<Product>(f.upload(path, {{"image", "a.png", kPng, "image/png"}}, a.token, a.bookId).body);
    const Product second = read<Product>(f.upload(path, {{"image", "b.png", pngOf(barcodePhoto("2007751000011")), "image/png"}}, a.token, a.bookId).body);
    QVERIFY(first.imageUrl && second.imageUrl);
    QVERIFY(*first.imageUrl != *second.imageUrl);
    QVERIFY(!QImage::fromData(f.call("GET", *second.imageUrl, {}, a.token, a.bookId).body).isNull());
    Db &db = f.server().context()->db();
    // One row after two uploads: replacing a picture also removes the file of the old one, so the
    // table does not grow with every change.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM files WHERE issue_to_track_id = ?", {a.bookId}), 1);

    // A part that is not a picture is refused by its type with 415, while a request with no part
    // at all is a plain 400.
    QCOMPARE(f.upload(path, {{"image", "notes.txt", "hello", "text/plain"}}, a.token, a.bookId).status, 415);
    QCOMPARE(f.upload(path, {}, a.token, a.bookId).status, 400);
    // Removing the picture answers 200 with the product, unlike deleting a product, which answers
    // 204 and no body.
    const auto removed = f.call("DELETE", path, {}, a.token, a.bookId);
    QCOMPARE(removed.status, 200);
    QVERIFY(!read<Product>(removed.body).imageUrl);
    // No file may be left behind, and the picture's address must answer 404 from here on.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM files WHERE issue_to_track_id = ?", {a.bookId}), 0);
    QCOMPARE(f.call("GET", path, {}, a.token, a.bookId).status, 404);
}

// In the paths %1 stands for the product's id and %2 for the payment method's; the test fills them
// in because the ids exist only once the records are created. The bodies are well formed, so that
// the refusal is about whose record it is and not about the content.
void ServerProductsTest::anotherBooksProductIsRefused_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");

    QTest::newRow("update") << QByteArray("PUT") << QStringLiteral("/api/products/%1") << productBody(QStringLiteral("Mío"));
    QTest::newRow("delete") << QByteArray("DELETE") << QStringLiteral("/api/products/%1") << QJsonObject();
    QTest::newRow("stock") << QByteArray("POST") << QStringLiteral("/api/products/%1/stock") << QJsonObject{{QStringLiteral("delta"), 5}};
    QTest::newRow("variants") << QByteArray("PUT") << QStringLiteral("/api/products/%1/variants")
                              << QJsonObject{{QStringLiteral("variants"), QJsonArray{variant(QStringLiteral("Rojo"), {}, 1)}}};
    QTest::newRow("picture") << QByteArray("GET") << QStringLiteral("/api/products/%1/image") << QJsonObject();
    QTest::newRow("picture removal") << QByteArray("DELETE") << QStringLiteral("/api/products/%1/image") << QJsonObject();
    QTest::newRow("photo from barcode") << QByteArray("POST") << QStringLiteral("/api/products/%1/photo-from-barcode")
                                        << QJsonObject{{QStringLiteral("barcode"), QStringLiteral("2007751000011")}};
    QTest::newRow("payment method update") << QByteArray("PUT") << QStringLiteral("/api/payment-methods/%2")
                                           << QJsonObject{{QStringLiteral("kind"), QStringLiteral("qr")}, {QStringLiteral("label"), QStringLiteral("Mío")}};
    QTest::newRow("payment method picture") << QByteArray("GET") << QStringLiteral("/api/payment-methods/%2/image") << QJsonObject();
    QTest::newRow("payment method delete") << QByteArray("DELETE") << QStringLiteral("/api/payment-methods/%2") << QJsonObject();
}

// Membership is checked for the header's book only: an id of another book's record is 404, and that record is untouched.
void ServerProductsTest::anotherBooksProductIsRefused() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    ServerFixture f;
    const Account owner = f.signUp();
    const Account stranger = f.signUp();
    // The owner's records are given a name, a stock and pictures, so that a change by the stranger
    // could be seen in one of them.
    const Product p = create(f, owner, productBody(QStringLiteral("Ajeno"), 3, 4));
    f.upload(QStringLiteral("/api/products/%1/image").arg(p.id), {{"image", "a.png", kPng, "image/png"}}, owner.token, owner.bookId);
    const auto method1 = f.call("POST", QStringLiteral("/api/payment-methods"),
                                QJsonObject{{QStringLiteral("kind"), QStringLiteral("qr")}, {QStringLiteral("label"), QStringLiteral("Yape")}},
                                owner.token, owner.bookId);
    const qint64 methodId = method1.json.value(QStringLiteral("id")).toInteger();
    f.upload(QStringLiteral("/api/payment-methods/%1/image").arg(methodId), {{"image", "q.png", kPng, "image/png"}}, owner.token, owner.bookId);

    // Replaces the markers by name. Chained arg() calls fill the lowest marker still present, so
    // in a path with only %2 the product's id would land where the payment method's belongs.
    const QString target = QString(path).replace(QStringLiteral("%1"), QString::number(p.id)).replace(QStringLiteral("%2"), QString::number(methodId));
    // The stranger is properly signed in and names a book of their own, so the request passes the
    // membership check and must be stopped by the record's own book.
    QCOMPARE(f.call(method, target, body, stranger.token, stranger.bookId).status, 404);
    // Read back as the owner: name, stock, picture and variants have to be as they were, whichever
    // request the row made.
    const Product after = readItems<Product>(f.call("GET", QStringLiteral("/api/products"), {}, owner.token, owner.bookId).body).value(0);
    QCOMPARE(after.name, QStringLiteral("Ajeno"));
    QCOMPARE(after.stockQty, 4);
    QVERIFY(after.imageUrl && after.variants.isEmpty());
    QCOMPARE(readItems<PaymentMethod>(f.call("GET", QStringLiteral("/api/payment-methods"), {}, owner.token, owner.bookId).body).value(0).label,
             QStringLiteral("Yape"));
}

// "stock_out" counts the active, live products at 0 or below, with their names.
void ServerProductsTest::stockOutAlert() {
    ServerFixture f;
    const Account a = f.signUp();
    // Aceite has 0 and counts. Arroz has 1 and does not. Azúcar starts at 1 and goes to -1 with
    // the step of -2, so it counts. Retirado is inactive and Borrado deleted, so both stay out
    // despite their 0. That leaves one alert with a count of 2.
    create(f, a, productBody(QStringLiteral("Aceite"), 9, 0));
    create(f, a, productBody(QStringLiteral("Arroz"), 5, 1));
    const Product sold = create(f, a, productBody(QStringLiteral("Azúcar"), 4, 1));
    create(f, a, with(productBody(QStringLiteral("Retirado"), 1, 0), QStringLiteral("active"), false));
    const Product gone = create(f, a, productBody(QStringLiteral("Borrado"), 1, 0));
    f.call("DELETE", QStringLiteral("/api/products/%1").arg(gone.id), {}, a.token, a.bookId);
    f.call("POST", QStringLiteral("/api/products/%1/stock").arg(sold.id), QJsonObject{{QStringLiteral("delta"), -2}}, a.token, a.bookId);

    const QList<Alert> alerts = readItems<Alert>(f.call("GET", QStringLiteral("/api/alerts"), {}, a.token, a.bookId).body);
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.first().kind, QStringLiteral("stock_out"));
    QCOMPARE(alerts.first().count, 2);
    QCOMPARE(alerts.first().names, (QStringList{QStringLiteral("Aceite"), QStringLiteral("Azúcar")}));
}

// Each row is a sentence and the fields that must be found in it. noteHas is a piece of the notes
// to look for, so their full wording may change without breaking the test.
void ServerProductsTest::draftFromWords_data() {
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("sale");
    QTest::addColumn<qint64>("stock");
    QTest::addColumn<QString>("noteHas");

    QTest::newRow("spanish") << QStringLiteral("polo azul de algodón talla M, me cuesta 15 y lo vendo a 25")
                             << QStringLiteral("Polo azul de algodón") << QStringLiteral("Color azul, talla M") << 15.0 << 25.0
                             << qint64(0) << QStringLiteral("descripción");
    QTest::newRow("english") << QStringLiteral("blue cotton polo, size M, costs me 15 and I sell it at 25, I have 10")
                             << QStringLiteral("Blue cotton polo") << QStringLiteral("Colour blue, size M") << 15.0 << 25.0
                             << qint64(10) << QStringLiteral("description");
    // A comma followed by two digits marks decimals, so "12,50" is 12.5.
    QTest::newRow("decimal comma") << QStringLiteral("Caja de chocolates, lo vendo a 12,50") << QStringLiteral("Caja de chocolates")
                                   << QString() << 0.0 << 12.5 << qint64(0) << QStringLiteral("No encontré el costo");
    // A comma followed by three digits groups thousands, so "1,200" is 1200 and not 1.2.
    QTest::newRow("thousands") << QStringLiteral("televisor, lo vendo a 1,200") << QStringLiteral("Televisor") << QString() << 0.0
                               << 1200.0 << qint64(0) << QString();
    QTest::newRow("no name is not made up") << QStringLiteral("me cuesta 15") << QString() << QString() << 15.0 << 0.0 << qint64(0)
                                            << QStringLiteral("No encontré el nombre");
}

// The draft reads only what was said; what it does not find stays empty or 0, and the notes say so.
void ServerProductsTest::draftFromWords() {
    QFETCH(QString, prompt);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(double, cost);
    QFETCH(double, sale);
    QFETCH(qint64, stock);
    QFETCH(QString, noteHas);
    // shared() is evaluated before the arguments, as C++17 orders a call, so m_searcher is filled
    // by the time its token is read, even when this test runs alone.
    const auto answer = shared().upload(QStringLiteral("/api/ai/product"), {{"prompt", {}, prompt.toUtf8(), {}}},
                                        m_searcher.token, m_searcher.bookId, kAssistantTimeout);
    QCOMPARE(answer.status, 200);
    const ProductDraft d = read<ProductDraft>(answer.body);
    QCOMPARE(d.name, name);
    QCOMPARE(d.description, description);
    QCOMPARE(d.costPrice, cost);
    QCOMPARE(d.salePrice, sale);
    QCOMPARE(d.stockQty, stock);
    // None of the prompts names a code or a category, so neither may be invented.
    QVERIFY(d.sku.isEmpty() && d.category.isEmpty());
    QVERIFY2(d.notes.contains(noteHas), qPrintable(d.notes));
}

// A photo's barcode, read by zxing, fills the name and brand from the table; what was said still counts.
void ServerProductsTest::draftFromAPhotoOfABarcode() {
    ServerFixture f;
    const Account a = f.signUp();
    // The sentence gives only the price and the photo only the barcode, so the draft has to
    // combine the two sources.
    const auto answer = f.upload(QStringLiteral("/api/ai/product"),
                                 {{"prompt", {}, "lo vendo a 2", {}},
                                  {"photo", "packet.png", pngOf(barcodePhoto("2007751000011")), "image/png"}},
                                 a.token, a.bookId, kAssistantTimeout);
    QCOMPARE(answer.status, 200);
    const ProductDraft d = read<ProductDraft>(answer.body);
    // The table's name and quantity joined, "Agua de mesa sin gas" and "625 ml", with the brand as
    // the description. lookupAndPhotoFromTheServersTable checks the same entry field by field.
    QCOMPARE(d.name, QStringLiteral("Agua de mesa sin gas 625 ml"));
    QCOMPARE(d.description, QStringLiteral("Santa Rosa"));
    QCOMPARE(d.salePrice, 2.0_money);
    QVERIFY2(d.notes.contains(QStringLiteral("2007751000011")), qPrintable(d.notes));

    // A prompt of nothing but spaces, without a photo, leaves nothing to work from and is refused
    // with 400. A photo part that is not a picture is a 415.
    QCOMPARE(
        f.upload(QStringLiteral("/api/ai/product"), {{"prompt", {}, "  ", {}}}, a.token, a.bookId, kAssistantTimeout).status,
        400);
    QCOMPARE(f.upload(QStringLiteral("/api/ai/product"), {{"photo", "a.txt", "not a picture", "text/plain"}}, a.token,
                      a.bookId, kAssistantTimeout)
                 .status,
             415);
}

// The demo's two businesses open with catalogues: a pack, pictures, a service, one out of stock, colours and sizes, ways to pay.
void ServerProductsTest::demoSeedHasCatalogues() {
    ServerFixture f(ServerFixture::demoOptions());
    const QString token = f.signInDemo();
    QVERIFY(!token.isEmpty());
    for (const QString &book : {QStringLiteral("Bodega Santa Rosa"), QStringLiteral("Sunny Side Café")}) {
        // The demo books are seeded, not signed up, so their ids are looked up by name.
        const qint64 id = f.bookNamed(book);
        const QList<Product> items = readItems<Product>(f.call("GET", QStringLiteral("/api/products"), {}, token, id).body);
        QVERIFY2(items.size() >= 5, qPrintable(book));
        // The checks ask for some product with each feature and name none, so the seed can be
        // reordered or extended without touching this test.
        QVERIFY(std::any_of(items.begin(), items.end(), [](const Product &p) { return p.packTotal.has_value(); }));
        QVERIFY(std::any_of(items.begin(), items.end(), [](const Product &p) { return p.imageUrl.has_value(); }));
        QVERIFY(std::any_of(items.begin(), items.end(), [](const Product &p) { return p.stockQty == 0; }));
        QVERIFY(std::any_of(items.begin(), items.end(), [](const Product &p) { return p.barcode.has_value(); }));
        const QList<Alert> alerts = readItems<Alert>(f.call("GET", QStringLiteral("/api/alerts"), {}, token, id).body);
        QVERIFY(std::any_of(alerts.begin(), alerts.end(), [](const Alert &al) { return al.kind == u"stock_out"; }));
        // Only this business is checked for colours and sizes and for its ways to pay.
        if (book.startsWith(QLatin1String("Bodega"))) {
            const auto polo = std::find_if(items.begin(), items.end(), [](const Product &p) { return p.hasVariants(); });
            // Must come before the first use of the iterator, since end() may not be dereferenced.
            QVERIFY(polo != items.end());
            // Its count is its combinations' together, whatever the demo's sales took from them.
            const qint64 combined = std::accumulate(polo->variants.begin(), polo->variants.end(), qint64(0),
                                                    [](qint64 sum, const ProductVariant &v) { return sum + v.stockQty; });
            // Guards the comparison below: with an empty sum, a product count of 0 would match
            // without proving anything.
            QVERIFY(combined > 0);
            QCOMPARE(polo->stockQty, combined);
            QVERIFY(std::any_of(polo->variants.begin(), polo->variants.end(), [](const ProductVariant &v) { return v.ownPrice; }));
            const QList<PaymentMethod> ways = readItems<PaymentMethod>(f.call("GET", QStringLiteral("/api/payment-methods"), {}, token, id).body);
            QCOMPARE(ways.size(), 2);
            // The order matters here: the QR method with its picture comes first and the bank
            // account second.
            QVERIFY(ways.at(0).isQr() && ways.at(0).imageUrl);
            QCOMPARE(ways.at(1).kind, QStringLiteral("bank"));
        }
    }
}

// ---- colours and sizes, the public catalogue, ways to get paid

// A combination that stays keeps its id, whatever its case; own prices only where sent, the product's price elsewhere.
void ServerProductsTest::variantsKeepTheirIds() {
    ServerFixture f;
    const Account a = f.signUp();
    const Product p = create(f, a, productBody(QStringLiteral("Polo"), 25));
    // Red/S and Blue/S take the product's price of 25, and Red/M has its own of 30. The second
    // save further down relies on these three as its starting point.
    const auto first = putVariants(f, a, p.id,
                                   {variant(QStringLiteral("Red"), QStringLiteral("S"), 1),
                                    variant(QStringLiteral("Red"), QStringLiteral("M"), 2, 30_money),
                                    variant(QStringLiteral("Blue"), QStringLiteral("S"), 3)});
    QCOMPARE(first.status, 200);
    const Product one = read<Product>(first.body);
    QCOMPARE(one.variants.size(), 3);
    QCOMPARE(one.variants.at(0).salePrice, 25.0_money);
    QVERIFY(!one.variants.at(0).ownPrice);
    QCOMPARE(one.variants.at(1).salePrice, 30.0_money);
    QCOMPARE(one.variants.at(1).ownPrice, std::optional<double>(30));
    // A combination without its own price leaves the key out of the JSON; sending it as null would
    // be a different answer.
    QVERIFY(!first.body.contains("\"ownPrice\":null"));

    // Drops Red/M and Blue/S, adds Green/L and sends Red/S again as RED/s. The reordered and
    // respelled row must be recognised as the old one, while Green/L has to get an id that was not
    // used before.
    const Product two = read<Product>(putVariants(f, a, p.id,
                                                  {variant(QStringLiteral("Green"), QStringLiteral("L"), 4),
                                                   variant(QStringLiteral("RED"), QStringLiteral("s"), 5, 27.5_money)})
                                          .body);
    QCOMPARE(two.variants.size(), 2);
    QVERIFY(two.variants.at(0).id != one.variants.at(0).id);
    QVERIFY(two.variants.at(0).id != one.variants.at(2).id);
    // The second row now, the first one before: the match goes by colour and size without case,
    // not by position.
    QCOMPARE(two.variants.at(1).id, one.variants.at(0).id);
    // The id stays but the spelling follows the latest save, and so does the price, which was the
    // product's before and is now its own.
    QCOMPARE(two.variants.at(1).colour, std::optional<QString>(QStringLiteral("RED")));
    QCOMPARE(two.variants.at(1).ownPrice, std::optional<double>(27.5));

    // A removed combination's id never names a new one, even when it was the newest: sale lines keep meaning what they meant.
    const Product three = read<Product>(putVariants(f, a, p.id, {variant(QStringLiteral("Red"), QStringLiteral("S"), 5)}).body);
    // Say the ids so far are 1, 2 and 3, with 4 for Green/L, which the previous save removed.
    // Handing out the highest remaining id plus one would reuse a small number here; Pink/XL must
    // get more than 4.
    const Product four = read<Product>(putVariants(f, a, p.id, {variant(QStringLiteral("Red"), QStringLiteral("S"), 5),
                                                                variant(QStringLiteral("Pink"), QStringLiteral("XL"), 1)})
                                           .body);
    QCOMPARE(three.variants.size(), 1);
    QVERIFY(*four.variants.at(1).id > *two.variants.at(0).id);

    // Two rows of the same combination, or a row with neither colour nor size, are refused whole.
    QCOMPARE(putVariants(f, a, p.id, {variant(QStringLiteral("Red"), {}, 1), variant(QStringLiteral("red"), {}, 1)}).status, 400);
    // A row with neither colour nor size does not describe a combination, so the list is refused.
    QCOMPARE(putVariants(f, a, p.id, {variant({}, {}, 1)}).status, 400);
    // A price of its own that is just Cents() is refused too; a combination that should cost what
    // the product costs is sent without one.
    QCOMPARE(putVariants(f, a, p.id, {variant(QStringLiteral("Red"), {}, 1, Cents())}).status, 400);
    // After three refused lists the product equals the last good answer in full, so none of them
    // was saved in part.
    QCOMPARE(readItems<Product>(f.call("GET", QStringLiteral("/api/products"), {}, a.token, a.bookId).body).value(0), four);
}

// A product with variants counts the sum of theirs, after every change that moves stock.
void ServerProductsTest::stockRuleFollowsVariants() {
    ServerFixture f;
    const Account a = f.signUp();
    const Product p = create(f, a, productBody(QStringLiteral("Polo"), 25, 10));
    // The product had 10 of its own. Once split, the count is 3 + 4 = 7 and the 10 no longer
    // matters.
    const Product split = read<Product>(putVariants(f, a, p.id, {variant(QStringLiteral("Red"), {}, 3), variant(QStringLiteral("Blue"), {}, 4)}).body);
    QCOMPARE(split.stockQty, 7);

    // A step on the product as a whole cannot say which combination it means. The answer is 409
    // with a code of its own, so that a client can tell it from other conflicts.
    const auto step = f.call("POST", QStringLiteral("/api/products/%1/stock").arg(p.id), QJsonObject{{QStringLiteral("delta"), 1}}, a.token, a.bookId);
    QCOMPARE(step.status, 409);
    QCOMPARE(step.json.value(QStringLiteral("code")).toString(), QStringLiteral("stock_by_variant"));

    Db &db = f.server().context()->db();
    // Takes 2 from the red combination: 3 - 2 = 1, and with the 4 blue ones the product counts 5,
    // as checked below.
    QVERIFY(products::moveStock(db, a.bookId, p.id, *split.variants.at(0).id, -2));
    QVERIFY_THROWS_EXCEPTION(ApiError, products::moveStock(db, a.bookId, p.id, std::nullopt, -1));
    // An unknown combination throws by default. With StockMiss::Skip, on the next line, the same
    // miss returns false and moves nothing.
    QVERIFY_THROWS_EXCEPTION(ApiError, products::moveStock(db, a.bookId, p.id, 999999, -1));
    QVERIFY(!products::moveStock(db, a.bookId, p.id, 999999, 1, products::StockMiss::Skip));
    // Asks the server anew on each call, so the checks see the stored state after the latest
    // change.
    const auto list = [&] { return readItems<Product>(f.call("GET", QStringLiteral("/api/products"), {}, a.token, a.bookId).body).value(0); };
    QCOMPARE(list().stockQty, 5);
    QCOMPARE(list().variants.at(0).stockQty, 1);

    // Emptied, the product keeps the last sum and counts as one thing again.
    QCOMPARE(read<Product>(putVariants(f, a, p.id, {}).body).stockQty, 5);
    // With its combinations gone, the product takes plain steps again: 5 + 1 = 6.
    QCOMPARE(f.call("POST", QStringLiteral("/api/products/%1/stock").arg(p.id), QJsonObject{{QStringLiteral("delta"), 1}}, a.token, a.bookId).status, 200);
    QCOMPARE(list().stockQty, 6);
}

// The public page shows stored texts as text, and never a cost, a stock count or another book's picture.
void ServerProductsTest::publicPageEscapesAndHidesPrivateFields() {
    ServerFixture f;
    const Account a = f.signUp();
    const Account other = f.signUp();
    // 4321 and, below, 987.65 are figures that nothing else on the page should contain, so finding
    // their digits means a private field has leaked. The name and the description carry markup to
    // test the escaping.
    QJsonObject body = productBody(QStringLiteral("<b>x</b>"), 12.5, 4321);
    body.insert(QStringLiteral("costPrice"), 987.65);
    body.insert(QStringLiteral("description"), QStringLiteral("Tom & \"Jerry\" <script>alert(1)</script>"));
    // The pack has a size and a label but no price, so the page has to work it out: 6 times 12.50
    // is the 75.00 checked below.
    body.insert(QStringLiteral("packSize"), 6);
    body.insert(QStringLiteral("packLabel"), QStringLiteral("Six-pack"));
    const Product p = create(f, a, body);
    f.upload(QStringLiteral("/api/products/%1/image").arg(p.id), {{"image", "a.png", kPng, "image/png"}}, a.token, a.bookId);
    create(f, a, with(productBody(QStringLiteral("Hidden")), QStringLiteral("active"), false));
    f.call("POST", QStringLiteral("/api/payment-methods"),
           QJsonObject{{QStringLiteral("kind"), QStringLiteral("bank")}, {QStringLiteral("label"), QStringLiteral("BCP")},
                       {QStringLiteral("holder"), QStringLiteral("<img src=x onerror=alert(1)>")}},
           a.token, a.bookId);
    // A product with a picture in another book, to be asked for later through this book's link.
    const Product foreign = create(f, other, productBody(QStringLiteral("Ajeno")));
    f.upload(QStringLiteral("/api/products/%1/image").arg(foreign.id), {{"image", "a.png", kPng, "image/png"}}, other.token, other.bookId);

    const QString url = f.call("POST", QStringLiteral("/api/products/catalog-link"), {}, a.token, a.bookId).json.value(QStringLiteral("url")).toString();
    const QString path = QUrl(url).path();
    const auto page = f.call("GET", path + QStringLiteral("?lang=en"));
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    // The token is the last part of the link's path. It is random and occurs in the page's
    // addresses, so it could contain 987 or 4321 by chance; taking it out keeps the searches for
    // private figures reliable.
    const QString token = path.section(QLatin1Char('/'), -1);
    const QString html = QString::fromUtf8(page.body).remove(token);
    QVERIFY(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    // The escaped form is checked above and the raw form here, since a page could hold both.
    QVERIFY(!html.contains(QStringLiteral("<b>x</b>")));
    QVERIFY(!html.contains(QStringLiteral("<script>")) && !html.contains(QStringLiteral("<img src=x")));
    QVERIFY(html.contains(QStringLiteral("Tom &amp; &quot;Jerry&quot;")));
    QVERIFY(html.contains(QStringLiteral("$12.50")) || html.contains(QStringLiteral("S/12.50")));
    QVERIFY(html.contains(QStringLiteral("Six-pack, 6 units: S/75.00")));
    QVERIFY(html.contains(QStringLiteral("Ways to pay")));
    QVERIFY(!html.contains(QStringLiteral("987")) && !html.contains(QStringLiteral("4321")) && !html.contains(QStringLiteral("Hidden")));
    QVERIFY(QString::fromUtf8(f.call("GET", path + QStringLiteral("?lang=es")).body).contains(QStringLiteral("Formas de pago")));

    // The page's own picture address works without a sign-in; another book's product through this token does not.
    const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
    // Taken from the page as it was served, not from html, where the token has been cut out and
    // the address would no longer work.
    const QString picture = img.match(QString::fromUtf8(page.body)).captured(1);
    QCOMPARE(f.call("GET", picture).body, kPng);
    // The token opens one book only: a product's id from another book under it is not found.
    QCOMPARE(f.call("GET", path + QStringLiteral("/products/%1/image").arg(foreign.id)).status, 404);
    // A made-up token in the same place is a 404.
    QCOMPARE(f.call("GET", QStringLiteral("/m/catalog/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")).status, 404);
    // The app's own address for the same picture still needs a sign-in; only the one on the public
    // page is open.
    QCOMPARE(f.call("GET", QStringLiteral("/api/products/%1/image").arg(p.id)).status, 401);
}

// The link is absolute on the server's origin with one random token per book; its QR decodes to it; the PDFs are PDFs.
void ServerProductsTest::catalogueLinkQrAndPdf() {
    ServerFixture f;
    const Account a = f.signUp();
    const Account b = f.signUp();
    create(f, a, productBody(QStringLiteral("Pan"), 0.3, 100));
    const auto link = f.call("POST", QStringLiteral("/api/products/catalog-link"), {}, a.token, a.bookId);
    QCOMPARE(link.status, 200);
    const QString url = link.json.value(QStringLiteral("url")).toString();
    QVERIFY2(url.startsWith(f.baseUrl() + QStringLiteral("/m/catalog/")), qPrintable(url));
    const QString token = url.section(QLatin1Char('/'), -1);
    // A base64url character carries 6 bits, so 22 of them hold 132, while 21 would hold 126 and
    // fall short of 128.
    QVERIFY(token.size() >= 22);  // 128 bits or more in base64url
    // Asking again must return the same link, or printed QR codes would stop working after the
    // next request. Another book's link has to differ.
    QCOMPARE(f.call("POST", QStringLiteral("/api/products/catalog-link"), {}, a.token, a.bookId).json.value(QStringLiteral("url")).toString(), url);
    QVERIFY(f.call("POST", QStringLiteral("/api/products/catalog-link"), {}, b.token, b.bookId).json.value(QStringLiteral("url")).toString() != url);

    const auto qr = f.call("GET", QStringLiteral("/api/products/catalog-qr"), {}, a.token, a.bookId);
    QCOMPARE(qr.contentType, QByteArray("image/png"));
    // Decoded and compared as text, so the picture has to hold the exact address and be readable
    // as well.
    QCOMPARE(decodeQr(qr.body), url);
    // The public copy under the link's own path is fetched without a token and must lead to the
    // same address.
    QCOMPARE(decodeQr(f.call("GET", QUrl(url).path() + QStringLiteral("/qr")).body), url);

    const auto pdf = f.call("GET", QStringLiteral("/api/products/catalog.pdf?lang=es"), {}, a.token, a.bookId);
    QCOMPARE(pdf.status, 200);
    // A PDF file opens with these characters, so an error page sent in its place would be caught.
    QVERIFY(pdf.body.startsWith("%PDF-"));
    QVERIFY(f.call("GET", QUrl(url).path() + QStringLiteral("/pdf?lang=en")).body.startsWith("%PDF-"));
    // The app's PDF address requires a sign-in, though the one under the public link does not.
    QCOMPARE(f.call("GET", QStringLiteral("/api/products/catalog.pdf")).status, 401);
}

// Ways to get paid go round trip through the app's record, ordered by position then id, blanks as none.
void ServerProductsTest::paymentMethodsRoundTrip() {
    ServerFixture f;
    const Account a = f.signUp();
    auto save = [&](const QByteArray &method, const QString &path, const QJsonObject &body) {
        return f.call(method, path, body, a.token, a.bookId);
    };
    // Builds the whole record as the app's form would send it. The holder is "Ana" throughout and
    // cci is null, so the rows differ only in the parts passed in.
    auto form = [](const QString &kind, const QString &label, const QJsonValue &bank, const QJsonValue &account, const QJsonValue &phone) {
        return QJsonObject{{QStringLiteral("kind"), kind},  {QStringLiteral("label"), label},   {QStringLiteral("bankName"), bank},
                           {QStringLiteral("accountNumber"), account}, {QStringLiteral("cci"), QJsonValue::Null},
                           {QStringLiteral("holder"), QStringLiteral("Ana")}, {QStringLiteral("phone"), phone}};
    };
    const auto yape = save("POST", QStringLiteral("/api/payment-methods"), form(QStringLiteral("qr"), QStringLiteral("Yape"), QJsonValue::Null, QJsonValue::Null, QStringLiteral("999")));
    QCOMPARE(yape.status, 201);
    const PaymentMethod y = read<PaymentMethod>(yape.body);
    // The line joins the parts that are present with a dot between them. There is no bank or
    // account number here, so it begins with the phone.
    QCOMPARE(y.accountLine(), QStringLiteral("999 · Ana"));
    QVERIFY(!y.imageUrl && !y.bankName);
    const PaymentMethod bcp = read<PaymentMethod>(save("POST", QStringLiteral("/api/payment-methods"),
                                                       form(QStringLiteral("bank"), QStringLiteral("BCP"), QStringLiteral("BCP"), QStringLiteral("123"), QJsonValue::Null)).body);
    const PaymentMethod plin = read<PaymentMethod>(save("POST", QStringLiteral("/api/payment-methods"),
                                                        form(QStringLiteral("qr"), QStringLiteral("Plin"), QJsonValue::Null, QJsonValue::Null, QStringLiteral("  "))).body);
    // A phone of two spaces is stored as none, not as a blank text.
    QVERIFY(!plin.phone);

    // Updates the second of the three methods and gives its label outer spaces, which must be
    // trimmed. The list order is checked afterwards, so an update may not move it.
    const PaymentMethod changed = read<PaymentMethod>(save("PUT", QStringLiteral("/api/payment-methods/%1").arg(bcp.id),
                                                           form(QStringLiteral("bank"), QStringLiteral(" BCP soles "), QStringLiteral("BCP"), QStringLiteral("456"), QJsonValue::Null)).body);
    QCOMPARE(changed.label, QStringLiteral("BCP soles"));
    QCOMPARE(changed.accountLine(), QStringLiteral("BCP · 456 · Ana"));
    const PaymentMethod pictured = read<PaymentMethod>(f.upload(QStringLiteral("/api/payment-methods/%1/image").arg(y.id),
                                                                {{"image", "qr.png", kPng, "image/png"}}, a.token, a.bookId).body);
    QVERIFY(pictured.imageUrl);
    QCOMPARE(f.call("GET", *pictured.imageUrl, {}, a.token, a.bookId).body, kPng);

    QList<qint64> order;
    for (const PaymentMethod &m : readItems<PaymentMethod>(f.call("GET", QStringLiteral("/api/payment-methods"), {}, a.token, a.bookId).body))
        order << m.id;
    // All three were saved without a position, so the ids decide and the order is that of
    // creation.
    QCOMPARE(order, (QList<qint64>{y.id, bcp.id, plin.id}));

    // An unknown kind is refused, and so is a label of nothing but a space on the next line.
    QCOMPARE(save("POST", QStringLiteral("/api/payment-methods"), form(QStringLiteral("cash"), QStringLiteral("X"), {}, {}, {})).status, 400);
    QCOMPARE(save("POST", QStringLiteral("/api/payment-methods"), form(QStringLiteral("qr"), QStringLiteral(" "), {}, {}, {})).status, 400);
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/payment-methods/%1").arg(y.id), {}, a.token, a.bookId).status, 204);
    // The deleted method held the only picture uploaded in this test, so no file of the book may
    // remain.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM files WHERE issue_to_track_id = ?", {a.bookId}), 0);
    QCOMPARE(readItems<PaymentMethod>(f.call("GET", QStringLiteral("/api/payment-methods"), {}, a.token, a.bookId).body).size(), 2);
}

// ---- the assistant's price list

void ServerProductsTest::priceListStream_data() {
    // Plain string literals can fill the QString columns, since Qt Test converts them. The trade's
    // own language picks the article names and the session's locale picks the language of the
    // notes; two of the rows set the one against the other.
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("businessType");
    QTest::addColumn<QString>("brief");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<double>("firstSale");
    QTest::addColumn<QString>("noteHas");
    QTest::addColumn<QString>("neverName");
    QTest::addColumn<QString>("locale"); // the session's: the notes speak it

    QTest::newRow("hardware in Spanish") << "PEN" << "Ferretería" << "" << 10 << 10 << "Martillo de uña 16 oz" << 25.0
                                         << "ferretería" << "" << "es";
    QTest::newRow("hardware in English, dollars") << "USD" << "hardware store" << "" << 5 << 5 << "Claw hammer 16 oz" << 13.99
                                                  << "hardware" << "" << "en";
    QTest::newRow("Spanish trade, English session")
        << "PEN" << "Ferretería" << "" << 3 << 3 << "Martillo de uña 16 oz" << 25.0
        << "I used the server's hardware store list. The prices are reference figures in PEN" << "" << "en";
    QTest::newRow("English trade, Spanish session")
        << "USD" << "hardware store" << "" << 3 << 3 << "Claw hammer 16 oz" << 13.99
        << "Usé la lista de ferretería del servidor. Los precios son de referencia en USD" << "" << "es";
    // The brief rules out liquor and cigarettes. Of the 200 asked for, 27 come back, the notes own
    // up to 3 left out, and the beer named in neverName must not be among the proposals.
    QTest::newRow("no liquor") << "PEN" << "Bodega de barrio" << "solo lo que más rota, sin licores ni cigarros" << 200 << 27
                               << "Arroz extra 5 kg" << 21.0 << "Quité 3" << "Cerveza en lata 355 ml" << "es";
    // A trade the server does not know gets the general list, and the notes say so.
    QTest::newRow("unknown trade") << "PEN" << "cosas raras" << "" << 3 << 3 << "Agua mineral 625 ml" << 1.8
                                   << "lista general" << "" << "es";
    // The articles still come when there are no prices in the currency; the price is then 0, never
    // a figure borrowed from another currency.
    QTest::newRow("unpriced currency") << "EUR" << "pharmacy" << "" << 2 << 2 << "Paracetamol 500 mg, box of 100" << 0.0
                                       << "no prices in EUR" << "" << "en";
    // 200 is the highest count accepted. A shorter table answers with what it has and says how
    // many that was, without repeating articles to fill up.
    QTest::newRow("fewer than asked") << "PEN" << "panadería" << "" << 200 << 27 << "Pan francés" << 0.3 << "Solo pude proponer 27"
                                      << "" << "es";
}

// Proposals come from the trade table in the type's language, as item lines and then a "done" line with honest notes.
void ServerProductsTest::priceListStream() {
    QFETCH(QString, currency);
    QFETCH(QString, businessType);
    QFETCH(QString, brief);
    QFETCH(int, count);
    QFETCH(int, items);
    QFETCH(QString, firstName);
    QFETCH(double, firstSale);
    QFETCH(QString, noteHas);
    QFETCH(QString, neverName);
    QFETCH(QString, locale);
    ServerFixture f(streamOptions());
    // The currency belongs to the book, so it is set at sign-up and not in the request for the
    // list.
    const Account a = f.signUp(QStringLiteral("Tienda"), currency);
    // Set before the list is asked for, because the notes follow the language of the profile.
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/profile"), {{"locale", locale}}, a.token).status, 200);
    const auto answer = f.call("POST", QStringLiteral("/api/ai/catalogue/stream"), streamBody(businessType, brief, count), a.token, a.bookId);
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.contentType.startsWith("application/x-ndjson"));
    const QList<ProductDraft> got = drafts(answer.body);
    // Comes before the uses of first(), which would be invalid on an empty list.
    QCOMPARE(got.size(), items);
    QCOMPARE(got.first().name, firstName);
    QCOMPARE(got.first().salePrice, firstSale);
    QVERIFY(!got.first().category.isEmpty());
    QVERIFY(std::none_of(got.begin(), got.end(), [&](const ProductDraft &d) { return d.name == neverName; }));
    // The stream has to end on a "done" line. doneNotes() reads the last object whatever its type,
    // so this check is what makes the next one meaningful.
    QCOMPARE(jsonLines(answer.body).last().value(QStringLiteral("type")).toString(), QStringLiteral("done"));
    QVERIFY2(doneNotes(answer.body).contains(noteHas), qPrintable(doneNotes(answer.body)));
}

// Articles already in the catalogue, by name whatever the case, are not proposed again.
void ServerProductsTest::priceListSkipsTheCatalogue() {
    ServerFixture f(streamOptions());
    const Account a = f.signUp();
    // The same article as the first of the hardware list but in different case, including the Ñ,
    // so the comparison must ignore case beyond ASCII.
    create(f, a, productBody(QStringLiteral("martillo DE UÑA 16 oz")));
    // The trade is written without its accent and must still be found. Three were asked for and
    // three come back: the article skipped is made up for by the next one and does not count
    // against the total.
    const auto answer = f.call("POST", QStringLiteral("/api/ai/catalogue/stream"), streamBody(QStringLiteral("ferreteria"), {}, 3), a.token, a.bookId);
    const QList<ProductDraft> got = drafts(answer.body);
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.first().name, QStringLiteral("Destornillador plano"));
    QVERIFY(doneNotes(answer.body).contains(QStringLiteral("Salté 1")));
    // Said in an English session: the notes in English, the list's names as it has them.
    QCOMPARE(f.call("PATCH", QStringLiteral("/api/profile"), {{"locale", "en"}}, a.token).status, 200);
    // The same request after the switch to English. The notes change language, but the articles
    // keep the Spanish names of their list.
    const auto english = f.call("POST", QStringLiteral("/api/ai/catalogue/stream"),
                                streamBody(QStringLiteral("ferreteria"), {}, 3), a.token, a.bookId);
    QCOMPARE(drafts(english.body).first().name, QStringLiteral("Destornillador plano"));
    QVERIFY2(doneNotes(english.body).contains(QStringLiteral("I skipped 1 already in your catalogue.")),
             qPrintable(doneNotes(english.body)));
}

// A request the stream cannot serve is an ordinary JSON error, before any line.
void ServerProductsTest::priceListRefusesBadRequests() {
    ServerFixture f(streamOptions());
    const Account a = f.signUp();
    // A blank trade, and the counts just outside the accepted range, 0 and 201.
    for (const QJsonObject &body : {streamBody(QStringLiteral("  "), {}, 10), streamBody(QStringLiteral("bodega"), {}, 0),
                                    streamBody(QStringLiteral("bodega"), {}, 201)}) {
        const auto refused = f.call("POST", QStringLiteral("/api/ai/catalogue/stream"), body, a.token, a.bookId);
        QCOMPARE(refused.status, 400);
        // The type shows that the refusal came before the stream began, since a started one is
        // announced as application/x-ndjson.
        QVERIFY(refused.contentType.startsWith("application/json"));
    }
}

// An errorAfter of -1 means no error is put into the stream. lastLine is a piece that the last
// line of the answer must contain.
void ServerProductsTest::priceListFaults_data() {
    QTest::addColumn<int>("errorAfter");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("noise");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("items");
    QTest::addColumn<QByteArray>("lastLine");

    // The status is still 200, because the first lines were sent before the error and it can only
    // travel as a line of its own. The keys are in alphabetical order, as Qt writes them, so
    // "error" comes before "type".
    QTest::newRow("error after three") << 3 << "Se cayó" << false << 200 << 3 << QByteArray(R"({"error":"Se cayó","type":"error"})");
    // Without a text the error line has no "error" key at all. With 0 it is the first line, so
    // there are no items.
    QTest::newRow("error without text") << 0 << "" << false << 200 << 0 << QByteArray(R"({"type":"error"})");
    // Blank and unreadable lines are mixed in, and all 4 items still have to come through, with
    // "done" at the end.
    QTest::newRow("blank and non-JSON lines") << -1 << "" << true << 200 << 4 << QByteArray("done");
    // Refused before the stream starts, with a body that is not JSON, so a reader cannot count on
    // finding an error object in it.
    QTest::newRow("refused") << -1 << "" << false << 402 << 0 << QByteArray("not json");
}

// The test switch, set only through the server's options, exercises the app's line rules end to end.
void ServerProductsTest::priceListFaults() {
    QFETCH(int, errorAfter);
    QFETCH(QString, errorText);
    QFETCH(bool, noise);
    QFETCH(int, status);
    QFETCH(int, items);
    QFETCH(QByteArray, lastLine);
    // The faults go in through the options, so they have to be set before the server is started
    // with them.
    StandInOptions options = streamOptions();
    options.catalogueFaults.errorAfterItems = errorAfter;
    options.catalogueFaults.errorText = errorText;
    options.catalogueFaults.noiseLines = noise;
    // Only the refused row sets a refusal; the others keep the default for it.
    if (status != 200) {
        options.catalogueFaults.refuseStatus = status;
        options.catalogueFaults.refuseBody = "not json";
    }
    ServerFixture f(options);
    const Account a = f.signUp();
    const auto answer = f.call("POST", QStringLiteral("/api/ai/catalogue/stream"), streamBody(QStringLiteral("bodega"), {}, 4), a.token, a.bookId);
    QCOMPARE(answer.status, status);
    // drafts() passes over lines that are not JSON objects, so noise does not change the count.
    QCOMPARE(drafts(answer.body).size(), items);
    // Trimming removes the final newline; without that the last piece of the split would be empty
    // and last() would not be the line meant. Blank lines inside the answer stay, which the check
    // for noise below needs.
    const QList<QByteArray> all = lines(answer.body.trimmed());
    QVERIFY2(all.last().contains(lastLine), all.last().constData());
    if (noise) {
        QVERIFY(all.contains(QByteArray()));
        QVERIFY(all.contains("this line is not JSON"));
    }
}

// A client that goes away mid-list ends the producer: the server holds no stream afterwards.
void ServerProductsTest::priceListStopsWhenTheClientLeaves() {
    // At 200 ms a line, 30 articles take about 6 seconds, so the stream is far from finished when
    // the client leaves after the first line.
    ServerFixture f(streamOptions(200));
    const Account a = f.signUp();
    // Uses the HTTP library directly, because this test has to break off in the middle of an
    // answer. The headers the fixture would otherwise send are therefore set by hand.
    httplib::Client client("127.0.0.1", f.port());
    httplib::Request req;
    req.method = "POST";
    req.path = "/api/ai/catalogue/stream";
    req.headers = {{"Authorization", "Bearer " + a.token.toStdString()}, {"X-Issue-To-Track-Id", std::to_string(a.bookId)}};
    req.body = QJsonDocument(streamBody(QStringLiteral("bodega"), {}, 30)).toJson(QJsonDocument::Compact).toStdString();
    // Follows the assignment to headers, which replaces the whole set.
    req.set_header("Content-Type", "application/json");
    std::string received;
    // Called with pieces of the body as they arrive, which need not match lines, so they are
    // collected until a newline appears. Returning false makes the library give up the transfer.
    req.content_receiver = [&](const char *data, size_t size, uint64_t, uint64_t) {
        received.append(data, size);
        return received.find('\n') == std::string::npos;  // stop after the first line
    };
    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    // The result is not checked: the receiver breaks the transfer off on purpose, so an error is
    // the expected outcome.
    client.send(req, res, error);
    // Closes the connection, which is how the server gets to notice that nobody is listening.
    client.stop();
    // Proves that the stream had really begun. Qt writes the keys in alphabetical order, so an
    // item line starts with "item" and not with "type".
    QVERIFY(QByteArray::fromStdString(received).startsWith("{\"item\""));
    ServerContext *ctx = f.server().context();
    // Checked repeatedly for up to 3 seconds, since the server notices the closed connection only
    // some time later. The limit is well under the 6 seconds of the full list, so a producer that
    // simply ran to its end would still be counted and fail the test.
    QTRY_COMPARE_WITH_TIMEOUT(ctx->openStreams(), 0, 3000);
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included below, after the class; without that include the test would not link.
QTEST_MAIN(ServerProductsTest)
#include "tst_server_products.moc"
