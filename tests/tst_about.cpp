// The about page against the stand-in server: the version and its notice, the
// maker's card with its contact links in their safe forms, copying a detail,
// the cached answer offline and the failed loads with their retry.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/haptics_recorder.h"
#include "support/script_server.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "l10n/build_info.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "screens/account/about_screen.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/text_label.h"
#include "ui/long_press.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace {

constexpr auto kFullCard = R"({"company":{"name":"Norte Digital S.A.C.","ruc":"20601234567","ceo":"Lucía Ramos",)"
                           R"("phone":" +51 1 234 5678 ","email":"hola@norte.pe","address":"Lima, Perú",)"
                           R"("website":"https://norte.pe"}})";

QString textOf(QWidget *root, const char *name) {
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

bool shown(QWidget *root, const char *name) {
    auto *w = root->findChild<QWidget *>(QString::fromLatin1(name));
    return w && w->isVisibleTo(root);
}

struct RecordedLinks {
    QList<QUrl> opened;
    RecordedLinks() {
        UrlOpener::setLauncher([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    ~RecordedLinks() { UrlOpener::setLauncher({}); }
};

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;

    void writeData(const char *name, const QByteArray &json) {
        QFile file(QDir(m_server->dataDir()).filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    // The page pushed over a first page, loaded.
    AboutScreen *open(Gallery::Window &window) {
        auto *first = new QWidget;
        window.show(first);
        auto *screen = new AboutScreen(AppSession::api());
        window.navigator()->push(screen, first);
        if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
        const auto account = m_server->signUp(QStringLiteral("Bodega Rosa"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(*m_server, account.email, account.password));
    }
    void init() {
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        LocaleController::instance().setCode(QStringLiteral("en"));
        AboutScreen::setVersionLookup([] { return AboutScreen::InstalledVersion{QStringLiteral("1.4.2"), QStringLiteral("37")}; });
        QFile::remove(QDir(m_server->dataDir()).filePath(QStringLiteral("about.json")));
        QFile::remove(QDir(m_server->dataDir()).filePath(QStringLiteral("version.json")));
    }
    void cleanupTestCase() {
        AboutScreen::setVersionLookup({});
        config::setBackendBaseUrlForTests({});
    }

    // Legal-form words never make initials; nothing left gives "?".
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words and a form") << "North Star Trading LLC" << "NS";
        QTest::newRow("lower case, form only after") << "acme inc" << "A";
        QTest::newRow("dotted form between") << "Comercial S.A.C. Norte" << "CN";
        QTest::newRow("form in capitals only") << "SAC" << "?";
        QTest::newRow("every form") << "sa s.a. srl eirl Inc LLC" << "?";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("runs of white space") << "  lucía \t ramos  " << "LR";
        QTest::newRow("letter outside the basic plane") << QString::fromUtf8("𝐀rte Norte") << QString::fromUtf8("𝐀N");
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(AboutScreen::makerInitials(name), initials);
    }

    // The notice is a plain prefix test of the label, not a comparison of versions.
    void newVersionNotice_data() {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("offered");
        QTest::newRow("same") << "1.4.2" << false;
        QTest::newRow("prefix") << "1.4" << false;
        QTest::newRow("newer") << "1.4.3" << true;
        QTest::newRow("older still shows") << "1.3.9" << true;
        QTest::newRow("none named") << "" << false;
    }
    void newVersionNotice() {
        QFETCH(QString, latest);
        QFETCH(bool, offered);
        QCOMPARE(AboutScreen::offersNewVersion(QStringLiteral("1.4.2 (37)"), latest), offered);
        QVERIFY(!AboutScreen::offersNewVersion(std::nullopt, latest));
    }

    // A full card: version with its build, the notice from the manifest, the maker and manager,
    // and the contact links as the opener receives them (the phone without its spaces).
    void fullCard() {
        writeData("about.json", kFullCard);
        writeData("version.json", R"({"latest":"1.5.0"})");
        Gallery::Window window;
        AboutScreen *screen = open(window);
        QVERIFY(screen);
        QCOMPARE(textOf(screen, "aboutVersion"), QStringLiteral("Version 1.4.2 (37)"));
        QVERIFY(shown(screen, "aboutNewVersion"));
        QCOMPARE(textOf(screen, "aboutNewVersion"), QStringLiteral("Version 1.5.0 is out"));
        QCOMPARE(textOf(screen, "aboutMakerName"), QStringLiteral("Norte Digital S.A.C."));
        QCOMPARE(textOf(screen, "aboutManagerName"), QStringLiteral("Lucía Ramos"));
        QVERIFY(shown(screen, "aboutManager"));
        QVERIFY(!shown(screen, "aboutError"));
        for (const char *row : {"aboutTaxId", "aboutAddress", "aboutWebsite"})
            QVERIFY2(shown(screen, row), row);

        RecordedLinks links;
        for (const char *action : {"aboutWrite", "aboutCall", "aboutVisit"})
            QTest::mouseClick(screen->findChild<QWidget *>(QString::fromLatin1(action)), Qt::LeftButton);
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("aboutWebsite")), Qt::LeftButton);
        QCOMPARE(links.opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:hola@norte.pe")),
                                            QUrl(QStringLiteral("tel:+5112345678")),
                                            QUrl(QStringLiteral("https://norte.pe")), QUrl(QStringLiteral("https://norte.pe"))}));
    }

    // A card with nothing but a name: no manager, no contact or details sections, no notice;
    // links the opener refuses or that carry more than one address open nothing.
    void bareCardAndRefusedLinks() {
        writeData("about.json", R"({"company":{"name":"SAC"}})");
        writeData("version.json", R"({"latest":"1.4"})");
        {
            Gallery::Window window;
            AboutScreen *screen = open(window);
            QVERIFY(screen);
            QCOMPARE(screen->findChild<QWidget *>(QStringLiteral("aboutMakerInitials"))->accessibleName(), QStringLiteral("?"));
            QVERIFY(!shown(screen, "aboutManager"));
            QVERIFY(!shown(screen, "aboutContacts"));
            QVERIFY(!shown(screen, "aboutDetails"));
            QVERIFY(!shown(screen, "aboutNewVersion"));
        }
        writeData("about.json", R"J({"company":{"name":"Norte","website":"javascript:alert(1)",)J"
                                R"J("email":"hola@norte.pe?bcc=otro@evil.example","phone":"0800 TARVIK"}})J");
        Gallery::Window window;
        AboutScreen *screen = open(window);
        QVERIFY(screen);
        RecordedLinks links;
        for (const char *action : {"aboutWrite", "aboutCall", "aboutVisit", "aboutWebsite"})
            QTest::mouseClick(screen->findChild<QWidget *>(QString::fromLatin1(action)), Qt::LeftButton);
        QVERIFY(links.opened.isEmpty());
    }

    // Holding a detail row (or its context menu) copies its value with a click of feedback and the snack bar.
    void longPressCopiesADetail() {
        writeData("about.json", kFullCard);
        Gallery::Window window;
        AboutScreen *screen = open(window);
        QVERIFY(screen);
        QGuiApplication::clipboard()->clear();
        HapticsRecorder haptics;
        RecordedLinks links;
        auto *row = screen->findChild<QWidget *>(QStringLiteral("aboutTaxId"));
        QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
        QTest::qWait(LongPress::kHoldMs + 150);
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("20601234567"));
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::SelectionClick});
        const QList<Toast *> toasts = window.navigator()->findChildren<Toast *>();
        QVERIFY(!toasts.isEmpty());
        QCOMPARE(toasts.last()->message(), QStringLiteral("Link copied"));
        QVERIFY(links.opened.isEmpty());
    }

    // Offline with an earlier answer, the page shows it and no error; a quiet reload that
    // fails after a good load keeps the data and adds the error with its retry.
    void offline() {
        auto script = std::make_unique<ScriptServer>();
        script->on("GET", "/api/about", ScriptServer::reply(200, kFullCard));
        QVERIFY(script->start());
        config::setBackendBaseUrlForTests(script->baseUrl());
        Gallery::Window window;
        AboutScreen *screen = open(window);
        QVERIFY(screen);
        QCOMPARE(textOf(screen, "aboutMakerName"), QStringLiteral("Norte Digital S.A.C."));
        script.reset();

        Gallery::Window second;
        AboutScreen *cached = open(second);
        QVERIFY(cached);
        QCOMPARE(textOf(cached, "aboutMakerName"), QStringLiteral("Norte Digital S.A.C."));
        QVERIFY(!shown(cached, "aboutError"));

        AboutScreen::setVersionLookup([] { return std::optional<AboutScreen::InstalledVersion>(); });
        cached->load(true);
        QTRY_VERIFY(shown(cached, "aboutError"));
        QCOMPARE(textOf(cached, "aboutMakerName"), QStringLiteral("Norte Digital S.A.C."));
        QCOMPARE(textOf(cached, "aboutVersion"), QStringLiteral("Version 1.4.2 (37)"));
        QVERIFY(shown(cached, "aboutContacts"));
    }

    // A failed version lookup on the first load: "—" for the version, the built-in maker
    // without a manager, no sections, the error with Retry, which then loads.
    void versionLookupFails() {
        writeData("about.json", kFullCard);
        AboutScreen::setVersionLookup([] { return std::optional<AboutScreen::InstalledVersion>(); });
        Gallery::Window window;
        AboutScreen *screen = open(window);
        QVERIFY(screen);
        QCOMPARE(textOf(screen, "aboutVersion"), QStringLiteral("Version —"));
        QCOMPARE(textOf(screen, "aboutMakerName"), BuildInfo::makerName());
        QVERIFY(!shown(screen, "aboutManager"));
        QVERIFY(!shown(screen, "aboutContacts"));
        QVERIFY(!shown(screen, "aboutDetails"));
        QVERIFY(shown(screen, "aboutError"));
        QVERIFY(!textOf(screen, "aboutErrorText").isEmpty());

        AboutScreen::setVersionLookup([] { return AboutScreen::InstalledVersion{QStringLiteral("2.0.0"), QStringLiteral("3")}; });
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("aboutRetry")), Qt::LeftButton);
        QTRY_COMPARE(textOf(screen, "aboutVersion"), QStringLiteral("Version 2.0.0 (3)"));
        QVERIFY(!shown(screen, "aboutError"));
        QCOMPARE(textOf(screen, "aboutMakerName"), QStringLiteral("Norte Digital S.A.C."));
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
