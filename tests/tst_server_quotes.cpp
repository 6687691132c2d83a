/*
 * Exercises a quote's whole life over HTTP, from draft through sending, signing, recording,
 * payment, cancelling and deletion, along with the templates, payment rules, alerts and assistant
 * drafts around it. Each test starts its own ServerFixture, so no data passes from one test to the
 * next. A Book signs up an account on that fixture and adds its token and book id to the calls,
 * and the answers are parsed into the app's own models before they are compared. Order matters
 * inside a test: a quote is saved, sent and approved before it can be posted to the ledger. Tests
 * about days move the server's clock forward instead of waiting.
 */
#include "support/money_literal.h"
#include "support/plan_sum_cases.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/json.h"
#include "core/stand_in_server.h"
#include "models/ledger.h"
#include "models/quotes.h"
#include "quotes/quote_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <numeric>

using standin::ServerContext;

namespace {

using Answer = ServerFixture::Answer;
using Account = ServerFixture::Account;

// Uploaded as a template's picture and compared byte for byte with what the server hands back, so
// a server that re-encoded the image would fail.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944"
                                            "4154789c6360000002000001e221bc330000000049454e44ae426082");

// Reads an answer the way the app does, so a field of the wrong JSON type fails here too.
template <typename T>
T read(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return T::fromJson(doc.root().toObject());
}

// List routes wrap their rows in an object under "items". Other keys beside it, such as the
// "archived" count, are read from the raw JSON where a test needs them.
template <typename T>
QList<T> readItems(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return JsonReader(doc.root()).list<T>("items");
}

// The cost travels as "amount" and what the customer pays as "price". Both are for one unit: a
// cost of 100 and a price of 130 with quantity 2 make 200 and 260.
QJsonObject line(const QString &label, const QString &kind, double cost, double price, int quantity = 1) {
    return QJsonObject{{"label", label}, {"kind", kind}, {"amount", cost}, {"price", price}, {"quantity", quantity}};
}

// The two optional fields are left empty in different ways: a missing note is sent as an explicit
// null, while a missing due date leaves its key out. Tests with a bare share(70) therefore cover
// both forms.
QJsonObject share(double percent, const QString &note = {}, const QString &due = {}) {
    QJsonObject s{{"percent", percent}, {"note", note.isEmpty() ? QJsonValue() : QJsonValue(note)}};
    if (!due.isEmpty())
        s.insert("dueDate", due);
    return s;
}

// The builder's body, as ApiService::saveBudget writes it.
QJsonObject quoteBody(const QString &name, const QJsonArray &items, double serviceAmount, const QJsonArray &shares = {}) {
    // The service amount is not worked out from the items here, so the caller passes a figure that
    // fits them, such as 260 for two at 130. Optional fields go as nulls, and tests overwrite
    // single keys to build their case. By default the costs are not charged and the currency is
    // PEN at rate 1.
    return QJsonObject{{"name", name},
                       {"serviceLabel", name},
                       {"kind", "service"},
                       {"chargeExpenses", false},
                       {"serviceAmount", serviceAmount},
                       {"currency", "PEN"},
                       {"exchangeRate", 1},
                       {"serviceMarginPct", QJsonValue()},
                       {"occurredAt", "2025-03-05"},
                       {"customerName", QJsonValue()},
                       {"customerEmail", QJsonValue()},
                       {"customerPhone", QJsonValue()},
                       {"customerDocument", QJsonValue()},
                       {"customerAddress", QJsonValue()},
                       {"eventDate", QJsonValue()},
                       {"eventLocation", QJsonValue()},
                       {"paymentTermsLabel", QJsonValue()},
                       {"paymentInstalments", shares},
                       {"items", items}};
}

// The id fills %1 first and the tail goes in last, so a tail may hold a marker of its own: path(5,
// "/instalments/%1/pay") keeps its %1 for a later arg(). A tail may also carry a query, as in
// "/pdf?lang=en".
QString path(qint64 id, const char *tail = "") { return QStringLiteral("/api/budgets/%1%2").arg(id).arg(QLatin1String(tail)); }

// Runs the PDF through the pdftotext tool and returns what it prints; the final "-" sends the text
// to standard output. The result is empty when the file can't be written or the tool prints
// nothing, so callers must check for that before looking for words that should be absent.
QString pdfText(const QByteArray &pdf) {
    QTemporaryDir dir;
    QFile f(dir.filePath("q.pdf"));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(pdf);
    // Closing flushes the buffered bytes to disk; without it the other process could read a
    // cut-off file.
    f.close();
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", f.fileName(), "-"});
    // Waits up to 20 seconds for the tool to end. The outcome isn't examined here, so a tool that
    // hangs shows up as missing text.
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One account and its book, with the calls the tests repeat.
struct Book {
    // A reference, so the fixture has to outlive the Book. The tests declare the fixture first,
    // which destroys it last.
    ServerFixture &f;
    // Its token and bookId go out together with every call(). Tests that need a mismatched pair
    // use the fixture's call directly.
    Account a;

    // Every Book signs up a new account, so two Books on one fixture are strangers to each other
    // on the same server.
    explicit Book(ServerFixture &fixture) : f(fixture), a(fixture.signUp()) {}

    // As long as the app waits for that call: the assistant's drafts pass kAssistantTimeout.
    Answer call(const QByteArray &method, const QString &p, const QJsonObject &body = {},
                std::chrono::milliseconds timeout = kNormalTimeout) const {
        return f.call(method, p, body, a.token, a.bookId, {}, timeout);
    }
    // Without an id the quote is created by POST, which should answer 201; with one it is replaced
    // by PUT, which should answer 200. Any other status is only logged with its body and does not
    // stop the test, so the failure appears at the next comparison.
    Budget save(const QJsonObject &body, std::optional<qint64> id = std::nullopt) const {
        const Answer answer = id ? call("PUT", path(*id), body) : call("POST", "/api/budgets", body);
        if (answer.status != (id ? 200 : 201))
            qWarning("save answered %d: %s", answer.status, answer.body.constData());
        return read<Budget>(answer.body);
    }
    // Asks the server again, so it shows what was stored and not what the last call happened to
    // answer.
    Budget get(qint64 id) const { return read<Budget>(call("GET", path(id)).body); }
    // Asks for a preview and keeps what follows the last slash of the public URL, so
    // ".../m/quotes/abc" gives "abc". This is a POST with an effect: on a quote whose link was
    // withdrawn it makes a new one.
    QString token(qint64 id) const {
        return call("POST", path(id, "/preview")).json.value("publicUrl").toString().section('/', -1);
    }
    // Acts as the customer's browser: a form post with no login, the token in the URL being all
    // that names the quote. A successful answer is a 303 redirect, not a 200. The token is fetched
    // afresh each time, so this also works after a link was replaced.
    Answer answerOnPage(qint64 id, const char *what, const QByteArray &form = {}) const {
        return f.callRaw("POST", QStringLiteral("/m/quotes/%1/%2").arg(token(id), QLatin1String(what)), form,
                         "application/x-www-form-urlencoded");
    }
    // Sent, then approved by the customer on the public page.
    void approve(qint64 id, const QByteArray &signer = "signerName=Ana+Rojas") const {
        // A failing QCOMPARE returns from this helper only: the test is marked as failed but runs
        // on, and later failures may just be a result of this one.
        QCOMPARE(call("POST", path(id, "/send")).status, 200);
        QCOMPARE(answerOnPage(id, "approve", signer).status, 303);
    }
    // The book's ledger as the app sees it. Tests use its size to prove that a refused or undone
    // step left no entry behind.
    QList<Transaction> entries() const { return readItems<Transaction>(call("GET", "/api/transactions").body); }
};

// Plain doubles, so that the instalments can be compared in one go with a list column of a test
// table.
QList<double> amounts(const QList<QuoteInstalment> &list) {
    QList<double> out;
    for (const QuoteInstalment &i : list)
        out << i.amount.units();
    return out;
}

}  // namespace

// Qt Test runs the private slots one by one. A slot ending in _data fills the table for the slot
// of the same name, which then runs once for each row.
class ServerQuotesTest : public QObject {
    Q_OBJECT

private slots:
    void figuresAreTheBuilders_data();
    void figuresAreTheBuilders();
    void savedQuoteReadsBackAsSent();
    void badQuotesAreRefused_data();
    void badQuotesAreRefused();
    void approvedQuoteCannotBeUpdated();
    void templatesAreLearnedAndFound();
    void exchangeRateIsTheInvoicesTable();
    void locationsAreDistinctNewestFirst();
    void anotherBooksQuoteIsRefused();
    void sumRule_data();
    void sumRule();
    void ruleUnderOneNameStaysOne();
    void templateEditsAndPicture();
    void sendingMailsTheLink();
    void publicPageAnswersOnlyWhileSent();
    void unsendWithdrawsTheLink();
    void customerViewHidesCostsAndMargin();
    void postingWritesTheLedger_data();
    void postingWritesTheLedger();
    void assistantDraftsByRules_data();
    void assistantDraftsByRules();
    void cancelAbandonReactivate();
    void duplicateArchiveDelete();
    void payingAnInstalment();
    void overdueFollowsTheBooksZone();
    void listIsTheRecordsInOneText();
    void longListIsNewestFirstAcrossItsFirstQuotes();
    void keptListFollowsEveryChange();
    void demoQuotesComeThroughTheRoutes();
};

// billCosts sets chargeExpenses. When it is true the customer pays 260 for the service plus the
// cost line of 50, which makes 310. Expenses are 2 × 100 + 50 = 250, so the margin is 60.
void ServerQuotesTest::figuresAreTheBuilders_data() {
    QTest::addColumn<bool>("billCosts");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("expenses");
    QTest::addColumn<double>("margin");
    // The worked example: 2 × cost 100 at 30 % → 260; a cost line of 50 without a price.
    QTest::newRow("costs billed") << true << 310.0 << 250.0 << 60.0;
    // The 50 leaves the customer's total but is still spent by the business: 260 − 250 = 10.
    QTest::newRow("costs absorbed") << false << 260.0 << 250.0 << 10.0;
}

