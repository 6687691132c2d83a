// Handing the catalogue to customers, with a share sheet that records what it
// was given: the messages and links, the files' names and bytes, and the snack
// bar (and debug line) of each failure, against the stand-in server and a
// scripted one.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/script_server.h"
#include "support/server_fixture.h"

#include "api/config.h"
#include "core/private_files.h"
#include "l10n/locale_controller.h"
#include "shell/catalog_share.h"
#include "ui/app_frame.h"
#include "ui/natural_height.h"
#include "ui/navigator.h"
#include "ui/share_sheet.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

namespace {

// The bytes are read while the presenter is being called, so a test checks what the file held at
// that moment, whatever happens to it on disk afterwards.
struct Shared {
    ShareContent content;
    QByteArray fileBytes;
};

// Searches the whole widget tree of the window but keeps only toasts that are visible now, so a
// dismissed message no longer counts. Since toasts come and go, callers either ask right after the
// call or poll with QTRY_VERIFY.
QStringList toasts(const Gallery::Window &window) {
    QStringList out;
    for (Toast *t : window.navigator()->window()->findChildren<Toast *>())
        if (t->isVisible())
            out << t->message();
    return out;
}

} // namespace

// The server and the signed-in account last for the whole run, while the window, the page and the
// list of shares are renewed by init() before each test function and each data row. Books
// therefore pile up in the one account, and a test that depends on a book's name makes its own and
// activates it.
class TestCatalogShare : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_fx;
    ServerFixture::Account m_account;
    QList<Shared> m_shared;
    std::unique_ptr<Gallery::Window> m_window;
    QWidget *m_page = nullptr;

    ApiService &api() { return AppSession::api(); }

    // The share sheet's stand-in: what it was given.
    void record() {
        // The lambda captures this object and stays installed between tests, so cleanupTestCase()
        // replaces it before the object goes away.
        CatalogShare::setPresenter([this](QWidget *, const ShareContent &content) {
            Shared s{content, {}};
            QFile file(content.filePath);
            // A plain link share has an empty path and keeps fileBytes empty. A file that cannot
            // be opened does too, which the checks on the leading bytes then report.
            if (!content.filePath.isEmpty() && file.open(QIODevice::ReadOnly))
                s.fileBytes = file.readAll();
            m_shared.append(s);
        });
    }

    // Creates the book straight on the server with the account's token, so the app's session has
    // to reload its list before the new book can be made the active one. The refresh is awaited
    // for that reason.
    void useBook(const QString &name) {
        const qint64 book = m_fx->createBook(m_account.token, name);
        QVERIFY(book);
        QVERIFY(AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                    return api().refreshIssuesToTrack(x, cb);
                }).has_value());
        api().session().setActiveIssueToTrack(book);
    }

