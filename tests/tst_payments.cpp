// The ways to get paid against the stand-in server over HTTP: the list and its
// states, the tiles' second lines, the editing sheet's saves, picture uploads
// and deletes, and a picture upload that fails after the method was created.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/server_fixture.h"

#include "api/config.h"
#include "api/products_api.h"
#include "l10n/locale_controller.h"
#include "screens/payments/edit_payment_method_sheet.h"
#include "screens/payments/payment_methods_screen.h"
#include "ui/elided_text.h"
#include "ui/kit/button.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QVERIFY2 returns from this helper alone: a missing field is recorded as a failure, but the
// calling test runs on. setText replaces whatever the field held, so a call on a prefilled field
// overwrites it.
void type(QWidget *root, const char *name, const QString &text) {
    auto *edit = root->findChild<QLineEdit *>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->setText(text);
}

// The second line of a method's tile, or "<none>".
QString tileLine(QWidget *screen, qint64 id) {
    // A hidden widget of the same name is passed over, and if several are visible the last one
    // found wins.
    QWidget *tile = nullptr;
    for (QWidget *w : screen->findChildren<QWidget *>(QStringLiteral("method_%1").arg(id)))
        if (w->isVisible())
            tile = w;
    if (!tile)
        return QStringLiteral("<no tile>");
    auto *line = tile->findChild<ElidedText *>(QStringLiteral("methodLine"));
    return line ? line->text() : QStringLiteral("<none>");
}

} // namespace

