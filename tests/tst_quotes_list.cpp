// The quotes list: orders, looks and action rows as tables; the real list
// against a scripted server for its cards, columns, sheets, moves and late
// answers; the wiring from the home screen; the templates catalogue and its
// sheet against the stand-in.

#include "core/money.h"
#include "l10n/app_localizations.h"
#include "screens/ledger/home_screen.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/budget_card.h"
#include "screens/quotes/budget_catalog_screen.h"
#include "screens/quotes/budgets_screen.h"
#include "screens/quotes/edit_template_sheet.h"
#include "screens/routes/home_routes.h"
#include "support/answers_read.h"
#include "support/money_literal.h"
#include "support/quote_fixture.h"
#include "support/read_record.h"
#include "support/typed_money_cases.h"
#include "ui/app_frame.h"
#include "ui/catalog_photo_field.h"
#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/text_field.h"
#include "ui/labelled_action.h"
#include "ui/search_sort_bar.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <httplib.h>

using namespace QuoteFixture;

namespace {

// The list over a blank page.
struct ListHost : ScreenHost<BudgetsScreen> {
    // Any ScriptedList a test needs is built before the host, so the list's first load meets the
    // scripted answer. waitLoaded() comes last, which lets a test look up cards as soon as it has
    // a host.
    explicit ListHost(QSize size = Gallery::kPhone)
        : ScreenHost(new BudgetsScreen(AppSession::api(), AppSession::session()), size) {
        waitLoaded();
    }
    // Finds a card by the object name built from its quote's id, so card(7) looks for "budget_7".
    // The result is null when no such card exists, and tests use that both to wait for a card and
    // to prove one is there.
    BudgetCard *card(qint64 id) const {
        return screen->findChild<BudgetCard *>(QStringLiteral("budget_%1").arg(id));
    }
    // isVisibleTo() asks whether a card would show if the screen did, so a card the list has
    // hidden is left out although it is still a child of the screen. Tests that count cards rely
    // on that.
    QList<BudgetCard *> cards() const {
        QList<BudgetCard *> out;
        for (BudgetCard *c : screen->findChildren<BudgetCard *>())
            if (c->isVisibleTo(screen))
                out.append(c);
        return out;
    }
    // Waits for the dialog to reach the top before clicking, since it may open a little after the
    // move is started. A failed wait marks the test as failed but returns from this helper alone;
    // the caller's next lines still run.
    void answerDialog(bool yes) {
        QTRY_COMPARE(top()->objectName(), QStringLiteral("confirmDialog"));
        QTest::mouseClick(top()->findChild<QPushButton *>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo")),
                          Qt::LeftButton);
    }
    // Reports a missing dialog through a placeholder text, because the QTRY macros leave with a
    // plain return, which does not suit a function that returns a string. The caller's QCOMPARE
    // then fails and prints the placeholder. The title is taken to be the first TextLabel in the
    // dialog.
    QString dialogTitle() const {
        if (!QTest::qWaitFor([this] { return top()->objectName() == QStringLiteral("confirmDialog"); }, 2000))
            return QStringLiteral("<no dialog>");
        return top()->findChild<TextLabel *>()->text();
    }
};

} // namespace

// The tests work at three levels. The table tests call static functions on quotes built in memory,
// the list tests run the real screen over scripted answers, and the home and most catalogue tests
// talk to the server started by startOwner(). The quote book base supplies that server, the
// owner's token and the current book used in the calls below.
class QuotesListTest : public QObject, public QuoteBook {
    Q_OBJECT

    // A quote that teaches the server these expenses (label and unit cost).
    void teachExpenses(const QList<std::pair<QString, double>> &lines) {
        // Each pair becomes an item of kind "expense" with its cost in "amount" and a price of 0.
        // There is no direct call to create a template here: the server learns the expenses from
        // the saved quote, and the catalogue then lists them.
        QJsonArray items;
        for (const auto &[label, cost] : lines)
            items.append(QJsonObject{{QStringLiteral("label"), label},
                                     {QStringLiteral("kind"), QStringLiteral("expense")},
                                     {QStringLiteral("amount"), cost},
                                     {QStringLiteral("price"), 0},
                                     {QStringLiteral("quantity"), 1}});
        const QJsonObject body{{QStringLiteral("name"), QStringLiteral("Boda")},
                               {QStringLiteral("serviceLabel"), QStringLiteral("Boda")},
                               {QStringLiteral("kind"), QStringLiteral("service")},
                               {QStringLiteral("chargeExpenses"), false},
                               {QStringLiteral("serviceAmount"), 100},
                               {QStringLiteral("currency"), QStringLiteral("PEN")},
                               {QStringLiteral("exchangeRate"), 1},
                               {QStringLiteral("occurredAt"), QStringLiteral("2025-03-05")},
                               {QStringLiteral("paymentInstalments"), QJsonArray{}},
                               {QStringLiteral("items"), items}};
        // A failure here leaves only this helper, so the calling test goes on with an empty
        // catalogue and reports further failures after this one. The status is printed because it
        // is the first clue to a rejected body.
        const int status = m_server->call("POST", QStringLiteral("/api/budgets"), body, m_owner.token, m_book).status;
        QVERIFY2(status == 200 || status == 201, qPrintable(QString::number(status)));
    }
    // Asks the server again on each call, so the answer shows what is stored and not what a screen
    // or sheet still holds. An id that is not found gives a default-built suggestion, not an
    // error.
    ServiceSuggestion serverExpense(qint64 id) {
        for (const ServiceSuggestion &s : serverExpenses())
            if (s.id == id)
                return s;
        return {};
    }
    // Uses the same kind and limit of 80 as the catalogue screen's own request. Each item is
    // turned back into JSON bytes so that it goes through read<>, the typed reader, instead of
    // being picked apart by hand.
    QList<ServiceSuggestion> serverExpenses() {
        const QJsonArray items = m_server->call("GET", QStringLiteral("/api/budget-templates?kind=expense&limit=80"), {},
                                            m_owner.token, m_book)
                                     .json.value(QStringLiteral("items"))
                                     .toArray();
        QList<ServiceSuggestion> out;
        for (const QJsonValue &v : items)
            out << read<ServiceSuggestion>(QJsonDocument(v.toObject()).toJson());
        return out;
    }
    // How many rows the shown tiles make.
    static int tileRows(QWidget *screen) {
        // Tiles that share a row have the same top edge, so the number of different y values is
        // the number of rows. The label's parent is measured, as the label itself may sit at
        // another height within its tile. With tops 0, 0, 80 and 80 the answer would be 2.
        QSet<int> tops;
        for (QWidget *label : visibleChildren<QWidget>(screen, QStringLiteral("templateLabel")))
            tops.insert(label->parentWidget()->mapTo(screen, QPoint(0, 0)).y());
        return int(tops.size());
    }
    // Reads the accessible name of the tile around each label, so these checks cover what a screen
    // reader is given as well as the order. The names come back in the order in which
    // visibleChildren() finds the tiles.
    static QStringList shownLabels(QWidget *screen) {
        QStringList out;
        for (QWidget *tile : visibleChildren<QWidget>(screen, QStringLiteral("templateLabel")))
            out << tile->parentWidget()->accessibleName();
        return out;
    }

private slots:
    // The server and its owner are set up once for the whole class, as starting them is shared
    // work. Tests that need an empty catalogue ask for a fresh book instead of a fresh server.
    void initTestCase() { startOwner(); }
    void cleanupTestCase() { stopOwner(); }
    // Qt Test runs init() and cleanup() around every data row, not just around every function, so
    // one row of a table does not inherit the set-up of the row before it.
    void init() { startCase(); }
    void cleanup() { endCase(); }