// The server's figures for a saved quote are the ones the builder previewed.
void ServerQuotesTest::figuresAreTheBuilders() {
    QFETCH(bool, billCosts);
    QFETCH(double, total);
    ServerFixture f;
    const Book b(f);
    QJsonObject body = quoteBody("Boda", {line("Saxofonista", "item", 100, 130, 2), line("Taxi", "expense", 50, 0)}, 260);
    body["chargeExpenses"] = billCosts;
    // The margin behind the line's price: 100 plus 30 % is 130.
    body["serviceMarginPct"] = 30;
    const Budget q = b.save(body);
    QCOMPARE(q.serviceAmount, 260.0_money);
    // QTEST compares with the column of that name in the current row, so these two need no QFETCH
    // above.
    QTEST(q.expenseTotal, "expenses");
    QTEST(q.margin, "margin");
    // The totals are checked in the raw JSON. In soles at rate 1 the quote's currency is the
    // book's own, so both totals must be the same figure.
    const QJsonObject raw = b.call("GET", path(q.id)).json;
    QCOMPARE(raw.value("quoteTotal").toDouble(), total);
    QCOMPARE(raw.value("quoteTotalInActivityCurrency").toDouble(), total);

    // A dollar quote: the same figures, and the total in the book's soles through its rate.
    body["currency"] = "USD";
    // The rate is soles for one dollar: 310 dollars become 1162.50 in the book and 260 become 975.
    body["exchangeRate"] = 3.75;
    const QJsonObject usd = b.call("POST", "/api/budgets", body).json;
    QCOMPARE(usd.value("quoteTotal").toDouble(), total);
    QCOMPARE(usd.value("quoteTotalInActivityCurrency").toDouble(), total * 3.75);
}

// Everything the builder sends comes back as sent, days staying days.
void ServerQuotesTest::savedQuoteReadsBackAsSent() {
    ServerFixture f;
    const Book b(f);
    // The service amount is the item line alone, 50 × 25.20 = 1260. The extra and the expense are
    // not part of it.
    QJsonObject body = quoteBody("Catering", {line("Buffet", "item", 18, 25.2, 50), line("Torta", "extra", 90, 150),
                                              line("Movilidad", "expense", 80, 0)},
                                 1260, {share(30, "A la firma", "2025-04-01"), share(70)});
    // The customer has to exist first, since a quote that names an unknown customer id is refused.
    const qint64 customer = b.call("POST", "/api/customers", {{"name", "Ana Torres"}}).json.value("id").toInteger();
    body["customerId"] = customer;
    body["customerName"] = "Ana Torres";
    body["customerFirstName"] = "Ana";
    body["customerEmail"] = "ana@example.com";
    body["eventDate"] = "2025-04-20";
    body["eventLocation"] = "Miraflores";
    body["paymentTermsLabel"] = "30-70";
    body["serviceMarginPct"] = 40;
    const Budget created = b.save(body);
    const Budget q = b.get(created.id);
    // The answer to the save and a separate read must be the same record in all fields that the
    // model compares.
    QCOMPARE(q, created);
    QCOMPARE(q.status, QStringLiteral("draft"));
    // Only the day is compared. A day moved through a time zone on its way in or out would come
    // back as 4 or 6 March.
    QCOMPARE(q.occurredAt.date(), QDate(2025, 3, 5));
    QCOMPARE(q.eventDate->date(), QDate(2025, 4, 20));
    QCOMPARE(q.customerId, std::optional<qint64>(customer));
    QCOMPARE(q.customerName, std::optional<QString>("Ana Torres"));
    // Sent as an explicit null, it reads back as no value and not as an empty text.
    QVERIFY(!q.customerPhone);
    QCOMPARE(q.serviceMarginPct, std::optional<double>(40));
    QCOMPARE(q.items.size(), 3);
    QCOMPARE(q.items[0], (BudgetItem{"Buffet", "item", 18_money, 25.2_money, 50}));
    QCOMPARE(q.items[2].kind, QStringLiteral("expense"));
    QCOMPARE(q.paymentInstalments.size(), 2);
    QCOMPARE(q.paymentInstalments[0].dueDate->date(), QDate(2025, 4, 1));
    QCOMPARE(q.paymentInstalments[0].note, std::optional<QString>("A la firma"));
    // The second share was sent with a null note and no dueDate key, and both come back as no
    // value.
    QVERIFY(!q.paymentInstalments[1].note && !q.paymentInstalments[1].dueDate);
    // paymentInstalments is the plan in percentages. instalments are the amounts to collect, which
    // appear only once the quote has been posted with a plan.
    QVERIFY(!q.onBooks && q.instalments.isEmpty());

    // An update replaces the lines; a name absent or null alike clears the customer.
    body.remove("customerName");
    // One line in place of three, so a merge with the old lines would show in the size. Ten at 30
    // give the service amount of 300.
    body["items"] = QJsonArray{line("Buffet", "item", 20, 30, 10)};
    body["serviceAmount"] = 300;
    const Budget updated = b.save(body, q.id);
    QCOMPARE(updated.id, q.id);
    QVERIFY(!updated.customerName);
    QCOMPARE(updated.items.size(), 1);
    // Cost times quantity, 10 × 20. The lines that were replaced no longer count.
    QCOMPARE(updated.expenseTotal, 200.0_money);
}

// Each row sets one key of a valid body to a bad value. The key column has a second use: it must
// equal the "detail" with which the server names the refused field.
void ServerQuotesTest::badQuotesAreRefused_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QJsonObject>("also");  // the rest of the body that makes the case
    QTest::newRow("blank name") << "name" << QJsonValue("  ") << QJsonObject{};
    QTest::newRow("kind") << "kind" << QJsonValue("gift") << QJsonObject{};
    QTest::newRow("currency") << "currency" << QJsonValue("soles") << QJsonObject{};
    QTest::newRow("rate 0") << "exchangeRate" << QJsonValue(0) << QJsonObject{};
    QTest::newRow("day") << "occurredAt" << QJsonValue("05/03/2025") << QJsonObject{};
    // Well formed, but February 2025 has no 30th, so checking the pattern of the text alone would
    // let it through.
    QTest::newRow("event day") << "eventDate" << QJsonValue("2025-02-30") << QJsonObject{};
    QTest::newRow("negative cost") << "items" << QJsonValue(QJsonArray{line("Taxi", "expense", -5, 0)}) << QJsonObject{};
    QTest::newRow("quantity 0") << "items" << QJsonValue(QJsonArray{line("Taxi", "expense", 5, 0, 0)}) << QJsonObject{};
    // Built by hand because line() takes a whole number for the quantity.
    QTest::newRow("quantity 1.5")
        << "items" << QJsonValue(QJsonArray{QJsonObject{{"label", "Taxi"}, {"kind", "item"}, {"price", 5}, {"quantity", 1.5}}})
        << QJsonObject{};
    QTest::newRow("a NUL in the name") << "name" << QJsonValue(QStringLiteral("Boda") + QChar(0)) << QJsonObject{};
    QTest::newRow("an escape in the customer") << "customerName" << QJsonValue(QStringLiteral("Ana\x1b[31m")) << QJsonObject{};
    QTest::newRow("line kind") << "items" << QJsonValue(QJsonArray{line("Taxi", "tip", 5, 0)}) << QJsonObject{};
    QTest::newRow("share percent") << "paymentInstalments" << QJsonValue(QJsonArray{share(-10)}) << QJsonObject{};
    // Amounts a quote would show or record past the largest amount.
    QTest::newRow("line past the largest") << "items" << QJsonValue(QJsonArray{line("Oro", "item", 1e12, 1e12, 2)}) << QJsonObject{};
    // Each line is 9e11, while together they make 1.8e12, so this row is about the sum of the
    // lines and not about a single one.
    QTest::newRow("lines together past it")
        << "items" << QJsonValue(QJsonArray{line("Oro", "expense", 9e11, 0), line("Plata", "expense", 9e11, 0)}) << QJsonObject{};
    // 2e9 dollars at a rate of 1000 are 2e12 in the book's currency. The row needs the currency
    // and the rate as well, yet the refusal names the items.
    QTest::newRow("total in the book's currency")
        << "items" << QJsonValue(QJsonArray{line("Oro", "extra", 0, 2e9)}) << QJsonObject{{"currency", "USD"}, {"exchangeRate", 1000}};
    QTest::newRow("unknown customer") << "customerId" << QJsonValue(987654) << QJsonObject{};
}

// Bad input is refused with the key named, and nothing is stored.
void ServerQuotesTest::badQuotesAreRefused() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QJsonObject, also);
    ServerFixture f;
    const Book b(f);
    // A quote with no lines and an amount of 0 is accepted elsewhere in these tests, so only the
    // row's own change can cause the refusal.
    QJsonObject body = quoteBody("Boda", {}, 0);
    body[key] = value;
    for (auto it = also.begin(); it != also.end(); ++it)
        body[it.key()] = it.value();
    const Answer answer = b.call("POST", "/api/budgets", body);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json.value("detail").toString(), key);
    // The list is read after the refusal, which shows that no part of the bad quote was kept.
    QCOMPARE(readItems<Budget>(b.call("GET", "/api/budgets").body).size(), 0);
}

// Once approved the quote is locked: an update is refused and changes nothing.
void ServerQuotesTest::approvedQuoteCannotBeUpdated() {
    ServerFixture f;
    const Book b(f);
    const Budget q = b.save(quoteBody("Boda", {line("Flores", "item", 10, 20)}, 20));
    b.approve(q.id);
    // The new body would be fine for a draft, so the 409 comes from the approval and not from its
    // contents.
    const Answer refused = b.call("PUT", path(q.id), quoteBody("Otro nombre", {}, 0));
    QCOMPARE(refused.status, 409);
    QCOMPARE(refused.json.value("code").toString(), QStringLiteral("quote_locked"));
    QVERIFY(!refused.json.value("message").toString().isEmpty());
    QCOMPARE(b.get(q.id).name, QStringLiteral("Boda"));
    QVERIFY(b.get(q.id).isApproved());
}

