// The one money formatter, the currency table and the money reader.
#include "support/typed_money_cases.h"

#include "core/cents.h"
#include "core/json.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/locale_controller.h"

#include <QTest>
#include <QTextBoundaryFinder>

#include <charconv>
#include <cmath>

// Checks how money is looked up, written, read and calculated, without any screen or server. Slots
// ending in _data fill a table of rows, and Qt Test runs the slot of the same name once for each
// row. Amounts take two forms here: doubles, which money() formats directly, and whole hundredths
// in a Cents, which the reading and rounding rules work on. Expected amounts are therefore mostly
// integers, so 12.34 stands in a row as 1234. The default currency and the interface language are
// shared by the whole process, so a test that changes them can affect the ones run after it.
class TestMoney : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and after every data row, even a failed one.
    // Calls to money() or currencySymbol() without a code depend on the default currency, so a
    // value left behind by one test would change the texts of the next.
    void cleanup() { setDefaultCurrency(QStringLiteral("PEN")); }

    // Exact lookup: unknown, empty, lower-case or padded codes all fall back to PEN.
    void lookup_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("decimals");
        QTest::newRow("USD") << "USD" << "USD" << 2;
        QTest::newRow("COP") << "COP" << "COP" << 0;
        QTest::newRow("CLP") << "CLP" << "CLP" << 0;
        // This fallback belongs to the lookup. When money() is given the same code it keeps it and
        // writes "JPY 1,000.00", as the formatting rows expect, so the two answers for JPY differ
        // on purpose.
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
        // Comparing whole lists checks the order and the number of rows as well as the codes. A
        // currency added to the table, or moved within it, needs the same change here.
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
        // The amount is exactly halfway between -1234 and -1235 and must go to the one farther
        // from zero. Adding a half and rounding down would give -1234 here, though it gives the
        // right 1,235 for the positive row above.
        QTest::newRow("clp negative half") << -1234.5 << "CLP" << "-CLP$1,235";
        QTest::newRow("eur million") << 1000000.0 << "EUR" << "€1,000,000.00";
        // Rounding to two decimals turns 999.999 into 1000.00, which gains a digit. The grouping
        // has to work on the rounded figure; grouped from the original 999 it would miss the
        // comma.
        QTest::newRow("carry into grouping") << 999.999 << "USD" << "$1,000.00";
        QTest::newRow("cop") << 2500000.0 << "COP" << "COL$2,500,000";
        QTest::newRow("mxn") << 0.005 << "MXN" << "MX$0.01";
        // Without a symbol in the table the code itself goes in front, followed by a space, and
        // the amount gets two decimals. The sign still comes before the code, as the next row
        // shows.
        QTest::newRow("outside the table by its code") << 1000.0 << "JPY"
                                                       << "JPY 1,000.00";
        QTest::newRow("outside the table, negative") << -0.5 << "BRL"
                                                     << "-BRL 0.50";
        // A lower-case code is not kept as a prefix the way JPY is: it becomes PEN, symbol
        // included. The same split between "JPY" and "usd" holds for currencyMark() below.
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
        QTest::addColumn<qint64>("hundredths");
        QTest::addColumn<QString>("code");
        QTest::newRow("pen") << qint64(12960) << "PEN";
        QTest::newRow("negative pen") << qint64(-123450) << "PEN";
        QTest::newRow("clp negative") << qint64(-123450) << "CLP";
        QTest::newRow("cop") << qint64(250000000) << "COP";
        QTest::newRow("usd") << qint64(700) << "USD";
    }
    void joinedInText() {
        QFETCH(qint64, hundredths);
        QFETCH(QString, code);
        const Cents amount(hundredths);
        // Puts the amount in the middle of a sentence and asks Qt where a line may be broken. A
        // break exactly at the start or the end of the amount is harmless, because the amount then
        // moves to the next line whole; a position strictly between the two would split it.
        auto breaksInside = [](const QString &amount) {
            const QString sentence = QStringLiteral("This removes 2 movements, worth ") + amount +
                                     QStringLiteral(" in all.");
            const qsizetype start = sentence.indexOf(amount);
            QTextBoundaryFinder lines(QTextBoundaryFinder::Line, sentence);
            // The finder starts at position 0 and returns -1 once no boundary is left, which ends
            // the loop.
            for (qsizetype at = lines.toNextBoundary(); at != -1; at = lines.toNextBoundary())
                if (at > start && at < start + amount.size())
                    return true;
            return false;
        };
        const QString joined = moneyInText(amount, code);
        QVERIFY(!breaksInside(joined));
        // U+2060 is the word joiner, which has no width and forbids a line break. With the joiners
        // removed the text must equal money() character for character. The removal works on a
        // copy, because remove() changes the string it is called on.
        QCOMPARE(QString(joined).remove(QChar(0x2060)), money(amount, code));
        // An amount that already contains an ordinary space gets a no-break space, U+00A0, in its
        // place. That character is still there after the joiners are removed, so the expected text
        // contains it.
        QCOMPARE(joinedAmount(QStringLiteral("GBP 12.00")).remove(QChar(0x2060)), QStringLiteral("GBP\u00A012.00"));
        QVERIFY(!breaksInside(joinedAmount(QStringLiteral("GBP 12.00"))));
        // This is the counter-check for the lambda: plain money() in PEN must show a break inside.
        // If the lambda could never find one, the checks above would pass whatever moneyInText()
        // returned.
        if (code == QStringLiteral("PEN"))
            QVERIFY(breaksInside(money(amount, code))); // what a sentence did with money() alone
    }

    // Without a code the active book's currency applies, PEN when none was set.
    void activeBookCurrency() {
        // No currency has been set in this test yet, so the first amount relies on PEN being in
        // force, which cleanup() restores between tests.
        QCOMPARE(money(5), QStringLiteral("S/5.00"));
        setDefaultCurrency(QStringLiteral("MXN"));
        QCOMPARE(currencySymbol(), QStringLiteral("MX$"));
        QCOMPARE(money(5), QStringLiteral("MX$5.00"));
        // A default that is not in the table still gives a usable symbol, that of PEN. Setting an
        // empty default goes one step further and makes defaultCurrency() itself report PEN.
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
        // The symbol lookup and the mark part ways for a code outside the table: currencySymbol()
        // falls back to "S/", while currencyMark() above keeps "JPY". Using the symbol before a
        // document's amounts would label yen as soles.
        QCOMPARE(currencySymbol(QStringLiteral("JPY")), QStringLiteral("S/"));
    }

    // Typed money: thousands either way round, one or two decimals, and text
    // that is no amount gives nothing rather than 0.
    void typed_data() {
        // The shared rows come first because this call also sets up the columns "typed" and
        // "cents"; newRow() below needs them to exist.
        typedMoneyRows();
        // A cents value of -1 marks text that must be refused. One separator followed by three
        // digits groups thousands, so "12,345" is 12345.00 or 1234500 cents, while "0,5" has a
        // decimal and gives 50. Four digits after it, as in "12,3456", fit neither reading. The
        // largest amount accepted is 9999999999999.99; the next whole unit is refused.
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
        // The empty text gets a row name of its own so that it can be found in the test output.
        // The texts are decoded as UTF-8 because one row holds Arabic-Indic digits, which must be
        // refused although they are digits.
        for (const auto &row : more)
            QTest::newRow(*row.typed ? row.typed : "empty") << QString::fromUtf8(row.typed) << row.cents;
    }
    void typed() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        // Text with a minus sign is refused, as the row "-4,5" expects, so -1 cannot be mistaken
        // for an amount that was typed.
        QCOMPARE(typedCents(typed).value_or(-1), cents);
        // An accepted amount must also survive being written and read again: 123400 cents, put out
        // by fixedText(), has to come back as 123400. Refused rows have no amount to write.
        if (cents >= 0)
            QCOMPARE(typedCents(Cents(cents).fixedText()), cents);
    }

    // An amount is read exactly from the answer's number and from typed text:
    // never through a binary fraction, a sub-cent digit rounded half away.
    void centsRead_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("hundredths"); // -1: no amount
        // The same digits can have different results by source. "0.125" in JSON is 12.5 hundredths
        // and rounds to 13, but typed it has three decimals after a leading zero and is refused.
        // Exponents are applied before rounding: "5e-3" is half a hundredth and gives 1. Only one
        // rounding is allowed, so "-7.0049999999" stays at -700 and does not creep up to -701.
        const struct {
            const char *from, *text;
            qint64 hundredths;
        } rows[] = {{"json", "12.34", 1234},
                    {"json", "0.1", 10},
                    {"json", "1.15", 115}, // 114.99999999999999 times 100 as a double
                    {"json", "4.35", 435},
                    {"json", "-0.05", -5},
                    {"json", "250", 25000},
                    {"json", "1e2", 10000},
                    {"json", "1.5E-1", 15},
                    {"json", "0.125", 13},
                    {"json", "-0.125", -13},
                    {"json", "0.0049", 0},
                    {"json", "1000000000000", 100000000000000},
                    {"json", "9999999999999.99", 999999999999999},
                    {"json", "-9999999999999.99", -999999999999999},
                    {"json", "123456789012.37", 12345678901237},
                    {"json", "1e300", -1},
                    // Halves by the text, not by the double below them.
                    {"json", "0.005", 1},
                    {"json", "-0.005", -1},
                    {"json", "1.005", 101},
                    {"json", "2.675", 268},
                    {"json", "-2.675", -268},
                    {"json", "0.015", 2},
                    // Many decimals, exponents, and about the largest exact double.
                    {"json", "12.3456789", 1235},
                    {"json", "0.1249999", 12},
                    {"json", "-7.0049999999", -700},
                    {"json", "1.2345e3", 123450},
                    {"json", "5e-3", 1},
                    {"json", "-1.5e-2", -2},
                    {"json", "25.10e1", 25100},
                    {"json", "70368744177663.99", 7036874417766399},
                    {"json", "-70368744177663.99", -7036874417766399},
                    {"json", "7.1e13", 7100000000000000},
                    {"json", "-0.0", 0},
                    {"typed", "1.234,56", 123456},
                    {"typed", "9,999,999,999,999.99", 999999999999999},
                    {"typed", "10000000000000", -1},
                    {"typed", "0.125", -1}};
        // The source is part of the row name because "0.125" occurs under both sources and the
        // names would otherwise be the same.
        for (const auto &row : rows)
            QTest::newRow(QByteArray(row.from) + " " + row.text) << row.from << row.text << row.hundredths;
    }
    // Reads the text by the route the row names, then sends the amount through a double and back.
    // Seventeen significant digits are enough to identify a double, so 1.15 may be written as
    // 1.1499999999999999, and fromDecimal() must still bring it back to 115 hundredths.
    void centsRead() {
        QFETCH(QString, from);
        QFETCH(QString, text);
        QFETCH(qint64, hundredths);
        std::optional<Cents> read;
        if (from == u"typed") {
            read = Cents::typed(text);
        } else {
            // The text goes into the object without quotes, so the parser meets it as a JSON
            // number, exponent and trailing zeros included. With quotes it would be a string and
            // test something else.
            const JsonDocument doc = JsonDocument::parse("{\"a\":" + text.toUtf8() + "}");
            // The reader reports a number it cannot take, such as 1e300, by throwing. Catching
            // that leaves the optional empty, the same result typed text gives when it is refused.
            try {
                read = JsonReader(doc.root()).cents("a");
            } catch (const JsonReadError &) {
            }
        }
        QCOMPARE(read ? read->hundredths() : -1, hundredths);
        // What a request writes reads back as the same amount.
        if (read)
            QCOMPARE(Cents::fromDecimal(QByteArray::number(read->units(), 'g', 17).toStdString()), read);
    }

    // A number read from the answer is the amount its shortest decimal text
    // says, whichever way the reader gets there: whole hundredths, thirds,
    // halves of a cent and odd doubles near the edge of exact hundredths.
    void centsReadAsShortestText() {
        QList<double> numbers;
        // The step of 7 shares no factor with 10, so the last digits of h run through all ten
        // values without testing every number. Each h gives a whole hundredth, a tenth of one, a
        // third and a half: h = 7 adds 0.07, 0.007, 2.333... and 0.075.
        for (qint64 h = -20000; h <= 20000; h += 7)
            numbers << double(h) / 100 << double(h) / 1000 << double(h) / 3 << (double(h) + 0.5) / 100;
        // Multiplying by 3.7 covers the sizes up to 1e15 in a few dozen steps. The nextafter()
        // value is the very next double above a plain amount, so its shortest text has many
        // digits.
        for (double big = 1; big < 1e15; big *= 3.7)
            numbers << big + 0.01 << -big - 0.37 << std::nextafter(big + 0.05, 1e300);
        // All the numbers go into one array so that the document is parsed once. Seventeen digits
        // make sure the parser gets back the same double that was put in the list.
        QByteArray json = "[";
        for (const double n : numbers)
            json += QByteArray::number(n, 'g', 17) + ',';
        // Each number was followed by a comma, and the last comma becomes the closing bracket.
        // This needs at least one number, or it would overwrite the opening bracket.
        json.back() = ']';
        const JsonDocument doc = JsonDocument::parse(json);
        const QList<JsonValue> read = doc.root().toArray();
        QCOMPARE(read.size(), numbers.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            char text[32];
            // Without a format or precision, to_chars() writes the shortest text that reads back
            // as the same double. A double needs at most 24 characters that way, so 32 are enough,
            // and written.ptr marks where the text ends.
            const auto written = std::to_chars(std::begin(text), std::end(text), read[i].toNumber());
            const std::optional<Cents> byText = Cents::fromDecimal(std::string_view(text, size_t(written.ptr - text)));
            QVERIFY2(byText, text);
            QCOMPARE(read[i].toCents(), *byText);
        }
    }

    // The backend's rules: sums and quantities exact; a rate taken to four
    // decimals and rounded once, halves away from zero; a tax split out of a
    // total; instalments that add up to the amount.
    void centsRules_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<qint64>("amount");
        // The meaning of this column depends on the rule: the second addend, the factor, the
        // percentage, the number of instalments, or the first of two shares in percent.
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QList<qint64>>("expected");
        using L = QList<qint64>;
        QTest::newRow("add 0.1 and 0.2") << "add" << 10LL << 0.2 << "" << L{30};
        QTest::newRow("add to a negative") << "add" << -5LL << 0.05 << "" << L{0};
        QTest::newRow("times 3") << "times" << 1999LL << 3.0 << "" << L{5997};
        QTest::newRow("times past 2^53") << "times" << 999999999999999LL << 9.0 << "" << L{8999999999999991};
        // 7 % of 50 hundredths is 3.5 and becomes 4, while 49 gives 3.43 and becomes 3. The
        // negative row mirrors the first one: -3.5 becomes -4.
        QTest::newRow("7 % at the half cent") << "percent" << 50LL << 7.0 << "" << L{4};
        QTest::newRow("7 % below the half") << "percent" << 49LL << 7.0 << "" << L{3};
        QTest::newRow("7 % negative half") << "percent" << -50LL << 7.0 << "" << L{-4};
        QTest::newRow("7.25 % at the half cent") << "percent" << 200LL << 7.25 << "" << L{15};
        QTest::newRow("6.625 % at the half cent") << "percent" << 1200LL << 6.625 << "" << L{80};
        QTest::newRow("6.625 % of 10.00") << "percent" << 1000LL << 6.625 << "" << L{66};
        QTest::newRow("8.25 % at the half cent") << "percent" << 1000LL << 8.25 << "" << L{83};
        QTest::newRow("8.25 % of 19.99") << "percent" << 1999LL << 8.25 << "" << L{165};
        // With CLP the result is rounded to whole pesos but still counted in hundredths. 8.25 % of
        // 6,061 pesos is 500.0325, so 500 pesos or 50000. In the next row 8.25 % of 200 is 16.5,
        // which rounds to 17 pesos or 1700.
        QTest::newRow("8.25 % in CLP to whole pesos") << "percent" << 606100LL << 8.25 << "CLP" << L{50000};
        QTest::newRow("8.25 % in CLP, half a peso") << "percent" << 20000LL << 8.25 << "CLP" << L{1700};
        QTest::newRow("IGV out of 118.00") << "withoutTax" << 11800LL << 18.0 << "" << L{10000, 1800};
        // 1000 divided by 1.18 is 847.46, so the net amount is 847. The tax is what remains, 153;
        // the two parts therefore always add up to the total.
        QTest::newRow("IGV out of 10.00") << "withoutTax" << 1000LL << 18.0 << "" << L{847, 153};
        QTest::newRow("IGV out of 0.59") << "withoutTax" << 59LL << 18.0 << "" << L{50, 9};
        QTest::newRow("IGV out of CLP 1,000") << "withoutTax" << 100000LL << 18.0 << "CLP" << L{84700, 15300};
        QTest::newRow("100 in 3") << "instalments" << 10000LL << 3.0 << "" << L{3333, 3333, 3334};
        // Each instalment is the quotient rounded down and the last one takes the rest: 10001 / 7
        // gives 1428, six of those make 8568, and 1433 is left.
        QTest::newRow("100.01 in 7") << "instalments" << 10001LL << 7.0 << ""
                                     << L{1428, 1428, 1428, 1428, 1428, 1428, 1433};
        QTest::newRow("largest in 3") << "instalments" << 999999999999999LL << 3.0 << ""
                                      << L{333333333333333, 333333333333333, 333333333333333};
        QTest::newRow("100 in 0") << "instalments" << 10000LL << 0.0 << "" << L{};
        QTest::newRow("shares 30/70 of 100.01") << "shares" << 10001LL << 30.0 << "" << L{3000, 7001};
    }
    void centsRules() {
        QFETCH(QString, rule);
        QFETCH(qint64, amount);
        QFETCH(double, rate);
        QFETCH(QString, currency);
        QFETCH(QList<qint64>, expected);
        const Cents a(amount);
        // The rules give one amount, two or several, so all results go into a list. The tax is
        // calculated as the total minus the net amount, as a caller would do it. An addend is
        // turned into decimal text first, so 0.2 enters as exactly 20 hundredths.
        QList<Cents> got;
        if (rule == u"add")
            got = {a + *Cents::fromDecimal(QByteArray::number(rate).toStdString())};
        else if (rule == u"times")
            got = {a * qint64(rate)};
        else if (rule == u"percent")
            got = {currency.isEmpty() ? a.percent(rate) : a.percent(rate, currency)};
        else if (rule == u"withoutTax")
            got = {a.withoutTax(rate, currency), a - a.withoutTax(rate, currency)};
        else if (rule == u"instalments")
            got = a.instalments(int(rate));
        else if (rule == u"shares")
            got = a.shares({rate, 100 - rate});
        QList<qint64> hundredths;
        for (const Cents c : got)
            hundredths.append(c.hundredths());
        QCOMPARE(hundredths, expected);
    }

    // Shown in the currency's decimals: a currency without them rounds to
    // whole units, halves away from zero, only here.
    void centsShown_data() {
        QTest::addColumn<qint64>("hundredths");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pen") << 123450LL << "PEN"
                             << "S/1,234.50";
        QTest::newRow("negative cents") << -5LL << "USD"
                                        << "-$0.05";
        QTest::newRow("largest") << 999999999999999LL << "PEN"
                                 << "S/9,999,999,999,999.99";
        QTest::newRow("clp half up") << 123450LL << "CLP"
                                     << "CLP$1,235";
        QTest::newRow("clp below half") << 123449LL << "CLP"
                                        << "CLP$1,234";
        QTest::newRow("clp negative half") << -50LL << "CLP"
                                           << "-CLP$1";
        // -0.49 pesos rounds to zero, and then the minus sign must go too. The sign has to be
        // decided after rounding; one row up, -0.50 rounds to -1 and keeps it.
        QTest::newRow("clp nothing left of a negative") << -49LL << "CLP"
                                                        << "CLP$0";
        QTest::newRow("outside the table") << 100000LL << "JPY"
                                           << "JPY 1,000.00";
    }
    void centsShown() {
        QFETCH(qint64, hundredths);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(money(Cents(hundredths), code), expected);
    }

    // The text does not depend on the interface language.
    void sameInEveryLanguage() {
        // The language is set on the one shared controller, so it applies to the calls that
        // follow. Spanish stays selected at the end, which matters to any test added after this
        // one.
        LocaleController::instance().setCode(QStringLiteral("en"));
        const QString en = money(1234.5, QStringLiteral("USD"));
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(money(1234.5, QStringLiteral("USD")), en);
    }
};

// Runs the tests with a core application only, so they need no display. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
