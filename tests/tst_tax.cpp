// The tax screens: the SUNAT settings and the receipts issued, against the
// stand-in (whose simulator files them) and a scripted backend (every state,
// the load racing a save), and the receipt share sheet's channels.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/snack_bars.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/private_files.h"
#include "core/stand_in_server.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "screens/tax/issued_receipts_section.h"
#include "screens/tax/receipt_share_sheet.h"
#include "screens/tax/sunat_screen.h"
#include "tax/receipts.h"
#include "tax/sunat_issuer.h"
#include "ui/kit/button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/modal_layer.h"
#include "ui/navigator.h"
#include "ui/share_sheet.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

// A body that is not a JSON object comes out as an empty one, in which a "does not contain" check
// would pass by itself. Such checks therefore need a value check on the same body beside them.
QJsonObject bodyOf(const ScriptServer::Seen &seen) { return QJsonDocument::fromJson(seen.body).object(); }

// extra is one or more JSON members without a leading comma; they are added raw after pdfUrl, for
// the fields a single test cares about.
QString documentJson(qint64 id, const QString &number, const QString &status, const QString &extra = {}) {
    return QStringLiteral(R"({"id":%1,"number":"%2","status":"%3","issuedAt":"2025-05-15T10:00:00.000-05:00",)"
                          R"("customerName":"Ana","total":118,"igv":18,"pdfUrl":"/api/sunat/documents/%1/pdf"%4})")
        .arg(id)
        .arg(number, status, extra.isEmpty() ? QString() : QStringLiteral(",") + extra);
}

// The answer for a book whose settings were not yet saved: issuer is null, not an object with
// empty fields.
const char *const kEmptyIssuer = R"({"counts":{},"issuer":null})";

// A scripted backend for the SUNAT screen; the client talks to it while it lives.
struct Scripted {
    // Declare a Scripted before the Host that uses it: locals are destroyed in reverse, so the
    // screen goes first and the server it talks to after it.
    ScriptServer script;
    // The address in force before this object, read in the constructor's initialiser before the
    // address is changed.
    QString before;
    explicit Scripted(const std::string &overview = kEmptyIssuer, const std::string &documents = R"({"items":[]})")
        : before(config::backendBaseUrl()) {
        // Both routes are in place before the server starts and the client learns its address, as
        // the screen asks for both when it loads. A test may set a route again later to change the
        // answer for the next request.
        script.on("GET", "/api/sunat", ScriptServer::reply(200, overview));
        script.on("GET", "/api/sunat/documents", ScriptServer::reply(200, documents));
        script.start();
        config::setBackendBaseUrlForTests(script.baseUrl());
    }
    // Runs before the members are destroyed, so the client is pointed back while the scripted
    // server still exists.
    ~Scripted() { config::setBackendBaseUrlForTests(before); }
    // Requests come back in the order the server keeps them, so last() is the latest one. last()
    // needs at least one entry, so callers wait for the action to finish before they read it.
    QList<ScriptServer::Seen> seen(const QByteArray &method, const QByteArray &path) const {
        QList<ScriptServer::Seen> out;
        for (const ScriptServer::Seen &s : script.seen())
            if (s.method == method && s.path == path)
                out.append(s);
        return out;
    }
};

// The SUNAT screen over a blank page, loaded.
struct Host : ScreenHost<SunatScreen> {
    // The first load is over when this returns, so answers to that load must be scripted
    // beforehand, and a route set afterwards affects later requests alone.
    explicit Host(QSize size = Gallery::kDesktop)
        : ScreenHost(new SunatScreen(AppSession::api(), AppSession::session()), size) {
        waitLoaded();
    }
    // A field and the line edit it wraps have separate names: for "sunatRuc" the TextField is
    // "sunatRucField", which knows about errors, and the QLineEdit is "sunatRuc", which takes the
    // typing.
    TextField *field(const char *name) const {
        return screen->findChild<TextField *>(QString::fromLatin1(name) + QStringLiteral("Field"));
    }
    QLineEdit *edit(const char *name) const { return screen->findChild<QLineEdit *>(QString::fromLatin1(name)); }
    LabelledRow *row(const char *name) const { return screen->findChild<LabelledRow *>(QString::fromLatin1(name)); }
    QWidget *widget(const char *name) const { return screen->findChild<QWidget *>(QString::fromLatin1(name)); }
    // False for a hidden widget and for one that does not exist, so a misspelt name also reads as
    // hidden. It helps to see the same name shown in another test.
    bool shows(const char *name) const {
        QWidget *w = widget(name);
        return w && w->isVisibleTo(screen);
    }
    // Hidden cards are left out, and the rest keep the order of the screen's children, which tests
    // rely on when they match cards.at(n) with the nth receipt of the answer.
    QList<QWidget *> cards() const {
        QList<QWidget *> out;
        for (QWidget *c : screen->findChildren<QWidget *>(QStringLiteral("receiptCard")))
            if (c->isVisibleTo(screen))
                out.append(c);
        return out;
    }
    // Sent to the widget directly, even when it is scrolled out of view or covered. Tests that
    // care about what lies on top click through the window instead. The widget must exist.
    void click(const char *name) { QTest::mouseClick(widget(name), Qt::LeftButton); }
    // Waits for both flags because some actions save and then reload; the first alone could be
    // clear between the two.
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!screen->isSaving() && !screen->isLoading(), 5000); }
};

// Empty when the card has no such pill, so a comparison with some text also proves that the pill
// is there.
QString pillText(QWidget *card, const char *name) {
    auto *pill = card->findChild<StatusPill *>(QString::fromLatin1(name));
    return pill ? pill->text() : QString();
}

} // namespace

class TaxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_owner;

    // A fresh Peruvian book of the account, made the active one.
    qint64 freshBook(const QString &name) {
        const qint64 book = m_server->createBook(m_owner.token, name);
        // The client learns of the book only through this refresh, since the book was made
        // straight on the server. It is awaited so that the list is in before the book is made
        // active.
        auto r = AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        });
        AppSession::session().setActiveIssueToTrack(book);
        return book;
    }
    // Runs in three steps because issuing depends on what comes before it: the details, then the
    // certificate, and "enabled" last in a request of its own, when nothing is missing any more.
    void makeIssuer(qint64 book) {
        m_server->call("PUT", "/api/sunat",
                       {{"ruc", "20601234565"},
                        {"razonSocial", "Bodega S.A.C."},
                        {"direccion", "Av. Lima 1"},
                        {"ubigeo", "150140"},
                        {"solUser", "FACTURA1"},
                        {"solPass", "sol"}},
                       m_owner.token, book);
        // Valid for 30 days from the real clock and locked with "k", the same password that the
        // upload sends along with it.
        const auto cert = standin::sunat::makeCertificate("B", QDateTime::currentDateTimeUtc().addDays(30), "k");
        m_server->upload("/api/sunat/certificate",
                         {{"password", {}, "k", {}}, {"certificate", "c.pfx", cert.pkcs12, {}}}, m_owner.token, book);
        m_server->call("PUT", "/api/sunat", {{"enabled", true}}, m_owner.token, book);
    }
    // Sells one unit of a product made for this sale and returns the receipt's id, or 0 when the
    // answer has no receipt, which is why callers can check for more than 0.
    qint64 sell(qint64 book, const QJsonObject &buyer = {{"customerName", "Ana"}}) {
        const qint64 product = m_server
                                   ->call("POST", "/api/products",
                                          {{"name", "Pan"}, {"salePrice", 11.8}, {"stockQty", 50}}, m_owner.token, book)
                                   .json.value("id")
                                   .toInteger();
        QJsonObject body{{"items", QJsonArray{QJsonObject{{"productId", product}, {"quantity", 1}}}},
                         {"affectation", "10"}};
        // The buyer's fields are laid over the body, so a key that is already there, such as
        // "affectation", would be replaced.
        for (auto it = buyer.begin(); it != buyer.end(); ++it)
            body.insert(it.key(), it.value());
        return m_server->call("POST", "/api/sales", body, m_owner.token, book)
            .json.value("receipt")
            .toObject()
            .value("id")
            .toInteger();
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        m_server = std::make_unique<ServerFixture>();
        m_owner = m_server->signUp(QStringLiteral("Bodega"));
        QVERIFY(AppSession::signIn(*m_server, m_owner.email, m_owner.password));
    }

    // Undoes what a test or a data row may have left behind even when it stopped at a failed
    // check: the language from the Spanish cases, the fixed clock from expiryLine, and the
    // launcher from viewOpensThePdf, which refers to a local list that is gone by now.
    void init() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        Clock::setFixed(std::nullopt);
        UrlOpener::setLauncher({});
    }

    // ---- Settings ---------------------------------------------------------------------

    // A refused series is said in a snack bar that leaves Save and the
    // refused field just above it clear, for the click once it is mended.
    void refusalSnackClearOfFieldAndSave_data() {
        // The expected sentence is the server's refusal in each language, so a row passes only
        // when the account's language was switched along with the app's.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("said");
        QTest::newRow("en") << "en"
                            << "The factura series is an F and three letters or digits, such as F001.";
        QTest::newRow("es") << "es"
                            << "La serie de facturas es una F y tres letras o números, como F001.";
    }
    void refusalSnackClearOfFieldAndSave() {
        QFETCH(QString, language);
        QFETCH(QString, said);
        // The app's language and the account's, which the server answers in.
        LocaleController::instance().setCode(language);
        const QString was = m_server->call("GET", "/api/me", {}, m_owner.token).json.value("locale").toString();
        QVERIFY(!was.isEmpty());
        QCOMPARE(m_server->call("PATCH", "/api/profile", {{"locale", language}}, m_owner.token).status, 200);
        // Puts the account's language back even when a check below returns early;
        // certificateUpload expects the server's words in the original one.
        const auto back = qScopeGuard([this, was] {
            m_server->call("PATCH", "/api/profile", {{"locale", was}}, m_owner.token);
        });
        freshBook(QStringLiteral("Serie %1").arg(language));
        Host host(QSize(1200, 800));
        // "B001" is a boleta's series put in the factura's field, where an F must come first. With
        // the RUC filled in, the refusal is about the series and not about the missing number.
        for (const auto &[name, text] : {std::pair{"sunatRuc", "20601234565"}, std::pair{"sunatSerieFactura", "B001"}}) {
            // The series field already holds its default, F001; selecting it first makes the
            // typing replace that text instead of adding to it.
            host.edit(name)->selectAll();
            QTest::keyClicks(host.edit(name), QString::fromLatin1(text));
        }
        QWidget *save = host.widget("sunatSave");
        WindowInput::bringIntoView(save);
        letLayoutsRun();
        // Clicked through WindowInput and not with host.click(), because this test is about where
        // things lie in the window once the snack bar is up.
        WindowInput::click(save);
        QTRY_COMPARE_WITH_TIMEOUT(host.window.toastText(), said, 5000);
        // The positions mean something only once movement has ended, so the check for covered
        // widgets waits for this.
        QVERIFY(WindowInput::settle());
        QWidget *series = host.field("sunatSerieFactura");
        QVERIFY(host.field("sunatSerieFactura")->isFailing());
        // covered() gives back the widgets that a snack bar lies over; an empty list means that
        // both the field and Save can be clicked.
        QCOMPARE(SnackBars::covered({series, save}), QStringList());
        Gallery::verify(host.window.save(QStringLiteral("sunat_series_refused_%1").arg(language), {said}));
    }

    // A book without an issuer: empty fields, the default series, both switches off, nothing loaded;
    // turning issuing on says what is missing and sends nothing.
    void noIssuerYet() {
        const qint64 book = freshBook(QStringLiteral("Sin emisor"));
        Host host;
        QCOMPARE(host.edit("sunatRuc")->text(), QString());
        QCOMPARE(host.edit("sunatSerieBoleta")->text(), QStringLiteral("B001"));
        QCOMPARE(host.edit("sunatSerieFactura")->text(), QStringLiteral("F001"));
        QVERIFY(!host.row("sunatIssuing")->isChecked());
        QVERIFY(!host.row("sunatProduction")->isChecked());
        QCOMPARE(host.row("sunatProduction")->title(), QStringLiteral("Testing"));
        QCOMPARE(qobject_cast<Button *>(host.widget("sunatCertificate"))->text(),
                 QStringLiteral("Choose a .pfx or .pem file"));
        QVERIFY(!host.shows("sunatPasswordSaved"));
        QVERIFY(!host.shows("sunatCertificateLoaded"));
        QVERIFY(!host.shows("sunatCertificateExpiry"));
        QVERIFY(host.shows("receiptsEmpty"));
        QVERIFY(host.edit("sunatSolPass")->echoMode() == QLineEdit::Password);

        // The switch is pressed with the address, the clave SOL and the certificate all missing.
        // The screen must refuse by itself: the switch goes back to off and no save begins.
        host.click("sunatIssuing");
        letLayoutsRun();
        QCOMPARE(host.window.toastText(), QStringLiteral("Fill in the address, the clave SOL and the certificate first."));
        QVERIFY(!host.row("sunatIssuing")->isChecked());
        QVERIFY(!host.screen->isSaving());
        // The issuer is still null on the server, which rules out a request that was sent and
        // whose answer was merely ignored.
        QVERIFY(m_server->call("GET", "/api/sunat", {}, m_owner.token, book).json.value("issuer").isNull());
    }

    // The save sends the twelve texts trimmed and the production flag; "enabled" only from the
    // issuing switch, and the SOL password only when typed, trimmed. A save empties the password.
    void saveBody() {
        Scripted scripted;
        // The server reports that a password is stored with hasSolPass and does not send the
        // password back; the "saved" mark further down is shown from that flag.
        const std::string saved = R"({"issuer":{"ruc":"20601234565","razonSocial":"Bodega","hasSolPass":true}})";
        scripted.script.on("PUT", "/api/sunat", ScriptServer::reply(200, saved));
        Host host;
        // The blanks around these three texts are what the checks on the body look for; none of
        // them may reach the server.
        QTest::keyClicks(host.edit("sunatRuc"), " 20601234565 ");
        QTest::keyClicks(host.edit("sunatRazonSocial"), "Bodega  ");
        QTest::keyClicks(host.edit("sunatSolPass"), "  secreta ");
        host.click("sunatSave");
        host.waitIdle();
        QJsonObject body = bodyOf(scripted.seen("PUT", "/api/sunat").last());
        QCOMPARE(body.value("ruc").toString(), QStringLiteral("20601234565"));
        QCOMPARE(body.value("razonSocial").toString(), QStringLiteral("Bodega"));
        // A field left empty is sent as an empty text and not left out, so clearing a field can
        // also clear it on the server.
        QCOMPARE(body.value("nombreComercial"), QJsonValue(QString()));
        QCOMPARE(body.value("serieBoleta").toString(), QStringLiteral("B001"));
        QCOMPARE(body.value("solPass").toString(), QStringLiteral("secreta"));
        QCOMPARE(body.value("production"), QJsonValue(false));
        QVERIFY(!body.contains("enabled"));
        // Twelve texts, the production flag and the typed password make 14. A field added to the
        // save changes this number.
        QCOMPARE(body.size(), 14);
        // The password leaves the form once it is stored. The next save would otherwise send it
        // again, which the service switch below would reveal.
        QCOMPARE(host.edit("sunatSolPass")->text(), QString());
        QVERIFY(host.shows("sunatPasswordSaved"));
        QCOMPARE(host.window.toastText(), QStringLiteral("Saved"));

        // The service switch saves at once, without "enabled" and, with the field blank, without the password.
        scripted.script.on(
            "PUT", "/api/sunat",
            ScriptServer::reply(200, R"({"issuer":{"ruc":"20601234565","hasSolPass":true,"production":true}})"));
        host.click("sunatProduction");
        host.waitIdle();
        // last() is now the switch's own request: the flag follows the new position, and the
        // emptied password field means that no solPass is sent.
        body = bodyOf(scripted.seen("PUT", "/api/sunat").last());
        QCOMPARE(body.value("production"), QJsonValue(true));
        QVERIFY(!body.contains("enabled"));
        QVERIFY(!body.contains("solPass"));
        QCOMPARE(host.row("sunatProduction")->title(), QStringLiteral("Production"));
    }

    // Turning issuing off is sent at once, configured or not.
    void issuingOffIsAlwaysSent() {
        // The issuer is enabled but not configured, the state in which turning issuing on would be
        // refused. Turning it off must not go through that same check.
        Scripted scripted(R"({"counts":{},"issuer":{"ruc":"","razonSocial":"","enabled":true,"configured":false}})");
        scripted.script.on("PUT", "/api/sunat", ScriptServer::reply(200, R"({"issuer":{"enabled":false}})"));
        Host host;
        QVERIFY(host.row("sunatIssuing")->isChecked());
        host.click("sunatIssuing");
        host.waitIdle();
        QCOMPARE(bodyOf(scripted.seen("PUT", "/api/sunat").last()).value("enabled"), QJsonValue(false));
        // The switch takes its place from the server's answer, which says enabled is false.
        QVERIFY(!host.row("sunatIssuing")->isChecked());
    }

    // The certificate's name is tested first; its password goes as typed, and the server judges it.
    void certificateUpload() {
        const qint64 book = freshBook(QStringLiteral("Certificado"));
        Host host;
        // The first name has .p12 in the middle, the second has no ending at all: only the last
        // ending counts, and both are refused before a password is asked for.
        for (const QString &refused : {QStringLiteral("cert.p12.bak"), QStringLiteral("cert")}) {
            host.screen->useCertificate(refused, QByteArray("x"));
            letLayoutsRun();
            QCOMPARE(host.window.toastText(),
                     QStringLiteral("That file is not a certificate. Look for a .pfx, .p12 or .pem."));
            QVERIFY(!host.window.navigator()->findChild<QWidget *>(QStringLiteral("certificatePassword")));
        }
        // No content stands for a file that could not be read. Getting this message and not the
        // one above shows that the name passed, capitals included.
        host.screen->useCertificate(QStringLiteral("CERT.PFX"), std::nullopt);
        letLayoutsRun();
        QCOMPARE(host.window.toastText(), QStringLiteral("That file could not be read. Try again."));

        // The password has blanks at both ends on purpose: with trimming, the second attempt below
        // would fail as the first one does.
        const auto cert = standin::sunat::makeCertificate("B", QDateTime::currentDateTimeUtc().addDays(30), " a b ");
        // Plays one whole attempt: hands over the file, waits for the password dialog, types,
        // presses Return and waits until the upload has been answered.
        auto answer = [&](const QString &password) {
            host.screen->useCertificate(QStringLiteral("CERT.PFX"), cert.pkcs12);
            QWidget *dialog = nullptr;
            QTRY_VERIFY((dialog = host.window.navigator()->findChild<QWidget *>(QStringLiteral("certificatePassword"))));
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("certificatePasswordInput"));
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            // Waiting for the focus proves that the user can type straight away, without a click
            // into the field.
            QTRY_VERIFY(edit->hasFocus());
            QTest::keyClicks(edit, password);
            QTest::keyClick(edit, Qt::Key_Return);
            host.waitIdle();
        };
        // Differs from the right password in the outer blanks alone, so the server has to refuse
        // it.
        answer(QStringLiteral("a b"));
        // The server's own words, in the account's language.
        QVERIFY(host.window.toastText().startsWith(QStringLiteral("No pudimos abrir el certificado")));
        // Either state is right after a refusal: no issuer at all, as the book is new, or one
        // without a certificate.
        QVERIFY(!host.screen->issuer() || !host.screen->issuer()->hasCertificate);
        answer(QStringLiteral(" a b "));
        QCOMPARE(host.window.toastText(), QStringLiteral("Certificate loaded"));
        QVERIFY(host.shows("sunatCertificateLoaded"));
        QCOMPARE(qobject_cast<Button *>(host.widget("sunatCertificate"))->text(), QStringLiteral("Replace certificate"));
        // Asked of the server directly, so the loaded mark on the screen is backed by a stored
        // certificate.
        QVERIFY(m_server->call("GET", "/api/sunat", {}, m_owner.token, book)
                    .json.value("issuer")
                    .toObject()
                    .value("hasCertificate")
                    .toBool());

        // Cancelling the password sends nothing and leaves the screen idle.
        host.screen->useCertificate(QStringLiteral("c.pem"), cert.pem);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = host.window.navigator()->findChild<QWidget *>(QStringLiteral("certificatePassword"))));
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("certificatePasswordCancel")), Qt::LeftButton);
        letLayoutsRun();
        QVERIFY(!host.screen->isSaving());
    }

    // A certificate loaded into a form not yet saved keeps every typed field,
    // the SOL password included, and takes the certificate's own facts.
    void uploadKeepsWhatWasTyped() {
        const qint64 book = freshBook(QStringLiteral("Tecleado"));
        Host host;
        // Kept as a list so that the same pairs serve twice: for the typing now and for the
        // comparison after the upload.
        const QList<std::pair<const char *, QString>> typed{
            {"sunatRuc", "20601234565"}, {"sunatRazonSocial", "Bodega S.A.C."}, {"sunatDireccion", "Av. Lima 1"},
            {"sunatUbigeo", "150140"},   {"sunatSolUser", "FACTURA1"},          {"sunatSolPass", "sol"}};
        for (const auto &[name, text] : typed)
            QTest::keyClicks(host.edit(name), text);
        const auto cert = standin::sunat::makeCertificate("B", QDateTime::currentDateTimeUtc().addDays(30), "k");
        host.screen->useCertificate(QStringLiteral("c.pfx"), cert.pkcs12);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = host.window.navigator()->findChild<QWidget *>(QStringLiteral("certificatePassword"))));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("certificatePasswordInput"));
        QTest::keyClicks(password, QStringLiteral("k"));
        QTest::keyClick(password, Qt::Key_Return);
        host.waitIdle();
        QCOMPARE(host.window.toastText(), QStringLiteral("Certificate loaded"));
        // The upload's answer carries an issuer whose texts are empty, as nothing was saved.
        // Filling the form from that answer would wipe these fields, so it must take the
        // certificate's facts alone.
        for (const auto &[name, text] : typed)
            QCOMPARE(host.edit(name)->text(), text);
        // An issuer exists after the upload even though Save was not pressed; it holds the
        // certificate and its expiry date, which the two lines below the check rely on.
        QVERIFY(host.screen->issuer() && host.screen->issuer()->hasCertificate);
        QVERIFY(host.screen->issuer()->certExpiresAt);
        QVERIFY(host.shows("sunatCertificateLoaded"));
        QVERIFY(host.shows("sunatCertificateExpiry"));
        // Nothing typed was stored: the settings still wait for Save.
        QVERIFY(m_server->call("GET", "/api/sunat", {}, m_owner.token, book)
                    .json.value("issuer")
                    .toObject()
                    .value("ruc")
                    .toString()
                    .isEmpty());
    }

    // Save, the certificate's upload and e-mailing a receipt leave the page
    // where it was and the focus on the control the user pressed.
    void actionsKeepThePlaceAndTheFocus() {
        // Nine receipts make the page taller than its window, so there is a scroll position to
        // lose. Receipt 5 lies in the middle of the list.
        QStringList items;
        for (int i = 9; i > 0; --i)
            items << documentJson(i, QStringLiteral("B001-0000000%1").arg(i), "accepted");
        // Answers the save and the upload alike. The first load's issuer has no hasSolPass, so the
        // page also changes what it shows while its place must hold.
        const std::string issuer = R"({"issuer":{"ruc":"20601234565","razonSocial":"Bodega","hasSolPass":true}})";
        Scripted scripted(R"({"counts":{"accepted":9},"issuer":{"ruc":"20601234565","razonSocial":"Bodega"}})",
                          QStringLiteral(R"({"items":[%1]})").arg(items.join(',')).toStdString());
        scripted.script.on("PUT", "/api/sunat", ScriptServer::reply(200, issuer));
        scripted.script.on("POST", "/api/sunat/certificate", ScriptServer::reply(200, issuer));
        scripted.script.on("POST", "/api/sunat/documents/5/email", ScriptServer::reply(200, "{}"));
        Host host;
        QScrollBar *bar = host.screen->scrollArea()->verticalScrollBar();
        // Brings the control into view, notes the scroll position, runs the action to its end and
        // then compares both the position and the focus with what they were before.
        const auto pressAndWait = [&](QWidget *control, const std::function<void()> &act) {
            host.screen->scrollArea()->ensureWidgetVisible(control);
            const int at = bar->value();
            // At the very top a page that jumped back to the start would go unnoticed, so the test
            // insists on a position above 0.
            QVERIFY(at > 0);
            // Focus is given by hand because the certificate's action below calls the screen
            // directly and does not press its button.
            control->setFocus(Qt::MouseFocusReason);
            act();
            host.waitIdle();
            // The answers change the page's content, and a jump would happen when it is laid out
            // again; the comparison has to come after that.
            letLayoutsRun();
            QCOMPARE(bar->value(), at);
            QCOMPARE(QApplication::focusWidget(), control);
        };

        pressAndWait(host.widget("sunatSave"), [&] { host.click("sunatSave"); });
        QCOMPARE(scripted.seen("PUT", "/api/sunat").size(), 1);

        pressAndWait(host.widget("sunatCertificate"), [&] {
            // Stands in for the file dialog: the screen receives the name and the bytes as if the
            // user had picked them. The bytes need not be a real certificate, since the scripted
            // server accepts them.
            host.screen->useCertificate(QStringLiteral("c.pfx"), QByteArray("pfx"));
            QLineEdit *edit = nullptr;
            QTRY_VERIFY(
                (edit = host.window.navigator()->findChild<QLineEdit *>(QStringLiteral("certificatePasswordInput"))));
            letLayoutsRun();
            QVERIFY(edit->hasFocus());
            QTest::keyClicks(edit, QStringLiteral("k"));
            QTest::keyClick(edit, Qt::Key_Return);
            QTRY_COMPARE(host.window.toastText(), QStringLiteral("Certificate loaded"));
        });

        QWidget *card = nullptr;
        // Cards are told apart by their receiptId property. The e-mail route is scripted for
        // receipt 5 alone, so this exact card has to be used.
        for (QWidget *c : host.cards())
            if (c->property("receiptId").toLongLong() == 5)
                card = c;
        QVERIFY(card);
        pressAndWait(card->findChild<QWidget *>(QStringLiteral("receiptShare")), [&] {
            QTest::mouseClick(card->findChild<QWidget *>(QStringLiteral("receiptShare")), Qt::LeftButton);
            QWidget *email = nullptr;
            QTRY_VERIFY((email = host.window.navigator()->findChild<QWidget *>(QStringLiteral("receiptShareEmail"))));
            // Found is not yet shown: the sheet may exist before it is on view, and the click
            // should wait until it is.
            QTRY_VERIFY(email->isVisible());
            QTest::mouseClick(email, Qt::LeftButton);
            QLineEdit *edit = nullptr;
            QTRY_VERIFY((edit = host.window.navigator()->findChild<QLineEdit *>(QStringLiteral("receiptEmailInput"))));
            letLayoutsRun();
            QVERIFY(edit->hasFocus());
            QTest::keyClicks(edit, QStringLiteral("ana@example.com"));
            QTest::keyClick(edit, Qt::Key_Return);
            QTRY_COMPARE(scripted.seen("POST", "/api/sunat/documents/5/email").size(), 1);
            // The focus can return to the Share button only after the sheet has closed, so its end
            // is awaited before pressAndWait compares.
            QTRY_VERIFY(!host.window.navigator()->findChild<QWidget *>(QStringLiteral("receiptShareEmail")));
        });
    }

    // A receipt handed back by the share sheet with the link it fetched leaves the page where it was, as one that
    // had its link already does; the next share of it uses that link.
    void sharedReceiptKeepsThePlace() {
        const qint64 book = freshBook(QStringLiteral("Comprobantes compartidos"));
        makeIssuer(book);
        for (int i = 0; i < 9; ++i)
            QVERIFY(sell(book) > 0);
        Host host(QSize(1200, 800));
        QCOMPARE(host.cards().size(), 9);
        QScrollArea *area = host.screen->scrollArea();
        QScrollBar *bar = area->verticalScrollBar();
        // Clicks at a point of the window, as a mouse would, so the press lands on whatever is on
        // top there. A control out of view or covered would not get it.
        const auto press = [](QWidget *control) {
            QWidget *top = control->window();
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, control->mapTo(top, control->rect().center()));
        };
        QWidget *card = host.cards().at(6);
        // The id is kept and not the card: the cards may be drawn anew once a receipt comes back
        // changed, and an old pointer would then be of no use.
        const qint64 id = card->property("receiptId").toLongLong();
        // Shares the receipt from the page's end and checks that the scroll stays there. It runs
        // twice: first when the link must be fetched, then when the receipt already has it.
        const auto copyLink = [&] {
            QWidget *share = nullptr;
            for (QWidget *c : host.cards())
                if (c->property("receiptId").toLongLong() == id)
                    share = c->findChild<QWidget *>(QStringLiteral("receiptShare"));
            QVERIFY(share);
            // At the page's end, where a page shorter for a moment pulls the scroll up.
            bar->setValue(bar->maximum());
            letLayoutsRun();
            const int at = bar->value();
            QVERIFY(at > 0);
            // press() aims at a point in the window, so the button has to lie inside the visible
            // part of the page.
            QVERIFY(area->viewport()->rect().contains(share->mapTo(area->viewport(), share->rect().center())));
            press(share);
            QWidget *copy = nullptr;
            QTRY_VERIFY((copy = host.window.navigator()->findChild<QWidget *>(QStringLiteral("receiptShareCopy"))) &&
                        copy->isVisible());
            letLayoutsRun();
            press(copy);
            QTRY_COMPARE(host.window.toastText(), QStringLiteral("Link copied"));
            QTRY_VERIFY(!host.window.navigator()->findChild<QWidget *>(QStringLiteral("receiptShareCopy")));
            // A longer wait than elsewhere, so that a late redraw of the list would still be
            // caught before the position is compared.
            letLayoutsRun(300);
            QCOMPARE(bar->value(), at);
        };
        copyLink();
        const QString link = QGuiApplication::clipboard()->text();
        QVERIFY2(link.contains(QStringLiteral("/m/receipts/")), qPrintable(link));
        // Emptied so that the second round has to copy the link again; the text left from the
        // first would otherwise pass for it.
        QGuiApplication::clipboard()->clear();
        copyLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
    }

    // The expiry line compares instants: red an hour after, grey an hour before.
    void expiryLine_data() {
        // The offset is the clock's distance from the expiry: 3600 puts now at 18:00 and -3600 at
        // 16:00, both on the day of expiry. A comparison of dates alone would give the two rows
        // the same answer.
        QTest::addColumn<int>("offsetSecs");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("red");
        QTest::newRow("an hour after") << 3600 << "Expired " << true;
        QTest::newRow("an hour before") << -3600 << "Expires " << false;
    }
    void expiryLine() {
        QFETCH(int, offsetSecs);
        QFETCH(QString, start);
        QFETCH(bool, red);
        const QDateTime expires(QDate(2025, 5, 15), QTime(17, 0), Qt::UTC);
        // Fixed before the screen is built, since the line is written from the clock when the
        // settings load.
        Clock::setFixed(expires.addSecs(offsetSecs));
        Scripted scripted(R"({"counts":{},"issuer":{"hasCertificate":true,"certExpiresAt":"2025-05-15T17:00:00Z"}})");
        Host host;
        auto *line = host.screen->findChild<TextLabel *>(QStringLiteral("sunatCertificateExpiry"));
        QVERIFY(line->isVisibleTo(host.screen));
        // Only the start is compared; the date after it depends on the local format and is not
        // what this test is about.
        QVERIFY(line->text().startsWith(start));
        QCOMPARE(line->colorRole(), red ? ColorRole::Danger : ColorRole::Muted);
    }

    // A pull-down load begun before a save that then succeeds must not put the old settings back.
    void loadBegunBeforeASaveIsDropped() {
        Scripted scripted(R"({"counts":{"accepted":1},"issuer":{"ruc":"20601234565","razonSocial":"Old"}})");
        Host host;
        QCOMPARE(host.edit("sunatRazonSocial")->text(), QStringLiteral("Old"));
        // The load's answer comes once the save's has been read.
        const auto load = scripted.script.hold();
        scripted.script.on(
            "GET", "/api/sunat",
            ScriptServer::held(
                load, ScriptServer::reply(
                          200, R"({"counts":{"accepted":2},"issuer":{"ruc":"20601234565","razonSocial":"Old"}})")));
        scripted.script.on("PUT", "/api/sunat",
                           ScriptServer::reply(200, R"({"issuer":{"ruc":"20601234565","razonSocial":"New"}})"));
        // Attached after the first load, so it counts the late one alone.
        QSignalSpy loaded(host.screen, &SunatScreen::loaded);
        // Begins while the server still has the old name; its answer is scripted to say "Old" and
        // stays on hold until the save is through.
        host.screen->load(true);
        host.edit("sunatRazonSocial")->clear();
        QTest::keyClicks(host.edit("sunatRazonSocial"), "New");
        host.click("sunatSave");
        // The save must be able to finish while the load is still unanswered. Here that is also
        // what makes the load's answer out of date.
        QTRY_VERIFY_WITH_TIMEOUT(!host.screen->isSaving(), 5000);
        QCOMPARE(host.screen->issuer()->razonSocial, QStringLiteral("New"));
        // Confirms the order the test depends on: the save has been read and the load has not.
        QCOMPARE(loaded.size(), 0);
        load->release();
        QVERIFY(loaded.wait(5000));
        letLayoutsRun();
        QCOMPARE(host.edit("sunatRazonSocial")->text(), QStringLiteral("New"));
        QCOMPARE(host.screen->issuer()->razonSocial, QStringLiteral("New"));
        // The rest of the late answer still counts.
        QCOMPARE(host.screen->findChild<QLabel *>(QStringLiteral("receiptsTally"))->text(), QStringLiteral("2 accepted"));
    }

    // ---- Issued receipts ----------------------------------------------------------------

    // The tally counts the five filing states in order, in lower case; voided ones are left out.
    void tally_data() {
        // A QVariantMap sorts its keys, which puts error before pending. The expected line has "to
        // send" before "sending failed", so the order must come from the tally itself. States that
        // count 0 get no part, and with nothing to say the line is empty.
        QTest::addColumn<QVariantMap>("counts");
        QTest::addColumn<QString>("line");
        QTest::newRow("mixed") << QVariantMap{{"accepted", 12}, {"pending", 2}, {"error", 1}, {"voided", 3}}
                               << "12 accepted · 2 to send · 1 sending failed";
        QTest::newRow("voided only") << QVariantMap{{"voided", 3}} << "";
        QTest::newRow("zeros") << QVariantMap{{"accepted", 0}} << "";
    }
    void tally() {
        QFETCH(QVariantMap, counts);
        QFETCH(QString, line);
        TaxCounts c;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            c.insert(it.key(), it.value().toLongLong());
        // tally() is called without building a screen; it needs nothing but the counts.
        QCOMPARE(IssuedReceiptsSection::tally(c), line);
    }

    // Thirty cards of thirty-one; a state nobody named reads "To send" in amber with View and Share only.
    void cardsAndTheirActions() {
        // Each of the first six receipts carries one special state, and their order here fixes the
        // indexes used below: 0 queued, 1 rejected, 2 failed, 3 voided, 4 with a refused
        // withdrawal, 5 with a withdrawal sent.
        QStringList items;
        items << documentJson(100, "B001-00000100", "queued", R"("customerDoc":"41234567")");
        items << documentJson(99, "B001-00000099", "rejected", R"("cdrDescription":"SIM-2001 said no")");
        items << documentJson(98, "B001-00000098", "error", R"("lastError":"unreachable")");
        items << documentJson(97, "B001-00000097", "voided",
                              R"("cdrDescription":"Withdrawn","void":{"status":"rejected"})");
        items << documentJson(96, "B001-00000096", "accepted", R"("void":{"status":"rejected","cdrCode":"SIM-2002"})");
        items << documentJson(95, "B001-00000095", "accepted", R"("void":{"status":"sent"})");
        // Ids 94 down to 70 add 25 plain receipts, so with the six above there are 31, one more
        // than the page shows.
        for (int i = 94; i > 69; --i)
            items << documentJson(i, QStringLiteral("B001-000000%1").arg(i), "accepted");
        Scripted scripted(kEmptyIssuer, QStringLiteral(R"({"items":[%1]})").arg(items.join(',')).toStdString());
        Host host;
        const QList<QWidget *> cards = host.cards();
        QCOMPARE(items.size(), 31);
        QCOMPARE(cards.size(), 30);

        QWidget *queued = cards.at(0);
        // "queued" is not a state the screen knows, and it falls back to the look of one still to
        // be sent. It gets no Retry, since nothing has failed.
        QCOMPARE(pillText(queued, "receiptStatus"), QStringLiteral("To send"));
        QCOMPARE(queued->findChild<StatusPill *>(QStringLiteral("receiptStatus"))->colorRole(), ColorRole::Warning);
        QVERIFY(queued->findChild<QWidget *>(QStringLiteral("receiptView")));
        QVERIFY(queued->findChild<QWidget *>(QStringLiteral("receiptShare")));
        QVERIFY(!queued->findChild<QWidget *>(QStringLiteral("receiptRetry")));
        // A rejected receipt cannot be shared; the failed one after it is the case that offers
        // Retry.
        QVERIFY(!cards.at(1)->findChild<QWidget *>(QStringLiteral("receiptShare")));
        QVERIFY(cards.at(2)->findChild<QWidget *>(QStringLiteral("receiptRetry")));

        // A voided receipt shows no withdrawal pill but its answer; a refused withdrawal its reason.
        QCOMPARE(pillText(cards.at(3), "receiptStatus"), QStringLiteral("Voided"));
        // This receipt has a refused withdrawal on record, but being voided counts for more, so no
        // withdrawal pill appears next to "Voided".
        QVERIFY(!cards.at(3)->findChild<StatusPill *>(QStringLiteral("receiptWithdrawal")));
        QCOMPARE(pillText(cards.at(4), "receiptWithdrawal"), QStringLiteral("Cancellation refused"));
        // With neither a description nor a code from SUNAT to quote, the explanation falls back to
        // a sentence of the app's own.
        QCOMPARE(
            IssuedReceiptsSection::explanation(TaxDocument::fromJson(JsonReader(
                JsonDocument::parse(documentJson(1, "x", "accepted", R"("void":{"status":"rejected"})").toUtf8()).root()))),
            QStringLiteral("SUNAT would not withdraw it, so this receipt still stands."));
        QCOMPARE(pillText(cards.at(5), "receiptWithdrawal"), QStringLiteral("Cancellation pending"));
    }

    // Each receipt's total is in its own currency; one that names none is in the book's.
    void receiptsInTheirOwnCurrency() {
        // The third receipt names no currency and so tests the fallback to the book's. The other
        // two show a currency with a sign and one written by its code.
        const QStringList items{documentJson(3, "F001-00000003", "accepted", R"("currency":"USD")"),
                                documentJson(2, "F001-00000002", "accepted", R"("currency":"JPY")"),
                                documentJson(1, "B001-00000001", "accepted")};
        Scripted scripted(kEmptyIssuer, QStringLiteral(R"({"items":[%1]})").arg(items.join(',')).toStdString());
        Host host;
        QStringList totals;
        for (QWidget *card : host.cards())
            totals << card->findChild<QLabel *>(QStringLiteral("receiptTotal"))->text();
        QCOMPARE(totals, (QStringList{"$118.00", "JPY 118.00", "S/118.00"}));
    }

    // Try again sends the failed receipt back to SUNAT and reloads the page; the simulator then files it.
    void tryAgain() {
        const qint64 book = freshBook(QStringLiteral("Reintento"));
        makeIssuer(book);
        // SUNAT is out of reach for the sale only. It is back before the clock moves, yet the
        // receipt still ends as failed, so the fate of that first attempt is settled when the sale
        // is made.
        m_server->server().setSunatUnreachable(true);
        const qint64 receipt = sell(book);
        m_server->server().setSunatUnreachable(false);
        m_server->server().advanceClock(standin::receipts::kStepSeconds);
        Host host;
        QCOMPARE(host.cards().size(), 1);
        // Confirms the starting state, as Retry appears on failed receipts.
        QCOMPARE(pillText(host.cards().first(), "receiptStatus"), QStringLiteral("Sending failed"));
        QTest::mouseClick(host.cards().first()->findChild<QWidget *>(QStringLiteral("receiptRetry")), Qt::LeftButton);
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Sending again"));
        host.waitIdle();
        // The page reloads quietly: its cards are drawn again once the answer is in.
        QTRY_COMPARE(host.cards().size(), 1);
        // The pill changes on a new card, after the reload, so the card is looked up again in each
        // try instead of being kept in a variable.
        QTRY_COMPARE(pillText(host.cards().first(), "receiptStatus"), QStringLiteral("To send"));
        // Filed two steps later, the failed attempt counted with this one: read on the server's own clock,
        // as a slow machine may take a step between the reload and the check.
        m_server->server().advanceClock(2 * standin::receipts::kStepSeconds);
        const QString path = QStringLiteral("/api/sunat/documents/%1").arg(receipt);
        const QJsonObject filed = m_server->call("GET", path, {}, m_owner.token, book).json.value("document").toObject();
        QCOMPARE(filed.value("status").toString(), QStringLiteral("accepted"));
        // The failed attempt and the repeated one make 2; a receipt sent anew as a fresh one would
        // say 1.
        QCOMPARE(filed.value("attempts").toInt(), 2);
    }

    // View writes the PDF under the receipt's number in the private folder and opens that file;
    // a number with folder signs stays a plain name inside it.
    void viewOpensThePdf_data() {
        // The second number is made to climb out of the folder: "../../etc/x" has to end as the
        // single name "-etc-x.pdf", with no slash and no leading dots left.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("file");
        QTest::newRow("a number") << "F001-00000012"
                                  << "F001-00000012.pdf";
        QTest::newRow("folder signs") << "../../etc/x"
                                      << "-etc-x.pdf";
    }
    void viewOpensThePdf() {
        QFETCH(QString, number);
        QFETCH(QString, file);
        QByteArray documents = QStringLiteral(R"({"items":[%1]})").arg(documentJson(12, number, "accepted")).toUtf8();
        Scripted scripted(kEmptyIssuer, documents.toStdString());
        scripted.script.on("GET", "/api/sunat/documents/12/pdf",
                           ScriptServer::reply(200, "%PDF-1.4 receipt", "application/pdf"));
        QList<QUrl> opened;
        // Takes the place of opening the file in another program: the address is noted, and true
        // tells the app that it was opened.
        UrlOpener::setLauncher([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        Host host;
        QTest::mouseClick(host.cards().first()->findChild<QWidget *>(QStringLiteral("receiptView")), Qt::LeftButton);
        QTRY_COMPARE(opened.size(), 1);
        const QFileInfo written(opened.first().toLocalFile());
        QCOMPARE(written.fileName(), file);
        // Comparing the folder as well as the name shows that a receipt number cannot move the
        // file elsewhere.
        QCOMPARE(written.absolutePath(), QFileInfo(PrivateFiles::downloadFolder()).absoluteFilePath());
        QFile f(written.absoluteFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes must arrive on disk exactly as served, and be complete by the time the file is
        // opened.
        QCOMPARE(f.readAll(), QByteArray("%PDF-1.4 receipt"));
    }

    // ---- Share sheet --------------------------------------------------------------------

    // The greeting names the customer, unless the name is blank or "Cliente Varios" in any case.
    void message_data() {
        // " Ana " also shows that the name is trimmed, and the mixed capitals that the general
        // customer is recognised in any spelling of its case.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("named") << " Ana "
                               << "Hello Ana, here is your receipt:";
        QTest::newRow("cliente varios") << "cLiEnTe VaRiOs"
                                        << "Hello, here is your receipt:";
        QTest::newRow("blank") << "  "
                               << "Hello, here is your receipt:";
    }
    void message() {
        QFETCH(QString, name);
        QFETCH(QString, greeting);
        TaxDocument doc;
        doc.number = QStringLiteral("B001-7");
        doc.customerName = name;
        // Three lines in a fixed order: the greeting, the receipt's number and the link.
        QCOMPARE(ReceiptShareSheet::message(doc, QStringLiteral("https://x/m/receipts/t")),
                 greeting + QStringLiteral("\nReceipt B001-7\nhttps://x/m/receipts/t"));
    }

    // A receipt that carries its link acts at once; one without asks the server once and keeps the link.
    void linkIsAskedOnce() {
        // Only the share route matters here: the sheet is opened by itself over a blank widget,
        // without the SUNAT screen.
        Scripted scripted;
        scripted.script.on("POST", "/api/sunat/documents/5/share",
                           ScriptServer::reply(200, "{\"publicUrl\":\"https://x/m/receipts/tok\"}"));
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        TaxDocument doc;
        doc.id = 5;
        doc.number = QStringLiteral("B001-5");
        // Two layers with two meanings: the outer one is empty until the sheet has closed, the
        // inner one is the receipt handed back, if there is one.
        std::optional<std::optional<TaxDocument>> closed;
        ReceiptShareSheet::show(AppSession::api(), base, doc, base, [&closed](auto d) { closed = d; });
        letLayoutsRun();
        QTest::mouseClick(window.navigator()->findChild<QWidget *>(QStringLiteral("receiptShareCopy")), Qt::LeftButton);
        // The first copy has to wait for the server's answer, so the closing is awaited.
        QTRY_VERIFY(closed.has_value());
        QCOMPARE((*closed)->publicUrl, std::optional<QString>("https://x/m/receipts/tok"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://x/m/receipts/tok"));
        QCOMPARE(window.toastText(), QStringLiteral("Link copied"));

        // Emptied so that the check after the second round cannot be met by the first one's
        // closing.
        closed.reset();
        ReceiptShareSheet::show(AppSession::api(), base, doc.withPublicUrl("https://x/m/receipts/tok"), base,
                                [&closed](auto d) { closed = d; });
        letLayoutsRun();
        QTest::mouseClick(window.navigator()->findChild<QWidget *>(QStringLiteral("receiptShareCopy")), Qt::LeftButton);
        // Checked without waiting: a receipt that has its link needs no request, so the click
        // itself must copy and close.
        QVERIFY(closed.has_value());
        // Still one request after two shares; the second used the link it was given.
        QCOMPARE(scripted.seen("POST", "/api/sunat/documents/5/share").size(), 1);
    }

    // An e-mail answered with blanks sends nothing and the sheet stays; an address goes to the server in the app's language.
    void emailChannel() {
        Scripted scripted;
        scripted.script.on("POST", "/api/sunat/documents/5/email", ScriptServer::reply(200, "{}"));
        // Set before the sheet opens; both the "lang" sent with the address and the final message
        // follow it. init() sets English again for the next test.
        LocaleController::instance().setCode(QStringLiteral("es"));
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        TaxDocument doc;
        doc.id = 5;
        doc.number = QStringLiteral("B001-5");
        std::optional<std::optional<TaxDocument>> closed;
        ReceiptShareSheet::show(AppSession::api(), base, doc, base, [&closed](auto d) { closed = d; });
        letLayoutsRun();
        // Opens the e-mail dialog from the sheet and answers it. It can run twice because the
        // sheet is still open after a blank answer.
        auto answer = [&](const QString &text) {
            QTest::mouseClick(window.navigator()->findChild<QWidget *>(QStringLiteral("receiptShareEmail")),
                              Qt::LeftButton);
            QWidget *dialog = nullptr;
            QTRY_VERIFY((dialog = window.navigator()->findChild<QWidget *>(QStringLiteral("receiptEmail"))));
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("receiptEmailInput"));
            QTRY_VERIFY(edit->hasFocus());
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
            letLayoutsRun();
        };
        // Blanks count as no address: the dialog's answer is taken, but the sheet neither closes
        // nor sends.
        answer(QStringLiteral("   "));
        QVERIFY(!closed);
        QVERIFY(window.navigator()->findChild<ReceiptShareSheet *>());
        QCOMPARE(scripted.seen("POST", "/api/sunat/documents/5/email").size(), 0);
        answer(QStringLiteral(" ana@example.com "));
        QTRY_VERIFY(closed.has_value());
        const QJsonObject body = bodyOf(scripted.seen("POST", "/api/sunat/documents/5/email").last());
        // Compares the whole body, so the address must come trimmed and no further key may be
        // sent.
        QCOMPARE(body, (QJsonObject{{"email", "ana@example.com"}, {"lang", "es"}}));
        QCOMPARE(window.toastText(), QStringLiteral("Enviado a ana@example.com"));
    }

    // The PDF goes to the share sheet under the receipt's number, with the message and the sheet's own box as anchor.
    void pdfReachesTheShareSheet() {
        // No share route is scripted, as the receipt given to the sheet already has its link; the
        // PDF is the one thing asked of the server.
        Scripted scripted;
        scripted.script.on("GET", "/api/sunat/documents/12/pdf",
                           ScriptServer::reply(200, "%PDF-1.4 r", "application/pdf"));
        Gallery::Window window(Gallery::kDesktop);
        auto *base = new QWidget;
        window.show(base);
        TaxDocument doc;
        doc.id = 12;
        doc.number = QStringLiteral("F001-00000012");
        doc.customerName = QStringLiteral("Ana");
        ReceiptShareSheet::show(AppSession::api(), base, doc.withPublicUrl("https://x/m/receipts/t"), base);
        letLayoutsRun();
        auto *sheet = window.navigator()->findChild<ReceiptShareSheet *>();
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("receiptSharePdf")), Qt::LeftButton);
        ShareSheet *share = nullptr;
        // The share sheet opens only after the PDF has been fetched, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT((share = window.navigator()->findChild<ShareSheet *>()), 5000);
        auto *layer = qobject_cast<ModalLayer *>(share->parentWidget());
        // The share sheet may lie several widgets below its layer, so the search climbs parent by
        // parent until a ModalLayer is found or the top is reached.
        for (QWidget *w = share->parentWidget(); !layer && w; w = w->parentWidget())
            layer = qobject_cast<ModalLayer *>(w);
        QVERIFY(layer);
        // On a wide window the share sheet is a centred card.
        QCOMPARE(layer->presentation(), ModalLayer::Presentation::Card);
        QCOMPARE(share->findChild<QLabel *>(QStringLiteral("shareFileName"))->text(),
                 QStringLiteral("F001-00000012.pdf"));
    }
};

// Widgets, focus and the clipboard need an application object, which this macro creates before it
// runs the slots in the order they are declared.
QTEST_MAIN(TaxTest)
#include "tst_tax.moc"