    // Each order over the same six quotes (ids in the order shown).
    void sorts_data() {
        // In the status row, quote 1 leads as posted and owing, 3 and 2 tie as approved and sent
        // and fall back to the newer date, then come draft 4, paid 5 and cancelled 6. A posted
        // quote thus moves from the front to behind the drafts once nothing is owed on it.
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("ids");
        // 1 posted owing, 2 sent, 3 approved (newer than 2), 4 draft, 5 posted paid, 6 cancelled
        QTest::newRow("by status, ties newest first") << int(BudgetSort::Status) << QString() << QList<qint64>{1, 3, 2, 4, 5, 6};
        // Amounts owing are 300, 50 and 40, then three zeros. The expected 4, 5, 6 at the end
        // fixes how the zeros are ordered: they stay in the order of the input, unlike the
        // newest-first ties of the status order.
        QTest::newRow("outstanding highest first") << int(BudgetSort::Outstanding) << QString() << QList<qint64>{1, 2, 3, 4, 5, 6};
        // Two of the names start with a small letter on purpose. Ignoring case gives Almuerzo,
        // bautizo, Boda, Cena, Gala, zeta, that is 5, 4, 1, 3, 6, 2; a plain character comparison
        // would push bautizo behind Gala.
        QTest::newRow("by name") << int(BudgetSort::Name) << QString() << QList<qint64>{5, 4, 1, 3, 6, 2};
        QTest::newRow("most recent first") << int(BudgetSort::Recent) << QString() << QList<qint64>{6, 5, 4, 3, 2, 1};
        // Quote 5 matches by its name, "Almuerzo Rosa", and quote 2 by its customer, "Rosa Díaz".
        // Both must be found from one query with blanks around it and capitals in it, and the
        // chosen order still applies to the matches.
        QTest::newRow("search trimmed, any case, name or customer")
            << int(BudgetSort::Recent) << QStringLiteral("  ROSA ") << QList<qint64>{5, 2};
    }
    void sorts() {
        QFETCH(int, sort);
        QFETCH(QString, query);
        QFETCH(QList<qint64>, ids);
        QList<Budget> all;
        const QStringList names{"Boda Ana", "zeta", "Cena", "bautizo", "Almuerzo Rosa", "Gala"};
        const QStringList statuses{"posted", "sent", "approved", "draft", "posted", "cancelled"};
        const QList<double> owing{300, 50, 40, 0, 0, 0};
        // Ids and dates rise together, from quote 1 on 1 March to quote 6 on 6 March, so "newest
        // first" can be read straight off the ids in the table. The input is in the opposite
        // order, which means an order that did nothing would fail.
        for (int i = 0; i < 6; ++i) {
            Budget b = budgetOf(listedQuote(i + 1, {{"name", names[i]}, {"status", statuses[i]}, {"outstanding", owing[i]},
                                                  {"occurredAt", QStringLiteral("2026-03-0%1").arg(i + 1)}}));
            if (i == 1)
                b.customerName = QStringLiteral("Rosa Díaz");
            all.append(b);
        }
        QList<qint64> got;
        // visibleOf() is static and takes the quotes, the query and the order as arguments, so the
        // filter and the sort are checked without a screen, a server or an event loop.
        for (const Budget &b : BudgetsScreen::visibleOf(all, query, BudgetSort(sort)))
            got << b.id;
        QCOMPARE(got, ids);
    }