private slots:
    // Isolation comes before anything signs in. English is set last because the tests compare
    // literal English messages.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_fx = std::make_unique<ServerFixture>();
        QVERIFY(m_fx->isRunning());
        m_account = m_fx->signUp(QStringLiteral("Catálogo"));
        QVERIFY(AppSession::signIn(*m_fx, m_account.email, m_account.password));
        LocaleController::instance().setCode(QStringLiteral("en"));
    }
    void init() {
        // Each test starts with the recorder, also after one that showed the
        // real sheet and stopped half way.
        record();
        m_shared.clear();
        // A new window for each row means toasts left by an earlier row are not found by toasts(),
        // which looks only inside this window.
        m_window = std::make_unique<Gallery::Window>();
        m_page = new QWidget;
        m_window->show(m_page);
        // Lets the event loop run briefly so the page is laid out and shown before a test uses it.
        QTest::qWait(20);
    }
    void cleanupTestCase() {
        CatalogShare::setPresenter({});
        api().session().logout();
    }

    void fileNames_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("qr");
        QTest::newRow("accent folds, space makes one dash")
            << QStringLiteral("Café Luna 2") << QStringLiteral("Catalogo-Cafe-Luna-2.pdf")
            << QStringLiteral("QR-catalogo-Cafe-Luna-2.png");
        // An empty book name falls back to a fixed name instead of leaving a bare dash before the
        // extension.
        QTest::newRow("no active book") << QString() << QStringLiteral("Catalogo-Tarvik.pdf")
                                        << QStringLiteral("QR-catalogo-Tarvik.png");
    }
    void fileNames() {
        QFETCH(QString, book);
        QFETCH(QString, pdf);
        QFETCH(QString, qr);
        QCOMPARE(CatalogShare::pdfName(book), pdf);
        QCOMPARE(CatalogShare::qrName(book), qr);
    }

    // The link as a message and on the clipboard; the list link carries the language.
    void linkSharedAndCopied() {
        useBook(QStringLiteral("Enlace"));
        CatalogShare::shareLink(api(), m_page);
        QTRY_COMPARE_WITH_TIMEOUT(m_shared.size(), 1, 30000); // a loaded machine is slow to write the file
        const QString text = m_shared.first().content.text;
        QVERIFY2(text.startsWith(QStringLiteral("Have a look at our price list:\nhttp")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("/m/catalog/")) && text.endsWith(QStringLiteral("?lang=") + api().session().locale()),
                 qPrintable(text));

        // Emptied first so that text already on the clipboard cannot satisfy the comparison below.
        QGuiApplication::clipboard()->clear();
        CatalogShare::copyLink(api(), m_page);
        QTRY_VERIFY_WITH_TIMEOUT(toasts(*m_window).contains(QStringLiteral("Link copied")), 10000);
        // Section 1 onward drops the message line: "Have a look at our price list:\nhttp..."
        // leaves only "http...". It also requires sharing and copying to give the same link.
        QCOMPARE(QGuiApplication::clipboard()->text(), text.section(QLatin1Char('\n'), 1));
    }

    // The PDF and the QR picture: downloaded into the download folder under
    // their own names, handed out as a copy named after the book, with the
    // PDF link (language) or the QR link (none).
    void pdfAndQrShared() {
        useBook(QStringLiteral("Café Luna 2"));
        CatalogShare::sharePdf(api(), m_page);
        // Checked without waiting, so sharePdf() has to show this toast before it returns;
        // shareQr() below is held to the same.
        QVERIFY(toasts(*m_window).contains(QStringLiteral("Preparing the catalogue…")));
        QTRY_COMPARE_WITH_TIMEOUT(m_shared.size(), 1, 20000);
        // Taking the record out empties the list, so the wait for the QR picture can again count
        // up to 1.
        Shared pdf = m_shared.takeFirst();
        QCOMPARE(QFileInfo(pdf.content.filePath).fileName(), QStringLiteral("Catalogo-Cafe-Luna-2.pdf"));
        QCOMPARE(pdf.content.mimeType, QStringLiteral("application/pdf"));
        QVERIFY(pdf.fileBytes.startsWith("%PDF-"));
        QVERIFY2(pdf.content.text.startsWith(QStringLiteral("Our price list\nhttp")), qPrintable(pdf.content.text));
        QVERIFY2(pdf.content.text.endsWith(QStringLiteral("/pdf?lang=") + api().session().locale()), qPrintable(pdf.content.text));
        // The download keeps this fixed name whatever the book is called; only the copy that is
        // handed out carries the book's name.
        QVERIFY(QFileInfo::exists(PrivateFiles::downloadFolder() + QStringLiteral("/catalog.pdf")));

        CatalogShare::shareQr(api(), m_page);
        QVERIFY(toasts(*m_window).contains(QStringLiteral("Preparing the QR code…")));
        QTRY_COMPARE_WITH_TIMEOUT(m_shared.size(), 1, 20000);
        const Shared qr = m_shared.first();
        QCOMPARE(QFileInfo(qr.content.filePath).fileName(), QStringLiteral("QR-catalogo-Cafe-Luna-2.png"));
        QCOMPARE(qr.content.mimeType, QStringLiteral("image/png"));
        // The hex escape ends at P, which is not a hex digit, so this is the byte 0x89 followed by
        // the letters PNG, the start of a PNG file.
        QVERIFY(qr.fileBytes.startsWith("\x89PNG"));
        QVERIFY2(qr.content.text.startsWith(QStringLiteral("Our QR code:\nhttp")), qPrintable(qr.content.text));
        QVERIFY2(qr.content.text.endsWith(QStringLiteral("/qr")), qPrintable(qr.content.text));
        QVERIFY(QFileInfo::exists(PrivateFiles::downloadFolder() + QStringLiteral("/catalog-qr.png")));
    }

    // The desktop's sheet itself opens on a wide window, whole and as tall as
    // its contents, for the link and for the QR picture, also when the page
    // that asked was left while the picture was prepared.
    void realSheetOpens() {
        useBook(QStringLiteral("Hoja"));
        // An empty presenter brings back the real sheet; init() installs the recorder again for
        // the next test.
        CatalogShare::setPresenter({});
        m_window->frame()->resize(1200, 800);
        // Returns an empty string when all is well and otherwise the reason, so a timed-out
        // QTRY_COMPARE prints what was wrong.
        auto sheetShown = [this]() -> QString {
            ShareSheet *sheet = m_window->navigator()->findChild<ShareSheet *>();
            if (!sheet || !sheet->isVisible())
                return QStringLiteral("no sheet");
            // The visible region is clipped by the parent widgets, so a sheet that is cut off
            // measures less than its natural height: 250 visible of a natural 300 gives "250 of
            // 300 px shown".
            const int shown = sheet->visibleRegion().boundingRect().height();
            const int natural = naturalHeight(sheet, sheet->width());
            return shown >= natural ? QString() : QStringLiteral("%1 of %2 px shown").arg(shown).arg(natural);
        };
        for (const QString &what : {QStringLiteral("link"), QStringLiteral("qr"), QStringLiteral("qr, page left")}) {
            m_window->show(m_page = new QWidget);
            QTest::qWait(20);
            if (what == u"link")
                CatalogShare::shareLink(api(), m_page);
            else
                CatalogShare::shareQr(api(), m_page);
            // The page is replaced before the event loop runs again, so the picture is still being
            // prepared when the asking page is left.
            if (what.endsWith(u"left"))
                m_window->show(new QWidget);
            QTRY_COMPARE_WITH_TIMEOUT(sheetShown(), QString(), 20000);
        }
    }

    // Each failure ends with its snack bar and shares nothing; the file
    // operations also print their debug line. A server that names no PDF or
    // QR address gets the catalogue address with "/pdf" and "/qr".
    void failures_data() {
        // An empty snack marks a row that must succeed, and sharedText then holds the exact
        // expected message. An empty debug means no debug line is awaited.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("linkWorks");
        QTest::addColumn<bool>("downloadWorks");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("debug");
        QTest::addColumn<QString>("sharedText");
        QTest::newRow("link refused") << "link" << false << true << "Could not create the link" << QString() << QString();
        QTest::newRow("copy refused") << "copy" << false << true << "Could not create the link" << QString() << QString();
        QTest::newRow("pdf download fails") << "pdf" << true << false << "Could not prepare the catalogue"
                                            << "catalog: pdf share failed: " << QString();
        // Here the download works and only the link request fails, yet the outcome must match a
        // failed download: same snack bar, same debug line, nothing shared.
        QTest::newRow("links fail after the pdf") << "pdf" << false << true << "Could not prepare the catalogue"
                                                  << "catalog: pdf share failed: " << QString();
        QTest::newRow("qr download fails") << "qr" << true << false << "Could not prepare the QR code"
                                           << "catalog: qr share failed: " << QString();
        QTest::newRow("pdf address made on the device")
            << "pdf" << true << true << QString() << QString() << "Our price list\nhttp://shop.test/m/catalog/t/pdf?lang=%1";
        QTest::newRow("qr address made on the device")
            << "qr" << true << true << QString() << QString() << "Our QR code:\nhttp://shop.test/m/catalog/t/qr";
    }
    void failures() {
        QFETCH(QString, operation);
        QFETCH(bool, linkWorks);
        QFETCH(bool, downloadWorks);
        QFETCH(QString, snack);
        QFETCH(QString, debug);
        QFETCH(QString, sharedText);
        ScriptServer script;
        script.on("POST", "/api/products/catalog-link",
                  linkWorks ? ScriptServer::reply(200, "{\"url\":\"http://shop.test/m/catalog/t\"}")
                            : ScriptServer::reply(500, R"({"message":"down"})"));
        script.on("GET", "/api/products/catalog.pdf",
                  downloadWorks ? ScriptServer::reply(200, "%PDF-1.4 x", "application/pdf")
                                : ScriptServer::reply(500, R"({"message":"down"})"));
        script.on("GET", "/api/products/catalog-qr",
                  downloadWorks ? ScriptServer::reply(200, "\x89PNG\r\n", "image/png")
                                : ScriptServer::reply(500, R"({"message":"down"})"));
        QVERIFY(script.start());
        // Kept so the rows and tests that follow talk to the fixture's server again.
        const QString before = config::backendBaseUrl();
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Registered before the operation because the message must be announced before it is
        // printed; QTest also fails the row if it never arrives. The pattern is anchored only at
        // the start, so the error text after "failed: " may vary.
        if (!debug.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(debug)));
        if (operation == u"link")
            CatalogShare::shareLink(api(), m_page);
        else if (operation == u"copy")
            CatalogShare::copyLink(api(), m_page);
        else if (operation == u"pdf")
            CatalogShare::sharePdf(api(), m_page);
        else
            CatalogShare::shareQr(api(), m_page);
        if (!snack.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(toasts(*m_window).contains(snack), 10000);
            // The snack bar alone does not prove that nothing was shared, so a share arriving
            // slightly later gets time to show up.
            QTest::qWait(100);
            QVERIFY(m_shared.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_shared.size(), 1, 30000); // a loaded machine is slow to write the file
            // The QR text has no placeholder, and QString::arg() would print a warning for it, so
            // the locale is filled in only where a % is present.
            QCOMPARE(m_shared.first().content.text, sharedText.contains(u'%') ? sharedText.arg(api().session().locale()) : sharedText);
        }
        config::setBackendBaseUrlForTests(before);
    }
};

// Supplies main() with the application object. The .moc include after it is needed because the
// Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestCatalogShare)
#include "tst_catalog_share.moc"
