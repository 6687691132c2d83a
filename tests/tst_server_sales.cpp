#include "support/read_record.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "models/tax.h"
#include "sales/sales_tax.h"

#include <QtTest>

using namespace standin;

class ServerSalesTest : public QObject {
    Q_OBJECT

private:
    // A second book of the account in the United States that collects Texas sales tax at the given rate.
    static qint64 texasBook(ServerFixture &f, const ServerFixture::Account &a, qint64 rate) {
        const qint64 book = f.createBook(a.token, QStringLiteral("Cafe"), QStringLiteral("USD"));
        f.call("PATCH", QStringLiteral("/api/issue-to-track"),
               {{"country", "US"}, {"timezone", "America/Chicago"}, {"collectsSalesTax", true}, {"salesTaxState", "TX"},
                {"salesTaxCity", "Austin"}},
               a.token, book);
        ServerContext &ctx = *f.server().context();
        sales::setStateRate(ctx.db(), book, QStringLiteral("TX"), rate, QStringLiteral("Austin"), ctx.nowText());
        sales::setStateRate(ctx.db(), book, QStringLiteral("CA"), 72500, {}, ctx.nowText());
        return book;
    }

private slots:
    void salesTaxSettingsReadByTheApp();
};

// The settings the counter reads: the home state and the book's rates, and nothing the server cannot know.
void ServerSalesTest::salesTaxSettingsReadByTheApp() {
    ServerFixture f;
    const auto a = f.signUp();
    const qint64 book = texasBook(f, a, 66250);
    const auto answer = f.call("GET", QStringLiteral("/api/issue-to-track/sales-tax"), {}, a.token, book);
    QCOMPARE(answer.status, 200);
    const SalesTaxSettings s = read<SalesTaxSettings>(answer.body);
    QVERIFY(s.collecting);
    QCOMPARE(s.homeState, std::optional<QString>("TX"));
    QCOMPARE(s.items.size(), 2);
    QCOMPARE(s.items.at(1).state, QStringLiteral("TX"));
    QCOMPARE(s.items.at(1).rate, 6.625);
    QCOMPARE(s.items.at(1).note, std::optional<QString>("Austin"));
    QVERIFY(!s.items.at(0).note);
    QCOMPARE(s.city, std::optional<QString>("Austin"));
    QVERIFY(!s.lookupAvailable);
    QVERIFY(s.lookupFreeStates.isEmpty());
    QVERIFY(s.baseRates.isEmpty());

    // Another book's rates stay with it.
    const SalesTaxSettings own = read<SalesTaxSettings>(f.call("GET", QStringLiteral("/api/issue-to-track/sales-tax"), {}, a.token, a.bookId).body);
    QVERIFY(!own.collecting);
    QVERIFY(own.items.isEmpty());
    QVERIFY(!own.homeState);
}

QTEST_MAIN(ServerSalesTest)
#include "tst_server_sales.moc"
