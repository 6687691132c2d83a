// The desktop pieces the selling screens share, driven as real widgets: the
// date picker, the long press, the share sheet with a recording launcher in
// place of the desktop's programs, the save step, and the barcode scanner and
// camera page with a stand-in camera and barcodes drawn by zxing's writer.
#include "support/desktop_helper.h"
#include "support/gallery.h"
#include "support/haptics_recorder.h"
#include "support/private_paths.h"
#include "support/screen_host.h"

#include "core/private_files.h"
#include "l10n/locale_controller.h"
#include "platform/barcode_reader.h"
#include "platform/camera_feed.h"
#include "platform/click_to_chat.h"
#include "platform/desktop_launcher.h"
#include "platform/image_picker.h"
#include "platform/url_opener.h"
#include "ui/app_frame.h"
#include "ui/barcode_scanner_screen.h"
#include "ui/camera_capture_screen.h"
#include "ui/camera_view.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/long_press.h"
#include "ui/natural_height.h"
#include "ui/navigator.h"
#include "ui/save_as.h"
#include "ui/scan_button.h"
#include "ui/share_sheet.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace {

// What the desktop was asked to start, for as long as it lives.
struct RecordingLauncher {
    struct Call {
        QString program;
        QStringList arguments;
    };
    QList<Call> calls;
    QStringList missing; // programs that "are not installed"
    RecordingLauncher() {
        DesktopLauncher::setRunner([this](const QString &program, const QStringList &arguments) {
            calls.append({program, arguments});
            return !missing.contains(program);
        });
    }
    ~RecordingLauncher() { DesktopLauncher::setRunner({}); }
};

QWidget *plainPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    return page;
}

QStringList snacks(Navigator *nav) {
    QStringList out;
    for (Toast *t : nav->findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly))
        out << t->message();
    return out;
}

void click(QWidget *root, const QString &name) {
    auto *button = root->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// A private PDF and PNG the app "wrote", as the catalogue sharing does.
QString privateFile(const QString &name, const QByteArray &bytes) { return PrivateFiles::write(name, bytes).value_or(QString()); }

QByteArray pngBytes() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(0x12B76A));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Opens the share sheet over a page and gives the sheet and what it answered.
struct ShareHost {
    Gallery::Window window{Gallery::kDesktop};
    QWidget *page = plainPage();
    std::optional<bool> ran;
    explicit ShareHost(const ShareContent &content) {
        window.show(page);
        ShareSheet::show(page, content, page, [this](bool r) { ran = r; });
        letLayoutsRun();
    }
    ShareSheet *sheet() const { return window.navigator()->findChild<ShareSheet *>(); }
};

// A clean picture of one code, as zxing's writer draws it, on a white page.
QImage codePicture(ZXing::BarcodeFormat format, const std::string &text, QSize size = {600, 240}) {
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(20).encode(text, size.width(), size.height());
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            line[x] = bits.get(x, y) ? 0 : 255;
    }
    return image;
}

// The camera the tests stand in for, restored when it goes.
struct StandInCamera {
    explicit StandInCamera(CameraFeed::StandIn which = CameraFeed::StandIn::Camera) { CameraFeed::setStandIn(which); }
    ~StandInCamera() { CameraFeed::setStandIn(CameraFeed::StandIn::None); }
};