// Each save teaches the pickers the service and the lines with a cost, once per name.
void ServerQuotesTest::templatesAreLearnedAndFound() {
    ServerFixture f;
    const Book b(f);
    // One line of each kind. The extra has a price but no cost, so it teaches the expense picker
    // nothing.
    QJsonObject body = quoteBody("Boda", {line("Arreglo floral", "item", 40, 60, 2), line("Taxi", "expense", 25, 0),
                                          line("Brindis", "extra", 0, 30)},
                                 120);
    body["serviceLabel"] = "Decoración floral";
    body["serviceMarginPct"] = 50;
    b.save(body);
    // Puts the second save at a later time on the server's clock than the first.
    f.server().advanceClock(1);
    // Other case, no accent and a doubled blank, yet the same service: names are matched without
    // regard to these three. The search below therefore finds one service, carrying the second
    // save's amount.
    body["serviceLabel"] = "DECORACION  floral";
    body["serviceAmount"] = 150;
    body["items"] = QJsonArray{line("arreglo FLORAL", "item", 45, 60, 2)};
    b.save(body);

    const auto services = readItems<ServiceSuggestion>(b.call("GET", "/api/budget-templates?kind=service&limit=40&q=floral").body);
    QCOMPARE(services.size(), 1);
    QCOMPARE(services[0].amount, 150.0_money);
    QCOMPARE(services[0].marginPct, std::optional<double>(50));
    const auto expenses = readItems<ServiceSuggestion>(b.call("GET", "/api/budget-templates?kind=expense&limit=40").body);
    QCOMPARE(expenses.size(), 2);  // the flowers (now 45) and the taxi; the extra had no cost
    // The first spelling stays even though the second save wrote the name differently; only the
    // cost was brought up to date.
    QCOMPARE(expenses[0].label, QStringLiteral("Arreglo floral"));
    // The cost of one unit: neither the 90 for both nor the price of 60.
    QCOMPARE(expenses[0].amount, 45.0_money);
    QVERIFY(!expenses[0].marginPct);
    QCOMPARE(readItems<ServiceSuggestion>(b.call("GET", "/api/budget-templates?kind=expense&limit=1").body).size(), 1);
    // Part of a name is enough and case doesn't matter: "tax" finds "Taxi".
    QCOMPARE(readItems<ServiceSuggestion>(b.call("GET", "/api/budget-templates?kind=expense&limit=40&q=tax").body)[0].label,
             QStringLiteral("Taxi"));
    QCOMPARE(b.call("GET", "/api/budget-templates?kind=other").status, 400);
}

// The builder's rate and the invoices' rate come from one table; an unknown pair gets none.
void ServerQuotesTest::exchangeRateIsTheInvoicesTable() {
    ServerFixture f;
    const Book b(f);
    const Answer rate = b.call("GET", "/api/budgets/exchange-rate?from=USD&to=PEN");
    QCOMPARE(rate.status, 200);
    QCOMPARE(rate.json.value("rate").toDouble(), b.call("GET", "/api/invoices/rate?from=USD&to=PEN").json.value("rate").toDouble());
    // The expected rate is a fixed number, so the server must not take it from a live source
    // during the tests.
    QCOMPARE(rate.json.value("rate").toDouble(), 3.75);
    QVERIFY(!rate.json.value("source").toString().isEmpty());
    QVERIFY(QDate::fromString(rate.json.value("date").toString(), Qt::ISODate).isValid());
    // XYZ has the shape of a currency code but no rate, which is a 404. "EU" below is not a
    // three-letter code at all, which is a 400.
    QCOMPARE(b.call("GET", "/api/budgets/exchange-rate?from=EUR&to=XYZ").status, 404);
    QCOMPARE(b.call("GET", "/api/budgets/exchange-rate?from=EU&to=PEN").status, 400);
}

// The places of the book's quotes, each once, the one used last first, filtered.
void ServerQuotesTest::locationsAreDistinctNewestFirst() {
    ServerFixture f;
    const Book b(f);
    // The blank place must not be listed. Miraflores is used twice, and its second use puts it
    // ahead of Barranco.
    for (const char *place : {"Miraflores", "Barranco", " ", "Miraflores", "San Isidro"}) {
        QJsonObject body = quoteBody("Boda", {}, 0);
        body["eventLocation"] = place;
        b.save(body);
        // Without the step the quotes could share one time, and "used last" would have no clear
        // order.
        f.server().advanceClock(1);
    }
    const auto items = [&](const QString &q) {
        // The argument is added after an existing parameter, so a filter has to start with "&".
        return b.call("GET", "/api/budgets/locations?limit=40" + q).json.value("items").toArray().toVariantList();
    };
    QCOMPARE(items(""), (QVariantList{"San Isidro", "Miraflores", "Barranco"}));
    QCOMPARE(items("&q=MIRA"), (QVariantList{"Miraflores"}));
    QCOMPARE(b.call("GET", "/api/budgets/locations?limit=1").json.value("items").toArray().size(), 1);
}

// A quote is reached only through its own book.
// Every route wants a login and a membership of the book, and finds nothing of another book.
void ServerQuotesTest::anotherBooksQuoteIsRefused() {
    ServerFixture f;
    const Book b(f);
    // A valid account on the same server, so what it is refused comes from the book and not from a
    // bad login.
    const Book stranger(f);
    const Budget q = b.save(quoteBody("Boda", {line("Taxi", "expense", 25, 0)}, 0));
    // Saving the quote has already taught the book this template, so its id can be taken from the
    // list.
    const qint64 taxi = *readItems<ServiceSuggestion>(b.call("GET", "/api/budget-templates?kind=expense").body)[0].id;
    const qint64 rule =
        b.call("POST", "/api/payment-terms", {{"label", "Al contado"}, {"instalments", QJsonArray{share(100)}}}).json.value("id").toInteger();
    const QString t = QStringLiteral("/api/budget-templates/%1").arg(taxi);
    const QString r = QStringLiteral("/api/payment-terms/%1").arg(rule);
    // One body that each route would take, so only the book can refuse it.
    QJsonObject body = quoteBody("X", {}, 0);
    // The extra keys serve the other routes: label and unitPrice for a template, label and
    // instalments for a payment rule, paidAt for a payment.
    body["label"] = "X";
    body["unitPrice"] = 1;
    body["instalments"] = QJsonArray{share(100)};
    body["paidAt"] = "2025-01-01";

    // These paths name a record of the first book. The list after this one holds routes without
    // such an id, where the book itself is all there is to guard. A new route belongs in one of
    // the two.
    const QList<QPair<QByteArray, QString>> ownRoutes{
        {"GET", path(q.id)}, {"PUT", path(q.id)}, {"DELETE", path(q.id)}, {"GET", path(q.id, "/pdf")},
        {"POST", path(q.id, "/send")}, {"POST", path(q.id, "/unsend")}, {"POST", path(q.id, "/preview")},
        {"POST", path(q.id, "/post")}, {"POST", path(q.id, "/cancel")}, {"POST", path(q.id, "/abandon")},
        {"POST", path(q.id, "/reactivate")}, {"POST", path(q.id, "/duplicate")}, {"POST", path(q.id, "/archive")},
        {"POST", path(q.id, "/instalments/0/pay")}, {"PUT", t}, {"DELETE", t}, {"DELETE", t + "/image"},
        {"GET", t + "/image"}, {"PUT", r}, {"DELETE", r}};
    const QList<QPair<QByteArray, QString>> bookRoutes{
        {"GET", "/api/budgets"}, {"POST", "/api/budgets"}, {"GET", "/api/budgets/exchange-rate?from=USD&to=PEN"},
        {"GET", "/api/budgets/locations"}, {"GET", "/api/budget-templates?kind=service"}, {"GET", "/api/payment-terms"},
        {"POST", "/api/payment-terms"}, {"POST", "/api/ai/budget"}};
    for (const auto &[method, at] : ownRoutes + bookRoutes) {
        // Two different refusals: no login at all is a 401, a valid login that isn't a member of
        // the book is a 403.
        QCOMPARE(f.call(method, at, body, {}, b.a.bookId).status, 401);
        QCOMPARE(f.call(method, at, body, stranger.a.token, b.a.bookId).status, 403);
    }
    // Now the stranger uses its own book, so login and membership are in order. Another book's id
    // must look the same as one that doesn't exist, hence 404.
    for (const auto &[method, at] : ownRoutes)
        QVERIFY2(stranger.call(method, at, body).status == 404, qPrintable(method + " " + at));
    // An upload is a multipart request, which the loop's JSON calls can't make, so it is tried on
    // its own.
    QCOMPARE(f.upload(t + "/image", {{"image", "p.png", kPng, "image/png"}}, stranger.a.token, stranger.a.bookId).status, 404);

    // By now each deleting, archiving and updating route has been tried several times. The quote,
    // the template and the rule must all be as they were.
    const Budget kept = b.get(q.id);
    QCOMPARE(kept.name, QStringLiteral("Boda"));
    QCOMPARE(kept.status, QStringLiteral("draft"));
    QVERIFY(!kept.archivedAt);
    QCOMPARE(b.call("GET", t + "/image").status, 404);
    QCOMPARE(readItems<ServiceSuggestion>(b.call("GET", "/api/budget-templates?kind=expense").body).size(), 1);
    QCOMPARE(readItems<PaymentTerm>(b.call("GET", "/api/payment-terms").body).size(), 1);
    // Asked of the database directly, since a stored picture that no template points to would not
    // show through any route.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM files"), 0);

    // A quote names only a customer of its own book.
    const qint64 theirs = f.call("POST", "/api/customers", {{"name", "Su cliente"}}, stranger.a.token, stranger.a.bookId)
                              .json.value("id")
                              .toInteger();
    QJsonObject linked = quoteBody("Boda", {}, 0);
    linked["customerId"] = theirs;
    const Answer refused = b.call("PUT", path(q.id), linked);
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.json.value("detail").toString(), QStringLiteral("customerId"));
    const qint64 ours = b.call("POST", "/api/customers", {{"name", "Ana"}}).json.value("id").toInteger();
    linked["customerId"] = ours;
    // The same body with a customer of the book's own goes through, so the refusal above was about
    // whose customer it was.
    QCOMPARE(b.save(linked, q.id).customerId, std::optional<qint64>(ours));
}

// The table is shared with the plan panel, so a case added there is checked here against the
// server too.
void ServerQuotesTest::sumRule_data() {
    QTest::addColumn<QList<double>>("percents");
    QTest::addColumn<bool>("addsUp");
    // The plan panel's own table: the sum of the doubles, within 0.01 of 100.
    for (const PlanSumCase &c : planSumCases())
        QTest::newRow(c.name) << c.percents << c.addsUp;
}

