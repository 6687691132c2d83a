// Sharing into the app with the real share sheet and new-entry screen against
// the stand-in server: the sheet offers the chosen book's categories and
// grows its book list with the number of books; a shared file ends as an
// entry of the chosen book while the active book comes back.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/fault_proxy.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "app/app_routes.h"
#include "core/preferences.h"
#include "l10n/locale_controller.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/share/share_target_sheet.h"
#include "shell/app_lock.h"
#include "shell/outbox.h"
#include "shell/shared_intake.h"
#include "ui/auto_paging.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

// Keeps the order of the list, so the comparisons below check the order of the categories as well
// as their names.
QStringList names(const QList<Category> &categories) {
    QStringList out;
    for (const Category &c : categories)
        out << c.name;
    return out;
}

// Posts straight to the server with the account's token, past the client under test, and names the
// book explicitly, so it works before any sign-in. A reply without an id gives 0, because
// toInteger() falls back to 0.
qint64 addCategory(ServerFixture &server, const ServerFixture::Account &account, qint64 bookId, const QString &name) {
    return server.call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), name}}, account.token, bookId)
        .json.value(QStringLiteral("id"))
        .toInteger();
}

// A missing button fails the running test and is reported by its object name, but QVERIFY2 returns
// only from this helper, so the calling test carries on with its next line.
void click(QWidget *root, const QString &name) {
    auto *button = root->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// An account with "Casa" (PEN; Comida, Transporte) and "Taller" (USD;
// Repuestos), signed in on the shared client with "Casa" active.
struct TwoBooks {
    ServerFixture server;
    ServerFixture::Account account;
    qint64 casa = 0, taller = 0, repuestos = 0;

    // Books and categories are created on the server before the client signs in. Casa is then made
    // active explicitly, since the tests compare the active book with it. The result of signIn()
    // isn't checked here, so a failed sign-in shows only in a later check.
    TwoBooks() {
        account = server.signUp(QStringLiteral("Casa"), QStringLiteral("PEN"));
        casa = account.bookId;
        addCategory(server, account, casa, QStringLiteral("Comida"));
        addCategory(server, account, casa, QStringLiteral("Transporte"));
        taller = server.createBook(account.token, QStringLiteral("Taller"), QStringLiteral("USD"));
        repuestos = addCategory(server, account, taller, QStringLiteral("Repuestos"));
        AppSession::signIn(server, account.email, account.password);
        ApiService::instance().session().setActiveIssueToTrack(casa);
    }
    // The body runs before the members are destroyed, so the server still exists while the shared
    // session logs out. The base address is set again last because it is global and some tests
    // point it elsewhere, which would otherwise carry over into the next test.
    ~TwoBooks() {
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests({});
    }
};

// Shows a window with a blank base page and opens the sheet over it through that window's
// navigator. The callback captures this, so the object has to stay where it was built.
struct OpenSheet {
    Gallery::Window window;
    ShareTargetSheet *sheet = nullptr;
    // The outer optional tells whether the callback has run, the inner one whether it brought an
    // answer. Empty outside means still waiting; set outside but empty inside means the sheet
    // ended without a choice.
    std::optional<std::optional<ShareAnswer>> answer;

    explicit OpenSheet(bool isText = false) {
        auto *base = new QWidget;
        window.show(base);
        sheet = static_cast<ShareTargetSheet *>(ShareTargetSheet::ask(
            AppSession::api(), AppSession::session(), window.navigator(), isText, base, [this](std::optional<ShareAnswer> a) { answer = a; }));
    }
};

} // namespace

