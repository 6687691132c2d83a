#include "support/money_literal.h"
#include "support/read_record.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "models/ledger.h"
#include "models/sales.h"
#include "models/tax.h"
#include "sales/sale_store.h"
#include "sales/sales_tax.h"

#include <QJsonArray>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <thread>

using namespace standin;

namespace {

using Account = ServerFixture::Account;

// List answers hold their rows under "items"; other keys beside it, such as the "archived" count
// of the sales list, have to be read from the answer's JSON instead.
template <typename T>
QList<T> readItems(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return JsonReader(doc.root()).list<T>("items");
}

// Amounts are compared as whole cents, so binary fractions cannot decide a test. llround matters
// because a product such as 39.80 × 100 may land just below 3980, and plain truncation would then
// lose a cent.
qint64 cents(double amount) { return std::llround(amount * 100.0); }
// The overload for the models' money type gives both sides of a QCOMPARE the same integer type.
qint64 cents(Cents amount) { return amount.hundredths(); }

// Builds one item of a sale's "items". The quantity counts packs when pack is set, and single
// units otherwise: quantity 1 of a pack of 6 takes 6 units from stock.
QJsonObject line(qint64 productId, qint64 quantity, std::optional<qint64> variantId = {}, bool pack = false) {
    QJsonObject o{{"productId", productId}};
    // An absent variant and a pack that is not asked for are left out of the object rather than
    // sent as null or false.
    if (variantId)
        o.insert("variantId", *variantId);
    if (pack)
        o.insert("pack", true);
    o.insert("quantity", quantity);
    return o;
}

// ISO form, such as 2025-03-05, which is how the customer's exemption end date is sent.
QString day(const QDate &d) { return d.toString(Qt::ISODate); }

// Extracts the text of a PDF by writing it to a temporary file and running pdftotext on it. The
// result is empty when the file cannot be opened or the program cannot run, so a caller's
// contains() check then fails. The temporary directory is removed on return.
QString pdfText(const QByteArray &pdf) {
    QTemporaryDir dir;
    QFile f(dir.filePath("s.pdf"));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(pdf);
    // Closing flushes the buffered bytes to disk; the other process could otherwise read a cut-off
    // file.
    f.close();
    QProcess p;
    // The last argument, "-", sends the text to standard output instead of a file, and the
    // encoding asked for matches the fromUtf8 below.
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", f.fileName(), "-"});
    // Waits at most 20 seconds, so a hanging converter cannot block the whole run.
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a _data twin
// once per row. Each test body makes its own fixture, so a row starts from an empty server and
// counts over whole tables hold. The static helpers take a bookId whose 0 stands for the account's
// own book.
class ServerSalesTest : public QObject {
    Q_OBJECT

private:
    // Creates a product through the API and returns it as the server answered it, with the id that
    // sale lines need. The body is taken by value because a stock count is added to it.
    static Product product(ServerFixture &f, const Account &a, QJsonObject body, qint64 bookId = 0) {
        // Without a stockQty the product starts with 50 units; a given count, such as 10, is kept.
        body.insert("stockQty", body.value("stockQty").toInteger(50));
        const auto answer = f.call("POST", QStringLiteral("/api/products"), body, a.token, bookId ? bookId : a.bookId);
        // A failure is only logged here: QCOMPARE leaves the function with a plain return, which a
        // function returning a Product cannot use. The test then fails later, with this warning to
        // explain it.
        if (answer.status != 201 && answer.status != 200)
            qWarning("product answered %d: %s", answer.status, answer.body.constData());
        return read<Product>(answer.body);
    }
    // Sends the product's variants and returns the product from the answer, since the variants'
    // ids are known only from there. Tests pick variants by position, so they count on the answer
    // keeping the order sent.
    static Product withVariants(ServerFixture &f, const Account &a, const Product &p, const QJsonArray &variants,
                                qint64 bookId = 0) {
        return read<Product>(f.call("PUT", QStringLiteral("/api/products/%1/variants").arg(p.id),
                                    {{"variants", variants}}, a.token, bookId ? bookId : a.bookId)
                                 .body);
    }
    // Reads a product's present state, as a Product held since before a sale still has the old
    // counts. The limit of 500 is well above the 109 products that the largest test creates.
    static Product fetched(ServerFixture &f, const Account &a, qint64 id, qint64 bookId = 0) {
        for (const Product &p : readItems<Product>(
                 f.call("GET", QStringLiteral("/api/products?limit=500"), {}, a.token, bookId ? bookId : a.bookId).body))
            if (p.id == id)
                return p;
        // A product that is not listed comes back default-made, with no variants, so callers that
        // take variants.first() must ask for one they know is listed.
        return Product{};
    }
    // Posts a sale. The buyer object may hold whatever top-level field a sale takes, not only the
    // buyer's: tests pass documentType, affectation and customerId through it as well.
    static ServerFixture::Answer sell(ServerFixture &f, const Account &a, const QJsonArray &items, QJsonObject buyer = {},
                                      qint64 bookId = 0) {
        QJsonObject body{{"items", items}};
        // A name is filled in only when the key is missing, so a test's own customerName is never
        // replaced.
        if (!buyer.contains("customerName"))
            buyer.insert("customerName", "Walk-in");
        // Buyer fields are merged last, so a key that is already in the body would be overwritten.
        for (auto it = buyer.begin(); it != buyer.end(); ++it)
            body.insert(it.key(), it.value());
        return f.call("POST", QStringLiteral("/api/sales"), body, a.token, bookId ? bookId : a.bookId);
    }
    // The book's ledger entries. A sale adds one income, and one expense too when its products
    // have a cost, which is what the tests' counts are built on.
    static QList<Transaction> entries(ServerFixture &f, const Account &a, qint64 bookId = 0) {
        return readItems<Transaction>(f.call("GET", QStringLiteral("/api/transactions"), {}, a.token, bookId ? bookId : a.bookId).body);
    }
    // A second book of the account in the United States that collects Texas sales tax at the given rate.
    static qint64 texasBook(ServerFixture &f, const Account &a, qint64 rate) {
        const qint64 book = f.createBook(a.token, QStringLiteral("Cafe"), QStringLiteral("USD"));
        // All settings that make the book charge Texas tax go in one request: the country, the
        // time zone that decides which day it is there, the collecting flag and the home state.
        f.call("PATCH", QStringLiteral("/api/issue-to-track"),
               {{"country", "US"}, {"timezone", "America/Chicago"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}},
               a.token, book);
        // State rates are written straight to the database through the running server's context,
        // with the server's own clock text as their time.
        ServerContext &ctx = *f.server().context();
        // Rates are whole ten-thousandths of a percent: 82500 is 8.25 % and 66250 is 6.625 %.
        sales::setStateRate(ctx.db(), book, QStringLiteral("TX"), rate, QStringLiteral("Austin"), ctx.nowText());
        // California is there as a second state. Sales must still use the home state's rate, and
        // the settings list must show both, this one without a note.
        sales::setStateRate(ctx.db(), book, QStringLiteral("CA"), 72500, {}, ctx.nowText());
        return book;
    }

private slots:
    void linesArePricedAsTheCartPreviews_data();
    void linesArePricedAsTheCartPreviews();
    void badLinesRecordNothing_data();
    void badLinesRecordNothing();
    void salesTaxFollowsTheBuyersExemption_data();
    void salesTaxFollowsTheBuyersExemption();
    void salesTaxSettingsReadByTheApp();
    void igvIsSplitByAffectation_data();
    void igvIsSplitByAffectation();
    void stockFollowsUnitsPacksAndVariants();
    void repeatedSaleIsRecordedOnce();
    void facturaNeedsAnElevenDigitRuc_data();
    void facturaNeedsAnElevenDigitRuc();
    void counterCatalogueAndScan();
    void buyerIsLinkedOrAdded();
    void entriesComeAndGoWithTheSale();
    void saleEntriesLeaveOnlyWithTheSale();
    void listArchiveAndSources();
    void unfinishedReceiptKeepsTheSaleInTheList();
    void documentIsAPdf();
    void salesSpeakTheRequestsLanguage();
    void documentsDrawnAtOnceAreWhole();
    void bookDeletionCountsItsSales();
    void demoBooksHaveSales();
};

void ServerSalesTest::linesArePricedAsTheCartPreviews_data() {
    // "article" picks the product and variant that the test builds, and "name" is the line's
    // expected label, joined from product, variant and pack.
    QTest::addColumn<QString>("article");
    QTest::addColumn<bool>("pack");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("name");
    QTest::newRow("unit") << "water" << false << 3 << 7.50 << "Water";
    QTest::newRow("pack at its pack price") << "water" << true << 2 << 60.00 << QStringLiteral("Water · Box ×12");
    // Without a pack price the pack costs its units: 2 packs × 12 units × 3.00 = 72.00. Without a
    // pack label the name falls back to "Pack".
    QTest::newRow("pack without a pack price") << "soda" << true << 2 << 72.00 << QStringLiteral("Soda · Pack ×12");
    QTest::newRow("variant at its own price") << "red-m" << false << 2 << 39.80 << QStringLiteral("Shirt · Red · M");
    // The blue variant has no price of its own, so the product's 15.50 applies, where the red one
    // above sells at its own 19.90.
    QTest::newRow("variant at the product's price") << "blue-s" << false << 1 << 15.50 << QStringLiteral("Shirt · Blue · S");
    // A pack of a variant is charged at the product's pack price of 90.00, not at 6 × 19.90 =
    // 119.40.
    QTest::newRow("pack of a variant") << "red-m-pack" << true << 1 << 90.00 << QStringLiteral("Shirt · Red · M · Pack ×6");
}

// The server prices each line as the counter's SaleLine previews it, to the cent.
void ServerSalesTest::linesArePricedAsTheCartPreviews() {
    QFETCH(QString, article);
    QFETCH(bool, pack);
    QFETCH(int, quantity);
    QFETCH(double, total);
    QFETCH(QString, name);
    ServerFixture f;
    const auto a = f.signUp();
    Product p;
    std::optional<ProductVariant> variant;
    if (article == QLatin1String("water")) {
        p = product(f, a, {{"name", "Water"}, {"salePrice", 2.5}, {"costPrice", 1}, {"packSize", 12}, {"packPrice", 30}, {"packLabel", "Box"}});
    } else if (article == QLatin1String("soda")) {
        p = product(f, a, {{"name", "Soda"}, {"salePrice", 3}, {"costPrice", 1}, {"packSize", 12}});
    } else {
        // Shared by the three shirt rows. Only the red variant gets a price of its own, which is
        // what separates the two variant rows.
        p = product(f, a, {{"name", "Shirt"}, {"salePrice", 15.5}, {"costPrice", 8}, {"packSize", 6}, {"packPrice", 90}});
        p = withVariants(f, a, p,
                         {QJsonObject{{"colour", "Red"}, {"size", "M"}, {"salePrice", 19.9}, {"stockQty", 10}, {"active", true}},
                          QJsonObject{{"colour", "Blue"}, {"size", "S"}, {"stockQty", 10}, {"active", true}}});
        // Checked before the variants are indexed: on a mismatch QCOMPARE leaves the test, where
        // at() on a missing index would abort the whole run.
        QCOMPARE(p.variants.size(), 2);
        // The prefix test sends both "red-m" and "red-m-pack" to the first variant, and "blue-s"
        // to the second.
        variant = p.variants.at(article.startsWith(QLatin1String("red")) ? 0 : 1);
    }
    // The preview is built from the product the server returned, just as a cart line would be, and
    // is checked against the row before anything is sold.
    SaleLine preview(p, variant, pack);
    preview.quantity = quantity;
    QCOMPARE(cents(preview.lineTotal()), cents(total));

    // The line that is sent is the preview's own JSON, so the model's field names are tested
    // together with the server's pricing.
    const auto answer = sell(f, a, {preview.toJson()});
    QCOMPARE(answer.status, 201);
    const Sale s = read<Sale>(answer.body);
    QCOMPARE(cents(s.total), cents(total));
    QCOMPARE(s.items.size(), 1);
    QCOMPARE(s.items.first().name, name);
    QCOMPARE(s.items.first().quantity, qint64(quantity));
    QCOMPARE(s.items.first().name, preview.label());
    // The account's first book collects no sales tax, so the tax is 0 and no state is recorded;
    // its currency is PEN.
    QCOMPARE(s.taxTotal, 0.0_money);
    QVERIFY(!s.taxState);
    QCOMPARE(s.currency, std::optional<QString>("PEN"));
    QCOMPARE(s.status, QStringLiteral("completed"));
    QVERIFY(s.number.has_value());
    QVERIFY(s.label.has_value());
    // The request names no source, so this also checks that a sale posted to the API counts as one
    // from the counter.
    QCOMPARE(answer.json.value("source").toString(), QStringLiteral("counter"));
}

void ServerSalesTest::badLinesRecordNothing_data() {
    // "what" chooses the single thing made wrong in the request, and "key" is the field name that
    // the refusal must give in "detail".
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("key");
    QTest::newRow("no lines") << "empty" << "items";
    QTest::newRow("unknown product") << "unknown" << "productId";
    QTest::newRow("another book's product") << "foreign" << "productId";
    QTest::newRow("inactive product") << "inactive" << "productId";
    QTest::newRow("deleted product") << "deleted" << "productId";
    QTest::newRow("another product's variant") << "wrong-variant" << "variantId";
    QTest::newRow("variant product without a variant") << "no-variant" << "variantId";
    QTest::newRow("quantity 0") << "zero" << "quantity";
    QTest::newRow("quantity as text") << "text-quantity" << "quantity";
    QTest::newRow("pack without a pack size") << "pack" << "pack";
    QTest::newRow("unknown affectation") << "affectation" << "affectation";
    QTest::newRow("unknown document type") << "document" << "documentType";
    QTest::newRow("another book's customer") << "customer" << "customerId";
    // The three amount rows differ in where the limit is passed: in one line, in the sum of the
    // lines, or only after tax. The last names "items", because no single quantity is at fault.
    QTest::newRow("a line past the largest amount") << "line-too-large" << "quantity";
    QTest::newRow("lines adding up past the largest amount") << "lines-too-large" << "quantity";
    QTest::newRow("a total past the largest amount by its tax") << "tax-too-large" << "items";
}

// Every refused sale answers 400 naming the key, and leaves no sale, stock change, customer or entry behind.
void ServerSalesTest::badLinesRecordNothing() {
    QFETCH(QString, what);
    QFETCH(QString, key);
    ServerFixture f;
    const auto a = f.signUp();
    // A second account with its own book, whose product and customer serve as ids that exist but
    // belong elsewhere.
    const auto other = f.signUp();
    const Product good = product(f, a, {{"name", "Good"}, {"salePrice", 5}, {"costPrice", 2}, {"stockQty", 10}});
    const Product shirt = withVariants(f, a, product(f, a, {{"name", "Shirt"}, {"salePrice", 15}}),
                                       {QJsonObject{{"colour", "Red"}, {"stockQty", 3}, {"active", true}}});
    const Product theirs = product(f, other, {{"name", "Theirs"}, {"salePrice", 5}});
    const qint64 theirCustomer =
        f.call("POST", QStringLiteral("/api/customers"), {{"name", "Their buyer"}}, other.token, other.bookId).json.value("id").toInteger();
    Db &db = f.server().context()->db();

    QJsonArray items{line(good.id, 1)};
    // This name is not on file, so a refused sale that had already added its buyer would show up
    // in the customer count below.
    QJsonObject buyer{{"customerName", "New Buyer"}};
    // Each case spoils one thing in an otherwise valid sale. The unknown and foreign cases put a
    // good line first, so stock taken line by line before the refusal would be noticed.
    if (what == QLatin1String("empty"))
        items = {};
    else if (what == QLatin1String("unknown"))
        items = {line(good.id, 1), line(999999, 1)};
    else if (what == QLatin1String("foreign"))
        items = {line(good.id, 1), line(theirs.id, 1)};
    else if (what == QLatin1String("inactive"))
        db.exec("UPDATE products SET active = 0 WHERE id = ?", {good.id});
    else if (what == QLatin1String("deleted"))
        QCOMPARE(f.call("DELETE", QStringLiteral("/api/products/%1").arg(good.id), {}, a.token, a.bookId).status / 100, 2);
    else if (what == QLatin1String("wrong-variant"))
        items = {line(good.id, 1, *shirt.variants.first().id)};
    else if (what == QLatin1String("no-variant"))
        items = {line(shirt.id, 1)};
    else if (what == QLatin1String("zero"))
        items = {line(good.id, 0)};
    else if (what == QLatin1String("text-quantity"))
        items = {QJsonObject{{"productId", good.id}, {"quantity", "2"}}};
    else if (what == QLatin1String("pack"))
        items = {line(good.id, 1, {}, true)};
    else if (what == QLatin1String("affectation"))
        buyer.insert("affectation", "50");
    else if (what == QLatin1String("document"))
        buyer.insert("documentType", "07");
    else if (what == QLatin1String("customer"))
        buyer.insert("customerId", theirCustomer);
    else if (what.endsWith(QLatin1String("too-large"))) {
        // The largest amount a price may be: 10^12.
        const Product gold = product(f, a, {{"name", "Gold"}, {"salePrice", 1e12}});
        // At a price of 10^12, two units in one line pass the limit at once, while one unit stays
        // exactly on it. The second case then adds another such line, and the third adds tax.
        items = {line(gold.id, what == QLatin1String("line-too-large") ? 2 : 1)};
        if (what == QLatin1String("lines-too-large"))
            items.append(line(gold.id, 1));
        // With 8.25 % tax, a subtotal of 10^12 becomes 1.0825 × 10^12. The tax is set up on the
        // account's first book because the product is there, and the row relies on a product being
        // taxable when its body does not say.
        if (what == QLatin1String("tax-too-large")) {
            f.call("PATCH", QStringLiteral("/api/issue-to-track"),
                   {{"country", "US"}, {"timezone", "America/Chicago"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"}},
                   a.token, a.bookId);
            sales::setStateRate(db, a.bookId, QStringLiteral("TX"), 82500, {}, f.server().context()->nowText());
        }
    }

    const auto answer = sell(f, a, items, buyer);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json.value("detail").toString(), key);
    // Counted over the whole table, which the fresh server starts with empty.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sales"), 0);
    // Limited to the seller's book, as the other account's customer was created above and has to
    // be there.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM customers WHERE issue_to_track_id = ?", {a.bookId}), 0);
    QCOMPARE(entries(f, a).size(), 0);
    QCOMPARE(fetched(f, a, shirt.id).variants.first().stockQty, 3);
    // Read from the table and not through the product list, so the check also holds for the rows
    // where the product was made inactive or deleted. It relies on a deleted product keeping its
    // row.
    QCOMPARE(db.scalar("SELECT stock_qty FROM products WHERE id = ?", {good.id}), 10);
}

void ServerSalesTest::salesTaxFollowsTheBuyersExemption_data() {
    // Rates are in ten-thousandths of a percent. At 82500 the tax is 32.97 × 8.25 % = 2.720025, so
    // 2.72; had the gift card been taxed too, 37.97 × 8.25 % would have given 3.13.
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("tax");
    // One taxable line at the price and a gift card of 5.00 that is not taxable.
    QTest::newRow("walk-in at 8.25%") << qint64(82500) << "walk-in" << 32.97 << 2.72;
    QTest::newRow("exempt in Texas") << qint64(82500) << "exempt" << 32.97 << 0.0;
    QTest::newRow("exempt in any state") << qint64(82500) << "exempt-anywhere" << 32.97 << 0.0;
    QTest::newRow("exemption expired yesterday") << qint64(82500) << "expired" << 32.97 << 2.72;
    // The end date itself still counts as exempt; the row above shows that the day after it no
    // longer does.
    QTest::newRow("exemption ending today") << qint64(82500) << "ends-today" << 32.97 << 0.0;
    QTest::newRow("exempt in California only") << qint64(82500) << "other-state" << 32.97 << 2.72;
    QTest::newRow("exempt flag off") << qint64(82500) << "not-exempt" << 32.97 << 2.72;
    // 32.97 × 6.625% = 2.18426..; 2.00 × 6.25% = 0.125 exactly, whose half cent goes up.
    QTest::newRow("a three-decimal rate") << qint64(66250) << "walk-in" << 32.97 << 2.18;
    QTest::newRow("half a cent rounds away from zero") << qint64(62500) << "walk-in" << 2.0 << 0.13;
}

// Texas tax on the taxable lines unless the linked buyer is exempt there today; total = subtotal + tax.
void ServerSalesTest::salesTaxFollowsTheBuyersExemption() {
    QFETCH(qint64, rate);
    QFETCH(QString, buyer);
    QFETCH(double, price);
    QFETCH(double, tax);
    ServerFixture f;
    const auto a = f.signUp();
    const qint64 book = texasBook(f, a, rate);
    // Today is taken in the book's time zone. At 03:00 UTC it is still the evening before in
    // Chicago, and with the UTC date the rows about yesterday and today would be a day off for
    // some hours of each day.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/Chicago")).date();
    const Product tray = product(f, a, {{"name", "Catering tray"}, {"salePrice", price}, {"taxable", true}}, book);
    const Product card = product(f, a, {{"name", "Gift card"}, {"salePrice", 5}, {"taxable", false}}, book);

    // The base customer is exempt in Texas for another year. Each named case replaces one field of
    // it, so only that field can change the outcome.
    QJsonObject customer{{"name", "Buyer"}, {"isCompany", true}, {"isCustomer", true}, {"taxExempt", buyer != QLatin1String("not-exempt")},
                         {"exemptionState", "TX"}, {"exemptionExpiresAt", day(today.addYears(1))}};
    // An empty state means that the exemption holds in every state.
    if (buyer == QLatin1String("exempt-anywhere"))
        customer.insert("exemptionState", "");
    else if (buyer == QLatin1String("expired"))
        customer.insert("exemptionExpiresAt", day(today.addDays(-1)));
    else if (buyer == QLatin1String("ends-today"))
        customer.insert("exemptionExpiresAt", day(today));
    else if (buyer == QLatin1String("other-state"))
        customer.insert("exemptionState", "CA");
    QJsonObject sale{{"customerName", "Walk-in"}};
    if (buyer != QLatin1String("walk-in")) {
        // The buyer is stored first and the sale refers to its id, since the exemption is read
        // from the customer on file. A walk-in sale has no such customer and pays the tax.
        const qint64 id = f.call("POST", QStringLiteral("/api/customers"), customer, a.token, book).json.value("id").toInteger();
        sale = {{"customerId", id}, {"customerName", "Buyer"}};
    }

    const auto answer = sell(f, a, {line(tray.id, 1), line(card.id, 1)}, sale, book);
    QCOMPARE(answer.status, 201);
    const Sale s = read<Sale>(answer.body);
    QCOMPARE(cents(s.taxTotal), cents(tax));
    // The 500 is the gift card's 5.00 in cents: it counts in the total but not in the tax.
    QCOMPARE(cents(s.total), cents(price) + 500 + cents(tax));
    // The state is recorded even when an exemption brings the tax to 0, which tells such a sale
    // from one in a book that does not collect.
    QCOMPARE(s.taxState, std::optional<QString>("TX"));
    QCOMPARE(s.currency, std::optional<QString>("USD"));
    QCOMPARE(s.igv, 0.0_money);
    // The counter's preview, shown through money() (rounding halves away from zero), is what the server charged.
    if (buyer == QLatin1String("walk-in"))
        QCOMPARE(QString::number(price * (double(rate) / 10000.0) / 100.0, 'f', 2), QString::number(tax, 'f', 2));
}

// The settings the counter and the sales-tax screen read: the home state, the book's rates, each state's own base rate.
void ServerSalesTest::salesTaxSettingsReadByTheApp() {
    ServerFixture f;
    const auto a = f.signUp();
    const qint64 book = texasBook(f, a, 66250);
    // Only the city is sent, and the collecting flag and home state checked below must survive
    // this partial change.
    f.call("PATCH", QStringLiteral("/api/issue-to-track"), {{"salesTaxCity", "Austin"}}, a.token, book);
    const auto answer = f.call("GET", QStringLiteral("/api/issue-to-track/sales-tax"), {}, a.token, book);
    QCOMPARE(answer.status, 200);
    const SalesTaxSettings s = read<SalesTaxSettings>(answer.body);
    QVERIFY(s.collecting);
    QCOMPARE(s.homeState, std::optional<QString>("TX"));
    QCOMPARE(s.items.size(), 2);
    // The states come in alphabetical order, so California is at 0 and Texas at 1.
    QCOMPARE(s.items.at(1).state, QStringLiteral("TX"));
    // The API gives the rate as a percentage: the stored 66250 is read as 6.625.
    QCOMPARE(s.items.at(1).rate, 6.625);
    QCOMPARE(s.items.at(1).note, std::optional<QString>("Austin"));
    QVERIFY(!s.items.at(0).note);
    QCOMPARE(s.city, std::optional<QString>("Austin"));
    QVERIFY(s.lookupAvailable);
    QVERIFY(s.lookupFreeStates.isEmpty());
    // The base rate is the state's own and stays 6.25 although this book charges 6.625 in Texas.
    QCOMPARE(s.baseRates.value("TX"), 6.25);
    QCOMPARE(s.baseRates.value("OR"), 0.0);
    QCOMPARE(s.baseRates.size(), 51);

    // Another book's rates stay with it.
    const SalesTaxSettings own = read<SalesTaxSettings>(f.call("GET", QStringLiteral("/api/issue-to-track/sales-tax"), {}, a.token, a.bookId).body);
    // Same account, but its first book was never set up for sales tax, so settings must be kept by
    // book and not by user.
    QVERIFY(!own.collecting);
    QVERIFY(own.items.isEmpty());
    QVERIFY(!own.homeState);

    // A book that stops collecting charges no tax, rates or not.
    f.call("PATCH", QStringLiteral("/api/issue-to-track"), {{"collectsSalesTax", false}}, a.token, book);
    const Product latte = product(f, a, {{"name", "Latte"}, {"salePrice", 10}}, book);
    const Sale sale = read<Sale>(sell(f, a, {line(latte.id, 1)}, {}, book).body);
    QCOMPARE(sale.taxTotal, 0.0_money);
    // Not collecting leaves the state empty as well, unlike an exempt buyer's sale, which has a
    // tax of 0 but still names Texas.
    QVERIFY(!sale.taxState);
    QCOMPARE(sale.total, 10.0_money);
}

void ServerSalesTest::igvIsSplitByAffectation_data() {
    QTest::addColumn<QString>("affectation");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("igv");
    // 100.00 ÷ 1.18 = 84.745.., so the net is 84.75 and the IGV 100.00 − 84.75 = 15.25. Taking 18
    // % of the rounded net would give 15.255, which need not add up to the total again.
    QTest::newRow("taxed") << "10" << 84.75 << 15.25;
    QTest::newRow("exempt") << "20" << 100.0 << 0.0;
    QTest::newRow("out of scope") << "30" << 100.0 << 0.0;
    QTest::newRow("export") << "40" << 100.0 << 0.0;
    // The empty value is a marker for the test: the field is then not sent at all.
    QTest::newRow("not said") << "" << 100.0 << 0.0;
}

// With "10" the total holds IGV at 18 %: net = total ÷ 1.18 rounded, IGV the rest; the receipt kind asked for is kept.
void ServerSalesTest::igvIsSplitByAffectation() {
    QFETCH(QString, affectation);
    QFETCH(double, net);
    QFETCH(double, igv);
    ServerFixture f;
    const auto a = f.signUp();
    const Product p = product(f, a, {{"name", "Arroz"}, {"salePrice", 25}});
    // Document type "01" is refused without an 11-digit RUC, so the buyer has to bring one for the
    // sale to go through.
    QJsonObject buyer{{"customerName", "Bodega Sur"}, {"customerRuc", "20512345678"}, {"documentType", "01"}};
    if (!affectation.isEmpty())
        buyer.insert("affectation", affectation);
    // Four units at 25.00 make the round total of 100.00 that the rows are worked out from.
    const auto answer = sell(f, a, {line(p.id, 4)}, buyer);
    QCOMPARE(answer.status, 201);
    const Sale s = read<Sale>(answer.body);
    QCOMPARE(s.total, 100.0_money);
    QCOMPARE(cents(s.net), cents(net));
    QCOMPARE(cents(s.igv), cents(igv));
    // Net and IGV must add up to the total to the cent, whichever way they were rounded.
    QCOMPARE(cents(s.net) + cents(s.igv), 10000);
    QCOMPARE(s.documentType, std::optional<QString>("01"));
    // The kind asked for is stored, but there is no receipt, as no receipt desk is set in this
    // test.
    QVERIFY(!s.receipt);
}

// Units and packs leave the product's count, a variant's units leave its own, and a count may go below 0; a cancel puts them back once.
void ServerSalesTest::stockFollowsUnitsPacksAndVariants() {
    ServerFixture f;
    const auto a = f.signUp();
    const Product water = product(f, a, {{"name", "Water"}, {"salePrice", 2}, {"packSize", 6}, {"stockQty", 30}});
    Product shirt = withVariants(f, a, product(f, a, {{"name", "Shirt"}, {"salePrice", 15}}),
                                 {QJsonObject{{"colour", "Red"}, {"stockQty", 4}, {"active", true}},
                                  QJsonObject{{"colour", "Blue"}, {"stockQty", 2}, {"active", true}}});
    const qint64 red = *shirt.variants.at(0).id;

    // Water appears in two lines of one sale, as units and as a pack, and both must leave the same
    // count: 30 − 2 − 6 = 22. The red variant sells 5 of its 4 units and ends at −1, as too little
    // stock does not stop a sale.
    const Sale s = read<Sale>(sell(f, a, {line(water.id, 2), line(water.id, 1, {}, true), line(shirt.id, 5, red)}).body);
    QCOMPARE(fetched(f, a, water.id).stockQty, 30 - 2 - 6);
    // Fetched again because the product held here still has the counts from before the sale.
    shirt = fetched(f, a, shirt.id);
    QCOMPARE(shirt.variants.at(0).stockQty, -1);
    QCOMPARE(shirt.variants.at(1).stockQty, 2);

    QCOMPARE(f.call("POST", QStringLiteral("/api/sales/%1/cancel").arg(s.id), {}, a.token, a.bookId).status, 200);
    const auto again = f.call("POST", QStringLiteral("/api/sales/%1/cancel").arg(s.id), {}, a.token, a.bookId);
    // The second cancel is refused, so the stock checked below is 30 and 4. Returning the goods
    // twice would have left 38 and 9.
    QCOMPARE(again.status, 409);
    QCOMPARE(again.json.value("code").toString(), QStringLiteral("already_cancelled"));
    QCOMPARE(fetched(f, a, water.id).stockQty, 30);
    QCOMPARE(fetched(f, a, shirt.id).variants.at(0).stockQty, 4);
}

// A sale sent again under the same client id (its answer was lost) gets back
// the sale already recorded, with the same body, and takes the stock once; the
// id is the book's own, a new id is a new sale, and a malformed one is refused.
void ServerSalesTest::repeatedSaleIsRecordedOnce() {
    ServerFixture f;
    const auto a = f.signUp();
    const qint64 other = f.createBook(a.token, QStringLiteral("Otra"));
    const Product water = product(f, a, {{"name", "Water"}, {"salePrice", 2}, {"stockQty", 10}});
    const Product otherWater = product(f, a, {{"name", "Water"}, {"salePrice", 2}, {"stockQty", 10}}, other);
    // Sends an identical body for the same product and book, so two calls with one key look like a
    // client retrying. The key travels in a header, not in the body.
    auto sellOnce = [&](const QByteArray &key, qint64 productId, qint64 book) {
        const QJsonObject body{{"items", QJsonArray{line(productId, 3)}}, {"customerName", "Ana"}};
        return f.call("POST", QStringLiteral("/api/sales"), body, a.token, book, {{"Idempotency-Key", key}});
    };

    const auto first = sellOnce("7b1e4c2a-sale-1", water.id, a.bookId);
    QCOMPARE(first.status, 201);
    const auto repeat = sellOnce("7b1e4c2a-sale-1", water.id, a.bookId);
    // 200 instead of 201 tells the client that nothing new was created, while the equal body lets
    // it go on as if the first answer had arrived.
    QCOMPARE(repeat.status, 200);
    QCOMPARE(repeat.body, first.body);
    QCOMPARE(fetched(f, a, water.id).stockQty, 7);
    // The product has no cost, so one sale means one entry, its income; a second one would show
    // that the retry had been booked.
    QCOMPARE(entries(f, a).size(), 1);

    // The same key in another book of the same account is a new sale, so a key has to be looked up
    // together with its book.
    QCOMPARE(sellOnce("7b1e4c2a-sale-1", otherWater.id, other).status, 201);
    QCOMPARE(fetched(f, a, otherWater.id, other).stockQty, 7);
    // A new key with the same content is a second sale: the count goes from 7 to 4.
    QCOMPARE(sellOnce("7b1e4c2a-sale-2", water.id, a.bookId).status, 201);
    QCOMPARE(fetched(f, a, water.id).stockQty, 4);

    // The blank and the semicolon make the key malformed. The sale is refused before stock is
    // touched, rather than recorded without protection against a repeat.
    const auto bad = sellOnce("bad key;", water.id, a.bookId);
    QCOMPARE(bad.status, 400);
    QCOMPARE(bad.json.value("detail").toString(), QStringLiteral("Idempotency-Key"));
    QCOMPARE(fetched(f, a, water.id).stockQty, 4);
    // Only the two accepted keys left a sale in this book, out of four requests.
    QCOMPARE(readItems<Sale>(f.call("GET", QStringLiteral("/api/sales"), {}, a.token, a.bookId).body).size(), 2);
}

void ServerSalesTest::facturaNeedsAnElevenDigitRuc_data() {
    // The row holds the whole buyer object, so it can leave out a field and not just leave it
    // empty.
    QTest::addColumn<QJsonObject>("buyer");
    QTest::addColumn<int>("status");
    QTest::newRow("RUC given") << QJsonObject{{"customerName", "Sol"}, {"customerRuc", "20512345678"}} << 201;
    QTest::newRow("RUC typed with blanks and dashes")
        << QJsonObject{{"customerName", "Sol"}, {"customerRuc", "20 512-345-678"}} << 201;
    QTest::newRow("RUC typed with dots") << QJsonObject{{"customerName", "Sol"}, {"customerRuc", "20.512.345.678"}}
                                         << 201;
    QTest::newRow("letters") << QJsonObject{{"customerName", "Sol"}, {"customerRuc", "12ab"}} << 400;
    QTest::newRow("ten digits") << QJsonObject{{"customerName", "Sol"}, {"customerRuc", "2051234567"}} << 400;
    // A personal DNI does not stand in for the company's RUC.
    QTest::newRow("a DNI only") << QJsonObject{{"customerName", "Sol"}, {"customerDni", "41234567"}} << 400;
    QTest::newRow("no document") << QJsonObject{{"customerName", "Sol"}} << 400;
}

// A factura is made out to a company's RUC of 11 digits, given (however
// typed) or the customer's own, and its receipt carries the digits; any other
// is refused naming the field, and nothing is sold.
void ServerSalesTest::facturaNeedsAnElevenDigitRuc() {
    QFETCH(QJsonObject, buyer);
    QFETCH(int, status);
    ServerFixture f;
    const auto a = f.signUp();
    const Product p = product(f, a, {{"name", "Pan"}, {"salePrice", 1}, {"stockQty", 10}});
    // Added here so that the rows need to describe only the buyer.
    buyer.insert("documentType", "01");
    const auto answer = sell(f, a, {line(p.id, 2)}, buyer);
    QCOMPARE(answer.status, status);
    if (status == 400)
        QCOMPARE(answer.json.value("detail").toString(), QStringLiteral("customerRuc"));
    if (status == 201) {
        // Blanks, dashes and dots are dropped before the number is stored, so the three accepted
        // spellings all come back as the same 11 digits.
        QCOMPARE(answer.json.value("customerRuc").toString(), QStringLiteral("20512345678"));
        const qint64 id = answer.json.value("id").toInteger();
        const QString document = pdfText(
            f.call("GET", QStringLiteral("/api/sales/%1/document").arg(id), {}, a.token, a.bookId).body);
        // The extracted text is printed on failure, which shows whether the number is wrong or the
        // document could not be read.
        QVERIFY2(document.contains(QStringLiteral("RUC 20512345678")), qPrintable(document));
    }
    // Two of the 10 units leave with an accepted sale; a refused one leaves all 10.
    QCOMPARE(fetched(f, a, p.id).stockQty, status == 201 ? 8 : 10);
    QCOMPARE(readItems<Sale>(f.call("GET", QStringLiteral("/api/sales"), {}, a.token, a.bookId).body).size(),
             status == 201 ? 1 : 0);
}

// The counter asks for at most 100 active products matching its search: the filter runs before the
// limit, the limit counts products (not their colour and size rows), and a scanned variant's code
// names the combination that the sale then takes out of stock.
void ServerSalesTest::counterCatalogueAndScan() {
    ServerFixture f;
    const auto a = f.signUp();
    Db &db = f.server().context()->db();
    // Sorted before every match: inactive and deleted products, which must not use up the limit.
    for (int i = 0; i < 4; ++i) {
        // These names match the search and sort before "Abc item 000", since a digit comes before
        // a letter. If the limit were applied before the filter, they would take four of the 100
        // places.
        const Product hidden = product(f, a, {{"name", QStringLiteral("Abc 0%1 hidden").arg(i)}, {"salePrice", 1}});
        // Odd ones are deleted through the API, and even ones are switched off in the table, so
        // both ways of leaving the catalogue are covered.
        if (i % 2)
            QCOMPARE(f.call("DELETE", QStringLiteral("/api/products/%1").arg(hidden.id), {}, a.token, a.bookId).status / 100, 2);
        else
            db.exec("UPDATE products SET active = 0 WHERE id = ?", {hidden.id});
    }
    product(f, a, {{"name", "Zz unrelated"}, {"salePrice", 1}});
    Product coloured;
    // 104 matching products are four more than the limit, so the answer has to be cut.
    for (int i = 0; i < 104; ++i) {
        // Padding to three digits makes the order by name equal to the order by number, which the
        // check of the list depends on.
        const Product p = product(f, a, {{"name", QStringLiteral("Abc item %1").arg(i, 3, 10, QLatin1Char('0'))}, {"salePrice", 2}});
        // Every tenth product has two variants, so ten products make eleven product-and-variant
        // rows. A limit on such rows would stop after 91 products, the last with only one of its
        // two colours.
        if (i % 10 == 0) {
            const Product withColours = withVariants(
                f, a, p,
                {QJsonObject{{"colour", "Red"}, {"stockQty", 5}, {"active", true}, {"barcode", QStringLiteral("880%1").arg(i)}},
                 QJsonObject{{"colour", "Blue"}, {"stockQty", 7}, {"active", true}}});
            // Item 30 is kept for the scan below; its red variant has the barcode 88030.
            if (i == 30)
                coloured = withColours;
        }
    }

    // The search text is in capitals and the names are not, so the match must ignore case.
    const auto answer = f.call("GET", QStringLiteral("/api/products?activeOnly=1&q=ABC&limit=100"), {}, a.token, a.bookId);
    QCOMPARE(answer.status, 200);
    const QList<Product> shown = readItems<Product>(answer.body);
    QCOMPARE(shown.size(), 100);
    for (int i = 0; i < shown.size(); ++i) {
        // The product at position i must be item i, which rules out hidden, unrelated, repeated
        // and skipped ones at once.
        QCOMPARE(shown.at(i).name, QStringLiteral("Abc item %1").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(shown.at(i).active);
        QCOMPARE(shown.at(i).variants.size(), i % 10 == 0 ? 2 : 0);
    }

    const auto scan = f.call("GET", QStringLiteral("/api/products/barcode/88030"), {}, a.token, a.bookId);
    QCOMPARE(scan.status, 200);
    QCOMPARE(scan.json.value("product").toObject().value("id").toInteger(), coloured.id);
    // The variant's id stands beside the product in the answer, not inside it, and goes into the
    // sale line as it is.
    const qint64 red = scan.json.value("variantId").toInteger();
    QCOMPARE(red, *coloured.variants.at(0).id);
    QCOMPARE(sell(f, a, {line(coloured.id, 2, red)}).status, 201);
    const Product after = fetched(f, a, coloured.id);
    QCOMPARE(after.variants.at(0).stockQty, 3);
    QCOMPARE(after.variants.at(1).stockQty, 7);
    // For a product with variants the count is the sum of theirs, 3 + 7 = 10, and not the 50 it
    // was created with.
    QCOMPARE(after.stockQty, 10);
}

// The buyer is the given customer of the book, else the one with the same RUC or DNI under the same name, or with
// the same name, else a new customer; stored fields stay.
void ServerSalesTest::buyerIsLinkedOrAdded() {
    ServerFixture f;
    const auto a = f.signUp();
    const Product p = product(f, a, {{"name", "Pan"}, {"salePrice", 1}});
    // A customer's own fields are called taxId and documentId, while a sale gives the same numbers
    // as customerRuc and customerDni.
    auto addCustomer = [&](const QJsonObject &c) {
        return read<Customer>(f.call("POST", QStringLiteral("/api/customers"), c, a.token, a.bookId).body);
    };
    // The three customers can be found in different ways: by RUC, by DNI, and the last by name
    // alone, as it has no document.
    const Customer company = addCustomer({{"name", "El Sol SAC"}, {"taxId", "20512345678"}, {"phone", "111"}});
    const Customer person = addCustomer(
        {{"name", QStringLiteral("María Quispe")}, {"documentId", "41234567"}, {"phone", "222"}});
    const Customer named = addCustomer({{"name", QStringLiteral("José Pérez")}});
    // Sells one unit and returns the linked customer's id with the name recorded on the sale. The
    // id is 0 when the sale is linked to nobody, since toInteger turns null into 0.
    auto customerOf = [&](const QJsonObject &buyer) {
        const auto answer = sell(f, a, {line(p.id, 1)}, buyer);
        return std::pair(answer.json.value("customerId").toInteger(), read<Sale>(answer.body).customerName.value_or(QString()));
    };

    QCOMPARE(customerOf({{"customerId", person.id}, {"customerName", QStringLiteral("María Quispe")}}).first, person.id);
    QCOMPARE(customerOf({{"customerName", QStringLiteral("el sol sac")}, {"customerRuc", "20512345678"}}).first,
             company.id);
    // The name lacks its accent, is in capitals and has two blanks, yet counts as the same name,
    // so names are compared without regard to those differences.
    QCOMPARE(customerOf({{"customerName", QStringLiteral("MARIA  QUISPE")}, {"customerDni", "41234567"}}).first,
             person.id);
    // A document on file under another name links nobody: the sale keeps what
    // was typed, and no customer is added or changed.
    for (const QJsonObject &other :
         {QJsonObject{{"customerName", "Sol"}, {"customerRuc", "20512345678"}, {"customerPhone", "999"}},
          QJsonObject{{"customerName", "Ana"}, {"customerDni", "41234567"}}}) {
        const auto answer = sell(f, a, {line(p.id, 1)}, other);
        QCOMPARE(answer.status, 201);
        // isNull is false for a missing key, so the answer has to contain customerId with an
        // explicit null.
        QVERIFY(answer.json.value("customerId").isNull());
        QCOMPARE(answer.json.value("customerName"), other.value("customerName"));
        const QString document = other.contains("customerRuc") ? "customerRuc" : "customerDni";
        QCOMPARE(answer.json.value(document), other.value(document));
    }
    QCOMPARE(customerOf({{"customerName", QStringLiteral("JOSÉ PÉREZ")}}).first, named.id);
    const auto created = customerOf({{"customerName", "Nueva Clienta"}, {"customerDni", "70000001"}, {"customerEmail", "n@example.com"}});
    // An id of 0 would mean that no customer was linked, and it would pass the comparisons with
    // the other ids below.
    QVERIFY(created.first > 0);
    QVERIFY(created.first != company.id && created.first != person.id && created.first != named.id);

    const QList<Customer> list = readItems<Customer>(f.call("GET", QStringLiteral("/api/customers?limit=50"), {}, a.token, a.bookId).body);
    // Three stored customers and one new: the two sales whose document was on file under another
    // name added nobody.
    QCOMPARE(list.size(), 4);
    const auto added = std::find_if(list.begin(), list.end(), [&](const Customer &c) { return c.id == created.first; });
    QVERIFY(added->isCustomer);
    QCOMPARE(added->dni, std::optional<QString>("70000001"));
    QCOMPARE(added->email, std::optional<QString>("n@example.com"));
    const auto sol = std::find_if(list.begin(), list.end(), [&](const Customer &c) { return c.id == company.id; });
    // Matching must not write back: the name typed in lower case and the phone 999 from the sales
    // above have not replaced what was stored.
    QCOMPARE(sol->name, QStringLiteral("El Sol SAC"));
    QCOMPARE(sol->phone, std::optional<QString>("111"));
    const auto maria = std::find_if(list.begin(), list.end(), [&](const Customer &c) { return c.id == person.id; });
    QCOMPARE(maria->name, QStringLiteral("María Quispe"));

    // A deleted customer is not linked again.
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/customers/%1").arg(named.id), {}, a.token, a.bookId).status, 204);
    // The same name now leads to a different customer, where before the deletion it found this
    // one.
    QVERIFY(customerOf({{"customerName", QStringLiteral("José Pérez")}}).first != named.id);
    // Giving the deleted customer's id outright is refused; the server does not fall back to the
    // name.
    QCOMPARE(sell(f, a, {line(p.id, 1)}, {{"customerId", named.id}, {"customerName", "x"}}).status, 400);
}

// The sale writes an income of its total and an expense of its cost, named after its document; a cancel takes both out.
void ServerSalesTest::entriesComeAndGoWithTheSale() {
    ServerFixture f;
    const auto a = f.signUp();
    const Product p = product(f, a, {{"name", "Cuaderno"}, {"salePrice", 4.5}, {"costPrice", 2.25}});
    // With a cost of 0 the sale has no expense to write, so it gets its income entry only.
    const Product free = product(f, a, {{"name", "Bolsa"}, {"salePrice", 0.5}, {"costPrice", 0}});
    const Sale s = read<Sale>(sell(f, a, {line(p.id, 3)}, {{"customerName", "Ana"}}).body);
    const Sale noCost = read<Sale>(sell(f, a, {line(free.id, 2)}).body);

    QList<Transaction> list = entries(f, a);
    // Two entries for the first sale and one for the second.
    QCOMPARE(list.size(), 3);
    for (const Transaction &t : list) {
        QCOMPARE(t.origin->kind, QStringLiteral("sale"));
        QVERIFY(t.categoryId.has_value());
        if (t.origin->id == s.id) {
            QCOMPARE(t.origin->label, s.label);
            // 3 × 4.50 = 13.50 of income and 3 × 2.25 = 6.75 of cost. Both amounts are positive,
            // as the entry's type says which side it is on.
            QCOMPARE(t.amount, t.type == TxnType::Income ? 13.5 : 6.75);
        } else {
            QCOMPARE(t.origin->id, std::optional<qint64>(noCost.id));
            QCOMPARE(t.type, TxnType::Income);
            QCOMPARE(t.amount, 1.0_money);
        }
    }

    const auto cancelled = f.call("POST", QStringLiteral("/api/sales/%1/cancel").arg(s.id), {}, a.token, a.bookId);
    QVERIFY(read<Sale>(cancelled.body).isCancelled());
    list = entries(f, a);
    // The cancelled sale's income and cost are both gone, and the other sale's entry is untouched.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().origin->id, std::optional<qint64>(noCost.id));
    QCOMPARE(f.call("POST", QStringLiteral("/api/sales/999999/cancel"), {}, a.token, a.bookId).status, 404);
}

// A sale's entry cannot be deleted or turned to the other side on its own: the
// answer says, in the caller's language, to void the sale, and the sale, its
// cost and the balance stay whole. Entries typed by hand stay deletable by any
// member; no entry's amount can be changed.
void ServerSalesTest::saleEntriesLeaveOnlyWithTheSale() {
    ServerFixture f;
    const auto a = f.signUp();
    const auto member = f.signUp();
    // The second account becomes a member of the seller's book, so its own token is used with that
    // book's id below.
    f.addMember(a.bookId, member.userId, false);
    const Product p = product(f, a, {{"name", "Cuaderno"}, {"salePrice", 4.5}, {"costPrice", 2.25}});
    QCOMPARE(sell(f, a, {line(p.id, 3)}).status, 201);
    const QList<Transaction> made = entries(f, a);
    QCOMPARE(made.size(), 2);
    // The entries' order is not relied on; the income is the one of the two with that type.
    const qint64 income = made[0].type == TxnType::Income ? made[0].id : made[1].id;
    // Asked from the server anew at each call, so that the balance before and after the refused
    // changes can be compared.
    const auto balance = [&] {
        return f.call("GET", "/api/transactions/summary", {}, a.token, a.bookId).json.value("balance");
    };
    const QJsonValue before = balance();
    const auto entryPath = QStringLiteral("/api/transactions/%1").arg(income);

    // The same entry is tried in both languages, so the first refusal must also leave it in place
    // for the second. The language is that of the member who asks, set through the profile.
    for (const auto &[locale, message] : {std::pair("en", "Void the sale to remove this entry."),
                                          std::pair("es", "Anula la venta para quitar este movimiento.")}) {
        QCOMPARE(f.call("PATCH", "/api/profile", {{"locale", locale}}, member.token).status, 200);
        const auto refused = f.call("DELETE", entryPath, {}, member.token, a.bookId);
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json.value("error").toString(), QStringLiteral("entry_has_origin"));
        QCOMPARE(refused.json.value("message").toString(), QString::fromUtf8(message));
    }
    // Switching the type is refused, but sending the type the entry already has, together with a
    // new description, is accepted: the server must compare the values and not merely refuse the
    // field.
    QCOMPARE(f.upload(entryPath, {{"type", {}, "expense", {}}}, a.token, a.bookId).status, 409);
    QCOMPARE(
        f.upload(entryPath, {{"type", {}, "income", {}}, {"description", {}, "Cuadernos", {}}}, a.token, a.bookId).status,
        200);
    const auto amount = f.upload(entryPath, {{"amount", {}, "1.00", {}}}, a.token, a.bookId);
    QCOMPARE(amount.status, 400);
    // A locked amount is a 400 with its own error code, unlike the 409 for changes that the sale
    // itself stands in the way of.
    QCOMPARE(amount.json.value("error").toString(), QStringLiteral("amount_locked"));
    QCOMPARE(entries(f, a).size(), 2);
    QCOMPARE(balance(), before);

    // An entry without a sale behind it: typed by one account and then deleted by the other
    // member.
    const auto typed = f.upload("/api/transactions", {{"type", {}, "expense", {}}, {"amount", {}, "2.00", {}}}, a.token,
                                a.bookId);
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/transactions/%1").arg(typed.json.value("id").toInteger()), {},
                    member.token, a.bookId)
                 .status,
             204);
}

// Newest first, filed-away sales in their own view with their count, of the source asked for; another book's sale is unreachable.
void ServerSalesTest::listArchiveAndSources() {
    ServerFixture f;
    const auto a = f.signUp();
    const auto other = f.signUp();
    const Product p = product(f, a, {{"name", "Pan"}, {"salePrice", 1}});
    QList<qint64> ids;
    for (int i = 0; i < 3; ++i)
        ids << read<Sale>(sell(f, a, {line(p.id, i + 1)}).body).id;
    // A marketplace sale is recorded by calling recordSale directly on the server's context, with
    // a source that the posted sales do not have.
    sales::SaleRequest fromOrder;
    fromOrder.lines = {{p.id, std::nullopt, false, 1}};
    fromOrder.source = QStringLiteral("marketplace");
    fromOrder.buyer.name = QStringLiteral("Online Buyer");
    const qint64 order = sales::recordSale(*f.server().context(), a.bookId, fromOrder);

    // Returns the listed ids in the server's order together with the "archived" count, so one
    // comparison covers both.
    auto page = [&](const QString &query) {
        const auto answer = f.call("GET", QStringLiteral("/api/sales") + query, {}, a.token, a.bookId);
        QList<qint64> list;
        for (const Sale &s : readItems<Sale>(answer.body))
            list << s.id;
        return std::pair(list, answer.json.value("archived").toInteger());
    };
    QCOMPARE(page(""), std::pair(QList<qint64>{order, ids[2], ids[1], ids[0]}, qint64(0)));
    QCOMPARE(page("?source=counter"), std::pair(QList<qint64>{ids[2], ids[1], ids[0]}, qint64(0)));

    const auto filed = f.call("POST", QStringLiteral("/api/sales/%1/archive").arg(ids[1]), {{"archived", true}}, a.token, a.bookId);
    QVERIFY(read<Sale>(filed.body).archivedAt.has_value());
    // The filed sale leaves the normal view, and the count next to it says that one more is in the
    // archive view.
    QCOMPARE(page("?source=counter"), std::pair(QList<qint64>{ids[2], ids[0]}, qint64(1)));
    QCOMPARE(page("?source=counter&archived=1"), std::pair(QList<qint64>{ids[1]}, qint64(1)));
    // The count follows the source asked for: the one archived sale came from the counter, so the
    // marketplace view says 0.
    QCOMPARE(page("?source=marketplace"), std::pair(QList<qint64>{order}, qint64(0)));
    // A cancelled sale can still be filed away.
    f.call("POST", QStringLiteral("/api/sales/%1/cancel").arg(ids[0]), {}, a.token, a.bookId);
    QCOMPARE(f.call("POST", QStringLiteral("/api/sales/%1/archive").arg(ids[0]), {{"archived", true}}, a.token, a.bookId).status, 200);

    const auto back = f.call("POST", QStringLiteral("/api/sales/%1/archive").arg(ids[1]), {{"archived", false}}, a.token, a.bookId);
    QVERIFY(!read<Sale>(back.body).archivedAt);
    // The middle sale is back in its old place. The count is still 1 because the cancelled sale
    // was filed in the meantime.
    QCOMPARE(page("?source=counter"), std::pair(QList<qint64>{ids[2], ids[1]}, qint64(1)));
    // Without "archived" in the body the request is refused; it is not read as either value.
    QCOMPARE(f.call("POST", QStringLiteral("/api/sales/%1/archive").arg(ids[1]), {}, a.token, a.bookId).status, 400);

    // From another book the sale's id answers 404, as an id that does not exist would.
    QCOMPARE(f.call("POST", QStringLiteral("/api/sales/%1/cancel").arg(ids[2]), {}, other.token, other.bookId).status, 404);
    QCOMPARE(f.call("POST", QStringLiteral("/api/sales/%1/archive").arg(ids[2]), {{"archived", true}}, other.token, other.bookId).status, 404);
    QCOMPARE(f.call("GET", QStringLiteral("/api/sales/%1/document").arg(ids[2]), {}, other.token, other.bookId).status, 404);
    QCOMPARE(readItems<Sale>(f.call("GET", QStringLiteral("/api/sales"), {}, other.token, other.bookId).body).size(), 0);
}

// Filing away waits while the tax authority has the receipt; the receipt the desk reports comes with the sale.
void ServerSalesTest::unfinishedReceiptKeepsTheSaleInTheList() {
    ServerFixture f;
    const auto a = f.signUp();
    const Product p = product(f, a, {{"name", "Pan"}, {"salePrice", 1}});
    const Sale s = read<Sale>(sell(f, a, {line(p.id, 1)}).body);
    // The desk below reads this variable by reference, so changing it changes the reported receipt
    // without setting a new desk.
    QString status = QStringLiteral("pending");
    sales::ReceiptDesk desk;
    // Returns an empty object for other sales, which stands for no receipt. The sale's id is
    // captured by value.
    desk.receipt = [&status, id = s.id](ServerContext &, qint64, qint64 saleId) {
        return saleId == id ? QJsonObject{{"id", 7}, {"number", "B001-45"}, {"type", "03"}, {"status", status}} : QJsonObject();
    };
    sales::setReceiptDesk(desk);
    // The desk outlives the fixture, so it is cleared on every way out, including a failed
    // QCOMPARE, which returns early. Declared after status, the guard runs before that variable is
    // gone; a desk left in place would refer to a dead local.
    const auto reset = qScopeGuard([] { sales::setReceiptDesk({}); });

    for (const char *unfinished : {"pending", "sent"}) {
        status = QString::fromLatin1(unfinished);
        const auto refused = f.call("POST", QStringLiteral("/api/sales/%1/archive").arg(s.id), {{"archived", true}}, a.token, a.bookId);
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json.value("code").toString(), QStringLiteral("document_unfinished"));
    }
    status = QStringLiteral("accepted");
    // With the receipt accepted, the request that was refused twice goes through, and its answer
    // carries the receipt.
    const Sale filed = read<Sale>(f.call("POST", QStringLiteral("/api/sales/%1/archive").arg(s.id), {{"archived", true}}, a.token, a.bookId).body);
    QVERIFY(filed.archivedAt.has_value());
    QCOMPARE(filed.receipt->number, QStringLiteral("B001-45"));
    QCOMPARE(filed.receipt->status, QStringLiteral("accepted"));
}