// Runs the payment methods screen and its editing sheet against a local HTTP server under one
// signed-up account. initTestCase starts the server, signs in and writes a picture; the tests then
// call freshBook for an empty list, open to show the screen, and drive the sheet through named
// widgets. Results are checked both on screen and by asking the server directly, because a
// right-looking tile doesn't prove what was stored.
class TestPayments : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_fx;
    ServerFixture::Account m_account;
    // Replaced by freshBook. newMethod and serverMethods send it with their requests, so they act
    // on the current test's book and must come after that call.
    qint64 m_book = 0;
    QTemporaryDir m_dir;
    QString m_png;

    ApiService &api() { return AppSession::api(); }

    // Steps depend on each other: the id comes from the server, the app's client refreshes, and
    // then the id is made active. A failed check leaves this helper before setActiveIssueToTrack,
    // so the previously active book stays in place.
    void freshBook(const QString &name) {
        m_book = m_fx->createBook(m_account.token, name);
        QVERIFY(m_book);
        QVERIFY(AppSession::await<void>([this](QObject *x, Callback<void> cb) {
                    return api().refreshIssuesToTrack(x, cb);
                }).has_value());
        api().session().setActiveIssueToTrack(m_book);
    }
    // Creates a method straight on the server, bypassing the sheet. A reply without an id yields
    // 0, which callers can test as failure.
    qint64 newMethod(const QJsonObject &body) {
        const auto a = m_fx->call("POST", QStringLiteral("/api/payment-methods"), body, m_account.token, m_book);
        return a.json.value(QStringLiteral("id")).toInteger();
    }
    QJsonArray serverMethods() {
        return m_fx->call("GET", QStringLiteral("/api/payment-methods"), {}, m_account.token, m_book)
            .json.value(QStringLiteral("items"))
            .toArray();
    }

    // The window must outlive the test's use of the screen, so tests keep this struct in a local.
    // QPointer turns null if the screen is destroyed, where a raw pointer would dangle.
    struct Opened {
        std::unique_ptr<Gallery::Window> window;
        QPointer<PaymentMethodsScreen> screen;
    };
    // Comes back after the first load, so callers may read methods() at once. A method created
    // with newMethod has to exist before this call to be in that load.
    Opened open(QSize size = Gallery::kPhone) {
        Opened o{std::make_unique<Gallery::Window>(size), nullptr};
        o.window->show(new QWidget);
        o.screen = new PaymentMethodsScreen(api());
        o.window->navigator()->push(o.screen);
        // The QTRY macro contains a bare return on failure, which wouldn't compile in a function
        // returning Opened. The void lambda gives it somewhere to return to; after a timeout
        // open() still carries on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(o.screen->methods().has_value(), 10000); }();
        // A loaded list doesn't mean the widgets are laid out, so the event loop gets 50 ms to
        // settle.
        QTest::qWait(50);
        return o;
    }
    // Null whenever the top route is something else, such as the screen or a confirmation dialog.
    // Tests poll for null to learn that a save has closed the sheet.
    static EditPaymentMethodSheet *topSheet(Gallery::Window &w) {
        return qobject_cast<EditPaymentMethodSheet *>(w.navigator()->topRoute());
    }
    // findChild also returns hidden widgets, hence the visibility check before clicking the
    // button's centre.
    static void click(QWidget *root, const char *name) {
        auto *b = root->findChild<QAbstractButton *>(QString::fromLatin1(name));
        QVERIFY2(b && b->isVisible(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_fx = std::make_unique<ServerFixture>();
        QVERIFY(m_fx->isRunning());
        m_account = m_fx->signUp(QStringLiteral("Cobros"));
        QVERIFY(AppSession::signIn(*m_fx, m_account.email, m_account.password));
        // Fixed because the tests compare English texts such as "Saved" and "Removed".
        LocaleController::instance().setCode(QStringLiteral("en"));
        QVERIFY(m_dir.isValid());
        m_png = m_dir.filePath(QStringLiteral("qr.png"));
        // A new QImage has uninitialised pixels, so it is filled before being written as the
        // picture to upload.
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(Qt::black);
        QVERIFY(image.save(m_png));
    }
    // Logs out while the server is still running, since m_fx lives until the test object is
    // destroyed.
    void cleanupTestCase() { api().session().logout(); }

    // A book without ways to get paid shows the empty message and both buttons.
    void emptyBookOffersBothKinds() {
        freshBook(QStringLiteral("Vacío"));
        Opened o = open();
        QVERIFY(o.screen->findChild<QWidget *>(QStringLiteral("paymentMethodsEmpty"))->isVisible());
        QVERIFY(o.screen->findChild<QWidget *>(QStringLiteral("addQr"))->isVisible());
        QVERIFY(o.screen->findChild<QWidget *>(QStringLiteral("addAccount"))->isVisible());
        o.window->save(QStringLiteral("payment_methods_empty"),
                       {QStringLiteral("No ways to get paid yet"), QStringLiteral("Add QR"), QStringLiteral("Add account")});
    }

    // The tile's second line: the account line of a bank, the phone in place
    // of a missing account, and nothing for a QR that has its picture.
    void tileLines_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("line");
        QTest::newRow("bank without CCI") << QJsonObject{{"kind", "bank"}, {"label", "BCP soles"}, {"bankName", "BCP"},
                                                         {"accountNumber", "123"}, {"holder", "Ana Ruiz"}}
                                          << QStringLiteral("BCP · 123 · Ana Ruiz");
        // The parts are joined by " · " in the order bank, account, CCI, holder. The CCI alone
        // gets a prefix, and the label stays out of the line.
        QTest::newRow("bank with CCI") << QJsonObject{{"kind", "bank"}, {"label", "BCP"}, {"bankName", "BCP"},
                                                      {"accountNumber", "123"}, {"cci", "00212300"}, {"holder", "Ana"}}
                                       << QStringLiteral("BCP · 123 · CCI 00212300 · Ana");
        QTest::newRow("phone in place of the account")
            << QJsonObject{{"kind", "bank"}, {"label", "Yape"}, {"phone", "999888777"}, {"holder", "Ana"}}
            << QStringLiteral("999888777 · Ana");
        QTest::newRow("bank with nothing to say") << QJsonObject{{"kind", "bank"}, {"label", "Caja"}}
                                                  << QStringLiteral("<none>");
        // The phone is given here too, yet the missing picture takes the line instead of "999".
        QTest::newRow("qr without its picture") << QJsonObject{{"kind", "qr"}, {"label", "Plin"}, {"phone", "999"}}
                                                << QStringLiteral("The QR still needs uploading");
    }
    // Runs once per row, with a new book each time, so the tile looked up belongs to that row's
    // method.
    void tileLines() {
        QFETCH(QJsonObject, body);
        QFETCH(QString, line);
        freshBook(QStringLiteral("Líneas"));
        const qint64 id = newMethod(body);
        QVERIFY(id);
        Opened o = open();
        QCOMPARE(tileLine(o.screen, id), line);
    }

    // A QR saved with only a name shows the red line; editing it, picking a
    // picture and saving uploads it, and the line is gone after the reload.
    // Blank fields travel as none and the name trimmed.
    void newQrThenItsPicture() {
        freshBook(QStringLiteral("Billetera"));
        Opened o = open();
        click(o.screen, "addQr");
        EditPaymentMethodSheet *sheet = topSheet(*o.window);
        QVERIFY(sheet && sheet->isQr() && sheet->isNew());
        auto *save = sheet->findChild<Button *>(QStringLiteral("saveMethod"));
        // Saving needs a label that isn't blank: the button stays disabled for an empty field and
        // for three spaces, and turns on with "  Yape ".
        QVERIFY(!save->isEnabled());
        type(sheet, "methodLabel", QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        type(sheet, "methodLabel", QStringLiteral("  Yape "));
        type(sheet, "methodPhone", QStringLiteral("   "));
        QVERIFY(save->isEnabled());
        const PaymentMethodForm form = sheet->form();
        QCOMPARE(form.label, std::optional<QString>(QStringLiteral("Yape")));
        QCOMPARE(form.phone, std::nullopt);
        QCOMPARE(form.holder, std::nullopt);
        // No id marks a method still to be created; a sheet opened on an existing method carries
        // its id in the form.
        QCOMPARE(form.id, std::nullopt);
        o.window->save(QStringLiteral("payment_method_new_qr"), {QStringLiteral("New QR"), QStringLiteral("Upload QR")});
        click(sheet, "saveMethod");
        QTRY_VERIFY_WITH_TIMEOUT(!topSheet(*o.window), 10000);
        QCOMPARE(o.window->toastText(), QStringLiteral("Saved"));
        // The sheet closing and the list reloading are separate events, so the new entry needs its
        // own wait.
        QTRY_COMPARE_WITH_TIMEOUT(o.screen->methods()->size(), 1, 10000);
        // A copy, so it stays valid when the later reload replaces the list.
        const PaymentMethod made = o.screen->methods()->first();
        QCOMPARE(made.label, QStringLiteral("Yape"));
        QCOMPARE(made.phone, std::nullopt);
        QTRY_COMPARE(tileLine(o.screen, made.id), QStringLiteral("The QR still needs uploading"));
        o.window->save(QStringLiteral("payment_methods_list"), {QStringLiteral("Yape")});

        o.screen->edit(made.kind, made);
        sheet = topSheet(*o.window);
        QVERIFY(sheet && !sheet->isNew());
        sheet->usePicture(m_png);
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("qrBoxShows"))->property("shows").toInt(), 0);
        click(sheet, "saveMethod");
        QTRY_VERIFY_WITH_TIMEOUT(!topSheet(*o.window), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(o.screen->methods()->first().imageUrl.has_value(), 10000);
        QTRY_COMPARE(tileLine(o.screen, made.id), QStringLiteral("<none>"));
        // Still one method: the second save updated the first instead of adding another.
        QCOMPARE(serverMethods().size(), 1);
        o.window->save(QStringLiteral("payment_methods_with_qr"), {QStringLiteral("Yape")});
    }

    // The "Saved" snack bar after a new account stands clear of both
    // floating buttons, on a phone and on a large window.
    void savedSnackClearOfTheButtons_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << Gallery::kPhone;
        QTest::newRow("1200x800") << QSize(1200, 800);
    }
    void savedSnackClearOfTheButtons() {
        QFETCH(QSize, size);
        freshBook(QStringLiteral("Aviso"));
        Opened o = open(size);
        click(o.screen, "addAccount");
        EditPaymentMethodSheet *sheet = topSheet(*o.window);
        QVERIFY(sheet);
        type(sheet, "methodLabel", QStringLiteral("BCP soles"));
        click(sheet, "saveMethod");
        QTRY_VERIFY_WITH_TIMEOUT(!topSheet(*o.window), 10000);
        // The optional is tested before its size, since polling may catch the screen without a
        // list.
        QTRY_VERIFY_WITH_TIMEOUT(o.screen->methods() && o.screen->methods()->size() == 1, 10000);
        QCOMPARE(o.window->toastText(), QStringLiteral("Saved"));
        QWidget *top = o.screen->window();
        // The snack bar and the buttons may have different parents, so their rectangles are mapped
        // into the window's coordinates before comparison. Touching edges pass: a snack bar
        // covering rows 640 to 699 doesn't intersect a button starting at row 700.
        const auto rectOf = [top](const QWidget *w) { return QRect(w->mapTo(top, QPoint()), w->size()); };
        Toast *snack = top->findChild<Toast *>(QStringLiteral("snackBar"));
        QVERIFY(snack && snack->isVisible());
        for (const char *name : {"addQr", "addAccount"}) {
            auto *button = o.screen->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(button->isVisible(), name);
            QVERIFY2(!rectOf(snack).intersects(rectOf(button)), name);
        }
        o.window->save(QStringLiteral("payment_methods_saved_%1x%2").arg(size.width()).arg(size.height()),
                       {QStringLiteral("Saved"), QStringLiteral("Add account")});
    }

    // A new method whose picture upload fails was still created: the sheet
    // stays open with what was typed, and Save again updates that method
    // instead of creating a second one.
    void failedUploadKeepsTheCreatedId() {
        freshBook(QStringLiteral("Reintento"));
        Opened o = open();
        click(o.screen, "addQr");
        EditPaymentMethodSheet *sheet = topSheet(*o.window);
        type(sheet, "methodLabel", QStringLiteral("Plin"));
        // This name is never written to the temporary directory, so the picture can't be read
        // while the method itself can be created.
        sheet->usePicture(m_dir.filePath(QStringLiteral("missing.png")));
        // Connected before saving. wait() counts signals emitted while it runs, so the test relies
        // on the failure arriving through the event loop after save() has returned.
        QSignalSpy failed(sheet, &EditPaymentMethodSheet::failed);
        sheet->save();
        QVERIFY(failed.wait(10000));
        QCOMPARE(topSheet(*o.window), sheet);
        QVERIFY(!sheet->isBusy());
        QVERIFY(sheet->targetId());
        // Copied out because the sheet goes away after the second save, and the id is compared
        // after that.
        const qint64 created = *sheet->targetId();
        QCOMPARE(serverMethods().size(), 1);
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("methodLabel"))->text(), QStringLiteral("Plin"));

        sheet->usePicture(m_png);
        sheet->save();
        QTRY_VERIFY_WITH_TIMEOUT(!topSheet(*o.window), 10000);
        const QJsonArray stored = serverMethods();
        QCOMPARE(stored.size(), 1);
        // The count alone wouldn't rule out a replacement; the same id shows that the method
        // created first was updated.
        QCOMPARE(stored.first().toObject().value(QStringLiteral("id")).toInteger(), created);
        QVERIFY(!stored.first().toObject().value(QStringLiteral("imageUrl")).isNull());
    }

    // An account is edited and deleted through the sheet; "Cancel" keeps it.
    void accountEditedThenDeleted() {
        freshBook(QStringLiteral("Cuentas"));
        const qint64 id = newMethod({{"kind", "bank"}, {"label", "BCP"}, {"bankName", "BCP"}, {"accountNumber", "1"}});
        Opened o = open();
        o.screen->edit(QStringLiteral("bank"), o.screen->methods()->first());
        EditPaymentMethodSheet *sheet = topSheet(*o.window);
        QVERIFY(sheet && !sheet->isQr());
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("methodBank"))->text(), QStringLiteral("BCP"));
        o.window->save(QStringLiteral("payment_method_edit_account"),
                       {QStringLiteral("Edit account"), QStringLiteral("Delete"), QStringLiteral("Interbank code (CCI)")});
        type(sheet, "methodHolder", QStringLiteral("Ana"));
        // A lone space counts as blank and clears the stored account, so with the new holder the
        // line goes from "BCP · 1" to "BCP · Ana".
        type(sheet, "methodAccount", QStringLiteral(" "));
        QCOMPARE(sheet->form().id, std::optional<qint64>(id));
        QCOMPARE(sheet->form().accountNumber, std::nullopt);
        click(sheet, "saveMethod");
        QTRY_VERIFY_WITH_TIMEOUT(!topSheet(*o.window), 10000);
        QTRY_COMPARE(tileLine(o.screen, id), QStringLiteral("BCP · Ana"));

        // Takes the method from the reloaded list; the wait on the tile line above ensures the
        // edit has arrived.
        o.screen->edit(QStringLiteral("bank"), o.screen->methods()->first());
        sheet = topSheet(*o.window);
        click(sheet, "deleteMethod");
        // The confirmation is a route of its own above the sheet. Cancelling brings the same sheet
        // object back to the top, which is why the pointer can be used for the second attempt.
        QWidget *dialog = o.window->navigator()->topRoute();
        QVERIFY(dialog && dialog != sheet);
        click(dialog, "confirmNo");
        QTRY_COMPARE(topSheet(*o.window), sheet);
        QCOMPARE(serverMethods().size(), 1);
        click(sheet, "deleteMethod");
        click(o.window->navigator()->topRoute(), "confirmYes");
        QTRY_VERIFY_WITH_TIMEOUT(!topSheet(*o.window), 10000);
        QCOMPARE(o.window->toastText(), QStringLiteral("Removed"));
        QTRY_VERIFY_WITH_TIMEOUT(o.screen->methods()->isEmpty(), 10000);
        QCOMPARE(serverMethods().size(), 0);
    }

    // Dismissing the sheet reloads nothing.
    void dismissReloadsNothing() {
        freshBook(QStringLiteral("Quieto"));
        Opened o = open();
        // Attached after open() has seen the first load, so it counts later ones.
        QSignalSpy loaded(o.screen.data(), &PaymentMethodsScreen::loaded);
        click(o.screen, "addAccount");
        QVERIFY(topSheet(*o.window));
        QTest::keyClick(topSheet(*o.window), Qt::Key_Escape);
        QTRY_VERIFY(!topSheet(*o.window));
        // A signal that shouldn't come can't be waited for, so the event loop runs 200 ms to give
        // a reload the chance to show itself.
        QTest::qWait(200);
        QCOMPARE(loaded.size(), 0);
    }
};

// Supplies main() with the application object widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestPayments)
#include "tst_payments.moc"
