// The Linux layers the selling screens stand on: the link opener's allow-list,
// the desktop programs it starts, and the private files it may hand over.
#include "core/private_files.h"
#include "platform/desktop_launcher.h"
#include "platform/url_opener.h"
#include "support/private_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What the desktop was asked to start, for as long as it lives.
struct RecordingLauncher {
    struct Call {
        QString program;
        QStringList arguments;
    };
    QList<Call> calls;
    bool answer = true;
    RecordingLauncher() {
        DesktopLauncher::setRunner([this](const QString &program, const QStringList &arguments) {
            calls.append({program, arguments});
            return answer;
        });
    }
    ~RecordingLauncher() { DesktopLauncher::setRunner({}); }
};

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrivatePaths::use(); }
    void cleanup() {
        UrlOpener::setLocalBackend(false);
        UrlOpener::setJustSaved({});
    }

    // Only web pages, mail and phone links and the app's own files leave the app; everything else is refused before any program starts.
    void openerAllowList_data() {
        QTest::addColumn<bool>("localBackend");
        QTest::addColumn<QString>("address"); // "@private/NAME", "@saved", "@other" and "@link" stand for files made below
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << false << "https://tarvik.app/terminos" << true;
        QTest::newRow("https upper-case scheme") << false << "HTTPS://wa.me/?text=Hola%20t%C3%BA" << true;
        QTest::newRow("https without host") << false << "https:/terminos" << false;
        QTest::newRow("http with loopback backend") << true << "http://127.0.0.1:8787/c/5" << true;
        QTest::newRow("http with remote backend") << false << "http://tarvik.app/c/5" << false;
        QTest::newRow("mailto") << false << "mailto:ana%40example.com?subject=Cotizaci%C3%B3n" << true;
        QTest::newRow("tel") << false << "tel:+51987654321" << true;
        QTest::newRow("private file") << false << "@private" << true;
        QTest::newRow("just-saved file") << false << "@saved" << true;
        QTest::newRow("another file") << false << "@other" << false;
        QTest::newRow("link in the private folder to another file") << false << "@link" << false;
        QTest::newRow("missing private file") << false << "@missing" << false;
        QTest::newRow("system program") << true << "file:///usr/bin/sh" << false;
        QTest::newRow("javascript") << true << "javascript:alert(1)" << false;
        QTest::newRow("data") << false << "data:text/html,<script>alert(1)</script>" << false;
        QTest::newRow("custom scheme") << true << "tarvik-installer://run" << false;
        QTest::newRow("ftp") << true << "ftp://tarvik.app/app.bin" << false;
        QTest::newRow("relative") << false << "tarvik.app/terminos" << false;
        QTest::newRow("empty") << false << "" << false;
    }
    void openerAllowList() {
        QFETCH(bool, localBackend);
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QTemporaryDir elsewhere;
        const QString other = elsewhere.filePath(QStringLiteral("saved.pdf"));
        QFile otherFile(other);
        QVERIFY(otherFile.open(QIODevice::WriteOnly));
        otherFile.write("%PDF-1.4");
        otherFile.close();
        const auto own = PrivateFiles::write(QStringLiteral("opener-test.pdf"), "%PDF-1.4");
        QVERIFY(own);
        const QString link = QDir(PrivateFiles::downloadFolder()).filePath(QStringLiteral("opener-link.pdf"));
        QFile::remove(link);
        QVERIFY(QFile::link(other, link));

        QUrl url(address);
        if (address == u"@private")
            url = QUrl::fromLocalFile(*own);
        else if (address == u"@saved") {
            UrlOpener::setJustSaved(other);
            url = QUrl::fromLocalFile(other);
        } else if (address == u"@other")
            url = QUrl::fromLocalFile(other);
        else if (address == u"@link")
            url = QUrl::fromLocalFile(link);
        else if (address == u"@missing")
            url = QUrl::fromLocalFile(QDir(PrivateFiles::downloadFolder()).filePath(QStringLiteral("gone.pdf")));
        UrlOpener::setLocalBackend(localBackend);

        RecordingLauncher launcher;
        QCOMPARE(UrlOpener::open(url), opens);
        QCOMPARE(launcher.calls.size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(launcher.calls[0].program, QStringLiteral("xdg-open"));
            QCOMPARE(launcher.calls[0].arguments.size(), 1);
            // Files go as their real path; addresses as their encoded text.
            QCOMPARE(launcher.calls[0].arguments[0],
                     url.isLocalFile() ? QFileInfo(url.toLocalFile()).canonicalFilePath() : url.toString(QUrl::FullyEncoded));
        }
        QFile::remove(link);
        QFile::remove(*own);
    }

    // A refusal and a desktop that declines read the same to the caller; a newer saved file replaces the older one.
    void openerFailures() {
        RecordingLauncher launcher;
        launcher.answer = false;
        QVERIFY(!UrlOpener::open(QUrl(QStringLiteral("https://tarvik.app"))));
        QCOMPARE(launcher.calls.size(), 1);
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.pdf")), second = dir.filePath(QStringLiteral("b.pdf"));
        for (const QString &path : {first, second}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        UrlOpener::setJustSaved(first);
        UrlOpener::setJustSaved(second);
        QVERIFY(!UrlOpener::isAllowed(QUrl::fromLocalFile(first)));
        QVERIFY(UrlOpener::isAllowed(QUrl::fromLocalFile(second)));
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