// The tests share the process-wide ApiService and Outbox, so each builds its own TwoBooks first.
// Being declared first it is destroyed last, after the sheets and windows that use the session.
class TestShare : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("es"));
    }

    // The sheet offers the categories of the book chosen in it, never the
    // active book's for another book, and answers with the chosen book and category.
    void offersTheChosenBooksCategories() {
        TwoBooks books;
        QVERIFY(ApiService::instance().session().isSignedIn());
        OpenSheet open;
        QTRY_VERIFY(!open.sheet->isLoadingCategories());
        QCOMPARE(names(open.sheet->loadedCategories()), (QStringList{QStringLiteral("Comida"), QStringLiteral("Transporte")}));
        click(open.sheet, QStringLiteral("shareBook_%1").arg(books.taller));
        QCOMPARE(open.sheet->chosenIssueToTrackId(), std::optional<qint64>(books.taller));
        // Checked without waiting: Casa's categories must be gone as soon as the other book is
        // clicked, not only once the new ones have arrived.
        QVERIFY(open.sheet->loadedCategories().isEmpty());
        QTRY_VERIFY(!open.sheet->isLoadingCategories());
        QCOMPARE(names(open.sheet->loadedCategories()), QStringList{QStringLiteral("Repuestos")});
        click(open.sheet, QStringLiteral("shareCategory_%1").arg(books.repuestos));
        QCOMPARE(open.sheet->chosenCategoryId(), std::optional<qint64>(books.repuestos));
        click(open.sheet, QStringLiteral("shareIncome"));
        QTRY_VERIFY(open.answer.has_value());
        // The line before proves that the callback ran; this one proves that it carried an answer,
        // which the double dereference below needs.
        QVERIFY(open.answer->has_value());
        const ShareAnswer answer = **open.answer;
        QCOMPARE(answer.type, TxnType::Income);
        QCOMPARE(answer.issueToTrackId, std::optional<qint64>(books.taller));
        QCOMPARE(answer.categoryId, std::optional<qint64>(books.repuestos));
        QVERIFY(!answer.useAssistant);
        // The sheet itself switches nothing.
        QCOMPARE(ApiService::instance().session().activeIssueToTrackId(), std::optional<qint64>(books.casa));
    }

    // When the chosen book's categories cannot be loaded, none are offered
    // (not the previous book's), and a category chip toggles off again.
    void failedLoadOffersNoCategories() {
        TwoBooks books;
        OpenSheet open;
        QTRY_COMPARE(open.sheet->loadedCategories().size(), 2);
        const qint64 comida = open.sheet->loadedCategories().first().id;
        click(open.sheet, QStringLiteral("shareCategory_%1").arg(comida));
        click(open.sheet, QStringLiteral("shareCategory_%1").arg(comida));
        QVERIFY(!open.sheet->chosenCategoryId());
        // The address changes only after Casa's two categories have loaded, so just the load for
        // Taller fails and a leftover list from Casa would be noticed.
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        click(open.sheet, QStringLiteral("shareBook_%1").arg(books.taller));
        // The loading state has to end on failure too, otherwise this wait times out.
        QTRY_VERIFY(!open.sheet->isLoadingCategories());
        QVERIFY(open.sheet->loadedCategories().isEmpty());
        QVERIFY(open.sheet->findChild<QWidget *>(QStringLiteral("shareCategories"))->isHidden());
    }

    // One book: no book section; from 9 books a search that also matches the
    // currency; 14 books show 10 and a footer.
    void bookListFollowsTheBooks() {
        TwoBooks books;
        ApiService &api = ApiService::instance();
        {
            OpenSheet open;
            // isHidden() reports the widget's own hidden state and doesn't depend on whether its
            // parents are on screen, as isVisible() would.
            QVERIFY(!open.sheet->findChild<QWidget *>(QStringLiteral("shareBooks"))->isHidden());
            QVERIFY(open.sheet->findChild<QWidget *>(QStringLiteral("shareSearch"))->isHidden());
        }
        {
            // This second account has a single book. The scope closes its sheet before the twelve
            // extra books are added to the first account.
            const auto solo = books.server.signUp(QStringLiteral("Solo"));
            QVERIFY(AppSession::signIn(books.server, solo.email, solo.password));
            OpenSheet open;
            QVERIFY(open.sheet->findChild<QWidget *>(QStringLiteral("shareBooks"))->isHidden());
            QVERIFY(AppSession::signIn(books.server, books.account.email, books.account.password));
            api.session().setActiveIssueToTrack(books.casa);
        }
        // Creates "Libro 00" to "Libro 11". The indexes 0, 3, 6 and 9 get EUR and the other eight
        // PEN, so with Casa and Taller there are 14 books, four of them in EUR.
        for (int i = 0; i < 12; ++i)
            books.server.createBook(books.account.token, QStringLiteral("Libro %1").arg(i, 2, 10, QLatin1Char('0')),
                                    i % 3 ? QStringLiteral("PEN") : QStringLiteral("EUR"));
        // The books were created behind the client's back, so its session knows them only after
        // this refresh. The result is tested for being present before ok() is read.
        auto refreshed = AppSession::await<void>(
            [&](QObject *ctx, Callback<void> cb) { return api.refreshIssuesToTrack(ctx, std::move(cb)); });
        QVERIFY(refreshed && refreshed->ok());
        QCOMPARE(api.session().issuesToTrack().size(), 14);
        OpenSheet open;
        auto *search = open.sheet->findChild<SearchSortBar *>(QStringLiteral("shareSearch"));
        QVERIFY(!search->isHidden());
        QCOMPARE(open.sheet->matching().first().id, books.casa);
        QCOMPARE(open.sheet->paging()->shownCount(), 10);
        QVERIFY(open.sheet->findChild<ShowMoreFooter *>(QStringLiteral("showMoreFooter")));
        // No book has EUR in its name, so the four matches can come only from the currency. The
        // spaces around the word must not spoil the match.
        QTest::keyClicks(search->edit(), QStringLiteral(" EUR "));
        QCOMPARE(open.sheet->matching().size(), 4);
        // Four matches fit into the ten shown. findChild() finds hidden widgets as well, so the
        // footer must be gone from the sheet, not merely hidden.
        QVERIFY(!open.sheet->findChild<ShowMoreFooter *>(QStringLiteral("showMoreFooter")));
    }

    // A shared file goes through the sheet and the new-entry screen into the
    // chosen book, with the file attached; the active book comes back and the
    // intake counts one entry.
    void sharedFileBecomesAnEntry() {
        TwoBooks books;
        QTemporaryDir dir;
        const QString receipt = dir.filePath(QStringLiteral("factura.pdf"));
        {
            // The scope closes the file, which writes its buffered bytes to disk before the intake
            // is given the path.
            QFile f(receipt);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n%%EOF\n");
        }
        QTemporaryDir lockDir;
        Preferences prefs(lockDir.path());
        AppLock lock(prefs);
        SharedIntake intake(ApiService::instance(), lock);
        // Registered before start(), and the window is already shown, because the sheet is
        // expected on top as soon as start() returns; the cast below doesn't wait.
        registerShareIntake(AppSession::api(), AppSession::session(), intake);
        Gallery::Window window;
        window.show(new QWidget);
        intake.start({SharedItems::fileItem(receipt)});
        auto *sheet = qobject_cast<ShareTargetSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        click(sheet, QStringLiteral("shareBook_%1").arg(books.taller));
        QTRY_VERIFY(!sheet->isLoadingCategories());
        click(sheet, QStringLiteral("shareCategory_%1").arg(books.repuestos));
        click(sheet, QStringLiteral("shareExpense"));
        AddTransactionScreen *screen = nullptr;
        // Each poll repeats the cast and assigns screen, so the wait ends once the new-entry
        // screen is the current page and leaves the pointer set.
        QTRY_VERIFY((screen = qobject_cast<AddTransactionScreen *>(window.navigator()->currentPage())));
        QCOMPARE(ApiService::instance().session().activeIssueToTrackId(), std::optional<qint64>(books.taller));
        // Compared in canonical form, with links resolved, since the temporary directory may
        // itself be reached through a link.
        QCOMPARE(screen->attachmentPath(), std::optional<QString>(QFileInfo(receipt).canonicalFilePath()));
        QCOMPARE(screen->categoryId(), std::optional<qint64>(books.repuestos));
        QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("amountInput")), QStringLiteral("18.50"));
        click(screen, QStringLiteral("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(intake.recorded(), 1, 10000);
        // No further wait here: Casa must be active again by the time the intake has counted the
        // entry.
        QCOMPARE(ApiService::instance().session().activeIssueToTrackId(), std::optional<qint64>(books.casa));
        const auto listed = books.server.call("GET", QStringLiteral("/api/transactions"), {}, books.account.token,
                                              books.taller);
        const QJsonArray items = listed.json.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].toObject().value(QStringLiteral("amount")).toDouble(), 18.5);
        QCOMPARE(items[0].toObject().value(QStringLiteral("categoryId")).toInteger(), books.repuestos);
    }

    // A relay drops the answers after the server committed: the shared entry
    // is queued for the chosen book under the id it was sent with, and the
    // outbox flush leaves exactly one entry in that book.
    void lostAnswerRecordsOnce() {
        TwoBooks books;
        QTemporaryDir dir;
        const QString receipt = dir.filePath(QStringLiteral("ticket.pdf"));
        {
            QFile f(receipt);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n%%EOF\n");
        }
        FaultProxy relay(books.server.port());
        QVERIFY(relay.start());
        // The policy reads this flag by reference on every request, so the test can turn the fault
        // off later without installing a new policy.
        std::atomic<bool> dropping = true;
        // Only POST requests under the transactions path lose their answer. Loading categories and
        // other requests pass untouched, so the flow reaches the save step normally.
        relay.setPolicy([&dropping](const FaultProxy::Request &r) {
            return dropping && r.method == "POST" && r.path.startsWith("/api/transactions")
                       ? FaultProxy::Fault::DropAnswer
                       : FaultProxy::Fault::None;
        });
        // Sign-in and setup went to the server directly; from here on the client talks through the
        // relay.
        config::setBackendBaseUrlForTests(relay.baseUrl());
        QTemporaryDir lockDir;
        Preferences prefs(lockDir.path());
        AppLock lock(prefs);
        SharedIntake intake(ApiService::instance(), lock);
        registerShareIntake(AppSession::api(), AppSession::session(), intake);
        Gallery::Window window;
        window.show(new QWidget);
        intake.start({SharedItems::fileItem(receipt)});
        auto *sheet = qobject_cast<ShareTargetSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        click(sheet, QStringLiteral("shareBook_%1").arg(books.taller));
        QTRY_VERIFY(!sheet->isLoadingCategories());
        click(sheet, QStringLiteral("shareExpense"));
        AddTransactionScreen *screen = nullptr;
        QTRY_VERIFY((screen = qobject_cast<AddTransactionScreen *>(window.navigator()->currentPage())));
        QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("amountInput")), QStringLiteral("7.25"));
        click(screen, QStringLiteral("saveButton"));
        // The count must reach one although no answer arrived, so a queued entry counts as
        // recorded.
        QTRY_COMPARE_WITH_TIMEOUT(intake.recorded(), 1, 15000);
        // At least one, as the client may send more than once before it queues the entry. Zero
        // would mean that the fault never happened and the test proved nothing.
        QVERIFY(relay.applied()[FaultProxy::Fault::DropAnswer] >= 1);

        Outbox &outbox = Outbox::instance();
        QCOMPARE(outbox.queue().size(), 1);
        QCOMPARE(outbox.queue().first().issueToTrackId, books.taller);
        // Kept before the flush, which empties the queue, to compare with the id stored on the
        // server.
        const QString id = outbox.queue().first().clientUuid;
        // Must come before flush(), or the answer to the resend would be dropped as well.
        dropping = false;
        bool done = false;
        outbox.flush([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(outbox.queue().isEmpty());
        const QJsonArray items = books.server.call("GET", QStringLiteral("/api/transactions"), {}, books.account.token,
                                                   books.taller)
                                     .json.value(QStringLiteral("items"))
                                     .toArray();
        // The server already stored the entry when its answer was lost, and the flush sends it
        // again. A second item here would mean that the resend was taken for a new entry despite
        // the same clientUuid.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].toObject().value(QStringLiteral("clientUuid")).toString(), id);
        QCOMPARE(items[0].toObject().value(QStringLiteral("amount")).toDouble(), 7.25);
    }
};

// Supplies main(), which creates the application object and runs the private slots. The moc output
// is included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestShare)
#include "tst_share.moc"
