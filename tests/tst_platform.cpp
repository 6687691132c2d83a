// The Linux layers the selling screens stand on: the link opener's allow-list,
// the desktop programs it starts, the private files it may hand over, the
// bounds of reading a picture the user picked, the barcode formats asked for,
// and the parts of the layer that are loaded only when first used.
#include "core/private_files.h"
#include "platform/barcode_reader.h"
#include "platform/camera_feed.h"
#include "platform/desktop_launcher.h"
#include "platform/device_location.h"
#include "platform/pam_authenticator.h"
#include "platform/picture_reader.h"
#include "platform/url_opener.h"
#include "support/private_paths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <optional>

namespace {

// Whether a shared object whose file name holds `name` is mapped into this process.
bool mapped(const char *name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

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

// A PNG that claims width x height pixels and holds none: only its header.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    auto crc32 = [](const QByteArray &bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char c : bytes) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto be32 = [](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    QByteArray ihdr = "IHDR" + be32(width) + be32(height) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
}

QImage codePicture(ZXing::BarcodeFormat format, const std::string &text, int width, int height) {
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(20).encode(text, width, height);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            image.scanLine(y)[x] = bits.get(x, y) ? 0 : 255;
    return image;
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrivatePaths::use(); }

    // The app links this layer as the test does: Qt Positioning, Qt Multimedia
    // and PAM are not loaded with it, and each works once first asked for. Runs
    // first, before anything in this process could have loaded them.
    void lazyPartsLoadOnFirstUse() {
        for (const char *name :
             {"libQt6Positioning", "libQt6Multimedia", "libpam.so", "tarvik_location", "tarvik_camera"})
            QVERIFY2(!mapped(name), name);

        const QImage code = codePicture(ZXing::BarcodeFormat::EAN13, "775012345678", 600, 240);
        QCOMPARE(BarcodeReader::decode(code, BarcodeReader::productFormats()), QStringList{"7750123456781"});
        QVERIFY(mapped("tarvik_camera"));
        QVERIFY(mapped("libQt6Multimedia"));
        CameraFeed::available(); // whatever this machine has, asking loads nothing else and returns

        QTemporaryDir conf;
        QFile service(conf.filePath(QStringLiteral("tarvik-permit")));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write("auth required pam_permit.so\naccount required pam_permit.so\n");
        service.close();
        PamAuthenticator::Settings settings;
        settings.service = QStringLiteral("tarvik-permit");
        settings.confDir = conf.path();
        const PamAuthenticator pam(settings);
        QVERIFY(pam.available());
        const PamAuthenticator::Outcome outcome = pam.authenticateNow("any");
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QVERIFY(mapped("libpam.so"));

        // Whatever this machine offers (most often no position source), an answer comes, on this thread.
        QObject context;
        std::optional<DeviceLocation::Result> answer;
        QThread *answeredOn = nullptr;
        DeviceLocation::shared().currentPosition(&context, [&](const DeviceLocation::Result &r) {
            answer = r;
            answeredOn = QThread::currentThread();
        });
        QVERIFY(mapped("tarvik_location"));
        QVERIFY(mapped("libQt6Positioning"));
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 40000);
        QCOMPARE(answeredOn, QThread::currentThread());
    }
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
    // Contact links from someone else's text: one plain mail address and a dialable number, or nothing that opens.
    void contactLinks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link"); // empty: refused
        QTest::newRow("mail") << "mail" << " ventas@norte.pe " << "mailto:ventas@norte.pe";
        QTest::newRow("mail plus tag, encoded") << "mail" << "ana+caja@norte.pe" << "mailto:ana%2Bcaja@norte.pe";
        QTest::newRow("mail accented domain") << "mail" << "info@señal.pe" << "mailto:info@se%C3%B1al.pe";
        QTest::newRow("mail with a header") << "mail" << "ventas@norte.pe?bcc=spy@evil.example" << "";
        QTest::newRow("mail with a second recipient") << "mail" << "ventas@norte.pe,spy@evil.example" << "";
        QTest::newRow("mail list by semicolon") << "mail" << "a@norte.pe;b@norte.pe" << "";
        QTest::newRow("mail with a line break") << "mail" << "ventas@norte.pe\nBcc: spy@evil.example" << "";
        QTest::newRow("mail named") << "mail" << "Ventas <ventas@norte.pe>" << "";
        QTest::newRow("mail two at signs") << "mail" << "a@b@norte.pe" << "";
        QTest::newRow("mail no domain") << "mail" << "ventas@" << "";
        QTest::newRow("mail empty") << "mail" << "" << "";
        QTest::newRow("phone spaces removed") << "tel" << "+51 1 234 5678" << "tel:+5112345678";
        QTest::newRow("phone signs kept") << "tel" << "(01) 234-5678" << "tel:(01)234-5678";
        QTest::newRow("phone dots kept") << "tel" << "01.234.5678" << "tel:01.234.5678";
        QTest::newRow("phone with letters") << "tel" << "0800-TARVIK" << "";
        QTest::newRow("phone with a query") << "tel" << "123;ext=9?x=1" << "";
        QTest::newRow("phone signs only") << "tel" << "+()-" << "";
        QTest::newRow("phone empty") << "tel" << "  " << "";
    }
    void contactLinks() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, link);
        const QUrl url = kind == u"mail" ? UrlOpener::mailtoLink(text) : UrlOpener::telLink(text);
        QCOMPARE(url.toString(QUrl::FullyEncoded), link);
        RecordingLauncher launcher;
        QCOMPARE(UrlOpener::open(url), !link.isEmpty());
        QCOMPARE(launcher.calls.size(), link.isEmpty() ? 0 : 1);
    }
    // A picture picked anywhere on the disk is read within bounds: a header claiming a giant picture, a file past the size cap and a folder are refused before decoding; a large picture comes back no larger than asked.
    void pictureReaderBounds() {
        QTemporaryDir dir;
        const QString giant = dir.filePath(QStringLiteral("giant.png"));
        QFile g(giant);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(pngHeaderOnly(60000, 60000));
        g.close();
        QVERIFY(!PictureReader::read(giant, 2000));

        const QString heavy = dir.filePath(QStringLiteral("heavy.png"));
        QVERIFY(QImage(10, 10, QImage::Format_RGB32).save(heavy));
        QFile h(heavy);
        QVERIFY(h.resize(PictureReader::kMaxFileBytes + 1));
        QVERIFY(!PictureReader::read(heavy, 2000));

        QVERIFY(!PictureReader::read(dir.path(), 2000));

        const QString large = dir.filePath(QStringLiteral("large.png"));
        QImage big(4000, 1000, QImage::Format_RGB32);
        big.fill(Qt::white);
        QVERIFY(big.save(large));
        const std::optional<QImage> read = PictureReader::read(large, 2000);
        QVERIFY(read);
        QCOMPARE(read->size(), QSize(2000, 500));
    }

    // Only the symbols asked for are reported: a QR code never passes for a product code, and asking for none finds none (zxing alone would read that as "all").
    void barcodeFormats_data() {
        QTest::addColumn<int>("picture"); // 0: EAN-13, 1: QR code
        QTest::addColumn<int>("formats");
        QTest::addColumn<QStringList>("capture");
        const int product = int(BarcodeReader::productFormats());
        const int qr = int(BarcodeReader::Formats(BarcodeReader::Format::QrCode));
        QTest::newRow("EAN-13, product formats") << 0 << product << QStringList{"7750123456781"};
        QTest::newRow("EAN-13, QR only") << 0 << qr << QStringList{};
        QTest::newRow("QR, product formats") << 1 << product << QStringList{};
        QTest::newRow("QR, QR only") << 1 << qr << QStringList{"TKT-2026-0042"};
        QTest::newRow("QR, no formats") << 1 << 0 << QStringList{};
    }
    void barcodeFormats() {
        QFETCH(int, picture);
        QFETCH(int, formats);
        QFETCH(QStringList, capture);
        const QImage image = picture == 0 ? codePicture(ZXing::BarcodeFormat::EAN13, "775012345678", 600, 240)
                                          : codePicture(ZXing::BarcodeFormat::QRCode, "TKT-2026-0042", 300, 300);
        QCOMPARE(BarcodeReader::decode(image, BarcodeReader::Formats::fromInt(formats)), capture);
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