// The server's sum rule is the panel's, and a rule that does not add up is not saved.
void ServerQuotesTest::sumRule() {
    QFETCH(QList<double>, percents);
    QFETCH(bool, addsUp);
    // The rule is tested alone first. The rest of the test checks that the routes really apply it.
    QCOMPARE(standin::quotes::planAddsUp(std::vector<double>(percents.begin(), percents.end())), addsUp);
    ServerFixture f;
    const Book b(f);
    QJsonArray shares;
    for (const double p : percents)
        shares.append(share(p));
    const Answer saved = b.call("POST", "/api/payment-terms", {{"label", "Regla"}, {"instalments", shares}});
    // A plan that adds up gives a new rule, 201. Otherwise it is a 400, and the list below stays
    // empty.
    QCOMPARE(saved.status, addsUp ? 201 : 400);
    QCOMPARE(readItems<PaymentTerm>(b.call("GET", "/api/payment-terms").body).size(), addsUp ? 1 : 0);

    // A quote still saves such a plan, but it is not recorded with it: nothing reaches the ledger.
    const Budget q = b.save(quoteBody("Boda", {line("Flores", "item", 10, 100), line("Taxi", "expense", 5, 0)}, 100, shares));
    QCOMPARE(q.paymentInstalments.size(), percents.size());
    b.approve(q.id);
    // With fewer than two shares there is nothing to split: the quote is recorded as one income,
    // and its percentage doesn't matter.
    const bool single = percents.size() < 2;
    const Answer posted = b.call("POST", path(q.id, "/post"));
    QCOMPARE(posted.status, addsUp || single ? 200 : 409);
    if (posted.status == 409) {
        QCOMPARE(posted.json.value("code").toString(), QStringLiteral("plan_not_100"));
        // The message has to tell the user the actual sum with two decimals: shares of 50 and 40
        // would read "90.00%".
        const double sum = std::accumulate(percents.begin(), percents.end(), 0.0);
        QVERIFY(posted.json.value("message").toString().contains(QString::number(sum, 'f', 2) + "%"));
        // Not even the taxi's cost was booked, so the plan is refused as a whole and not after
        // some entries were written.
        QVERIFY(b.entries().isEmpty());
        QVERIFY(b.get(q.id).isApproved());
    }
}

// Saving a rule under a name the book has gives back that rule with the new split.
void ServerQuotesTest::ruleUnderOneNameStaysOne() {
    ServerFixture f;
    const Book b(f);
    const Book stranger(f);
    const QJsonArray first{share(30, "A la firma", "2025-01-01"), share(40), share(30, "Contra entrega")};
    const Answer created = b.call("POST", "/api/payment-terms", {{"label", "30-40-30"}, {"instalments", first}});
    QCOMPARE(created.status, 201);
    // The blanks around the name are ignored, so this is the same rule. The answer is 200 and not
    // 201 because nothing new was created.
    const Answer again = b.call("POST", "/api/payment-terms", {{"label", " 30-40-30 "}, {"instalments", QJsonArray{share(50), share(50)}}});
    QCOMPARE(again.status, 200);
    const PaymentTerm rule = read<PaymentTerm>(again.body);
    QCOMPARE(rule.id, read<PaymentTerm>(created.body).id);
    // The new split replaces the old three shares and is not added to them.
    QCOMPARE(rule.instalments.size(), 2);
    const QList<PaymentTerm> rules = readItems<PaymentTerm>(b.call("GET", "/api/payment-terms").body);
    QCOMPARE(rules.size(), 1);
    QCOMPARE(rules[0], rule);

    b.call("POST", "/api/payment-terms", {{"label", "Al contado"}, {"instalments", QJsonArray{share(100, "A la firma")}}});
    // Relies on the list giving this rule after "30-40-30".
    const PaymentTerm cash = readItems<PaymentTerm>(b.call("GET", "/api/payment-terms").body).last();
    QVERIFY(!cash.instalments[0].dueDate);
    QCOMPARE(cash.instalments[0].note, std::optional<QString>("A la firma"));
    const QString cashPath = QStringLiteral("/api/payment-terms/%1").arg(*cash.id);
    // Renaming a rule to a name that another one has is a conflict. This differs from the POST
    // above, which updates the rule that already has the name.
    QCOMPARE(b.call("PUT", cashPath, {{"label", "30-40-30"}, {"instalments", QJsonArray{share(100)}}}).status, 409);
    QCOMPARE(f.call("PUT", cashPath, {{"label", "Mío"}, {"instalments", QJsonArray{share(100)}}}, stranger.a.token, stranger.a.bookId).status,
             404);
    QCOMPARE(f.call("DELETE", cashPath, {}, stranger.a.token, stranger.a.bookId).status, 404);
    QCOMPARE(b.call("DELETE", cashPath).status, 204);
    QCOMPARE(readItems<PaymentTerm>(b.call("GET", "/api/payment-terms").body).size(), 1);
}

// A template is renamed, repriced, pictured and removed; quotes keep their own lines.
void ServerQuotesTest::templateEditsAndPicture() {
    ServerFixture f;
    const Book b(f);
    const Book stranger(f);
    const Budget q = b.save(quoteBody("Boda", {line("Taxi", "expense", 25, 0), line("Hielo", "expense", 10, 0)}, 0));
    // Finds a template by its exact label. When there is none the returned object has no id, which
    // is how the end of the test proves the removal. Anything that dereferences the id must be
    // sure that the template exists.
    const auto find = [&](const QString &label) {
        for (const ServiceSuggestion &s : readItems<ServiceSuggestion>(b.call("GET", "/api/budget-templates?kind=expense").body))
            if (s.label == label)
                return s;
        return ServiceSuggestion{};
    };
    const qint64 taxi = *find("Taxi").id;
    const QString at = QStringLiteral("/api/budget-templates/%1").arg(taxi);

    const ServiceSuggestion renamed = read<ServiceSuggestion>(b.call("PUT", at, {{"label", "Taxi al local"}, {"unitPrice", 30.5}}).body);
    QCOMPARE(renamed.label, QStringLiteral("Taxi al local"));
    // The price is sent as unitPrice and read back as amount.
    QCOMPARE(renamed.amount, 30.5_money);
    // The book already has "Hielo", and names are compared without case, so this would make two
    // templates of one name.
    QCOMPARE(b.call("PUT", at, {{"label", "HIELO"}, {"unitPrice", 1}}).status, 409);
    QCOMPARE(b.call("PUT", at, {{"label", "Taxi"}, {"unitPrice", -1}}).status, 400);

    const Answer pictured = f.upload(at + "/image", {{"image", "p.png", kPng, "image/png"}}, b.a.token, b.a.bookId);
    QCOMPARE(pictured.status, 200);
    const QString url = *read<ServiceSuggestion>(pictured.body).imageUrl;
    // The picture's address lies under its own template and carries a version after "v=".
    QVERIFY(url.startsWith(at + "/image?v="));
    const Answer image = b.call("GET", url);
    QCOMPARE(image.body, kPng);
    // The full address is no key to the picture: it is served only within the template's own book.
    QCOMPARE(f.call("GET", url, {}, stranger.a.token, stranger.a.bookId).status, 404);
    // A plain text file is refused by its type, and the picture stored before stays.
    QCOMPARE(f.upload(at + "/image", {{"image", "n.txt", "hello", "text/plain"}}, b.a.token, b.a.bookId).status, 415);
    const QString second = *read<ServiceSuggestion>(f.upload(at + "/image", {{"image", "p.png", kPng, "image/png"}}, b.a.token, b.a.bookId).body).imageUrl;
    // The same bytes uploaded again still get a new address, so a client that caches by address
    // fetches the new picture.
    QVERIFY(second != url);
    // One row after two uploads: the second picture replaced the first and left no orphan. The
    // column issue_to_track_id holds the book's id.
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM files WHERE issue_to_track_id = ?", {b.a.bookId}), 1);

    QVERIFY(!read<ServiceSuggestion>(b.call("DELETE", at + "/image").body).imageUrl);
    QCOMPARE(b.call("GET", second).status, 404);
    QCOMPARE(f.call("DELETE", at, {}, stranger.a.token, stranger.a.bookId).status, 404);
    QCOMPARE(b.call("DELETE", at).status, 204);
    QVERIFY(!find("Taxi al local").id);
    // The quote keeps its own copy of the line, so neither the new name nor the removal of the
    // template reaches it.
    QCOMPARE(b.get(q.id).items[0].label, QStringLiteral("Taxi"));
}

// Marking as sent mails the link to the customer; unmarking stops signing.
void ServerQuotesTest::sendingMailsTheLink() {
    ServerFixture f;
    const Book b(f);
    // A line break in the name stays out of the message's headers.
    QJsonObject body = quoteBody("Boda\nTo: otro@example.com", {line("Flores", "item", 10, 20)}, 20);
    body["customerName"] = "Ana";
    body["customerEmail"] = "ana.cliente@example.com";
    const Budget q = b.save(body);
    const Budget sent = read<Budget>(b.call("POST", path(q.id, "/send")).body);
    QCOMPARE(sent.status, QStringLiteral("sent"));
    const auto mail = f.server().latestMail("ana.cliente@example.com");
    QVERIFY(mail);
    // Asking for the token after sending must give the link that was mailed, not a new one, or the
    // customer's message would point to a dead page.
    const QString link = f.baseUrl() + "/m/quotes/" + b.token(q.id);
    QVERIFY2(mail->text.contains(link), qPrintable(mail->text));
    // The line break became a blank, so the rest of the name stays part of the subject. The next
    // check makes sure it didn't turn into a second recipient.
    QVERIFY(mail->subject.contains("Boda To: otro@example.com"));
    QVERIFY(!f.server().latestMail("otro@example.com"));
    QCOMPARE(read<Budget>(b.call("POST", path(q.id, "/unsend")).body).status, QStringLiteral("draft"));
    // Only a sent quote can be taken back, and after the first call this one is a draft.
    QCOMPARE(b.call("POST", path(q.id, "/unsend")).status, 409);
    // The token is fetched again here, so the link is a live one: it is the draft status that
    // stops the signature.
    QCOMPARE(b.answerOnPage(q.id, "approve", "signerName=Ana").status, 409);
}