    // Pill, colour and tint of each status; only the white card is bordered.
    void looks_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<int>("pillRole");
        QTest::addColumn<int>("tintRole");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<int>("rank");
        using R = ColorRole;
        // For a posted quote the pill stays the same while the tint follows the money: amber while
        // something is owed, red once an instalment is late, green when nothing is left. The rank
        // goes from 0 to 3 at that last step and does not change for being late.
        QTest::newRow("posted owing") << "posted" << 10.0 << false << "Recorded" << int(R::Income) << int(R::Warning) << 0.07 << 0;
        QTest::newRow("posted overdue") << "posted" << 10.0 << true << "Recorded" << int(R::Income) << int(R::Danger) << 0.06 << 0;
        QTest::newRow("posted paid") << "posted" << 0.0 << false << "Recorded" << int(R::Income) << int(R::Income) << 0.06 << 3;
        QTest::newRow("sent") << "sent" << 0.0 << false << "Sent" << int(R::Primary) << int(R::Primary) << 0.05 << 1;
        // Approved shares its tint and rank with sent, so the two mix by date in the status order;
        // only the pill tells them apart.
        QTest::newRow("approved") << "approved" << 0.0 << false << "Approved" << int(R::Income) << int(R::Primary) << 0.05 << 1;
        QTest::newRow("draft") << "draft" << 0.0 << false << "Draft" << int(R::Muted) << int(R::Surface) << 0.0 << 2;
        QTest::newRow("abandoned") << "abandoned" << 10.0 << false << "Abandoned" << int(R::Warning) << int(R::Warning) << 0.10 << 4;
        QTest::newRow("declined") << "declined" << 0.0 << false << "Declined" << int(R::Danger) << int(R::Danger) << 0.05 << 5;
        QTest::newRow("cancelled") << "cancelled" << 0.0 << false << "Cancelled" << int(R::Danger) << int(R::Danger) << 0.07 << 6;
        // A status the app does not know borrows the draft's pill and plain card but gets a rank
        // of its own, 7, which puts it behind the cancelled quotes instead of among the real
        // drafts.
        QTest::newRow("unknown") << "archived?" << 0.0 << false << "Draft" << int(R::Muted) << int(R::Surface) << 0.0 << 7;
    }
    void looks() {
        QFETCH(QString, status);
        QFETCH(double, outstanding);
        QFETCH(bool, overdue);
        QFETCH(QString, pill);
        QFETCH(int, pillRole);
        QFETCH(int, tintRole);
        QFETCH(double, alpha);
        QFETCH(int, rank);
        // Lateness reaches the card through the instalments and not through a flag on the quote.
        // The first instalment argument is how many there are and the second how many are paid,
        // here two with none paid.
        const Budget b = budgetOf(listedQuote(1, {{"status", status}, {"outstanding", outstanding},
                                                {"instalments", instalments(2, 0, overdue)}}));
        const BudgetLook look = BudgetCard::look(b);
        QCOMPARE(look.pill, pill);
        QCOMPARE(int(look.pillRole), pillRole);
        QCOMPARE(int(look.tintRole), tintRole);
        QCOMPARE(look.tintAlpha, alpha);
        QCOMPARE(BudgetsScreen::statusRank(b), rank);
    }

    // The payments row's two lines, and no row at all without instalments.
    void paymentsRow_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<int>("paid");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("line");
        QTest::newRow("abandoned") << "abandoned" << 200.0 << false << 1 << "" << "Uncollected: S/200.00"
                                   << int(ColorRole::Hint) << "1 of 3 instalments collected";
        // Late and on-time quotes share the same words, "Outstanding: S/200.00", and differ only
        // in the colour role. A label for the payment terms is put in front of the count with a
        // dot between them.
        QTest::newRow("overdue") << "posted" << 200.0 << true << 1 << "30/30/40" << "Outstanding: S/200.00"
                                 << int(ColorRole::Danger) << "30/30/40 · 1 of 3 instalments collected";
        // Terms made of blanks count as no terms, so the line starts with the count. Without
        // trimming, it would open with two blanks and a stray dot.
        QTest::newRow("owing, on time") << "posted" << 200.0 << false << 1 << "  " << "Outstanding: S/200.00"
                                        << int(ColorRole::Muted) << "1 of 3 instalments collected";
        QTest::newRow("collected") << "posted" << 0.0 << false << 3 << "" << "Fully collected" << int(ColorRole::Income)
                                   << "3 of 3 instalments collected";
    }
    void paymentsRow() {
        QFETCH(QString, status);
        QFETCH(double, outstanding);
        QFETCH(bool, overdue);
        QFETCH(int, paid);
        QFETCH(QString, terms);
        QFETCH(QString, state);
        QFETCH(int, role);
        QFETCH(QString, line);
        const Budget b = budgetOf(listedQuote(1, {{"status", status}, {"outstanding", outstanding}, {"onBooks", true},
                                                {"paymentTermsLabel", terms},
                                                {"instalments", instalments(3, paid, overdue)}}));
        // Text and colour of the first line come from collection(), the second line from
        // collectionLine(). Both are static, so the words are checked before any card is built.
        QCOMPARE(BudgetCard::collection(b, QStringLiteral("PEN")).text, state);
        QCOMPARE(int(BudgetCard::collection(b, QStringLiteral("PEN")).role), role);
        QCOMPARE(BudgetCard::collectionLine(b), line);
        BudgetCard card(b, QStringLiteral("PEN"), false);
        QVERIFY(card.findChild<QWidget *>(QStringLiteral("budgetPayments")));
        // The second quote is posted and on the books but carries no instalments. It shows that
        // the row depends on the instalments themselves, not on the status.
        BudgetCard bare(budgetOf(listedQuote(2, {{"status", "posted"}, {"onBooks", true}})), QStringLiteral("PEN"), false);
        QVERIFY(!bare.findChild<QWidget *>(QStringLiteral("budgetPayments")));
    }

    // The sheet's rows, in order, by status; the last row names itself after the archive mark.
    void actionRows_data() {
        QTest::addColumn<QJsonObject>("quote");
        QTest::addColumn<QStringList>("words");
        // These words do double duty: runAction() takes them to start a move, and the sheet names
        // its buttons after them with "action_" in front. Changing one here means changing both
        // uses.
        QTest::newRow("draft") << QJsonObject{{"status", "draft"}} << QStringList{"duplicate", "delete", "archive"};
        QTest::newRow("sent") << QJsonObject{{"status", "sent"}} << QStringList{"duplicate", "cancel", "archive"};
        // Abandoning is offered only while money is still owed. The same posted quote with nothing
        // outstanding, in the next row, loses "abandon" and keeps the other three.
        QTest::newRow("posted owing")
            << QJsonObject{{"status", "posted"}, {"onBooks", true}, {"outstanding", 50}}
            << QStringList{"duplicate", "abandon", "cancel", "archive"};
        QTest::newRow("posted collected") << QJsonObject{{"status", "posted"}, {"onBooks", true}}
                                          << QStringList{"duplicate", "cancel", "archive"};
        QTest::newRow("abandoned") << QJsonObject{{"status", "abandoned"}, {"onBooks", true}, {"outstanding", 50}}
                                   << QStringList{"duplicate", "reactivate", "archive"};
        QTest::newRow("cancelled") << QJsonObject{{"status", "cancelled"}} << QStringList{"duplicate", "reactivate", "archive"};
        // Being on the books takes "delete" away from a draft, and no cancel or reactivate comes
        // in its place. What remains is to copy the quote or to archive it.
        QTest::newRow("draft on the books") << QJsonObject{{"status", "draft"}, {"onBooks", true}}
                                            << QStringList{"duplicate", "archive"};
    }
    void actionRows() {
        QFETCH(QJsonObject, quote);
        QFETCH(QStringList, words);
        QCOMPARE(BudgetsScreen::actionWords(budgetOf(listedQuote(1, quote))), words);
    }

    // Card i goes to column i mod 2: five quotes at 600 px, three left and
    // two right with no footer; at 599, one column.
    void twoColumns() {
        QJsonArray items;
        // Quote 1 gets the latest date, 5 March, and quote 5 the earliest, 1 March. Newest first
        // is therefore 1 to 5, and counting cards from 0 puts 1, 3 and 5 at the even places on the
        // left and 2 and 4 on the right.
        for (int i = 1; i <= 5; ++i)
            items.append(listedQuote(i, {{"occurredAt", QStringLiteral("2026-03-0%1").arg(6 - i)}}));
        ScriptedList scripted(items);
        ListHost host(QSize(600, 900));
        QCOMPARE(host.screen->columns(), 2);
        QCOMPARE(host.cards().size(), 5);
        QVERIFY(!host.screen->findChild<QWidget *>(QStringLiteral("budgetsFooter")));
        // The left edge of quote 1 serves as the mark for the left column, so the test needs no
        // margins or card widths. A card at another x is counted as right.
        const int left = host.card(1)->mapTo(host.screen, QPoint()).x();
        QList<qint64> inLeft, inRight;
        for (qint64 id = 1; id <= 5; ++id)
            (host.card(id)->mapTo(host.screen, QPoint()).x() == left ? inLeft : inRight) << id;
        QCOMPARE(inLeft, (QList<qint64>{1, 3, 5}));
        QCOMPARE(inRight, (QList<qint64>{2, 4}));
        // One pixel less than 600 must be enough to fall back to one column, which fixes 600 as
        // the first width with two. The layouts have to run before columns() can answer for the
        // new size.
        host.window.frame()->resize(599, 900);
        letLayoutsRun();
        QCOMPARE(host.screen->columns(), 1);
    }

    // Each row of the More sheet closes the sheet, then opens its screen over
    // the list; coming back reloads nothing.
    void moreSheetRows_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::newRow("calendar") << "moreCalendar" << "budgetCalendar";
        QTest::newRow("payment rules") << "morePaymentRules" << "paymentTermsScreen";
    }
    void moreSheetRows() {
        QFETCH(QString, row);
        QFETCH(QString, page);
        ScriptedList scripted({listedQuote(7)});
        ListHost host;
        // The depth before the sheet opens is the base for the check further down. A sheet left
        // open beneath the new page would make the depth two higher instead of one.
        const int depth = host.window.navigator()->depth();
        click(host.screen, QStringLiteral("budgetsMore"));
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("optionsSheet"));
        QStringList rows;
        // Collects every button in the sheet, not just the two expected ones, so a row added to
        // the sheet or moved in it makes this test fail.
        for (QWidget *r : host.top()->findChildren<QAbstractButton *>())
            rows << r->objectName();
        QCOMPARE(rows, (QStringList{"moreCalendar", "morePaymentRules"}));
        click(host.top(), row);
        QTRY_COMPARE(host.top()->objectName(), page);
        QCOMPARE(host.window.navigator()->depth(), depth + 1);
        // The calendar reads the quotes for itself (its call may still be on
        // its way to the server when the page shows); the list's one load
        // stays one.
        const int loads = page == u"budgetCalendar" ? 2 : 1;
        QTRY_COMPARE(scripted.count("GET", "/api/budgets"), loads);
        letLayoutsRun();
        host.window.navigator()->pop();
        QTRY_COMPARE(host.top(), host.screen);
        // A reload set off by coming back would start a moment after the pop. Letting the event
        // loop run first gives it the chance to show up in the count that follows.
        letLayoutsRun();
        QCOMPARE(scripted.count("GET", "/api/budgets"), loads);
    }

    // The messages pill shows only once the messages screen is registered,
    // with its count; tapping it opens that screen for the quote.
    void messagesPill() {
        // Four cases in one list: a sent quote without messages, a posted one with two unread out
        // of three, a draft with three read, and a draft with none. The pills should read
        // "Messages", "2" and "3", and the last card should have no pill.
        QJsonArray items{listedQuote(1, {{"status", "sent"}}),
                         listedQuote(2, {{"status", "posted"}, {"messageCount", 3}, {"unreadMessages", 2},
                                       {"customerName", "Ana"}}),
                         listedQuote(3, {{"messageCount", 3}}), listedQuote(4)};
        ScriptedList scripted(items);
        {
            // This host lives in its own block so that it is gone before the route is registered.
            // Its cards were built without the route; the second host below builds new ones that
            // can see it.
            ListHost host;
            QVERIFY(!host.screen->findChild<QWidget *>(QStringLiteral("budgetMessages")));
        }
        QVariant opened;
        QuoteRoutes::set(QuoteRoutes::Target::Chat, [&opened](QWidget *, const QVariant &arg, QObject *, Navigator::ResultFn) {
            opened = arg;
        });
        ListHost host;
        auto pill = [&](qint64 id) { return host.card(id)->findChild<Button *>(QStringLiteral("budgetMessages")); };
        QCOMPARE(pill(1)->text(), QStringLiteral("Messages"));
        // The unread count wins over the total: this quote has three messages and two unread, so
        // the pill says 2. Quote 3 has nothing unread and shows its total of 3 without the unread
        // mark.
        QCOMPARE(pill(2)->text(), QStringLiteral("2"));
        QCOMPARE(pill(2)->property("unread").toBool(), true);
        QCOMPARE(pill(3)->text(), QStringLiteral("3"));
        QCOMPARE(pill(3)->property("unread").toBool(), false);
        QVERIFY(!pill(4));
        QTest::mouseClick(pill(2), Qt::LeftButton);
        // The route gets a list of quote id, customer name and quote name, in that order. A screen
        // registered for this target has to unpack it by position.
        QCOMPARE(opened.toList(), (QVariantList{qint64(2), QStringLiteral("Ana"), QStringLiteral("Quote 2")}));
    }

    // Archiving takes the card out and raises the count without a reload;
    // taking out lowers it, never below 0.
    void archiveWithoutReload() {
        QJsonArray items{listedQuote(7), listedQuote(8)};
        // The second argument is the number of archived quotes the server reports with the list.
        // Starting from 0 keeps the archive button hidden until the first quote is put away.
        ScriptedList scripted(items, 0);
        scripted.script.on("POST", "/api/budgets/7/archive", ScriptServer::reply(200, compact(listedQuote(7))));
        scripted.script.on("POST", "/api/budgets/8/archive", ScriptServer::reply(200, compact(listedQuote(8))));
        ListHost host;
        QVERIFY(!host.screen->findChild<LabelledAction *>(QStringLiteral("budgetsArchive"))->isVisible());
        // runAction() is called directly with the card's quote, which skips the sheet. No dialog
        // is answered in this test either: archiving goes straight to the server.
        host.screen->runAction(host.card(7)->budget(), QStringLiteral("archive"));
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Archived"));
        QCOMPARE(host.screen->archivedCount(), 1);
        QCOMPARE(host.cards().size(), 1);
        QCOMPARE(scripted.count("GET", "/api/budgets"), 1);
        QCOMPARE(scripted.lastBody("POST", "/api/budgets/7/archive").value("archived").toBool(), true);
        auto *action = host.screen->findChild<LabelledAction *>(QStringLiteral("budgetsArchive"));
        QVERIFY(action->isVisible());
        QCOMPARE(action->label(), QStringLiteral("Archive 1"));

        // The same word, "archive", puts a quote away or takes it out, depending on whether the
        // quote passed in has an archive mark. Setting the mark on a local copy is enough to ask
        // for the way back.
        Budget filed = host.card(8)->budget();
        filed.archivedAt = QDateTime::currentDateTimeUtc();
        host.screen->runAction(filed, QStringLiteral("archive"));
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Back on the list"));
        QCOMPARE(host.screen->archivedCount(), 0);
        // Takes the same quote out a second time while the count is already 0. A plain subtraction
        // would leave -1 on the button, so the count has to stop at 0.
        host.screen->runAction(filed, QStringLiteral("archive"));
        // The toast already says "Back on the list" from the move before, so it cannot tell when
        // this one is done. The test waits for the second request instead and then lets the event
        // loop run so the answer can be applied.
        QTRY_COMPARE(scripted.count("POST", "/api/budgets/8/archive"), 2);
        letLayoutsRun();
        QVERIFY(host.cards().isEmpty());
        QCOMPARE(host.screen->archivedCount(), 0);
        QCOMPARE(scripted.count("GET", "/api/budgets"), 1);
    }

    // The cancel snack bar by the server's voided count; a word the sheet
    // does not know runs cancel too.
    void cancelSnackBar_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("voided");
        QTest::addColumn<QString>("message");
        QTest::newRow("none voided") << "cancel" << 0 << "Quote cancelled";
        QTest::newRow("two voided") << "cancel" << 2 << "Cancelled · 2 receipts being voided";
        QTest::newRow("unknown word") << "refund" << 0 << "Quote cancelled";
    }
    void cancelSnackBar() {
        QFETCH(QString, word);
        QFETCH(int, voided);
        QFETCH(QString, message);
        // The answer carries three reversed entries in every row, yet the message changes only
        // with the voided receipts. With 0 receipts the short text is used, with 2 the count is
        // added.
        QJsonObject answer = listedQuote(7, {{"status", "cancelled"}});
        answer.insert("reversedEntries", 3);
        answer.insert("voidedReceipts", voided);
        ScriptedList scripted({listedQuote(7, {{"status", "posted"}, {"onBooks", true}})});
        scripted.script.on("POST", "/api/budgets/7/cancel", ScriptServer::reply(200, compact(answer)));
        ListHost host;
        // For the word "refund" the question must be the one for cancelling, which shows that an
        // unknown word falls through to cancel and still has to be confirmed before anything is
        // sent.
        host.screen->runAction(host.card(7)->budget(), word);
        QCOMPARE(host.dialogTitle(), QStringLiteral("Cancel this quote?"));
        host.answerDialog(true);
        QTRY_COMPARE(host.window.toastText(), message);
        // Unlike archiving, a cancel that goes through loads the list again, so the count goes
        // from 1 to 2. The wait is needed because the toast may appear before the second request
        // has reached the server.
        QTRY_COMPARE(scripted.count("GET", "/api/budgets"), 2);
    }

    // Each question's filled button is painted in its move's colour: green to
    // reactivate, amber to abandon, red to cancel or delete.
    void confirmColours_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QJsonObject>("quote");
        QTest::addColumn<int>("role");
        QTest::newRow("reactivate") << "reactivate" << QJsonObject{{"status", "cancelled"}} << int(ColorRole::Income);
        QTest::newRow("abandon") << "abandon" << QJsonObject{{"status", "posted"}, {"onBooks", true}, {"outstanding", 50}}
                                 << int(ColorRole::Warning);
        QTest::newRow("cancel") << "cancel" << QJsonObject{{"status", "sent"}} << int(ColorRole::Danger);
        QTest::newRow("delete") << "delete" << QJsonObject{{"status", "draft"}} << int(ColorRole::Danger);
    }
    void confirmColours() {
        QFETCH(QString, word);
        QFETCH(QJsonObject, quote);
        QFETCH(int, role);
        ScriptedList scripted({listedQuote(7, quote)});
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), word);
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("confirmDialog"));
        // The dialog needs a pass of layout and painting before it is grabbed; a button that has
        // not yet been given its size would put the sampled pixel somewhere else.
        letLayoutsRun();
        auto *yes = host.top()->findChild<QPushButton *>(QStringLiteral("confirmYes"));
        const QImage face = yes->grab().toImage();
        // Above the caption, midway along: the button's fill and nothing else.
        QCOMPARE(face.pixelColor(face.width() / 2, face.height() / 6).name(), themeColor(ColorRole(role)).name());
        // Answering no closes the question without sending the move, which is why this test
        // scripts no answer for it.
        host.answerDialog(false);
    }

    // A refused move shows the failure's own text and reloads nothing; a
    // reactivation refused with "cancel_failed" says so in its own words.
    void refusedMoves_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        // The code in "error" is mapped to the app's own sentence, and the server's "message"
        // about the receipt is not shown. In the next row "error" holds no known code, so its text
        // goes to the user as it is.
        QTest::newRow("reactivate cancel_failed")
            << "reactivate" << "/api/budgets/7/reactivate"
            << QByteArray(R"({"error":"cancel_failed","message":"Receipt F001-9 could not be voided"})")
            << "The quote could not be cancelled. Try again, and tell us if it keeps failing.";
        QTest::newRow("reactivate other")
            << "reactivate" << "/api/budgets/7/reactivate" << QByteArray(R"({"error":"Ya es un borrador"})")
            << "Ya es un borrador";
        QTest::newRow("abandon") << "abandon" << "/api/budgets/7/abandon"
                                 << QByteArray(R"({"error":"Nothing is outstanding"})") << "Nothing is outstanding";
        QTest::newRow("delete") << "delete" << "/api/budgets/7" << QByteArray(R"({"error":"No se pudo borrar"})")
                                << "No se pudo borrar";
    }
    void refusedMoves() {
        QFETCH(QString, word);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        // One abandoned quote serves all four rows, although its sheet would not offer "abandon"
        // or "delete". runAction() does not check the word against the status; which moves are on
        // offer is decided by actionWords().
        ScriptedList scripted({listedQuote(7, {{"status", "abandoned"}, {"onBooks", true}, {"outstanding", 50}})});
        // Deleting goes to the quote's own path with DELETE, while the other moves post to a path
        // that ends in their name. Each is refused with 409.
        scripted.script.on(word == u"delete" ? "DELETE" : "POST", path.toStdString(),
                           ScriptServer::reply(409, answer.toStdString()));
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), word);
        host.answerDialog(true);
        QTRY_COMPARE(host.window.toastText(), message);
        // One GET means the failed move did not reload the list, and the card found on the next
        // line shows that it was not taken away ahead of the server's answer either.
        QCOMPARE(scripted.count("GET", "/api/budgets"), 1);
        QVERIFY(host.card(7));
    }

    // A long press or a right click offers what the actions button offers:
    // no delete for a quote on the books; a draft's delete asks, then sends.
    void longPressOffersTheActions() {
        ScriptedList scripted({listedQuote(7, {{"status", "posted"}, {"onBooks", true}}), listedQuote(8)});
        scripted.script.on("DELETE", "/api/budgets/8", ScriptServer::reply(204, ""));
        ListHost host;
        // Keeps only buttons whose name starts with "action_", so other buttons in the sheet do
        // not disturb the comparison. The host is captured by reference and top() is read at each
        // call, so the same helper serves both sheets.
        auto rows = [&host] {
            QStringList out;
            for (QAbstractButton *r : host.top()->findChildren<QAbstractButton *>())
                if (r->objectName().startsWith(u"action_"))
                    out << r->objectName();
            return out;
        };
        BudgetCard *posted = host.card(7);
        // The press is held for 700 ms of real time, because the card has to see the button down
        // long enough to take it for a long press. The release comes afterwards, as it would from
        // a finger, and must not close the sheet or open the quote.
        QTest::mousePress(posted, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(700);
        QTest::mouseRelease(posted, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("optionsSheet"));
        QCOMPARE(rows(), (QStringList{"action_duplicate", "action_cancel", "action_archive"}));
        QTest::keyClick(host.top(), Qt::Key_Escape);
        QTRY_COMPARE(host.top(), host.screen);

        // The event is sent to the card by hand, since a simulated right click does not bring a
        // context menu event on every platform. Quote 8 is a draft off the books, so this sheet
        // offers "delete" where the first one had "cancel".
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20), host.card(8)->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(host.card(8), &menu);
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("optionsSheet"));
        QCOMPARE(rows(), (QStringList{"action_duplicate", "action_delete", "action_archive"}));
        click(host.top(), QStringLiteral("action_delete"));
        QCOMPARE(host.dialogTitle(), QStringLiteral("Delete this quote?"));
        host.answerDialog(true);
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Quote deleted"));
        QCOMPARE(scripted.count("DELETE", "/api/budgets/8"), 1);
        // Shows that the request went to the quote whose sheet was open, and that the sheet opened
        // and closed earlier for quote 7 left nothing behind that could delete it.
        QCOMPARE(scripted.count("DELETE", "/api/budgets/7"), 0);
        QTRY_COMPARE(scripted.count("GET", "/api/budgets"), 2);
    }

    // A long list shows its first cards before all its quotes are read, the
    // footer counting the whole; another order waits for the whole list and
    // then orders all of it; a bad record past the first ones still fails
    // the load.
    void longListReadsItsRestAside() {
        // Twice the first read plus five leaves more than one further portion to read. It is
        // derived from the constant so that the test still covers that case if the constant
        // changes.
        const int count = int(BudgetsScreen::kFirstRead) * 2 + 5;
        QJsonArray items;
        // Ids and dates both fall as i rises: the first record is the newest and has the highest
        // id, the last is quote 1. The order by name must bring that last record to the front,
        // which it can do only once the whole list has been read.
        for (int i = 0; i < count; ++i)
            items.append(listedQuote(count - i, {{"occurredAt", QDate(2026, 3, 1).addDays(-i).toString(Qt::ISODate)}}));
        for (const bool bad : {false, true}) {
            QJsonArray answer = items;
            // The place count - 3 holds quote 3, well behind the first portion. The opening cards
            // can therefore be shown before the reader meets the unreadable date.
            if (bad)
                answer[count - 3] = listedQuote(3, {{"occurredAt", "not a day"}});
            ScriptedList scripted(answer, 2);
            // ListHost is not used here because it returns only after loading is over. This test
            // has to connect its handlers before the screen is pushed, so that it can catch the
            // state in between.
            Gallery::Window window(Gallery::kPhone);
            window.show(new QWidget);
            auto *screen = new BudgetsScreen(AppSession::api(), AppSession::session());
            QSignalSpy loaded(screen, &BudgetsScreen::loaded);
            qsizetype firstListed = -1;
            bool readingRest = false, waitsForWhole = false;
            QString footer;
            // The handler records what the screen shows at the moment its first cards appear, when
            // the rest is still unread. It then asks for another order straight away, which should
            // send the list back to its loading state.
            connect(screen, &BudgetsScreen::shown, screen, [&] {
                firstListed = screen->visibleCount();
                readingRest = screen->isReadingRest();
                if (auto *label = screen->findChild<TextLabel *>(QStringLiteral("showMoreCount")))
                    footer = label->text();
                screen->setSort(BudgetSort::Name);
                waitsForWhole = screen->listBody()->state() == ListPageBody::State::Loading;
            });
            window.navigator()->push(screen);
            // loaded comes once the rest has been read, or has failed to be read, so this one wait
            // covers both rounds. The values captured above are checked after it, outside the
            // handler.
            QVERIFY(loaded.wait(10000));
            QCOMPARE(firstListed, BudgetsScreen::kFirstRead);
            QVERIFY(readingRest);
            QVERIFY2(footer.contains(QString::number(count)), qPrintable(footer));
            QVERIFY(waitsForWhole);
            QVERIFY(!screen->isReadingRest());
            if (bad) {
                // A bad record late in the list turns the whole load into an error, even though
                // the first cards were already on view. The list does not settle for the part it
                // could read.
                QVERIFY(screen->error().has_value());
                QCOMPARE(screen->listBody()->state(), ListPageBody::State::Error);
                continue;
            }
            QVERIFY(!screen->error());
            QCOMPARE(screen->visibleCount(), count);
            // "Quote 1" comes first by name, and last from the server.
            QCOMPARE(screen->visibleAt(0).name, QStringLiteral("Quote 1"));
            // Matches the 2 given to the scripted answer, so the archive count survives the split
            // reading.
            QCOMPARE(screen->archivedCount(), 2);
        }
    }

    // A duplicate opens in the builder; left unsaved, the list still reloads
    // (quietly, the cards stay on view) and shows the copy the server made.
    void duplicateJoinsTheList() {
        ScriptedList scripted({listedQuote(7)});
        scripted.script.on("POST", "/api/budgets/7/duplicate", ScriptServer::reply(201, compact(listedQuote(9))));
        // The builder fetches the copy by its new id after the duplicate call has answered, so
        // both answers have to be scripted before the move is started.
        scripted.script.on("GET", "/api/budgets/9", ScriptServer::reply(200, compact(listedQuote(9))));
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), QStringLiteral("duplicate"));
        QTRY_VERIFY(qobject_cast<BudgetBuilderScreen *>(host.window.navigator()->currentPage()));
        auto *builder = qobject_cast<BudgetBuilderScreen *>(host.window.navigator()->currentPage());
        // Going back while the draft is still loading would be another case. The wait makes sure
        // the builder is left open and complete, but unsaved.
        QTRY_VERIFY(!builder->pageDraft().loading);
        // The list's answer is changed only now, after its first load. Quote 9 can then reach the
        // screen by one way only, a second GET once the builder has closed.
        scripted.answer({listedQuote(7), listedQuote(9)}, 0);
        builder->goBack();
        QTRY_COMPARE(host.window.navigator()->currentPage(), host.screen);
        // Checked right after the return and before card 9 is awaited, while the reload may still
        // be under way. isLoading() must stay false then, or the cards would give way to a
        // spinner.
        QVERIFY(!host.screen->isLoading());
        QTRY_VERIFY(host.card(9));
        QCOMPARE(scripted.count("GET", "/api/budgets"), 2);
    }

    // A cancel whose answer comes after the list closed says nothing.
    void lateAnswerIsDropped() {
        ScriptedList scripted({listedQuote(7, {{"status", "sent"}})});
        // Holds the server's reply back until release(), so the test decides when the answer
        // arrives instead of hoping for a slow one.
        const auto late = scripted.script.hold();
        scripted.script.on(
            "POST", "/api/budgets/7/cancel",
            ScriptServer::held(late, ScriptServer::reply(200, compact(listedQuote(7, {{"status", "cancelled"}})))));
        ListHost host;
        host.screen->runAction(host.card(7)->budget(), QStringLiteral("cancel"));
        host.answerDialog(true);
        // The pointer becomes null when the screen is destroyed. A plain pointer could not show
        // that, and the case of interest is an answer for a screen that no longer exists.
        const QPointer<BudgetsScreen> closed(host.screen);
        host.window.navigator()->finish(host.screen);
        // Gone, not only off the stack: the answer comes after that.
        QTRY_VERIFY(!closed);
        late->release();
        // Waits until the client has read the released answer; checking the toast earlier would
        // pass simply because nothing had arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000);
        QCOMPARE(host.window.toastText(), QString());
    }

    // The home screen's Quote tile and its "instalments_overdue" alert row
    // open the list once the route is registered.
    void homeOpensTheList() {
        auto call = [this](const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            return m_server->call(method, path, body, m_owner.token, m_owner.bookId);
        };
        const QJsonArray items{QJsonObject{{"label", "Flores"}, {"kind", "item"}, {"amount", 40}, {"price", 300}, {"quantity", 1}}};
        // The first half fell due on 10 March 2025, which is in the past, so it counts as overdue
        // once the quote is posted. The second half has no due date. The overdue share is what
        // brings up the alert used further down.
        const QJsonArray shares{QJsonObject{{"percent", 50}, {"dueDate", "2025-03-10"}}, QJsonObject{{"percent", 50}}};
        const qint64 id = call("POST", "/api/budgets",
                               {{"name", "Boda"}, {"serviceLabel", "Boda"}, {"kind", "service"}, {"serviceAmount", 0},
                                {"currency", "PEN"}, {"exchangeRate", 1}, {"occurredAt", "2025-03-05"},
                                {"paymentInstalments", shares}, {"items", items}})
                              .json.value("id")
                              .toInteger();
        QVERIFY(id > 0);
        // The quote has to go through sent, approved and posted in this order. The approval is
        // made as the customer would make it, through the public page, so the preview call comes
        // first to get the link.
        const QString at = QStringLiteral("/api/budgets/%1").arg(id);
        QCOMPARE(call("POST", at + "/send").status, 200);
        // The token is the last part of the public link, after its final slash. The approval
        // answers 303, a redirect after a form, where the calls of the interface answer 200.
        const QString token = call("POST", at + "/preview").json.value("publicUrl").toString().section(u'/', -1);
        QCOMPARE(m_server->callRaw("POST", QStringLiteral("/m/quotes/%1/approve").arg(token), "signerName=Ana",
                                   "application/x-www-form-urlencoded").status, 303);
        QCOMPARE(call("POST", at + "/post").status, 200);

        // The route is registered before the home screen is built. The opener carries the API and
        // the session, so the home screen can open the list without knowing its class.
        HomeRoutes::set(HomeRoutes::Target::Quotes, BudgetsScreen::homeOpener(AppSession::api(), AppSession::session()));
        Gallery::Window window;
        auto *home = new HomeScreen(AppSession::api(), AppSession::session());
        window.show(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->findChild<QWidget *>(QStringLiteral("quickQuote")), 5000);
        QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("quickQuote")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BudgetsScreen *>(window.navigator()->currentPage()));
        window.navigator()->pop();
        QTRY_COMPARE(window.navigator()->currentPage(), home);

        auto *bell = home->findChild<QWidget *>(QStringLiteral("bellButton"));
        QTRY_VERIFY_WITH_TIMEOUT(bell && bell->isVisible(), 5000);
        QWidget *row = nullptr;
        // The alerts may reach the home screen after the bell is first tapped. Each attempt opens
        // the bell, looks for the row and closes again if it is not there, for up to 20 tries.
        for (int attempt = 0; attempt < 20 && !row; ++attempt) {
            QTest::mouseClick(bell, Qt::LeftButton);
            letLayoutsRun(150);
            row = window.navigator()->findChild<QWidget *>(QStringLiteral("alert_instalments_overdue"));
            // Pops only what lies above the home screen. If the tap opened nothing, a pop here
            // would go for the home screen itself and the next attempt would have no bell.
            if (!row && window.navigator()->topRoute() != home)
                window.navigator()->pop();
        }
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BudgetsScreen *>(window.navigator()->currentPage()));
        // The routes are shared by the whole program, so this one is cleared before the next test.
        HomeRoutes::set(HomeRoutes::Target::Quotes, {});
    }

    // The catalogue asks for 80, waits for the typing to stop, and applies only the newest query's answer.
    void catalogueSearchIsDebounced() {
        ScriptServer script;
        // The older query answers last.
        const auto older = script.hold();
        // Only the query "old" waits on the hold, so the answer for "new" can overtake it. The
        // hold is captured by value, which keeps it alive for as long as the handler may run.
        script.on("GET", "/api/budget-templates", [older](const httplib::Request &rq, httplib::Response &rp) {
            const std::string q = rq.has_param("q") ? rq.get_param_value("q") : std::string();
            if (q == "old")
                older->wait();
            rp.set_content(R"({"items":[{"id":1,"label":")" + (q.empty() ? std::string("Todo") : q) + R"(","amount":5}]})",
                           "application/json");
        });
        QVERIFY(script.start());
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Puts the backend address back at the end of the scope. A failed check returns early from
        // the test, and without the guard the later tests would talk to a server that has gone.
        auto restore = qScopeGuard([before] { config::setBackendBaseUrlForTests(before); });

        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy started(screen, &BudgetCatalogScreen::fetchStarted);
        QSignalSpy ended(screen, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(screen);
        QVERIFY(ended.wait(10000));
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.last().param("limit"), QStringLiteral("80"));
        QCOMPARE(script.last().param("kind"), QStringLiteral("expense"));
        QCOMPARE(shownLabels(screen), QStringList{QStringLiteral("Todo")});

        // A letter typed and taken back, or only blanks: nothing goes out.
        QLineEdit *field = screen->findChild<SearchSortBar *>(QStringLiteral("catalogSearch"))->edit();
        // The letter and its removal come quickly one after the other, so the query is back to
        // what it was when the typing stops. The three blanks count as an empty query too.
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("   "));
        // The pause has to be longer than the delay after typing, or the zero counts below would
        // prove nothing. They also show that the opening load is not reported through
        // fetchStarted.
        QTest::qWait(500);
        QCOMPARE(started.count(), 0);
        QCOMPARE(script.count(), 1);

        // Two overlapping searches: the newer answer stays.
        field->clear();
        // search() is called directly, so both queries go out without waiting for the typing to
        // stop. Together with the opening load that makes three requests.
        screen->search(QStringLiteral("old"));
        screen->search(QStringLiteral("new"));
        QTRY_COMPARE_WITH_TIMEOUT(script.count(), 3, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(screen), QStringList{QStringLiteral("new")}, 5000);
        // The older answer is let go only after the newer one is on screen. If the screen applied
        // answers as they came, "old" would now replace "new".
        older->release();
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000);
        QCOMPARE(screen->lastQuery(), QStringLiteral("new"));
        QCOMPARE(shownLabels(screen), QStringList{QStringLiteral("new")});
    }

    // Tiles in two columns on a wide window, the three orders, and the empty lines.
    void catalogueOrdersAndViews() {
        freshBook(QStringLiteral("Plantillas"));
        Gallery::Window window(QSize(900, 700));
        window.show(new QWidget);
        // The book has no expenses yet, so this first screen shows the text for an empty
        // catalogue. A search without matches, at the end of the test, has a different one.
        auto *empty = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy emptyEnded(empty, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(empty);
        QVERIFY(emptyEnded.wait(10000));
        QCOMPARE(empty->findChild<EmptyState *>(QStringLiteral("catalogEmpty"))->title(),
                 QStringLiteral("No expenses recorded yet"));
        window.navigator()->pop();

        // The names are out of order, and "taxi" has a small first letter. In the order by name it
        // must stand between Mozo and Vajilla; were case to count, it would come last.
        teachExpenses({{QStringLiteral("taxi"), 25},
                       {QStringLiteral("Hielo"), 10},
                       {QStringLiteral("Bocaditos"), 80},
                       {QStringLiteral("Mozo"), 60},
                       {QStringLiteral("Alquiler de sillas"), 150},
                       {QStringLiteral("Flores"), 45},
                       {QStringLiteral("Vajilla"), 30}});
        auto *screen = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy ended(screen, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(screen);
        QVERIFY(ended.wait(10000));
        QCOMPARE(screen->columns(), 2);
        QCOMPARE(shownLabels(screen),
                 (QStringList{QStringLiteral("Alquiler de sillas"), QStringLiteral("Bocaditos"),
                              QStringLiteral("Flores"), QStringLiteral("Hielo"), QStringLiteral("Mozo"),
                              QStringLiteral("taxi"), QStringLiteral("Vajilla")}));
        // Seven tiles make four rows, the last with one tile.
        QTRY_COMPARE(tileRows(screen), 4);
        // The dearest is Alquiler de sillas at 150 and the cheapest Hielo at 10. The order changes
        // at once, with no wait in between, because the tiles already loaded are sorted again.
        screen->setSort(BudgetCatalogScreen::Sort::PriceHigh);
        QCOMPARE(shownLabels(screen).first(), QStringLiteral("Alquiler de sillas"));
        QCOMPARE(shownLabels(screen).last(), QStringLiteral("Hielo"));
        screen->setSort(BudgetCatalogScreen::Sort::PriceLow);
        QCOMPARE(shownLabels(screen).first(), QStringLiteral("Hielo"));
        // At 500 wide the tiles go into one column, so seven tiles make seven rows where there
        // were four. The waits are there because the resize reaches the screen through the event
        // loop.
        window.frame()->window()->resize(500, 700);
        QTRY_COMPARE(screen->columns(), 1);
        QTRY_COMPARE(tileRows(screen), 7);

        // Types into the field instead of calling search(), so the query takes the way a user's
        // would, through the delay after typing and a request to the server.
        QTest::keyClicks(screen->findChild<SearchSortBar *>(QStringLiteral("catalogSearch"))->edit(),
                         QStringLiteral("zzz"));
        QVERIFY(ended.wait(10000));
        auto *noMatch = screen->findChild<EmptyState *>(QStringLiteral("catalogEmpty"));
        QCOMPARE(noMatch->title(), QStringLiteral("No products match"));
        QVERIFY(noMatch->isVisible());
    }

    // The template's price reads money by the one rule: an amount is what a
    // save sends, text that is no amount keeps Save off and says why.
    void templatePriceField_data() { typedMoneyRows(); }
    void templatePriceField() {
        // The sign of the cents tells three cases apart. Above 0 is an amount that can be saved, 0
        // is nothing to save but no mistake either, and below 0 marks text that cannot be read,
        // which brings up the error.
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        ServiceSuggestion item;
        item.label = QStringLiteral("Hielo");
        // The sheet opens with a valid price of 10, so Save being off, or another price being
        // read, must come from the typed text and not from an empty start.
        item.amount = 10_money;
        EditTemplateSheet sheet(api(), item, false);
        sheet.findChild<QLineEdit *>(QStringLiteral("templatePrice"))->setText(typed);
        QCOMPARE(sheet.findChild<QAbstractButton *>(QStringLiteral("saveTemplate"))->isEnabled(), cents > 0);
        QCOMPARE(sheet.findChild<TextField *>(QStringLiteral("templatePriceField"))->error(),
                 cents < 0 ? AppLocalizations::current().unreadableAmount() : QString());
        // Unreadable text gives a price of 0, not the price from before, which is why the negative
        // marker is raised to 0 for the comparison.
        QCOMPARE(sheet.parsedPrice().hundredths(), std::max<qint64>(cents, 0));
    }

    // The sheet: a price read with a comma, Save kept off by a bad name or price, a photo stored at once, delete asked first.
    void templateSheetEdits() {
        freshBook(QStringLiteral("Plantilla editada"));
        teachExpenses({{QStringLiteral("Hielo"), 10}, {QStringLiteral("Taxi"), 25}});
        Gallery::Window window;
        window.show(new QWidget);
        auto *screen = new BudgetCatalogScreen(api(), BudgetCatalogKind::Expense);
        QSignalSpy started(screen, &BudgetCatalogScreen::fetchStarted);
        QSignalSpy ended(screen, &BudgetCatalogScreen::fetchEnded);
        window.navigator()->push(screen);
        QVERIFY(ended.wait(10000));
        // The tiles are in order of name, so the first is Hielo. Its id is kept because the name
        // is changed below and could no longer be used to find the record on the server.
        const ServiceSuggestion ice = screen->ordered().first();
        QTest::mouseClick(visibleChild<QWidget>(screen, QStringLiteral("template_%1").arg(*ice.id)), Qt::LeftButton);
        auto *sheet = qobject_cast<EditTemplateSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        QLineEdit *name = sheet->findChild<QLineEdit *>(QStringLiteral("templateName"));
        QLineEdit *price = sheet->findChild<QLineEdit *>(QStringLiteral("templatePrice"));
        auto *save = sheet->findChild<QAbstractButton *>(QStringLiteral("saveTemplate"));
        QCOMPARE(price->text(), QStringLiteral("10.00"));
        // A zero, an empty field and a text with two commas must each turn Save off. The text is
        // printed on failure, since all three go through the same line.
        for (const QString &bad : {QStringLiteral("0"), QString(), QStringLiteral("1,2,3")}) {
            price->setText(bad);
            QVERIFY2(!save->isEnabled(), qPrintable(bad));
        }
        // A single comma is read as the decimal sign, so "12,5" is 12.5. The name is then made
        // blank with this good price in place, so that Save goes off because of the name alone.
        price->setText(QStringLiteral("12,5"));
        QCOMPARE(sheet->parsedPrice(), 12.5);
        name->setText(QStringLiteral("  "));
        QVERIFY(!save->isEnabled());
        name->setText(QStringLiteral("Hielo en bolsa"));
        QVERIFY(save->isEnabled());

        // The photo goes up and comes off at once, before and without Save.
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("p.png"));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(png));
        QSignalSpy photo(sheet, &EditTemplateSheet::photoDone);
        sheet->usePhoto(png);
        // Read before the event loop runs again, so it shows that the upload has started and is
        // still under way when usePhoto() returns.
        QVERIFY(sheet->isPhotoBusy());
        QVERIFY(photo.wait(10000));
        QVERIFY(sheet->imageUrl());
        QCOMPARE(sheet->findChild<CatalogPhotoField *>(QStringLiteral("templatePhoto"))->preview(),
                 CatalogPhotoField::Preview::Server);
        // Looks at the server's own record while Save has not been pressed. Closing the sheet
        // without saving would therefore not undo a change of photo.
        QVERIFY(serverExpense(*ice.id).imageUrl);
        sheet->removePhoto();
        QVERIFY(photo.wait(10000));
        QVERIFY(!sheet->imageUrl());
        QVERIFY(!serverExpense(*ice.id).imageUrl);
        // Puts the photo back after the removal, so that the save below has one to keep.
        sheet->usePhoto(png);
        QVERIFY(photo.wait(10000));

        // Saving closes the sheet and fetches the same query again, with the spinner.
        const int fetches = started.count();
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QCOMPARE(started.count(), fetches + 1);
        QTRY_COMPARE(window.toastText(), QStringLiteral("Saved"));
        QCOMPARE(shownLabels(screen), (QStringList{QStringLiteral("Hielo en bolsa"), QStringLiteral("Taxi")}));
        const ServiceSuggestion stored = serverExpense(*ice.id);
        QCOMPARE(stored.amount, 12.5_money);
        // The save sends a new name and price, and the photo stored earlier must still be there
        // afterwards.
        QVERIFY(stored.imageUrl);

        // Delete asks with the name; Cancel keeps it, Delete removes it.
        screen->edit(screen->ordered().first());
        // The first sheet closed on saving, so this is a new one, and the name, price and save
        // pointers from above belong to the old sheet and must not be used any more.
        sheet = qobject_cast<EditTemplateSheet *>(window.navigator()->topRoute());
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTemplate")), Qt::LeftButton);
        QWidget *ask = window.navigator()->topRoute();
        bool titled = false;
        // Looks through all the labels for the name, so the check does not depend on where the
        // question places it. By now the name is the new one, as stored by the save.
        for (QLabel *l : ask->findChildren<QLabel *>())
            titled = titled || l->text() == QStringLiteral("Hielo en bolsa");
        QVERIFY(titled);
        // Closing the question this way stands for Cancel: the sheet must still be there
        // underneath and nothing may have been deleted.
        window.navigator()->pop();
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("deleteTemplate")), Qt::LeftButton);
        ask = window.navigator()->topRoute();
        // Finds the button by its caption within the question only, so the sheet's own delete
        // button is not clicked a second time.
        for (QAbstractButton *b : ask->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Delete"))
                QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QTRY_COMPARE(window.toastText(), QStringLiteral("Removed from catalog"));
        QCOMPARE(shownLabels(screen), QStringList{QStringLiteral("Taxi")});
    }
};

// Supplies main() with the application object that widgets need. The include below it brings in
// the generated code for the test class, which is needed here because the class is declared in a
// source file and not in a header.
QTEST_MAIN(QuotesListTest)
#include "tst_quotes_list.moc"