// The sale's own document is a PDF served to members through their headers.
void ServerSalesTest::documentIsAPdf() {
    ServerFixture f;
    const auto a = f.signUp();
    const Product p = product(f, a, {{"name", "Cuaderno"}, {"salePrice", 4.5}});
    const Sale s = read<Sale>(sell(f, a, {line(p.id, 2)}, {{"customerName", "Ana"}, {"customerDni", "41234567"}, {"affectation", "10"}}).body);
    const auto pdf = f.call("GET", QStringLiteral("/api/sales/%1/document").arg(s.id), {}, a.token, a.bookId);
    QCOMPARE(pdf.status, 200);
    QCOMPARE(pdf.contentType, QByteArray("application/pdf"));
    QVERIFY(pdf.body.startsWith("%PDF-"));
    // The token and the book are given in the address and no headers are sent, so the request
    // counts as not signed in.
    QCOMPARE(f.call("GET", QStringLiteral("/api/sales/%1/document?access_token=%2&issueToTrackId=%3").arg(s.id).arg(a.token).arg(a.bookId)).status, 401);
}

// What a sale writes for the user (its document's name, its entries, its
// PDF and the PDF's date) is in the language of whoever records or opens it,
// not the book's country's; the book's sales categories are reused in either
// language rather than split in two.
void ServerSalesTest::salesSpeakTheRequestsLanguage() {
    // The test rests on text read out of the PDFs, so without the program it is skipped instead of
    // failed.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    ServerFixture f;
    const auto a = f.signUp(); // a Peruvian book
    const Product p = product(f, a, {{"name", "Cuaderno"}, {"salePrice", 4.5}, {"costPrice", 2}});
    // The language comes from the caller's profile, so this changes it for every request made with
    // this token afterwards.
    auto speak = [&](const char *locale) {
        QCOMPARE(f.call("PATCH", QStringLiteral("/api/profile"), {{"locale", locale}}, a.token).status, 200);
    };
    auto descriptions = [&] {
        QStringList out;
        for (const Transaction &t : entries(f, a))
            out << t.description.value_or(QString());
        // Sorted so that the comparison does not depend on the order of the ledger.
        out.sort();
        return out;
    };
    auto pdf = [&](qint64 id) {
        return pdfText(f.call("GET", QStringLiteral("/api/sales/%1/document").arg(id), {}, a.token, a.bookId).body);
    };
    const QTimeZone lima("America/Lima");

    speak("en");
    const Sale first = read<Sale>(sell(f, a, {line(p.id, 1)}, {{"customerName", "Ana"}}).body);
    QCOMPARE(first.label, std::optional<QString>(QStringLiteral("Sales receipt 000001")));
    QCOMPARE(descriptions(), (QStringList{"Cost of Sales receipt 000001", "Sales receipt 000001 · Ana"}));
    // The PDF prints the day in the book's zone. A sale at 20:00 in Lima is already on the next
    // day in UTC, so the UTC date would fail in the evening.
    const QDate firstDay = first.occurredAt.toTimeZone(lima).date();
    QString text = pdf(first.id);
    QVERIFY2(text.contains(QLocale(QLocale::English).toString(firstDay, QStringLiteral("MMMM d, yyyy"))), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Customer")));

    speak("es");
    const Sale second = read<Sale>(sell(f, a, {line(p.id, 1)}, {{"customerName", "Luz"}}).body);
    // The number goes on from the sale recorded in English: one sequence for the book, whatever
    // the language.
    QCOMPARE(second.label, std::optional<QString>(QStringLiteral("Nota de venta 000002")));
    QVERIFY(descriptions().contains(QStringLiteral("Costo de Nota de venta 000002")));
    // The first sale is opened again, now in Spanish: the date and captions follow whoever opens
    // the PDF, not the language it was recorded in.
    text = pdf(first.id);
    QVERIFY2(text.contains(QLocale(QLocale::Spanish).toString(firstDay, QStringLiteral("d 'de' MMMM 'de' yyyy"))),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Cliente")));

    QStringList categories;
    for (const DbRow &r : f.server().context()->db().query(
             "SELECT name FROM categories WHERE issue_to_track_id = ? ORDER BY name", {a.bookId}))
        categories << r.text("name");
    // The names are in English because the first sale was recorded in that language. The Spanish
    // sale reused both; otherwise there would be four.
    QCOMPARE(categories, (QStringList{"Cost of sales", "Sales"}));
}

// The four kinds of PDF the stand-in draws (the ledger report, a sale's
// document, a quote and the public catalogue) share one drawing lock: asked
// for at once from many request threads, each comes back a whole PDF that
// reads as its own document.
void ServerSalesTest::documentsDrawnAtOnceAreWhole() {
    ServerFixture f;
    const auto a = f.signUp();
    const Product p = product(f, a, {{"name", "Cuaderno rayado"}, {"salePrice", 4.5}});
    const Sale sale = read<Sale>(sell(f, a, {line(p.id, 2)}, {{"customerName", "Ana"}}).body);
    const QJsonObject quote{{"name", "Boda Rojas"}, {"serviceLabel", "Boda Rojas"}, {"kind", "service"},
                            {"serviceAmount", 1500}, {"currency", "PEN"}, {"occurredAt", "2025-03-05"},
                            {"items", QJsonArray{}}};
    const qint64 quoteId = f.call("POST", QStringLiteral("/api/budgets"), quote, a.token, a.bookId).json.value("id").toInteger();
    // Checked at once, because with an id of 0 the quote's address below would point to nothing.
    QVERIFY(quoteId > 0);
    // Each path is paired with words that only its own document should contain, so two PDFs mixed
    // up between requests would be noticed.
    const QList<std::pair<QString, QString>> kinds{
        {QStringLiteral("/api/transactions/report"), QStringLiteral("Reporte de movimientos")},
        {QStringLiteral("/api/sales/%1/document").arg(sale.id), *sale.label},
        {QStringLiteral("/api/budgets/%1/pdf?lang=es").arg(quoteId), QStringLiteral("Boda Rojas")},
        {QStringLiteral("/api/products/catalog.pdf?lang=es"), QStringLiteral("Cuaderno rayado")}};

    constexpr int kRounds = 4;
    // Sized in advance for 4 kinds × 4 rounds = 16 answers. Each thread writes only its own
    // element, so the vector needs no lock and must not grow while the threads run.
    std::vector<ServerFixture::Answer> answers(size_t(kinds.size() * kRounds));
    std::vector<std::thread> threads;
    for (int i = 0; i < int(answers.size()); ++i)
        threads.emplace_back([&, i] {
            // The index is captured by value; by reference every thread would read the loop's
            // changing variable.
            answers[size_t(i)] = f.call("GET", kinds.at(i % kinds.size()).first, {}, a.token, a.bookId);
        });
    // All threads are joined before anything is checked, as a failed check returns from the test,
    // and destroying a thread that is still joinable ends the program.
    for (std::thread &t : threads)
        t.join();
    // Without pdftotext the status and the start and end of each PDF are still checked, only not
    // its words.
    const bool canRead = !QStandardPaths::findExecutable("pdftotext").isEmpty();
    for (int i = 0; i < int(answers.size()); ++i) {
        const auto &[path, words] = kinds.at(i % kinds.size());
        const ServerFixture::Answer &answer = answers[size_t(i)];
        QCOMPARE(answer.status, 200);
        // The end marker shows that the file was not cut off; trimming allows for a line break
        // after it.
        QVERIFY2(answer.body.startsWith("%PDF-") && answer.body.trimmed().endsWith("%%EOF"), qPrintable(path));
        if (canRead)
            QVERIFY2(pdfText(answer.body).contains(words), qPrintable(path));
    }
}

// Deleting a book takes its sales with it and says how many.
void ServerSalesTest::bookDeletionCountsItsSales() {
    ServerFixture f;
    const auto a = f.signUp();
    // The sales are made in a second book, so the deletion leaves the account with its first one.
    const qint64 book = f.createBook(a.token, QStringLiteral("Tienda"));
    const Product p = product(f, a, {{"name", "Pan"}, {"salePrice", 1}, {"costPrice", 0.5}}, book);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(sell(f, a, {line(p.id, 1)}, {}, book).status, 201);
    // Deleting takes two steps: a code is requested first, and the deletion has to send it back.
    // The fixture looks it up by the account's email.
    QCOMPARE(f.call("POST", QStringLiteral("/api/issue-to-track/delete-code"), {}, a.token, book).status, 200);
    const auto deleted = f.call("DELETE", QStringLiteral("/api/issue-to-track"), {{"code", f.latestCode(a.email)}}, a.token, book);
    QCOMPARE(deleted.status, 200);
    QCOMPARE(deleted.json.value("sales").toInteger(), 3);
    // Each sale has a cost, so three sales wrote three incomes and three expenses.
    QCOMPARE(deleted.json.value("transactions").toInteger(), 6);
    // Counted over the whole table, as no other book has sales: the lines must go with their
    // sales.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM sale_items"), 0);
}

// The demo business books open with sales recorded through the same path: numbered, newest first, one cancelled, one filed.
void ServerSalesTest::demoBooksHaveSales() {
    ServerFixture f(ServerFixture::demoOptions());
    const QString token = f.signInDemo();
    QVERIFY(!token.isEmpty());
    for (const QString &name : {QStringLiteral("Bodega Santa Rosa"), QStringLiteral("Sunny Side Café")}) {
        const qint64 book = f.bookNamed(name);
        const auto answer = f.call("GET", QStringLiteral("/api/sales?source=counter"), {}, token, book);
        const QList<Sale> list = readItems<Sale>(answer.body);
        // The filed sale is not in this view, so each demo book holds at least four counter sales
        // in all.
        QVERIFY2(list.size() >= 3, qPrintable(name));
        QCOMPARE(answer.json.value("archived").toInteger(), 1);
        QVERIFY(std::any_of(list.begin(), list.end(), [](const Sale &s) { return s.isCancelled(); }));
        // Neighbours are compared from the second sale on; equal times are allowed.
        for (int i = 1; i < list.size(); ++i)
            QVERIFY(list.at(i - 1).occurredAt >= list.at(i).occurredAt);
    }
    const qint64 cafe = f.bookNamed(QStringLiteral("Sunny Side Café"));
    const SalesTaxSettings tax = read<SalesTaxSettings>(f.call("GET", QStringLiteral("/api/issue-to-track/sales-tax"), {}, token, cafe).body);
    QCOMPARE(tax.homeState, std::optional<QString>("TX"));
    QVERIFY(tax.items.size() >= 3);
    // Tax is stored in whole cents, and at least one of the café's sales must really have been
    // charged some, not merely have rates on file.
    QVERIFY(f.server().context()->db().scalar("SELECT COUNT(*) FROM sales WHERE issue_to_track_id = ? AND tax_cents > 0",
                                              {cafe}) > 0);
}

// QTEST_MAIN supplies main and runs the slots. The moc output is included below because the
// Q_OBJECT class is declared in this source file, so the include has to follow the file's name if
// that changes.
QTEST_MAIN(ServerSalesTest)
#include "tst_server_sales.moc"
