// The one money formatter, the currency table and the money reader.
#include "support/typed_money_cases.h"

#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/locale_controller.h"

#include <QTextBoundaryFinder>
#include <QtTest>

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setDefaultCurrency(QStringLiteral("PEN")); }

    // Exact lookup: unknown, empty, lower-case or padded codes all fall back to PEN.
    void lookup_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("decimals");
        QTest::newRow("USD") << "USD" << "USD" << 2;
        QTest::newRow("COP") << "COP" << "COP" << 0;
        QTest::newRow("CLP") << "CLP" << "CLP" << 0;
        QTest::newRow("unknown") << "JPY" << "PEN" << 2;
        QTest::newRow("empty") << "" << "PEN" << 2;
        QTest::newRow("lower-case") << "usd" << "PEN" << 2;
        QTest::newRow("padded") << " USD" << "PEN" << 2;
    }
    void lookup() {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QFETCH(int, decimals);
        QCOMPARE(currencyInfo(code).code, expected);
        QCOMPARE(currencyInfo(code).decimals, decimals);
    }

    // The table's rows in picker order.
    void table() {
        QStringList codes;
        for (const auto &row : currencyTable())
            codes << row.code;
        QCOMPARE(codes, QStringList({"PEN", "USD", "EUR", "MXN", "CLP", "COP"}));
        QCOMPARE(currencyInfo("MXN").symbol, QStringLiteral("MX$"));
        QCOMPARE(currencyInfo("COP").symbol, QStringLiteral("COL$"));
    }

    // One pattern: sign, symbol, grouped digits, the currency's decimals, halves away from zero.
    void format_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pen") << 1234.5 << "PEN" << "S/1,234.50";
        QTest::newRow("zero") << 0.0 << "PEN" << "S/0.00";
        QTest::newRow("negative") << -12.3 << "PEN" << "-S/12.30";
        QTest::newRow("below thousand") << 999.0 << "USD" << "$999.00";
        QTest::newRow("clp rounds down") << 1234.4 << "CLP" << "CLP$1,234";
        QTest::newRow("clp half up") << 1234.5 << "CLP" << "CLP$1,235";
        QTest::newRow("clp negative half") << -1234.5 << "CLP" << "-CLP$1,235";
        QTest::newRow("eur million") << 1000000.0 << "EUR" << "€1,000,000.00";
        QTest::newRow("carry into grouping") << 999.999 << "USD" << "$1,000.00";
        QTest::newRow("cop") << 2500000.0 << "COP" << "COL$2,500,000";
        QTest::newRow("mxn") << 0.005 << "MXN" << "MX$0.01";
        QTest::newRow("outside the table by its code") << 1000.0 << "JPY"
                                                       << "JPY 1,000.00";
        QTest::newRow("outside the table, negative") << -0.5 << "BRL"
                                                     << "-BRL 0.50";
        QTest::newRow("lower-case is pen") << 5.0 << "usd" << "S/5.00";
        QTest::newRow("empty is pen") << 5.0 << ""
                                      << "S/5.00";
    }
    void format() {
        QFETCH(double, amount);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(money(amount, code), expected);
    }

    // In a sentence an amount keeps its sign, symbol and figure on one line,
    // and reads as money() once the joiners are taken out.
    void joinedInText_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("code");
        QTest::newRow("pen") << 129.6 << "PEN";
        QTest::newRow("negative pen") << -1234.5 << "PEN";
        QTest::newRow("clp negative") << -1234.5 << "CLP";
        QTest::newRow("cop") << 2500000.0 << "COP";
        QTest::newRow("usd") << 7.0 << "USD";
    }
    void joinedInText() {
        QFETCH(double, amount);
        QFETCH(QString, code);
        auto breaksInside = [](const QString &amount) {
            const QString sentence = QStringLiteral("This removes 2 movements, worth ") + amount +
                                     QStringLiteral(" in all.");
            const qsizetype start = sentence.indexOf(amount);
            QTextBoundaryFinder lines(QTextBoundaryFinder::Line, sentence);
            for (qsizetype at = lines.toNextBoundary(); at != -1; at = lines.toNextBoundary())
                if (at > start && at < start + amount.size())
                    return true;
            return false;
        };
        const QString joined = moneyInText(amount, code);
        QVERIFY(!breaksInside(joined));
        QCOMPARE(QString(joined).remove(QChar(0x2060)), money(amount, code));
        QCOMPARE(joinedAmount(QStringLiteral("GBP 12.00")).remove(QChar(0x2060)), QStringLiteral("GBP\u00A012.00"));
        QVERIFY(!breaksInside(joinedAmount(QStringLiteral("GBP 12.00"))));
        if (code == QStringLiteral("PEN"))
            QVERIFY(breaksInside(money(amount, code))); // what a sentence did with money() alone
    }

    // Without a code the active book's currency applies, PEN when none was set.
    void activeBookCurrency() {
        QCOMPARE(money(5), QStringLiteral("S/5.00"));
        setDefaultCurrency(QStringLiteral("MXN"));
        QCOMPARE(currencySymbol(), QStringLiteral("MX$"));
        QCOMPARE(money(5), QStringLiteral("MX$5.00"));
        setDefaultCurrency(QStringLiteral("XYZ"));
        QCOMPARE(currencySymbol(), QStringLiteral("S/"));
        setDefaultCurrency(QString());
        QCOMPARE(defaultCurrency(), QStringLiteral("PEN"));
    }

    // The mark before a document's amounts: the symbol, else an ISO code the table lacks.
    void mark() {
        QCOMPARE(currencyMark(QStringLiteral("USD")), QStringLiteral("$"));
        QCOMPARE(currencyMark(QStringLiteral("JPY")), QStringLiteral("JPY"));
        QCOMPARE(currencyMark(QStringLiteral("usd")), QStringLiteral("S/"));
        QCOMPARE(currencyMark(QString()), QStringLiteral("S/"));
        QCOMPARE(currencySymbol(QStringLiteral("JPY")), QStringLiteral("S/"));
    }

    // Typed money: thousands either way round, one or two decimals, and text
    // that is no amount gives nothing rather than 0.
    void typed_data() {
        typedMoneyRows();
        const struct {
            const char *typed;
            qint64 cents;
        } more[] = {{"  1234 ", 123400},
                    {"1,000,000", 100000000},
                    {"0,5", 50},
                    {".5", 50},
                    {"0", 0},
                    {"0.00", 0},
                    {"007", 700},
                    {"9999999999999.99", 999999999999999},
                    {"10000000000000", -1},
                    {"", -1},
                    {"12.", -1},
                    {",500", -1},
                    {".", -1},
                    {"-4,5", -1},
                    {"1 000", -1},
                    {"1e3", -1},
                    {"abc", -1},
                    {"12,345", 1234500},
                    {"12,3456", -1},
                    {"١٢", -1}};
        for (const auto &row : more)
            QTest::newRow(*row.typed ? row.typed : "empty") << QString::fromUtf8(row.typed) << row.cents;
    }
    void typed() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        QCOMPARE(typedCents(typed).value_or(-1), cents);
        if (cents >= 0)
            QCOMPARE(typedCents(typedAmountText(centsAmount(cents))), cents);
    }

    // The text does not depend on the interface language.
    void sameInEveryLanguage() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        const QString en = money(1234.5, QStringLiteral("USD"));
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(money(1234.5, QStringLiteral("USD")), en);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
