// The sales-tax screens of a United States book against the stand-in (rates
// saved, the counter's state, the ZIP lookup, a member refused) and a
// scripted backend (what a save sends, an exact lookup), the report's range
// and export, and the range dialog.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/private_files.h"
#include "l10n/locale_controller.h"
#include "screens/tax/sales_tax_report_screen.h"
#include "screens/tax/sales_tax_screen.h"
#include "screens/tax/state_picker_sheet.h"
#include "ui/date_range_dialog.h"
#include "ui/kit/list_row.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/navigator.h"
#include "ui/share_sheet.h"
#include "ui/toast.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <httplib.h>

namespace {

Toast *shownToast(const Gallery::Window &window) {
    for (Toast *t : window.navigator()->window()->findChildren<Toast *>())
        if (t->isVisible())
            return t;
    return nullptr;
}

struct Scripted {
    ScriptServer script;
    QString before;
    Scripted() : before(config::backendBaseUrl()) {
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
};

template <typename Screen>
struct Host : ScreenHost<Screen> {
    explicit Host(Screen *page) : ScreenHost<Screen>(page, Gallery::kDesktop) { this->waitLoaded(); }
};

const char *const kSettings = R"({"collecting":true,"homeState":"TX","items":[{"state":"TX","rate":8.25,"note":"Austin"}],
    "baseRates":{"TX":6.25,"WA":6.5},"lookupAvailable":true,"address":{"street":"210 Congress Ave","city":"Austin","postalCode":"78701"}})";

} // namespace

class TaxSalesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_owner;

    // A fresh United States book of the account, made the active one.
    qint64 usBook(const QJsonObject &settings = {}) {
        const qint64 book = m_server->createBook(m_owner.token, QStringLiteral("Cafe"), QStringLiteral("USD"));
        QJsonObject patch{{"country", "US"}, {"timezone", "America/Chicago"}};
        for (auto it = settings.begin(); it != settings.end(); ++it)
            patch.insert(it.key(), it.value());
        m_server->call("PATCH", "/api/issue-to-track", patch, m_owner.token, book);
        AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        AppSession::session().setActiveIssueToTrack(book);
        return book;
    }
    SalesTaxSettings stored(qint64 book) {
        const JsonDocument doc = JsonDocument::parse(
            m_server->call("GET", "/api/issue-to-track/sales-tax", {}, m_owner.token, book).body);
        return SalesTaxSettings::fromJson(doc.root().toObject());
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        m_owner = m_server->signUp(QStringLiteral("Cafe"));
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
    }

    void init() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        Clock::setFixed(std::nullopt);
    }

    // A rate is shown and prefilled in its shortest form, a whole one with ".0"; a typed one reads "," as ".".
    void rateTexts_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 7.0 << "7.0";
        QTest::newRow("half") << 6.5 << "6.5";
        QTest::newRow("two decimals") << 8.25 << "8.25";
        QTest::newRow("three decimals") << 6.625 << "6.625";
        QTest::newRow("zero") << 0.0 << "0.0";
    }
    void rateTexts() {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QCOMPARE(SalesTaxScreen::rateText(rate), text);
        QCOMPARE(SalesTaxScreen::typedRate(text), std::optional<double>(rate));
        QCOMPARE(SalesTaxScreen::typedRate(QString(text).replace('.', ',')), std::optional<double>(rate));
    }

    // Adding the first state: the picker lists unused states in order with their base rate, the dialog starts at
    // the base rate, and the first rate saved with no counter's state makes its state the counter's.
    void firstRateBecomesTheCounters() {
        const qint64 book = usBook({{"collectsSalesTax", true}});
        Host<SalesTaxScreen> host(new SalesTaxScreen(AppSession::api(), AppSession::session()));
        QVERIFY(host.screen->findChild<QWidget *>("salesTaxNoRates")->isVisibleTo(host.screen));
        QVERIFY(!host.screen->findChild<QWidget *>("salesTaxHomeState")->isVisibleTo(host.screen));
        // The counter's state comes in its own room: the address fields stay where they were.
        letLayoutsRun();
        const QStringList below{"salesTaxStreetField", "salesTaxCityField", "salesTaxLookup"};
        auto places = [&] {
            QList<QRect> out;
            for (const QString &name : below)
                out << WindowInput::placeOf(host.screen->findChild<QWidget *>(name));
            return out;
        };
        QVERIFY(host.screen->findChild<QWidget *>("salesTaxStreetField")->isVisible());
        // A book with no rate keeps no empty room for the counter's state.
        const QList<QRect> empty = places();
        QCOMPARE(host.screen->addableStates().size(), 51);
        QCOMPARE(host.screen->addableStates().mid(0, 3), (QStringList{"AK", "AL", "AR"}));

        QTest::mouseClick(host.screen->findChild<QWidget *>("salesTaxAdd"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<StatePickerSheet *>(host.top()));
        auto *tx = host.top()->findChild<ListRow *>("state_TX");
        QVERIFY(tx);
        // Typing the code goes to its row, scrolled into view, and Enter picks it.
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), "tx");
        QCOMPARE(QApplication::focusWidget(), tx);
        QWidget *view = tx->parentWidget();
        while (view && !qobject_cast<QScrollArea *>(view))
            view = view->parentWidget();
        QVERIFY(view);
        view = static_cast<QScrollArea *>(view)->viewport();
        QVERIFY(view->rect().contains(QRect(tx->mapTo(view, QPoint(0, 0)), tx->size())));
        QTest::keyClick(tx, Qt::Key_Return);
        QTRY_COMPARE(host.top()->objectName(), QStringLiteral("salesTaxRateDialog"));
        auto *rate = host.top()->findChild<QLineEdit *>("salesTaxRateInput");
        QCOMPARE(rate->text(), QStringLiteral("6.25"));
        rate->clear();
        QTest::keyClicks(rate, "8,25");
        QTest::keyClick(rate, Qt::Key_Return);
        // The row's room is made as the dialog closes, before the answer comes:
        // only the layouts run here (each pass may ask for another), not the
        // reply.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(!host.screen->findChild<QWidget *>("salesTaxHomeState")->isVisible());
        const QList<QRect> before = places();
        QCOMPARE_GT(before.first().top(), empty.first().top());
        QTRY_VERIFY_WITH_TIMEOUT(host.screen->findChild<QWidget *>("salesTaxRate_TX"), 5000);
        QTRY_VERIFY(host.screen->findChild<StatusPill *>("salesTaxCounterPill"));
        letLayoutsRun();
        QVERIFY(host.screen->findChild<QWidget *>("salesTaxHomeState")->isVisible());
        QCOMPARE(places(), before);
        const SalesTaxSettings saved = stored(book);
        QCOMPARE(saved.homeState, std::optional<QString>("TX"));
        QCOMPARE(saved.items.first().rate, 8.25);
        QVERIFY(!saved.items.first().note);
        QVERIFY(!host.screen->addableStates().contains("TX"));
    }

    // What a save sends: the typed rate with "," as ".", a blank note as null; an empty or unreadable rate sends nothing.
    void rateDialogSends() {
        Scripted scripted;
        scripted.script.on("GET", "/api/issue-to-track/sales-tax", ScriptServer::reply(200, kSettings));
        scripted.script.on("PUT", "/api/issue-to-track/sales-tax/TX",
                           ScriptServer::reply(200, R"({"state":"TX","rate":8.5,"note":null})"));
        Host<SalesTaxScreen> host(new SalesTaxScreen(AppSession::api(), AppSession::session()));
        auto answer = [&](const QString &rate, const QString &note) {
            host.screen->editRate(host.screen->settings()->items.first());
            QTRY_COMPARE(host.top()->objectName(), QStringLiteral("salesTaxRateDialog"));
            auto *rateEdit = host.top()->findChild<QLineEdit *>("salesTaxRateInput");
            QCOMPARE(rateEdit->text(), QStringLiteral("8.25"));
            rateEdit->clear();
            QTest::keyClicks(rateEdit, rate);
            auto *noteEdit = host.top()->findChild<QLineEdit *>("salesTaxNoteInput");
            noteEdit->clear();
            QTest::keyClicks(noteEdit, note);
            QTest::mouseClick(host.top()->findChild<QWidget *>("salesTaxRateSave"), Qt::LeftButton);
            letLayoutsRun(200);
        };
        answer(QString(), QStringLiteral("x"));
        answer(QStringLiteral("ocho"), QString());
        int puts = 0;
        for (const auto &seen : scripted.script.seen())
            puts += seen.method == "PUT";
        QCOMPARE(puts, 0);
        answer(QStringLiteral("8,5"), QStringLiteral("   "));
        QTRY_COMPARE(scripted.script.last().method, QByteArray("GET"));
        for (const auto &seen : scripted.script.seen())
            if (seen.method == "PUT")
                QCOMPARE(QJsonDocument::fromJson(seen.body).object(),
                         (QJsonObject{{"rate", 8.5}, {"note", QJsonValue()}}));
    }

    // The stand-in reads only the ZIP: its answer stays 8 seconds with the second line; an exact one 4 seconds.
    void lookupSnackBars() {
        usBook({{"salesTaxPostalCode", "78701"}});
        // The account speaks the screen's language, as the app keeps it.
        QCOMPARE(m_server->call("PATCH", "/api/profile", {{"locale", "en"}}, m_owner.token).status, 200);
        const auto spanishAgain = qScopeGuard([this] {
            m_server->call("PATCH", "/api/profile", {{"locale", "es"}}, m_owner.token);
        });
        {
            Host<SalesTaxScreen> host(new SalesTaxScreen(AppSession::api(), AppSession::session()));
            QTest::mouseClick(host.screen->findChild<QWidget *>("salesTaxLookup"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!host.screen->isLookingUp(), 5000);
            QCOMPARE(host.window.toastText(), QStringLiteral("TX: 6.25% at your address · state base rate, stand-in\n"
                                                            "Only the ZIP matched, not the street. Check the rate — a "
                                                            "city can span two."));
            QCOMPARE(shownToast(host.window)->durationMs(), 8000);
        }
        Scripted scripted;
        scripted.script.on("GET", "/api/issue-to-track/sales-tax", ScriptServer::reply(200, kSettings));
        scripted.script.on("PATCH", "/api/issue-to-track", ScriptServer::reply(200, R"({"id":1,"name":"Cafe"})"));
        scripted.script.on("POST", "/api/issue-to-track/sales-tax/lookup",
                           ScriptServer::reply(200, R"({"state":"TX","rate":8.25,"exact":true,"source":"Avalara"})"));
        Host<SalesTaxScreen> host(new SalesTaxScreen(AppSession::api(), AppSession::session()));
        QTest::mouseClick(host.screen->findChild<QWidget *>("salesTaxLookup"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!host.screen->isLookingUp(), 5000);
        QCOMPARE(host.window.toastText(), QStringLiteral("TX: 8.25% at your address · Avalara"));
        QCOMPARE(shownToast(host.window)->durationMs(), 4000);
        // The lookup stores the address first, with the counter's state.
        for (const auto &seen : scripted.script.seen())
            if (seen.method == "PATCH")
                QCOMPARE(QJsonDocument::fromJson(seen.body).object().value("salesTaxState").toString(),
                         QStringLiteral("TX"));
    }

    // A reload writes the stored address back over typing not saved; a member is refused by the stand-in and told so.
    void reloadAndMember() {
        const qint64 book = usBook({{"salesTaxStreet", "210 Congress Ave"}});
        {
            Host<SalesTaxScreen> host(new SalesTaxScreen(AppSession::api(), AppSession::session()));
            auto *street = host.screen->findChild<QLineEdit *>("salesTaxStreet");
            QTest::keyClicks(street, " typed");
            host.screen->load();
            QTRY_COMPARE(street->text(), QStringLiteral("210 Congress Ave"));
        }
        const ServerFixture::Account member = m_server->signUp(QStringLiteral("Otra"));
        m_server->addMember(book, member.userId, false);
        QVERIFY(AppSession::signIn(*m_server, member.email, member.password));
        AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        AppSession::session().setActiveIssueToTrack(book);
        {
            Host<SalesTaxScreen> host(new SalesTaxScreen(AppSession::api(), AppSession::session()));
            host.screen->editRate(SalesTaxRate{"WA", 6.5, std::nullopt});
            QTRY_COMPARE(host.top()->objectName(), QStringLiteral("salesTaxRateDialog"));
            QTest::mouseClick(host.top()->findChild<QWidget *>("salesTaxRateSave"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!host.window.toastText().isEmpty(), 5000);
            QVERIFY(stored(book).items.isEmpty());
        }
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
    }

    // ---- The report -----------------------------------------------------------------

    // Opened on 15 May it covers 1 April to that day; a picked March is the file's name too, and an empty report
    // still exports the server's bytes as they came. The days are the book's (Chicago), not the computer's.
    void reportRangeAndExport() {
        usBook();
        const QTimeZone chicago("America/Chicago");
        Clock::setFixed(QDateTime(QDate(2025, 5, 15), QTime(10, 30), chicago));
        Scripted scripted;
        scripted.script.on("GET", "/api/reports/sales-tax", [](const httplib::Request &req, httplib::Response &res) {
            if (req.get_param_value("format") == "csv")
                res.set_content("day,number\r\n", "text/csv");
            else
                res.set_content(R"({"items":[],"totals":{"grossSales":0,"taxCollected":0,"sales":0}})",
                                "application/json");
        });
        Host<SalesTaxReportScreen> host(new SalesTaxReportScreen(AppSession::api()));
        QCOMPARE(scripted.script.last().param("from"), QStringLiteral("2025-04-01"));
        QCOMPARE(scripted.script.last().param("to"), QStringLiteral("2025-05-15"));
        QVERIFY(host.screen->findChild<QWidget *>("salesTaxReportEmpty")->isVisibleTo(host.screen));
        QVERIFY(!host.screen->findChild<QWidget *>("salesTaxTotals")->isVisibleTo(host.screen));

        host.screen->setRange(QDate(2025, 3, 1), QDate(2025, 3, 31));
        QTRY_VERIFY(!host.screen->isLoading());
        QWidget *exportButton = host.screen->findChild<QWidget *>("salesTaxExport");
        QVERIFY(exportButton->isEnabled());
        QTest::mouseClick(exportButton, Qt::LeftButton);
        ShareSheet *share = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((share = host.window.navigator()->findChild<ShareSheet *>()), 5000);
        QCOMPARE(share->findChild<QLabel *>("shareFileName")->text(), QStringLiteral("sales-20250301-20250331.csv"));
        QCOMPARE(scripted.script.last().param("from"), QStringLiteral("2025-03-01"));
        QFile written(PrivateFiles::downloadFolder() + QStringLiteral("/sales-20250301-20250331.csv"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("day,number\r\n"));

        // 22:00 on 30 June in the book is 1 July in UTC and further east: still the second quarter.
        Clock::setFixed(QDateTime(QDate(2025, 6, 30), QTime(22, 0), chicago));
        Host<SalesTaxReportScreen> late(new SalesTaxReportScreen(AppSession::api()));
        QCOMPARE(scripted.script.last().param("from"), QStringLiteral("2025-04-01"));
        QCOMPARE(scripted.script.last().param("to"), QStringLiteral("2025-06-30"));
    }

    // Two clicks make the range, either way round; a day outside the selectable span is not taken.
    void rangeDialog() {
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        std::optional<DateRangeDialog::Range> picked;
        DateRangeDialog::pick(base, {QDate(2025, 4, 1), QDate(2025, 5, 15)}, QDate(2020, 1, 1), QDate(2025, 5, 16),
                              base, [&picked](auto r) { picked = r; });
        auto *dialog = qobject_cast<DateRangeDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        QCOMPARE(dialog->startDay(), QDate(2025, 4, 1));
        dialog->choose(QDate(2025, 3, 31));
        QVERIFY(!dialog->endDay().isValid());
        QVERIFY(!dialog->findChild<QWidget *>("dateRangeOk")->isEnabled());
        dialog->choose(QDate(2025, 6, 1));
        QVERIFY(!dialog->endDay().isValid());
        dialog->choose(QDate(2025, 3, 1));
        QCOMPARE(dialog->startDay(), QDate(2025, 3, 1));
        QCOMPARE(dialog->endDay(), QDate(2025, 3, 31));
        QCOMPARE(dialog->calendar()->minimumDate(), QDate(2020, 1, 1));
        QTest::mouseClick(dialog->findChild<QWidget *>("dateRangeOk"), Qt::LeftButton);
        QTRY_VERIFY(picked.has_value());
        QCOMPARE(*picked, DateRangeDialog::Range(QDate(2025, 3, 1), QDate(2025, 3, 31)));
    }
};

QTEST_MAIN(TaxSalesTest)
#include "tst_tax_sales.moc"