// The customer signs or declines only a sent quote; every stored text reaches the page as text.
void ServerQuotesTest::publicPageAnswersOnlyWhileSent() {
    ServerFixture f;
    const Book b(f);
    QJsonObject body = quoteBody("<script>alert(1)</script> & más", {line("Flores", "item", 10, 20)}, 20);
    body["customerName"] = "<i>Ana</i>";
    // Three texts written by different hands into the page carry markup: the quote's name, the
    // customer's name and the note of a share. Each one is looked for below.
    body["paymentInstalments"] = QJsonArray{share(100, "<b>al firmar</b>")};
    const Budget q = b.save(body);
    const QString page = "/m/quotes/" + b.token(q.id);

    // No token is passed, since the customer has no account. A draft can already be seen this way,
    // but it offers no form to answer it.
    const Answer draft = f.call("GET", page);
    QCOMPARE(draft.status, 200);
    QVERIFY(draft.contentType.startsWith("text/html"));
    QVERIFY(!draft.body.contains("/approve"));
    QCOMPARE(b.answerOnPage(q.id, "approve", "signerName=Ana").status, 409);

    QCOMPARE(b.call("POST", path(q.id, "/send")).status, 200);
    // The language is set so that the button can be found by its English word.
    const Answer open = f.call("GET", page + "?lang=en");
    QVERIFY(open.body.contains("<form") && open.body.contains("Approve"));
    for (const QByteArray &raw : {QByteArray("<script>"), QByteArray("<i>Ana"), QByteArray("<b>al")})
        QVERIFY2(!open.body.contains(raw), raw.constData());
    QVERIFY(open.body.contains("&lt;script&gt;alert(1)&lt;/script&gt; &amp; más"));

    // In a form "+" stands for a blank, so this name is only blanks. The next one is too long at
    // 121 characters. Neither may change the status.
    QCOMPARE(b.answerOnPage(q.id, "approve", "signerName=+++").status, 400);
    QCOMPARE(b.answerOnPage(q.id, "approve", "signerName=" + QByteArray(121, 'a')).status, 400);
    QCOMPARE(b.get(q.id).status, QStringLiteral("sent"));
    // Percent-encoded markup, which arrives as <b>x</b> and is accepted as a name.
    QCOMPARE(b.answerOnPage(q.id, "approve", "signerName=%3Cb%3Ex%3C%2Fb%3E").status, 303);
    const Budget signed_ = b.get(q.id);
    QVERIFY(signed_.isApproved());
    // The name is stored exactly as typed. Turning it into harmless text happens when the page is
    // written, as the check below shows.
    QCOMPARE(signed_.signerName, std::optional<QString>("<b>x</b>"));
    const Answer after = f.call("GET", page);
    QVERIFY(after.body.contains("&lt;b&gt;x&lt;/b&gt;") && !after.body.contains("<b>x</b>"));
    QVERIFY(!after.body.contains("/approve"));
    // An approved quote can't be declined afterwards, just as it can't be approved before it is
    // sent.
    QCOMPARE(b.answerOnPage(q.id, "decline").status, 409);

    const Budget other = b.save(quoteBody("Otra", {}, 0));
    QCOMPARE(b.call("POST", path(other.id, "/send")).status, 200);
    QCOMPARE(b.answerOnPage(other.id, "decline").status, 303);
    QCOMPARE(b.get(other.id).status, QStringLiteral("declined"));
    // A well-formed link that belongs to no quote gives a 404, for reading and for answering
    // alike.
    QCOMPARE(f.call("GET", "/m/quotes/AAAAAAAAAAAAAAAAAAAAAA").status, 404);
    QCOMPARE(f.callRaw("POST", "/m/quotes/AAAAAAAAAAAAAAAAAAAAAA/approve", "signerName=x", "application/x-www-form-urlencoded").status, 404);
}

// Taking a quote back from the customer ("unsend") takes its link back too:
// the old page and PDF no longer answer, and the next preview makes a new link.
void ServerQuotesTest::unsendWithdrawsTheLink() {
    ServerFixture f;
    const Book b(f);
    const Budget q = b.save(quoteBody("Boda", {line("Flores", "item", 10, 20)}, 20));
    QCOMPARE(b.call("POST", path(q.id, "/send")).status, 200);
    // Taken while the quote is sent, so this is the link the customer has.
    const QString old = b.token(q.id);
    QCOMPARE(f.call("GET", "/m/quotes/" + old).status, 200);
    QCOMPARE(b.call("POST", path(q.id, "/unsend")).status, 200);
    QCOMPARE(f.call("GET", "/m/quotes/" + old).status, 404);
    QCOMPARE(f.call("GET", "/m/quotes/" + old + "/pdf").status, 404);
    // The quote is a draft again, and asking for a preview now makes another link instead of
    // bringing back the old one.
    const QString fresh = b.token(q.id);
    QVERIFY(!fresh.isEmpty() && fresh != old);
    QCOMPARE(f.call("GET", "/m/quotes/" + fresh).status, 200);
}

// The page and the PDF show what the customer pays, never the costs or the margin.
void ServerQuotesTest::customerViewHidesCostsAndMargin() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    ServerFixture f;
    const Book b(f);
    // The costs are chosen so that none of these figures can be mistaken for another in the text.
    // The taxi-like line "Movilidad" has no price, so its cost of 55.55 is itself what the
    // customer is billed and must show. "Mozos" has a price of 87.50, so its cost of 33.33 must
    // stay hidden.
    QJsonObject body = quoteBody("Boda Rojas", {line("Saxofonista", "item", 111.11, 150, 1), line("Arco de flores", "extra", 66.66, 245, 1),
                                                line("Movilidad", "expense", 55.55, 0), line("Mozos", "expense", 33.33, 87.5)},
                                 150, {share(40, "A la firma"), share(60, "Contra entrega")});
    body["serviceLabel"] = "Música en vivo";
    body["chargeExpenses"] = true;
    const Budget q = b.save(body);
    // Total 150 + 245 + 55.55 + 87.50 = 538.05; margin 538.05 − 266.65 = 271.40.
    QCOMPARE(read<Budget>(b.call("GET", path(q.id)).body).margin, 271.40_money);
    const QString page = QString::fromUtf8(f.call("GET", "/m/quotes/" + b.token(q.id) + "?lang=en").body);
    // Ligatures ("ﬂ") read back as their letters.
    const QString pdf = pdfText(b.call("GET", path(q.id, "/pdf?lang=en")).body).normalized(QString::NormalizationForm_KC);
    // No language is set here. The words and figures looked for are stored texts and amounts, so
    // they are the same in any language.
    const QString publicPdf = pdfText(f.call("GET", "/m/quotes/" + b.token(q.id) + "/pdf").body).normalized(QString::NormalizationForm_KC);
    // An empty text would mean that the tool failed. Without this check the search for hidden
    // figures would have nothing to find.
    QVERIFY(!pdf.isEmpty());
    for (const QString &view : {page, pdf, publicPdf}) {
        for (const char *shown : {"Música en vivo", "Saxofonista", "Arco de flores", "245.00", "538.05", "Movilidad", "55.55", "87.50"})
            QVERIFY2(view.contains(QString::fromUtf8(shown)), shown);
        for (const char *hidden : {"111.11", "66.66", "33.33", "271.40", "266.65"})
            QVERIFY2(!view.contains(QLatin1String(hidden)), hidden);
    }

    // With the costs kept to the business, none of them shows.
    body["chargeExpenses"] = false;
    b.save(body, q.id);
    const QString absorbed = QString::fromUtf8(f.call("GET", "/m/quotes/" + b.token(q.id)).body);
    // 150 for the service plus 245 for the extra. The extra is still charged, as only the expense
    // lines follow the setting.
    QVERIFY(!absorbed.contains("Movilidad") && !absorbed.contains("55.55") && absorbed.contains("395.00"));
}

// The incomes column counts the entries made at once; the instalments column lists what is left to
// collect. A row has one or the other. Amounts are in the book's currency.
void ServerQuotesTest::postingWritesTheLedger_data() {
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QList<double>>("percents");
    QTest::addColumn<int>("incomes");
    QTest::addColumn<QList<double>>("instalments");
    QTest::addColumn<QList<double>>("expenses");
    // A quote of 100.00 with a cost line of 10.00.
    QTest::newRow("no plan") << "PEN" << QList<double>{} << 1 << QList<double>{} << QList<double>{10};
    // A single share is no split, so it is booked as one income just like a quote without a plan.
    QTest::newRow("one share") << "PEN" << QList<double>{100} << 1 << QList<double>{} << QList<double>{10};
    // Each share rounds to 33.33, which makes 99.99, so the last one takes the missing cent. The
    // percentages add up to 99.999, which is near enough to 100 to be accepted.
    QTest::newRow("three of 33.333") << "PEN" << QList<double>{33.333, 33.333, 33.333} << 0 << QList<double>{33.33, 33.33, 33.34}
                                     << QList<double>{10};
    // 100 dollars are 375 soles, 187.50 for each half, and the cost of 10 becomes 37.50.
    QTest::newRow("dollars at 3.75") << "USD" << QList<double>{50, 50} << 0 << QList<double>{187.5, 187.5} << QList<double>{37.5};
}

// Recording writes the expenses and the income or the instalments, adding up to the total exactly.
void ServerQuotesTest::postingWritesTheLedger() {
    QFETCH(QString, currency);
    QFETCH(QList<double>, percents);
    QFETCH(QList<double>, instalments);
    QFETCH(QList<double>, expenses);
    ServerFixture f;
    const Book b(f);
    QJsonArray shares;
    for (const double p : percents)
        shares.append(share(p));
    QJsonObject body = quoteBody("Boda", {line("Flores", "item", 40, 100), line("Taxi", "expense", 10, 0, 1)}, 100, shares);
    body["currency"] = currency;
    // Sent for the rows in soles as well. Those still expect 100 and 10, so the rate must count
    // only when the quote's currency differs from the book's.
    body["exchangeRate"] = 3.75;
    const Budget q = b.save(body);
    QCOMPARE(b.call("POST", path(q.id, "/post")).status, 409);  // not approved yet
    b.approve(q.id);

    const Answer posted = b.call("POST", path(q.id, "/post"));
    QCOMPARE(posted.status, 200);
    QTEST(int(posted.json.value("postedIncomes").toInteger()), "incomes");
    // Instalments that were only planned are reported as pending. They enter the ledger when they
    // are paid.
    QCOMPARE(posted.json.value("pendingInstalments").toInteger(), instalments.size());
    const Budget booked = read<Budget>(posted.body);
    QCOMPARE(booked.status, QStringLiteral("posted"));
    QVERIFY(booked.onBooks);
    QCOMPARE(amounts(booked.instalments), instalments);
    // Posting a second time is refused, so the entries can't be written twice.
    QCOMPARE(b.call("POST", path(q.id, "/post")).status, 409);

    QList<double> spent, earned;
    for (const Transaction &t : b.entries()) {
        // Each entry must lead back to the quote that made it, by kind, id and name.
        QCOMPARE(t.origin->kind, QStringLiteral("quote"));
        QCOMPARE(t.origin->id, std::optional<qint64>(q.id));
        QCOMPARE(t.origin->label, std::optional<QString>("Boda"));
        (t.type == TxnType::Income ? earned : spent) << t.amount.units();
    }
    // Only the taxi is booked as a cost. The item's own cost of 40 serves the margin and makes no
    // ledger entry.
    QCOMPARE(spent, expenses);
    QFETCH(int, incomes);
    // With a plan no income exists yet at this point; without one it is the full total, 375 for
    // the dollar quote.
    QCOMPARE(earned, incomes ? QList<double>{currency == "USD" ? 375.0 : 100.0} : QList<double>{});
}