// The scanner pushed over a page, and what it closed with.
struct ScanHost {
    Gallery::Window window{Gallery::kDesktop};
    QWidget *page = plainPage();
    bool closed = false;
    std::optional<QString> digits;
    ScanHost() {
        window.show(page);
        BarcodeScannerScreen::scan(page, page, [this](std::optional<QString> d) {
            QVERIFY(!closed);
            closed = true;
            digits = d;
        });
        letLayoutsRun();
    }
    BarcodeScannerScreen *screen() const { return window.navigator()->findChild<BarcodeScannerScreen *>(); }
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        PrivatePaths::use();
        Gallery::installTheme();
    }
    void cleanup() {
        LocaleController::instance().setCode(QStringLiteral("es"));
        SaveAs::setDefaultChooser({});
        UrlOpener::setJustSaved({});
        BarcodeScannerScreen::setPictureChooser({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The picker opens on the start day kept inside first..last, weeks start on Monday, names follow the app's language.
    void datePickerBounds_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("inside") << QDate(2026, 3, 5) << QDate(2026, 3, 5);
        QTest::newRow("before the first day") << QDate(2019, 6, 1) << QDate(2020, 1, 1);
        QTest::newRow("after the last day") << QDate(2027, 1, 1) << QDate(2026, 3, 31);
        QTest::newRow("first day itself") << QDate(2020, 1, 1) << QDate(2020, 1, 1);
    }
    void datePickerBounds() {
        QFETCH(QDate, start);
        QFETCH(QDate, shown);
        for (const char *code : {"es", "en"}) {
            LocaleController::instance().setCode(QString::fromLatin1(code));
            DatePickerDialog dialog(start, QDate(2020, 1, 1), QDate(2026, 3, 31));
            QCalendarWidget *calendar = dialog.calendar();
            QCOMPARE(calendar->selectedDate(), shown);
            QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
            QCOMPARE(calendar->maximumDate(), QDate(2026, 3, 31));
            QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
            QCOMPARE(calendar->locale().language(), QString::fromLatin1(code) == u"es" ? QLocale::Spanish : QLocale::English);
            // Days past the last cannot be chosen, even programmatically.
            calendar->setSelectedDate(QDate(2026, 4, 2));
            QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 31));
            // A calendar built elsewhere (the report's range) reads and pages the same way.
            QCalendarWidget plain, dressed;
            DatePickerDialog::dress(&dressed);
            QCOMPARE(dressed.firstDayOfWeek(), Qt::Monday);
            QCOMPARE(dressed.locale().language(), calendar->locale().language());
            for (const char *arrow : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
                auto *stock = plain.findChild<QToolButton *>(QLatin1String(arrow));
                auto *own = dressed.findChild<QToolButton *>(QLatin1String(arrow));
                QVERIFY(stock && own && !own->icon().isNull());
                QVERIFY(own->icon().pixmap(20).toImage() != stock->icon().pixmap(20).toImage());
            }
        }
    }

    // OK gives the chosen day, Cancel and Escape give nothing, and a closed context hears nothing.
    void datePickerResults() {
        Gallery::Window window;
        window.show(plainPage());
        QWidget *page = window.navigator()->currentPage();
        std::optional<std::optional<QDate>> got;
        auto done = [&got](std::optional<QDate> d) { got = d; };

        DatePickerDialog::pick(page, QDate(2026, 3, 5), QDate(2020, 1, 1), QDate(2026, 3, 31), page, done);
        letLayoutsRun();
        auto *dialog = window.navigator()->findChild<DatePickerDialog *>();
        QVERIFY(dialog);
        dialog->calendar()->setSelectedDate(QDate(2026, 3, 9));
        click(dialog, QStringLiteral("dayPickerOk"));
        QCOMPARE(got, std::optional<std::optional<QDate>>(QDate(2026, 3, 9)));

        got.reset();
        DatePickerDialog::pick(page, QDate(2026, 3, 5), QDate(2020, 1, 1), QDate(2026, 3, 31), page, done);
        letLayoutsRun();
        click(window.navigator()->topRoute(), QStringLiteral("dayPickerCancel"));
        QCOMPARE(got, std::optional<std::optional<QDate>>(std::optional<QDate>()));

        got.reset();
        auto *context = new QObject;
        DatePickerDialog::pick(page, QDate(2026, 3, 5), {}, {}, context, done);
        letLayoutsRun();
        delete context;
        window.navigator()->pop();
        QVERIFY(!got.has_value());
    }

    // A 500 ms hold runs the action once and swallows the click; a short click does not; the context menu's entry runs it too.
    void longPress() {
        Gallery::Window window;
        auto *page = plainPage();
        auto *row = new Button(QStringLiteral("Pan dulce"), Button::Kind::Outline, page);
        row->setGeometry(10, 10, 300, 54);
        window.show(page);
        letLayoutsRun();
        int held = 0, clicked = 0;
        LongPress *press = LongPress::attach(row, QStringLiteral("Eliminar"), [&held] { ++held; });
        connect(row, &QAbstractButton::clicked, this, [&clicked] { ++clicked; });

        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(held, 0);
        QCOMPARE(clicked, 1);

        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(LongPress::kHoldMs - 200);
        QCOMPARE(held, 0);
        QTRY_COMPARE_WITH_TIMEOUT(held, 1, 1000);
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(clicked, 1);
        QCOMPARE(held, 1);

        // Dragging away before the time is up cancels the hold.
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(20, 20));
        QMouseEvent away(QEvent::MouseMove, QPointF(120, 30), row->mapToGlobal(QPointF(120, 30)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &away);
        QTest::qWait(LongPress::kHoldMs + 150);
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(120, 30));
        QCOMPARE(held, 1);

        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 20), row->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(row, &menuEvent);
        auto *menu = row->findChild<QMenu *>(QStringLiteral("longPressMenu"));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), press->menuLabel());
        menu->actions().first()->trigger();
        QCOMPARE(held, 2);
    }

    // The click-to-chat address keeps the phone's digits and carries the message as one encoded component.
    void clickToChat_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("address");
        QTest::newRow("number with symbols") << "+51 (987) 654-321" << "Hola"
                                             << "https://wa.me/51987654321?text=Hola";
        QTest::newRow("no number") << "" << "Hola Ana, mira:\nhttps://x.pe/c/1?lang=es&a=1 #5 +1"
                                   << "https://wa.me/?text=Hola%20Ana%2C%20mira%3A%0Ahttps%3A%2F%2Fx.pe%2Fc%2F1%3Flang%3Des%26a%3D1%20%235%20%2B1";
        QTest::newRow("letters only") << "whatsapp" << "ñ" << "https://wa.me/?text=%C3%B1";
    }
    void clickToChat() {
        QFETCH(QString, phone);
        QFETCH(QString, message);
        QFETCH(QString, address);
        const QUrl url = ClickToChat::address(phone, message);
        QCOMPARE(url.toString(QUrl::FullyEncoded), address);
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);
    }

    // The sheet offers what its content allows, and says what goes.
    void shareSheetRows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        const QString all = QStringLiteral("shareCopyText shareSaveAs shareOpen shareCopyPicture shareEmail shareWhatsApp");
        QTest::newRow("text only") << "Mira nuestra lista de precios:\nhttps://x.pe/c" << ""
                                   << QStringList{"shareCopyText", "shareEmail", "shareWhatsApp"};
        QTest::newRow("PDF only") << "" << "Catalogo-Tarvik.pdf" << QStringList{"shareSaveAs", "shareOpen", "shareEmail"};
        QTest::newRow("PNG with a long link")
            << QStringLiteral("Nuestro código QR:\nhttps://tarvik.app/c/") + QString(150, u'a') << "QR-catalogo-Tarvik.png"
            << all.split(u' ');
    }
    void shareSheetRows() {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        const QString path = file.isEmpty() ? QString() : privateFile(file, file.endsWith(u".png") ? pngBytes() : "%PDF-1.4");
        ShareHost host({text, path, {}, {}, {}});
        QVERIFY(host.sheet());
        QStringList shown;
        for (QAbstractButton *b : host.sheet()->findChildren<QAbstractButton *>())
            if (b->objectName().startsWith(u"share"))
                shown << b->objectName();
        QCOMPARE(shown, rows);
        auto *message = host.sheet()->findChild<QWidget *>(QStringLiteral("shareMessage"));
        QCOMPARE(message != nullptr, !text.isEmpty());
        if (message)
            QCOMPARE(message->accessibleName(), text);
        // A long link wraps inside the sheet instead of widening it, and the sheet asks
        // no more height than its parts take at its width (else the rest opens as gaps).
        QVERIFY(host.sheet()->width() <= 640);
        QVERIFY(host.sheet()->minimumSizeHint().height() <= naturalHeight(host.sheet(), host.sheet()->width()));
        auto *name = host.sheet()->findChild<QLabel *>(QStringLiteral("shareFileName"));
        QCOMPARE(name ? name->text() : QString(), file);
        // Dismissing answers false.
        host.window.navigator()->pop();
        QCOMPARE(host.ran, std::optional<bool>(false));
    }

    // E-mail: the mail program gets subject, body and the app's own file as separate arguments; without one, a mailto: link carries the text.
    void shareEmail() {
        const QString pdf = privateFile(QStringLiteral("Catalogo-Cafe-Luna-2.pdf"), "%PDF-1.4");
        const QString body = QStringLiteral("Nuestra lista de precios\n--attach /etc/passwd & $(rm -rf ~)");
        {
            RecordingLauncher launcher;
            ShareHost host({body, pdf, QStringLiteral("application/pdf"), QStringLiteral("Catálogo"), {}});
            click(host.sheet(), QStringLiteral("shareEmail"));
            QCOMPARE(host.ran, std::optional<bool>(true));
            QCOMPARE(launcher.calls.size(), 1);
            QCOMPARE(launcher.calls[0].program, QStringLiteral("xdg-email"));
            QCOMPARE(launcher.calls[0].arguments,
                     (QStringList{"--utf8", "--subject", "Catálogo", "--body", body, "--attach", QFileInfo(pdf).canonicalFilePath()}));
        }
        {
            // A file the app did not write is never attached.
            QTemporaryDir dir;
            QFile other(dir.filePath(QStringLiteral("secret.pdf")));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.close();
            QCOMPARE(ShareSheet::emailArguments({QStringLiteral("Hola"), other.fileName(), {}, {}, {}}),
                     (QStringList{"--utf8", "--body", "Hola"}));
        }
        {
            RecordingLauncher launcher;
            launcher.missing << QStringLiteral("xdg-email");
            ShareHost host({QStringLiteral("Hola, mira: a&b=c"), {}, {}, QStringLiteral("Cotización — Boda"), {}});
            click(host.sheet(), QStringLiteral("shareEmail"));
            QCOMPARE(launcher.calls.size(), 2);
            QCOMPARE(launcher.calls[1].program, QStringLiteral("xdg-open"));
            QCOMPARE(launcher.calls[1].arguments,
                     QStringList{"mailto:?subject=Cotizaci%C3%B3n%20%E2%80%94%20Boda&body=Hola%2C%20mira%3A%20a%26b%3Dc"});
            QVERIFY(snacks(host.window.navigator()).isEmpty());
        }
        {
            RecordingLauncher launcher;
            launcher.missing << QStringLiteral("xdg-email") << QStringLiteral("xdg-open");
            ShareHost host({QStringLiteral("Hola"), {}, {}, {}, {}});
            click(host.sheet(), QStringLiteral("shareEmail"));
            QCOMPARE(snacks(host.window.navigator()), QStringList{"No se pudo abrir el correo"});
        }
    }

    // WhatsApp opens the click-to-chat address with the number and the encoded message; a desktop that declines is told.
    void shareWhatsApp() {
        RecordingLauncher launcher;
        ShareHost host({QStringLiteral("Hola Ana, esta es tu cotización:\nhttps://x.pe/q/7"), {}, {}, {},
                        QStringLiteral("+51 987-654-321")});
        click(host.sheet(), QStringLiteral("shareWhatsApp"));
        QCOMPARE(host.ran, std::optional<bool>(true));
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(launcher.calls[0].program, QStringLiteral("xdg-open"));
        QCOMPARE(launcher.calls[0].arguments,
                 QStringList{"https://wa.me/51987654321?text=Hola%20Ana%2C%20esta%20es%20tu%20cotizaci%C3%B3n%3A%0Ahttps%3A%2F%2Fx.pe%2Fq%2F7"});
        QVERIFY(snacks(host.window.navigator()).isEmpty());

        launcher.missing << QStringLiteral("xdg-open");
        ShareHost again({QStringLiteral("Hola"), {}, {}, {}, {}});
        click(again.sheet(), QStringLiteral("shareWhatsApp"));
        QCOMPARE(snacks(again.window.navigator()), QStringList{"No se pudo abrir WhatsApp"});
    }

    // A helper that starts and then finds nothing to take the file or address
    // (its error code) is told as surely as one that never started.
    void shareOpenersThatFindNothing_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("snack");
        QTest::newRow("open the file") << "shareOpen" << "No se pudo abrir el archivo";
        QTest::newRow("whatsapp") << "shareWhatsApp" << "No se pudo abrir WhatsApp";
        QTest::newRow("no mail program, no mailto handler") << "shareEmail" << "No se pudo abrir el correo";
    }
    void shareOpenersThatFindNothing() {
        QFETCH(QString, row);
        QFETCH(QString, snack);
        const DesktopHelper opener(QStringLiteral("xdg-open"), 3);
        const DesktopHelper mailer(QStringLiteral("xdg-email"), 3);
        const QString png = privateFile(QStringLiteral("QR-catalogo-Tarvik.png"), pngBytes());
        ShareHost host({QStringLiteral("Hola"), png, QStringLiteral("image/png"), {}, QStringLiteral("+51 987 654 321")});
        click(host.sheet(), row);
        QCOMPARE(host.ran, std::optional<bool>(true));
        QTRY_COMPARE_WITH_TIMEOUT(snacks(host.window.navigator()), QStringList{snack}, 10000);
    }

    // Copy text and Copy picture put the text or the image on the clipboard; Open hands the private file to the desktop.
    void shareClipboardAndOpen() {
        QClipboard *clipboard = QGuiApplication::clipboard();
        const QString png = privateFile(QStringLiteral("QR-catalogo-Tarvik.png"), pngBytes());
        {
            ShareHost host({QStringLiteral("Nuestro código QR:\nhttps://x.pe/c/qr"), png, QStringLiteral("image/png"), {}, {}});
            click(host.sheet(), QStringLiteral("shareCopyText"));
            QCOMPARE(clipboard->text(), QStringLiteral("Nuestro código QR:\nhttps://x.pe/c/qr"));
            QCOMPARE(snacks(host.window.navigator()), QStringList{"Texto copiado"});
        }
        {
            ShareHost host({{}, png, QStringLiteral("image/png"), {}, {}});
            click(host.sheet(), QStringLiteral("shareCopyPicture"));
            const QImage image = clipboard->image();
            QCOMPARE(image.size(), QSize(40, 20));
            QCOMPARE(image.pixelColor(5, 5), QColor(0x12B76A));
            QCOMPARE(snacks(host.window.navigator()), QStringList{"Imagen copiada"});
        }
        {
            RecordingLauncher launcher;
            ShareHost host({{}, png, QStringLiteral("image/png"), {}, {}});
            click(host.sheet(), QStringLiteral("shareOpen"));
            QCOMPARE(launcher.calls.size(), 1);
            QCOMPARE(launcher.calls[0].arguments, QStringList{QFileInfo(png).canonicalFilePath()});
        }
    }

    // Save as copies the file where the user chose, adds the suffix to a bare name, and then may be opened; a refused folder is told.
    void shareSaveAs() {
        const QByteArray pdfBytes("%PDF-1.4\n% catálogo\n%%EOF\n");
        const QString pdf = privateFile(QStringLiteral("Catalogo-Tarvik.pdf"), pdfBytes);
        QTemporaryDir dir;
        QString suggested;
        SaveAs::setDefaultChooser([&](QWidget *, const QString &s) {
            suggested = s;
            return dir.filePath(QStringLiteral("catalogo"));
        });
        const QString saved = dir.filePath(QStringLiteral("catalogo.pdf"));
        {
            ShareHost host({{}, pdf, QStringLiteral("application/pdf"), {}, {}});
            click(host.sheet(), QStringLiteral("shareSaveAs"));
            QCOMPARE(host.ran, std::optional<bool>(true));
            QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("Catalogo-Tarvik.pdf"));
            QCOMPARE(QFileInfo(suggested).absolutePath(), QFileInfo(SaveAs::documentsFolder()).absoluteFilePath());
            QFile file(saved);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), pdfBytes);
            QCOMPARE(snacks(host.window.navigator()), QStringList{QStringLiteral("Guardado en ") + QDir::toNativeSeparators(saved)});
            // The file just saved may be opened; the private copy stays for the next share.
            QVERIFY(UrlOpener::isAllowed(QUrl::fromLocalFile(saved)));
            QVERIFY(QFile::exists(pdf));
        }
        {
            SaveAs::setDefaultChooser([&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("no/such/folder/x.pdf")); });
            ShareHost host({{}, pdf, QStringLiteral("application/pdf"), {}, {}});
            click(host.sheet(), QStringLiteral("shareSaveAs"));
            QCOMPARE(snacks(host.window.navigator()),
                     QStringList{"No se pudo guardar el archivo ahí. Elige otra carpeta."});
        }
        {
            SaveAs::setDefaultChooser([](QWidget *, const QString &) { return QString(); });
            ShareHost host({{}, pdf, QStringLiteral("application/pdf"), {}, {}});
            click(host.sheet(), QStringLiteral("shareSaveAs"));
            QVERIFY(snacks(host.window.navigator()).isEmpty());
        }
    }

    // On a wide window the sheet is a centred card as tall as its contents; on a short one it stays within the window.
    void shareSheetIsACard() {
        const QString pdf = privateFile(QStringLiteral("Catalogo-Tarvik.pdf"), "%PDF-1.4");
        for (const int height : {800, 420}) {
            ShareHost host({QStringLiteral("Nuestra lista de precios\nhttps://x.pe/c/t/pdf"), pdf,
                            QStringLiteral("application/pdf"), {}, {}});
            host.window.frame()->resize(Gallery::kDesktop.width(), height);
            letLayoutsRun();
            const QWidget *panel = host.sheet()->parentWidget();
            while (panel && panel->parentWidget() && panel->parentWidget()->objectName() != u"sheetLayer")
                panel = panel->parentWidget();
            QVERIFY(panel);
            const QRect window = panel->window()->rect();
            const QRect shown(panel->mapTo(panel->window(), QPoint(0, 0)), panel->size());
            QVERIFY(window.contains(shown));
            QVERIFY(qAbs(shown.center().x() - window.center().x()) <= 1);
            if (height == 800)
                QCOMPARE(host.sheet()->visibleRegion().boundingRect().height(),
                         naturalHeight(host.sheet(), host.sheet()->width()));
        }
    }
    // A message that wraps to one more line at the width a scroll bar leaves:
    // the sheet shows whole, with no scroll bar taking that width, opened on a
    // wide window or on one widened after it opened (a slow machine's window
    // takes its size late).
    void shareSheetWholeWhenALineIsTight_data() {
        QTest::addColumn<QSize>("openedAt");
        QTest::newRow("opened wide") << Gallery::kDesktop;
        QTest::newRow("widened after it opened") << Gallery::kPhone;
    }
    void shareSheetWholeWhenALineIsTight() {
        QFETCH(QSize, openedAt);
        const auto content = [](int letters) {
            return ShareContent{
                QStringLiteral("Our price list\nhttps://x.pe/c/") + QString(letters, u'a'), {}, {}, {}, {}};
        };
        const auto areaOf = [](const ShareSheet *sheet) {
            for (QWidget *w = sheet->parentWidget(); w; w = w->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(w))
                    return area;
            return static_cast<QScrollArea *>(nullptr);
        };
        int width = 0;
        int bar = 0;
        {
            ShareHost host(content(1));
            QScrollArea *area = areaOf(host.sheet());
            QVERIFY(area);
            width = area->viewport()->width();
            bar = area->verticalScrollBar()->sizeHint().width();
        }
        // The length whose last letters go to another line when the bar takes its room.
        int tight = 0;
        for (int letters = 1; letters < 400 && !tight; ++letters) {
            ShareSheet probe(content(letters));
            probe.ensurePolished();
            if (naturalHeight(&probe, width - bar) > naturalHeight(&probe, width))
                tight = letters;
        }
        QVERIFY(tight);
        Gallery::Window window(openedAt);
        QWidget *page = plainPage();
        window.show(page);
        ShareSheet::show(page, content(tight), page);
        letLayoutsRun();
        window.frame()->resize(Gallery::kDesktop);
        letLayoutsRun();
        auto *sheet = window.navigator()->findChild<ShareSheet *>();
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->visibleRegion().boundingRect().height(), naturalHeight(sheet, sheet->width()));
        QVERIFY(!areaOf(sheet)->verticalScrollBar()->isVisible());
        QCOMPARE(sheet->width(), width);
    }
    // Only a code with six digits or more closes the scanner, with its digits alone, and the phone's medium buzz.
    void scannerAcceptsDigits_data() {
        QTest::addColumn<QStringList>("capture");
        QTest::addColumn<QString>("digits"); // empty: ignored, the scanner stays
        QTest::newRow("dashes and spaces among 13 digits") << QStringList{"7 750-123 456-789"} << "7750123456789";
        QTest::newRow("two letters, a dash, five digits") << QStringList{"AB-12345"} << "";
        QTest::newRow("two letters, six digits") << QStringList{"AB123456"} << "123456";
        QTest::newRow("first short, second long") << QStringList{"1234", "12345678"} << "12345678";
        QTest::newRow("a code without text, then one with") << QStringList{"", "0012345"} << "0012345";
        QTest::newRow("other scripts' digits are no digits") << QStringList{QString::fromUtf8("١٢٣٤٥٦")} << "";
        QTest::newRow("nothing found") << QStringList{} << "";
    }
    void scannerAcceptsDigits() {
        QFETCH(QStringList, capture);
        QFETCH(QString, digits);
        HapticsRecorder haptics;
        ScanHost host;
        QVERIFY(host.screen());
        QCOMPARE(host.screen()->onDetect(capture), !digits.isEmpty());
        letLayoutsRun();
        if (digits.isEmpty()) {
            QVERIFY(!host.closed);
            QVERIFY(haptics.kinds.isEmpty());
            return;
        }
        QVERIFY(host.closed);
        QCOMPARE(host.digits, std::optional<QString>(digits));
        QCOMPARE(haptics.kinds, QList<Haptics::Kind>{Haptics::Kind::Medium});
    }

    // Two good captures back to back close the scanner once, with the first; leaving by the back button gives nothing and the scan button calls nobody.
    void scannerClosesOnce() {
        HapticsRecorder haptics;
        {
            ScanHost host;
            QPointer<BarcodeScannerScreen> screen = host.screen();
            QVERIFY(screen->onDetect({QStringLiteral("7750123456789")}));
            QVERIFY(!screen || !screen->onDetect({QStringLiteral("12345678")}));
            letLayoutsRun();
            QCOMPARE(host.digits, std::optional<QString>(QStringLiteral("7750123456789")));
            QCOMPARE(haptics.kinds.size(), 1);
        }
        Gallery::Window window(Gallery::kDesktop);
        auto *page = plainPage();
        auto *button = new ScanButton(page);
        QStringList scanned;
        button->setOnScanned([&scanned](const QString &d) { scanned << d; });
        window.show(page);
        QTest::mouseClick(button, Qt::LeftButton);
        letLayoutsRun();
        QPointer<BarcodeScannerScreen> screen = qobject_cast<BarcodeScannerScreen *>(window.navigator()->topRoute());
        QVERIFY(screen);
        QCOMPARE(screen->findChild<AppBar *>()->title(), QStringLiteral("Escanear"));
        click(screen, QStringLiteral("back"));
        letLayoutsRun();
        QCOMPARE(window.navigator()->depth(), 1);
        QVERIFY(scanned.isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        letLayoutsRun();
        auto *again = qobject_cast<BarcodeScannerScreen *>(window.navigator()->topRoute());
        QVERIFY(again && again != screen);
        again->onDetect({QStringLiteral("AB-0012345")});
        letLayoutsRun();
        QCOMPARE(scanned, QStringList{QStringLiteral("0012345")});
    }

    // Without a camera the scanner says so and reads a picture file with the product formats only; a file that is no picture gets its own message.
    void scannerReadsPicture_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("digits"); // empty: the scanner stays and explains
        QTest::addColumn<QString>("message");
        QTest::newRow("EAN-13") << "ean13" << "7750123456781" << "";
        QTest::newRow("Code 128 with letters") << "code128" << "123456" << "";
        QTest::newRow("a QR code is no product code") << "qr" << "" << "No se encontró un código de barras de producto en esta imagen.";
        QTest::newRow("text named like a picture") << "text" << "" << "Este archivo no se pudo leer como imagen.";
    }
    void scannerReadsPicture() {
        QFETCH(QString, kind);
        QFETCH(QString, digits);
        QFETCH(QString, message);
        StandInCamera none(CameraFeed::StandIn::NoCamera);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("code.png"));
        if (kind == u"ean13")
            QVERIFY(codePicture(ZXing::BarcodeFormat::EAN13, "775012345678").save(path));
        else if (kind == u"code128")
            QVERIFY(codePicture(ZXing::BarcodeFormat::Code128, "AB123456").save(path));
        else if (kind == u"qr")
            QVERIFY(codePicture(ZXing::BarcodeFormat::QRCode, "7750123456781", {300, 300}).save(path));
        else {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture at all\n");
        }
        BarcodeScannerScreen::setPictureChooser([path](QWidget *) { return path; });
        ScanHost host;
        QVERIFY(host.screen()->findChild<QWidget *>(QStringLiteral("cameraUnavailable"))->isVisible());
        QCOMPARE(host.screen()->findChild<QLabel *>(QStringLiteral("cameraMessage"))->text(),
                 QStringLiteral("No se encontró una cámara en esta computadora."));
        QVERIFY(!host.screen()->findChild<QWidget *>(QStringLiteral("scanGuide"))->isVisible());
        click(host.screen(), QStringLiteral("scanOpenPicture"));
        if (!digits.isEmpty()) {
            QTRY_VERIFY(host.closed);
            QCOMPARE(host.digits, std::optional<QString>(digits));
            return;
        }
        auto *error = host.screen()->findChild<QLabel *>(QStringLiteral("scanPictureError"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), message);
        QVERIFY(!host.closed);
    }

    // Typed digits (a USB reader types too) go through the same rule: too few say so and keep the page, Enter with enough closes it.
    void scannerTypedCode() {
        StandInCamera none(CameraFeed::StandIn::NoCamera);
        ScanHost host;
        auto *field = host.screen()->findChild<QLineEdit *>(QStringLiteral("scanTyped"));
        QVERIFY(field);
        QTRY_VERIFY(field->hasFocus());
        // No camera: no torch offered.
        QVERIFY(!host.screen()->findChild<QWidget *>(QStringLiteral("scanTorch"))->isVisible());
        QTest::keyClicks(field, QStringLiteral("AB-12345"));
        QTest::keyClick(field, Qt::Key_Return);
        letLayoutsRun();
        QVERIFY(!host.closed);
        QCOMPARE(host.screen()->findChild<TextField *>(QStringLiteral("scanTypedField"))->error(),
                 QStringLiteral("Escribe al menos 6 dígitos."));
        QTest::keyClicks(field, QStringLiteral("6"));
        click(host.screen(), QStringLiteral("scanUseCode"));
        letLayoutsRun();
        QCOMPARE(host.digits, std::optional<QString>(QStringLiteral("123456")));
    }

    // The camera's frames are decoded off the window's thread: a barcode shown to the camera closes the scanner with its digits, a frame that comes while one is being decoded is dropped, and a QR code is never reported.
    void scannerDecodesFrames() {
        StandInCamera camera;
        {
            ScanHost host;
            CameraFeed *feed = host.screen()->cameraView()->feed();
            QCOMPARE(feed->state(), CameraFeed::State::Running);
            QVERIFY(host.screen()->findChild<QWidget *>(QStringLiteral("scanGuide"))->isVisible());
            QVERIFY(host.screen()->findChild<QWidget *>(QStringLiteral("scanTorch"))->isVisible());
            QVERIFY(!host.screen()->findChild<QWidget *>(QStringLiteral("cameraUnavailable"))->isVisible());
            QSignalSpy captures(feed, &CameraFeed::captured);
            feed->feed(codePicture(ZXing::BarcodeFormat::QRCode, "7750123456781", {300, 300}));
            QVERIFY(feed->isDecoding());
            QTRY_VERIFY(!feed->isDecoding());
            QTest::qWait(CameraFeed::kDecodeIntervalMs);
            QCOMPARE(captures.size(), 0);
            feed->feed(codePicture(ZXing::BarcodeFormat::EAN8, "7750123"));
            feed->feed(codePicture(ZXing::BarcodeFormat::EAN13, "775012345678"));
            QTRY_VERIFY(host.closed);
            QCOMPARE(host.digits, std::optional<QString>(QStringLiteral("77501233")));
            QCOMPARE(captures.size(), 1);
            // The stand-in, like most webcams, has no torch: the action does nothing.
        }
        CameraFeed qr;
        qr.setDecoding(BarcodeReader::Format::QrCode);
        qr.start();
        QSignalSpy captures(&qr, &CameraFeed::captured);
        qr.feed(codePicture(ZXing::BarcodeFormat::QRCode, "TKT-2026-0042", {300, 300}));
        QTRY_COMPARE(captures.size(), 1);
        QCOMPARE(captures.at(0).at(0).toStringList(), QStringList{QStringLiteral("TKT-2026-0042")});
    }

    // The camera row takes a still that comes back prepared like a gallery pick: scaled to the asked width, re-compressed in the private folder; without a camera the page offers the gallery.
    void cameraCapture() {
        {
            StandInCamera camera;
            QVERIFY(ImagePicker::hasCamera());
            Gallery::Window window(Gallery::kDesktop);
            auto *page = plainPage();
            window.show(page);
            std::optional<QString> path;
            CameraCaptureScreen::capture(page, {1200, 70}, page, [&path](std::optional<QString> p) { path = p; });
            letLayoutsRun();
            auto *screen = window.navigator()->findChild<CameraCaptureScreen *>();
            QVERIFY(screen);
            QImage frame(3000, 2000, QImage::Format_RGB32);
            frame.fill(QColor(0x2E90FA));
            screen->cameraView()->feed()->feed(frame);
            click(screen, QStringLiteral("shutter"));
            letLayoutsRun();
            QVERIFY(path);
            QVERIFY(path->startsWith(ImagePicker::privateFolder()));
            QCOMPARE(QImage(*path).size(), QSize(1200, 800));
            QCOMPARE(window.navigator()->depth(), 1);
        }
        StandInCamera none(CameraFeed::StandIn::NoCamera);
        QVERIFY(!ImagePicker::hasCamera());
        Gallery::Window window(Gallery::kDesktop);
        auto *screen = new CameraCaptureScreen({1200, 70});
        window.show(screen);
        letLayoutsRun();
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("captureGallery"))->isVisible());
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("shutter"))->isEnabled());
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
