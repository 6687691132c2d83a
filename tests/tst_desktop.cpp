// The desktop pieces the selling screens share, driven as real widgets: the
// date picker, the long press, the share sheet with a recording launcher in
// place of the desktop's programs, and the save step.
#include "support/gallery.h"
#include "support/haptics_recorder.h"
#include "support/private_paths.h"

#include "core/private_files.h"
#include "l10n/locale_controller.h"
#include "platform/click_to_chat.h"
#include "platform/desktop_launcher.h"
#include "platform/url_opener.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/button.h"
#include "ui/long_press.h"
#include "ui/natural_height.h"
#include "ui/navigator.h"
#include "ui/save_as.h"
#include "ui/share_sheet.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCalendarWidget>
#include <QToolButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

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

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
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
    explicit ShareHost(const ShareContent &content, const QRect &anchor = {}) {
        window.show(page);
        ShareSheet::show(page, content, anchor, page, [this](bool r) { ran = r; });
        settle();
    }
    ShareSheet *sheet() const { return window.navigator()->findChild<ShareSheet *>(); }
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
        settle();
        auto *dialog = window.navigator()->findChild<DatePickerDialog *>();
        QVERIFY(dialog);
        dialog->calendar()->setSelectedDate(QDate(2026, 3, 9));
        click(dialog, QStringLiteral("dayPickerOk"));
        QCOMPARE(got, std::optional<std::optional<QDate>>(QDate(2026, 3, 9)));

        got.reset();
        DatePickerDialog::pick(page, QDate(2026, 3, 5), QDate(2020, 1, 1), QDate(2026, 3, 31), page, done);
        settle();
        click(window.navigator()->topRoute(), QStringLiteral("dayPickerCancel"));
        QCOMPARE(got, std::optional<std::optional<QDate>>(std::optional<QDate>()));

        got.reset();
        auto *context = new QObject;
        DatePickerDialog::pick(page, QDate(2026, 3, 5), {}, {}, context, done);
        settle();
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
        settle();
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
        const QString pdf = privateFile(QStringLiteral("Catalogo-Caf-Luna-2.pdf"), "%PDF-1.4");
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

    // On a wide window the sheet drops down from its anchor, kept inside the window.
    void shareSheetAnchor() {
        for (const QRect &anchor : {QRect(40, 300, 10, 10), QRect(900, 300, 40, 10), QRect(1250, 300, 20, 10)}) {
            ShareHost host({QStringLiteral("Hola"), {}, {}, {}, {}}, anchor);
            const QWidget *panel = host.sheet()->parentWidget();
            while (panel && panel->parentWidget() && panel->parentWidget()->objectName() != u"sheetLayer")
                panel = panel->parentWidget();
            QVERIFY(panel);
            const QRect shown(panel->mapTo(panel->window(), QPoint(0, 0)), panel->size());
            QVERIFY(shown.top() > anchor.bottom());
            QVERIFY(shown.left() <= anchor.right() && shown.right() >= anchor.left());
            QVERIFY(panel->window()->rect().contains(shown));
        }
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