void ServerQuotesTest::assistantDraftsByRules_data() {
    QTest::addColumn<QString>("brief");
    QTest::addColumn<double>("service");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QStringList>("lines");  // "kind:label"
    // 80 people at 25 each give 2000. The waiters become an extra and the transport an expense, so
    // this row covers all three kinds of line.
    QTest::newRow("es per person") << "Catering para 80 personas a S/ 25 por persona para Ana en Miraflores, con mozos y transporte"
                                   << 2000.0 << "Ana" << "Miraflores"
                                   << QStringList{"item:Catering", "extra:Mozos", "expense:Transporte"};
    // A stated total is taken as it is, comma and all, with no count of people to multiply it by.
    QTest::newRow("en total") << "Wedding decoration for Ana López in Central Park with flowers and parking, total 1,500 dollars"
                              << 1500.0 << "Ana López" << "Central Park" << QStringList{"extra:Flowers", "expense:Parking"};
    QTest::newRow("no price") << "sonido para una fiesta el sábado" << 0.0 << "" << "" << QStringList{};
    // The product is close to 1e15, beyond the largest amount. The draft then leaves the service
    // at 0 and has no line, and the request still succeeds.
    QTest::newRow("past the largest") << "Cena para 999999 personas a S/ 999,999,999 por persona" << 0.0 << "" << ""
                                      << QStringList{};
}

// The draft holds what the brief says and nothing more; the notes say what was assumed.
void ServerQuotesTest::assistantDraftsByRules() {
    QFETCH(QString, brief);
    QFETCH(QStringList, lines);
    ServerFixture f;
    const Book b(f);
    const Answer answer = b.call("POST", "/api/ai/budget", {{"brief", brief}}, kAssistantTimeout);
    QCOMPARE(answer.status, 200);
    const BudgetDraft d = read<BudgetDraft>(answer.body);
    QTEST(d.serviceAmount, "service");
    QTEST(d.customerName, "customer");
    QTEST(d.eventLocation, "place");
    QStringList got;
    for (const BudgetDraftLine &l : d.items) {
        got << l.kind + ":" + l.label;
        // The brief gives no price for these lines, so the draft must not make one up.
        if (l.kind != "item")
            QCOMPARE(l.price, 0.0_money);
    }
    // Joined into one text so that a failure prints both lists in full.
    QCOMPARE(got.join('|'), lines.join('|'));
    QVERIFY(!d.notes.isEmpty());
    QVERIFY(!d.serviceLabel.isEmpty());
    QCOMPARE(b.call("POST", "/api/ai/budget", {{"brief", "  "}}, kAssistantTimeout).status, 400);
}

// Cancel takes back every entry; abandon keeps what was paid; reactivate leaves nothing on the books.
void ServerQuotesTest::cancelAbandonReactivate() {
    ServerFixture f;
    const Book b(f);
    // 90 in two halves of 45, and a cost of 10 that is booked as soon as the quote is posted.
    const Budget q = b.save(quoteBody("Boda", {line("Flores", "item", 40, 90), line("Taxi", "expense", 10, 0)}, 90,
                                      {share(50, "", "2025-01-10"), share(50)}));
    // Cancelling and abandoning are about a recorded quote, so a draft is refused both ways.
    QCOMPARE(b.call("POST", path(q.id, "/cancel")).status, 409);  // a draft
    QCOMPARE(b.call("POST", path(q.id, "/abandon")).status, 409);
    b.approve(q.id);
    b.call("POST", path(q.id, "/post"));
    QCOMPARE(b.call("POST", path(q.id, "/instalments/0/pay"), {{"paidAt", "2025-01-10"}}).status, 200);
    QCOMPARE(b.entries().size(), 2);  // the taxi and the first instalment

    const Answer abandoned = b.call("POST", path(q.id, "/abandon"));
    QCOMPARE(read<Budget>(abandoned.body).status, QStringLiteral("abandoned"));
    // The second half, still owed. Abandoning gives up on collecting it but leaves the figure to
    // be seen.
    QCOMPARE(read<Budget>(abandoned.body).outstanding, 45.0_money);
    QCOMPARE(b.entries().size(), 2);

    // Money already collected is never taken back by a reactivation: refused with its reason, nothing removed.
    const Answer refused = b.call("POST", path(q.id, "/reactivate"));
    // Compare the end of this test, where the same call goes through because no instalment was
    // paid.
    QCOMPARE(refused.status, 409);
    QCOMPARE(refused.json.value("error").toString(), QStringLiteral("instalments_collected"));
    QVERIFY(refused.json.value("message").toString().contains(QStringLiteral("cobradas")));
    const Budget kept = b.get(q.id);
    QCOMPARE(kept.status, QStringLiteral("abandoned"));
    QVERIFY(kept.onBooks && kept.instalments[0].paidAt);
    QCOMPARE(b.entries().size(), 2);

    // Once paid again and cancelled, its entries are out of the ledger and it becomes a draft again.
    b.call("POST", path(q.id, "/instalments/1/pay"), {{"paidAt", "2025-01-11"}});
    const Answer cancel = b.call("POST", path(q.id, "/cancel"));
    QCOMPARE(cancel.status, 200);
    // The taxi and both instalments. The quote was abandoned, and paying its second instalment
    // made it one that can be cancelled.
    QCOMPARE(cancel.json.value("reversedEntries").toInteger(), 3);
    QCOMPARE(cancel.json.value("voidedReceipts").toInteger(), 0);
    const Budget gone = read<Budget>(cancel.body);
    QCOMPARE(gone.status, QStringLiteral("cancelled"));
    QVERIFY(!gone.onBooks);
    QCOMPARE(gone.instalments.size(), 2);  // kept for the record
    QCOMPARE(b.entries().size(), 0);
    // The instalments are still listed on a cancelled quote but can't be paid any more.
    QCOMPARE(b.call("POST", path(q.id, "/instalments/0/pay"), {{"paidAt", "2025-01-12"}}).status, 409);
    QCOMPARE(b.call("POST", path(q.id, "/cancel")).status, 409);
    const Answer reactivated = b.call("POST", path(q.id, "/reactivate"));
    QCOMPARE(reactivated.status, 200);
    const Budget draft = read<Budget>(reactivated.body);
    QCOMPARE(draft.status, QStringLiteral("draft"));
    // The signature is gone too, so the customer has to approve again before the quote can be
    // posted, as happens just below.
    QVERIFY(!draft.onBooks && draft.instalments.isEmpty() && !draft.signerName);

    // Abandoned with nothing collected: its costs leave the ledger with it.
    b.approve(q.id);
    b.call("POST", path(q.id, "/post"));
    QCOMPARE(b.entries().size(), 1); // the taxi
    QCOMPARE(b.call("POST", path(q.id, "/abandon")).status, 200);
    // No instalment was paid this time, so there is nothing collected to protect and the cost can
    // be taken back.
    QCOMPARE(b.call("POST", path(q.id, "/reactivate")).status, 200);
    QCOMPARE(b.entries().size(), 0);
}

// A duplicate is a fresh draft; archiving files it away; deleting leaves the ledger as it was.
void ServerQuotesTest::duplicateArchiveDelete() {
    ServerFixture f;
    const Book b(f);
    QJsonObject body = quoteBody("Boda", {line("Flores", "item", 40, 90), line("Taxi", "expense", 10, 0)}, 90,
                                 {share(100, "Al firmar", "2025-02-01")});
    body["customerName"] = "Ana";
    body["currency"] = "USD";
    body["exchangeRate"] = 3.8;
    // Signed, posted and archived before it is copied, so the copy has a status, a signature,
    // entries and an archive date that it must not inherit.
    const Budget q = b.save(body);
    b.approve(q.id);
    b.call("POST", path(q.id, "/post"));
    QVERIFY(b.call("POST", path(q.id, "/archive"), {{"archived", true}}).json.value("archivedAt").isString());

    const Answer copied = b.call("POST", path(q.id, "/duplicate"), {});
    QCOMPARE(copied.status, 201);
    const Budget copy = read<Budget>(copied.body);
    QVERIFY(copy.id != q.id);
    QCOMPARE(copy.status, QStringLiteral("draft"));
    QVERIFY(!copy.onBooks && !copy.signerName && !copy.archivedAt && copy.instalments.isEmpty());
    // The copy has no public link until one is asked for; sharing the original's would show the
    // customer the wrong quote.
    QVERIFY(copied.json.value("publicUrl").isNull());
    const Budget original = b.get(q.id);
    // What describes the offer is copied: the lines, the plan with its notes and dates, the
    // customer and the rate.
    QCOMPARE(copy.items, original.items);
    QCOMPARE(copy.paymentInstalments, original.paymentInstalments);
    QCOMPARE(copy.customerName, original.customerName);
    QCOMPARE(copy.exchangeRate, 3.8);

    // Only the copy is in the main list, since the original is archived. The archive's own list
    // holds just the original.
    QCOMPARE(readItems<Budget>(b.call("GET", "/api/budgets").body).size(), 1);
    const Answer archive = b.call("GET", "/api/budgets?archived=1");
    QCOMPARE(archive.json.value("archived").toInteger(), 1);
    QCOMPARE(readItems<Budget>(archive.body)[0].id, q.id);
    // The same route with false brings the quote back, and it answers without an archive date.
    QVERIFY(!read<Budget>(b.call("POST", path(q.id, "/archive"), {{"archived", false}}).body).archivedAt);

    const int entries = b.entries().size();
    QCOMPARE(entries, 2);  // the taxi and the income
    // Only a draft that never reached the ledger can go: the others keep their entries' owner.
    const Answer onBooks = b.call("DELETE", path(q.id));
    QCOMPARE(onBooks.status, 409);
    QCOMPARE(onBooks.json.value("error").toString(), QStringLiteral("invalid_status"));
    QVERIFY(!onBooks.json.value("message").toString().isEmpty());
    QCOMPARE(b.get(q.id).status, QStringLiteral("posted"));
    QCOMPARE(b.entries().size(), entries);
    // A second way of being refused: this one never reached the ledger, but it is in the
    // customer's hands.
    const Budget sent = b.save(quoteBody("Enviada", {line("Flores", "item", 10, 20)}, 20));
    QCOMPARE(b.call("POST", path(sent.id, "/send")).status, 200);
    QCOMPARE(b.call("DELETE", path(sent.id)).status, 409);
    QCOMPARE(b.call("DELETE", path(9999)).status, 404);

    // A cancelled quote gave its entries back; reactivated, it is a draft off the books again and can go.
    QCOMPARE(b.call("POST", path(q.id, "/cancel")).status, 200);
    QCOMPARE(b.call("POST", path(q.id, "/reactivate")).status, 200);
    // Reactivated as a draft, the quote can have a link again. It is taken now to show below that
    // it dies with the quote.
    const QString link = "/m/quotes/" + b.token(q.id);
    QCOMPARE(b.call("DELETE", path(q.id)).status, 204);
    QCOMPARE(b.call("GET", path(q.id)).status, 404);
    QCOMPARE(b.entries().size(), 0);
    QCOMPARE(f.call("GET", link).status, 404);

    // No later quote takes a deleted one's id.
    QCOMPARE(b.call("DELETE", path(copy.id)).status, 204);
    const Budget next = b.save(quoteBody("Bautizo", {line("Flores", "item", 10, 20)}, 20));
    QVERIFY(next.id > copy.id);
}

// Paying an instalment books its income on its day; refused ones change nothing.
void ServerQuotesTest::payingAnInstalment() {
    ServerFixture f;
    const Book b(f);
    // 300 splits into 90, 90 and 120.
    const Budget q = b.save(quoteBody("Boda", {line("Flores", "item", 40, 300)}, 300, {share(30), share(30), share(40)}));
    b.approve(q.id);
    b.call("POST", path(q.id, "/post"));
    // 03:30 UTC: the next day already on a UTC clock, still today in the book's Lima.
    const QDateTime start = f.server().context()->now();
    // Moves to 03:30 UTC on the next date. Lima is five hours behind, so it is 22:30 there on the
    // date before.
    f.server().advanceClock(start.secsTo(QDateTime(start.date().addDays(1), QTime(3, 30), Qt::UTC)));
    const QDate today = f.server().context()->now().toTimeZone(QTimeZone("America/Lima")).date();
    // Checks that the two calendars really disagree here; otherwise the checks on days below would
    // prove nothing.
    QCOMPARE(today, f.server().context()->now().date().addDays(-1));
    // Pays one instalment by its position, counted from 0, and leaves paidWith out when none is
    // given.
    const auto pay = [&](int position, const QDate &day, const QString &with = {}) {
        QJsonObject body{{"paidAt", day.toString(Qt::ISODate)}};
        if (!with.isEmpty())
            body.insert("paidWith", with);
        // path() keeps the %1 of its tail, and this arg() puts the position there.
        return b.call("POST", path(q.id, "/instalments/%1/pay").arg(position), body);
    };
    // This day has already begun in UTC but not in Lima. Refusing it shows that "no later than
    // today" goes by the book's day.
    QCOMPARE(pay(0, today.addDays(1)).status, 400);
    // No earlier than the app's picker offers: 1 January three years back.
    const QDate firstDay(today.year() - 3, 1, 1);
    const Answer tooOld = pay(0, firstDay.addDays(-1));
    QCOMPARE(tooOld.status, 400);
    QCOMPARE(tooOld.json.value("detail").toString(), QStringLiteral("paidAt"));
    QVERIFY(tooOld.json.value("message").toString().contains(firstDay.toString(Qt::ISODate)));
    // The plan has positions 0 to 2, so this instalment doesn't exist, which is a 404 and not a
    // bad value.
    QCOMPARE(pay(7, today).status, 404);
    // A factura needs the customer's 11-digit RUC: anything else is refused and nothing is paid.
    const Answer noRuc = b.call("POST", path(q.id, "/instalments/0/pay"),
                                {{"paidAt", today.toString(Qt::ISODate)}, {"documentType", "01"}, {"customerDoc", "12ab"}});
    QCOMPARE(noRuc.status, 400);
    QCOMPARE(noRuc.json.value("detail").toString(), QStringLiteral("customerDoc"));
    // A RUC typed with blanks, dashes or dots is its 11 digits: the payment goes through.
    const Answer paid = b.call("POST", path(q.id, "/instalments/0/pay"),
                               {{"paidAt", today.addDays(-3).toString(Qt::ISODate)},
                                {"paidWith", "Yape"},
                                {"documentType", "01"},
                                {"customerDoc", "20 512-345.678"}});
    QCOMPARE(paid.status, 200);
    QVERIFY(paid.json.value("budget").isObject());
    // The payment's answer wraps the quote under "budget". read() takes bytes, so the inner object
    // is written out as JSON again.
    const Budget after = read<Budget>(QJsonDocument(paid.json.value("budget").toObject()).toJson());
    // 30 % of 300 is 90, which leaves 210.
    QCOMPARE(after.paidTotal, 90.0_money);
    QCOMPARE(after.outstanding, 210.0_money);
    QCOMPARE(after.instalments[0].paidAt->date(), today.addDays(-3));
    QCOMPARE(after.instalments[0].paidWith, std::optional<QString>("Yape"));
    // An instalment is paid once; a second payment is a conflict even with a valid day.
    QCOMPARE(pay(0, today).status, 409);
    QCOMPARE(b.call("POST", path(q.id, "/instalments/1/pay"), {}).status, 400);

    const QList<Transaction> entries = b.entries();
    // Just the one payment: none of the refused attempts left an entry, and the item's cost of 40
    // makes none either.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].amount, 90.0_money);
    // The entry holds a moment in time, so it is turned into Lima's calendar before its day is
    // compared.
    QCOMPARE(entries[0].occurredAt.toTimeZone(QTimeZone("America/Lima")).date(), today.addDays(-3));

    // An abandoned quote whose customer pays is collected again; paid today,
    // its income is dated today, the book's day, though UTC is a day on.
    b.call("POST", path(q.id, "/abandon"));
    const Budget revived = read<Budget>(QJsonDocument(pay(1, today).json.value("budget").toObject()).toJson());
    QCOMPARE(revived.status, QStringLiteral("posted"));
    QCOMPARE(revived.paidTotal, 180.0_money);
    QCOMPARE(revived.outstanding, 120.0_money);
    QList<QDate> bookDays;
    for (const Transaction &t : b.entries())
        bookDays << t.occurredAt.toTimeZone(QTimeZone("America/Lima")).date();
    // Sorted so that the check is about the days alone and not about the order in which the ledger
    // lists its entries.
    std::sort(bookDays.begin(), bookDays.end());
    QCOMPARE(bookDays, (QList<QDate>{today.addDays(-3), today}));
    // The earliest day itself is allowed. Together with the refusal of the day before it, this
    // fixes the limit exactly.
    QCOMPARE(pay(2, firstDay).status, 200);
}

// "Overdue" and its alert follow the book's own calendar day, on the server's clock.
void ServerQuotesTest::overdueFollowsTheBooksZone() {
    ServerFixture f;
    const Book east(f);
    const Book west(f);
    ServerContext &ctx = *f.server().context();
    // The zones are written straight into the database, since the test needs two books whose
    // calendars are a day apart.
    ctx.db().exec("UPDATE issues_to_track SET timezone = 'Pacific/Kiritimati' WHERE id = ?", {east.a.bookId});  // UTC+14
    ctx.db().exec("UPDATE issues_to_track SET timezone = 'Pacific/Pago_Pago' WHERE id = ?", {west.a.bookId});   // UTC−11
    // Noon UTC: already tomorrow in Kiritimati, still today in Pago Pago.
    const QDateTime now = ctx.now();
    // At noon UTC it is 02:00 of the next day in Kiritimati and 01:00 of the same day in Pago
    // Pago.
    f.server().advanceClock(now.secsTo(QDateTime(now.date(), QTime(12, 0), Qt::UTC)));
    // The UTC date: yesterday for the eastern book and today for the western one. An instalment
    // isn't overdue on its due day, so only the first book sees it as overdue.
    const QString dueToday = ctx.now().date().toString(Qt::ISODate);

    QHash<qint64, bool> overdue;
    for (const Book *b : {&east, &west}) {
        const Budget q = b->save(quoteBody("Boda", {line("Flores", "item", 40, 100)}, 100,
                                           {share(50, "", dueToday), share(50, "", "2999-01-01")}));
        b->approve(q.id);
        const Budget posted = read<Budget>(b->call("POST", path(q.id, "/post")).body);
        overdue.insert(b->a.bookId, posted.instalments[0].overdue);
        QVERIFY(!posted.instalments[1].overdue);
        const QList<Alert> alerts = readItems<Alert>(b->call("GET", "/api/alerts").body);
        // The alert must agree with the instalment's own flag, whichever way that falls.
        QCOMPARE(alerts.size(), posted.instalments[0].overdue ? 1 : 0);
        if (!alerts.isEmpty()) {
            QCOMPARE(alerts[0].kind, QStringLiteral("instalments_overdue"));
            QCOMPARE(alerts[0].count, 1);
            QCOMPARE(alerts[0].names, QStringList{"Boda"});
        }
    }
    QVERIFY(overdue.value(east.a.bookId));
    QVERIFY(!overdue.value(west.a.bookId));

    // A day later it is overdue in Pago Pago too; paid, it no longer is.
    f.server().advanceClock(24 * 3600);
    // 01:00 of the following day in Pago Pago, so the due day is over there as well. Nothing was
    // written in between; only the clock moved.
    QVERIFY(readItems<Budget>(west.call("GET", "/api/budgets").body)[0].instalments[0].overdue);
    const QString westId = QString::number(readItems<Budget>(west.call("GET", "/api/budgets").body)[0].id);
    QCOMPARE(west.call("POST", "/api/budgets/" + westId + "/instalments/0/pay", {{"paidAt", dueToday}}).status, 200);
    QVERIFY(!readItems<Budget>(west.call("GET", "/api/budgets").body)[0].instalments[0].overdue);
    QCOMPARE(readItems<Alert>(west.call("GET", "/api/alerts").body).size(), 0);
}

// The list is each quote's own record, in QJsonObject's text, newest first.
void ServerQuotesTest::listIsTheRecordsInOneText() {
    ServerFixture f;
    const Book b(f);
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i) {
        // Quotation marks, an accented letter, an emoji and a line break are the places where two
        // JSON writers are most likely to differ.
        QJsonObject body = quoteBody(QStringLiteral("Cotización \"%1\" ñ 😀").arg(i), {line("Flores\n", "item", 40.5, 90.25, i + 1)},
                                     90.25 * (i + 1), {share(33.333, "a"), share(66.667)});
        // Each quote is dated a day before the last, so the order in which they were made is
        // already newest first and ids[i] must match items[i].
        body["occurredAt"] = QDate(2025, 1, 10 - i).toString(Qt::ISODate);
        ids << b.save(body).id;
    }
    // The quotes end up in different states, one recorded, one with a public link and two plain
    // drafts, so the list is compared for each.
    b.approve(ids[1]);
    b.call("POST", path(ids[1], "/post"));
    b.call("POST", path(ids[2], "/preview"));

    const Answer list = b.call("GET", "/api/budgets");
    // Parsing the list and writing it again with Qt must give the very same bytes, which holds
    // only if key order, number format and escapes all match Qt's.
    QCOMPARE(QJsonDocument::fromJson(list.body).toJson(QJsonDocument::Compact), list.body);
    const QJsonArray items = list.json.value("items").toArray();
    QCOMPARE(items.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(items[i].toObject(), b.call("GET", path(ids[i])).json);
    QCOMPARE(list.json.value("archived").toInteger(), 0);
}

// A long list's newest quotes are written ahead of the rest: every quote
// once, newest first, days shared across where the first ones end.
void ServerQuotesTest::longListIsNewestFirstAcrossItsFirstQuotes() {
    ServerFixture f;
    const Book b(f);
    QList<std::pair<QString, qint64>> made;
    for (int i = 0; i < 230; ++i) {
        QJsonObject body = quoteBody(QStringLiteral("Evento %1").arg(i), {line("Flores", "item", 40, 100)}, 100);
        // 230 quotes over seven days, so about 33 share each day and wherever the first part of
        // the list ends, quotes of that same day are likely to follow.
        const QString day = QDate(2025, 1, 1).addDays(i % 7).toString(Qt::ISODate);
        body["occurredAt"] = day;
        made.append({day, b.save(body).id});
    }
    // Latest day first, then highest id. ISO dates sort as text in the order of the calendar, so
    // comparing the pairs is enough.
    std::sort(made.begin(), made.end(), [](const auto &x, const auto &y) { return x > y; });
    const QJsonArray items = b.call("GET", "/api/budgets").json.value("items").toArray();
    QCOMPARE(items.size(), made.size());
    for (qsizetype i = 0; i < made.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        QCOMPARE(item.value("id").toInteger(), made[i].second);
        // Each quote has one line, so lines given to the wrong quote or repeated at the join would
        // show here.
        QCOMPARE(item.value("items").toArray().size(), 1);
    }
}

// The list answer is kept and given again while nothing changed; whatever
// changes (any write, the book's day, another connection's commit), the next
// list is the quotes' records as they are now, never the kept one.
void ServerQuotesTest::keptListFollowsEveryChange() {
    ServerFixture f;
    const Book b(f);
    const Book other(f);
    ServerContext &ctx = *f.server().context();
    const QString today = ctx.now().toTimeZone(QTimeZone("America/Lima")).date().toString(Qt::ISODate);
    // Each record of the list is the quote's own, read alone (never kept).
    const auto listIsCurrent = [&](const Book &book, const char *archived, int count) {
        const Answer list = book.call("GET", QStringLiteral("/api/budgets%1").arg(QLatin1String(archived)));
        const QJsonArray items = list.json.value("items").toArray();
        if (items.size() != count) {
            qWarning("%lld quotes listed, %d expected", qsizetype(items.size()), count);
            return false;
        }
        for (const QJsonValue &item : items)
            if (item.toObject() != book.call("GET", path(item.toObject().value("id").toInteger())).json)
                return false;
        return true;
    };

    // The first share is due today, so it isn't overdue yet. It turns overdue later in this test
    // when only the clock moves.
    const Budget first = b.save(quoteBody("Boda", {line("Flores", "item", 40, 100)}, 100, {share(50, "", today), share(50)}));
    QVERIFY(listIsCurrent(b, "", 1));
    // Unchanged, the same answer again; another book's list is its own.
    QCOMPARE(b.call("GET", "/api/budgets").body, b.call("GET", "/api/budgets").body);
    QVERIFY(listIsCurrent(other, "", 0));

    const Budget second = b.save(quoteBody("Bautizo", {line("Globos", "item", 10, 50)}, 50));
    QVERIFY(listIsCurrent(b, "", 2));
    QJsonObject renamed = quoteBody("Boda civil", {line("Flores", "item", 40, 120)}, 120, {share(50, "", today), share(50)});
    // The number of quotes stays at two, so only comparing the records can reveal an old list.
    b.save(renamed, first.id);
    QVERIFY(listIsCurrent(b, "", 2));
    // A customer's message on the public page: the quote's thread counts.
    QCOMPARE(f.callRaw("POST", QStringLiteral("/m/quotes/%1/messages").arg(b.token(first.id)), "body=Una+duda",
                       "application/x-www-form-urlencoded")
                 .status,
             303);
    QVERIFY(listIsCurrent(b, "", 2));
    b.approve(first.id);
    QCOMPARE(b.call("POST", path(first.id, "/post")).status, 200);
    QVERIFY(listIsCurrent(b, "", 2));
    // The second instalment is paid and the first left open, since the first has to fall due
    // further down.
    QCOMPARE(b.call("POST", path(first.id, "/instalments/1/pay"), {{"paidAt", today}}).status, 200);
    QVERIFY(listIsCurrent(b, "", 2));
    QCOMPARE(b.call("POST", path(second.id, "/archive"), {{"archived", true}}).status, 200);
    // Archiving moves the quote from one list to the other, so both have to be fresh.
    QVERIFY(listIsCurrent(b, "", 1));
    QVERIFY(listIsCurrent(b, "?archived=1", 1));
    QCOMPARE(b.call("GET", "/api/budgets").json.value("archived").toInteger(), 1);

    // No write at all: the first instalment falls due as the book's day turns.
    const auto firstOverdue = [&] {
        const QJsonArray items = b.call("GET", "/api/budgets").json.value("items").toArray();
        return items[0].toObject().value("instalments").toArray()[0].toObject().value("overdue").toBool();
    };
    QVERIFY(!firstOverdue());
    // Two days, which takes the book past the due day whatever hour the clock started from.
    f.server().advanceClock(2 * 24 * 3600);
    QVERIFY(firstOverdue());
    QVERIFY(listIsCurrent(b, "", 1));

    // A commit made through another connection to the same file.
    {
        // Its own block closes this connection before the list is asked for again.
        standin::Db outside;
        outside.open(f.dataDir() + "/tarvik.sqlite3");
        outside.exec("UPDATE quotes SET name = 'Boda religiosa' WHERE id = ?", {first.id});
    }
    QCOMPARE(readItems<Budget>(b.call("GET", "/api/budgets").body)[0].name, QStringLiteral("Boda religiosa"));
    QVERIFY(listIsCurrent(b, "", 1));

    // A change rolled back leaves the list as it was, and one that stays shows.
    try {
        // The exception leaves the transaction, which undoes the update, and is then caught
        // outside it. The server must not keep a list holding the name that was never committed.
        ctx.db().transaction([&] {
            ctx.db().exec("UPDATE quotes SET name = 'Nunca' WHERE id = ?", {first.id});
            throw std::runtime_error("undone");
        });
    } catch (const std::runtime_error &) {
    }
    QVERIFY(listIsCurrent(b, "", 1));
    QCOMPARE(readItems<Budget>(b.call("GET", "/api/budgets").body)[0].name, QStringLiteral("Boda religiosa"));
    // Any 2xx will do; what matters here is that the deletion reaches the archive's list.
    QCOMPARE(b.call("DELETE", path(second.id)).status / 100, 2);
    QVERIFY(listIsCurrent(b, "?archived=1", 0));
}

// The demo business's quotes are made by the same paths as the app's.
void ServerQuotesTest::demoQuotesComeThroughTheRoutes() {
    ServerFixture f(ServerFixture::demoOptions());
    const QString token = f.signInDemo();
    const qint64 book = f.bookNamed(QStringLiteral("Bodega Santa Rosa"));
    const QList<Budget> quotes = readItems<Budget>(f.call("GET", "/api/budgets", {}, token, book).body);
    // Gathers each status that occurs. The comparison below is exact, so a demo quote in some
    // other status fails as much as a missing one.
    QSet<QString> statuses;
    bool dollars = false, product = false, signedAndDated = false, collecting = false;
    for (const Budget &q : quotes) {
        statuses << q.status;
        dollars |= q.currency == "USD";
        product |= q.kind == "product";
        signedAndDated |= q.isApproved() && q.signerName && q.eventDate;
        // One quote has to show a collection under way: recorded in three instalments, the first
        // paid and the second overdue.
        collecting |= q.status == "posted" && q.instalments.size() == 3 && q.instalments[0].paidAt && q.instalments[1].overdue;
    }
    QCOMPARE(statuses, (QSet<QString>{"draft", "sent", "approved", "posted"}));
    QVERIFY(dollars && product && signedAndDated && collecting);
    const QList<PaymentTerm> rules = readItems<PaymentTerm>(f.call("GET", "/api/payment-terms", {}, token, book).body);
    QVERIFY(std::any_of(rules.begin(), rules.end(), [](const PaymentTerm &t) { return t.label == "30-40-30" && t.instalments[0].note; }));
    // Counts only pictures that can be fetched and begin as a PNG does, so an address that leads
    // nowhere doesn't count.
    int pictured = 0;
    for (const ServiceSuggestion &s : readItems<ServiceSuggestion>(f.call("GET", "/api/budget-templates?kind=service", {}, token, book).body) +
                                          readItems<ServiceSuggestion>(f.call("GET", "/api/budget-templates?kind=expense", {}, token, book).body))
        if (s.imageUrl && f.call("GET", *s.imageUrl, {}, token, book).body.startsWith("\x89PNG"))
            ++pictured;
    QVERIFY(pictured >= 3);
    const QList<Alert> alerts = readItems<Alert>(f.call("GET", "/api/alerts", {}, token, book).body);
    QVERIFY(std::any_of(alerts.begin(), alerts.end(), [](const Alert &a) { return a.kind == "instalments_overdue" && a.count == 1; }));
}

// The class is declared in a .cpp file, so the output of moc has to be included after it; without
// that include the meta-object code is missing and the test doesn't link.
QTEST_MAIN(ServerQuotesTest)
#include "tst_server_quotes.moc"
