// Viewing, editing and deleting one entry against the stand-in server: who
// may edit, what the edit form sends, the delete confirmation, and the
// attachment fetched into a private local copy with the session's headers.
#include "core/clock.h"
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/refusal_words.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/window_input.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/ledger_api.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "screens/ledger/edit_transaction_screen.h"
#include "screens/ledger/home_screen.h"
#include "screens/ledger/transaction_detail_screen.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/photo_zoom_view.h"
#include "ui/two_line_text.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Draws a flat 64 by 48 picture and encodes it in memory, so a test can upload or serve a real,
// decodable PNG without keeping an image file beside the sources.
QByteArray pngBytes() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0x2E90FA));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds just a PDF header, one empty object and the end mark. documentOpensFromPrivateCopy
// compares the downloaded copy with these bytes one for one, so the content must stay the same on
// both sides.
const QByteArray kPdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";

// Builds a plain form value. The braces follow the order of Part: name, file name, content,
// content type. The two empty ones mark it as a value, while an attachment fills all four, as in
// {"photo", "ticket.png", bytes, "image/png"}.
ServerFixture::Part field(const char *name, const QString &value) { return {name, {}, value.toUtf8(), {}}; }

// Takes the desktop's file openings, so nothing is launched and the test sees the address.
// Takes what the app hands to the desktop, for as long as it lives.
struct UrlCatcher {
    QList<QUrl> urls;
    // The launcher is shared by the whole process and the lambda keeps a pointer to this object,
    // so a catcher has to stay where it was built and two must not be alive at once.
    UrlCatcher() {
        UrlOpener::setLauncher([this](const QUrl &url) {
            urls.append(url);
            return true;
        });
    }
    // Puts an empty launcher back, because the one set above would otherwise go on writing into a
    // list that no longer exists.
    ~UrlCatcher() { UrlOpener::setLauncher({}); }
};

// A window with a blank page under the detail page, opened the way the home screen opens it.
struct Host {
    Gallery::Window window;
    QWidget *base = new QWidget;
    // Has three states: empty while the detail page is still open, false when it closed with
    // nothing changed, true when it closed after an edit or a delete. Tests check for empty to
    // prove that a refusal left the page in place.
    std::optional<bool> result;

    // Shows the blank page alone. Tests of the edit form use this constructor and open the form
    // over base themselves, with no detail page in between.
    Host() {
        window.show(base);
        letLayoutsRun();
    }
    // Runs the plain constructor first, so the blank page is laid out before anything is pushed
    // over it. The route has to be registered already, which initTestCase does. The callback
    // stores into this object, so a Host must not be moved or copied.
    explicit Host(qint64 id) : Host() {
        HomeRoutes::open(HomeRoutes::Target::EntryDetail, base, QVariant::fromValue(id), base,
                         [this](const QVariant &r) { result = r.toBool(); });
        letLayoutsRun();
    }
    // Searches by type under the navigator instead of asking for the top page, so it still finds
    // the detail page while a dialog or the edit form covers it. It gives null when no such page
    // is there.
    TransactionDetailScreen *detail() const { return window.navigator()->findChild<TransactionDetailScreen *>(); }
    // Looks the page up again on each poll, for up to five seconds. A timeout comes back as false
    // and does not fail the test by itself, which is why callers wrap it in QVERIFY.
    bool waitLoaded() const {
        return QTest::qWaitFor([this] { return detail() && detail()->entry().has_value(); }, 5000);
    }
    template <typename T>
    T *top(const QString &name) const {
        // Restricts the search to the route on top, so a widget of the same name on a covered page
        // is not picked up by mistake.
        QWidget *route = window.navigator()->topRoute();
        if (!route)
            return nullptr;
        // The route itself may carry the name, and findChild looks at descendants alone, so it has
        // to be tested separately. A route of the right name but the wrong type gives null.
        if (route->objectName() == name)
            return qobject_cast<T *>(route);
        return route->findChild<T *>(name);
    }
    // The texts of the question on top: its title, then its message.
    QStringList dialogTexts() const {
        // The list stays empty while no confirm dialog is on top. Callers therefore poll it with a
        // QTRY macro before they rely on a position in it.
        QStringList texts;
        if (auto *dialog = top<QWidget>(QStringLiteral("confirmDialog")))
            for (TextLabel *label : dialog->findChildren<TextLabel *>())
                texts << label->text();
        return texts;
    }
    // Answers the confirm dialog as the user would, by a click on its yes or no button. It serves
    // both questions the tests meet: deleting an entry and flipping its side in the edit form.
    void answerDialog(bool yes) {
        QTRY_VERIFY(top<QWidget>(QStringLiteral("confirmDialog")));
        // Taken only after the wait above, since until the dialog is up the top route is still the
        // page beneath it, which has neither button.
        QWidget *dialog = window.navigator()->topRoute();
        QTest::mouseClick(dialog->findChild<Button *>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo")),
                          Qt::LeftButton);
        letLayoutsRun();
    }
};

// The client's own session token (each sign-in makes a new one).
QString clientToken() {
    // Reads the token from the very headers the app sends. The value has the form "Bearer " plus
    // the token, and those seven leading characters are what mid(7) drops.
    for (const auto &[name, value] : ApiService::instance().session().authHeaders())
        if (name == "Authorization")
            return QString::fromUtf8(value.mid(7));
    // Callers must check for this empty result before searching addresses for the token: each
    // string contains the empty string, so the search would report a leak that is not there.
    return {};
}

// A missing label and a label with no text both read as empty here. Compare with a real text, or
// look the widget up directly, when its presence is the point.
QString textOf(QWidget *root, const QString &name) {
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

} // namespace

class EntryDetailTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // Both accounts work in the admin's book. The member joins it without admin rights, and that
    // difference in role is what the permission tests rest on.
    ServerFixture::Account m_admin, m_member;
    // Zero stands for "no category", both here before setup and as the default in record().
    qint64 m_food = 0, m_transport = 0;

    // Goes straight to the server as the admin, past the app. If the answer carries no id,
    // toInteger gives 0, which the check at the end of initTestCase turns into a failure.
    qint64 addCategory(const QString &name) {
        const auto answer = m_server->call("POST", QStringLiteral("/api/categories"), {{QStringLiteral("name"), name}},
                                           m_admin.token, m_admin.bookId);
        return answer.json.value(QStringLiteral("id")).toInteger();
    }
    // An entry recorded by the admin; returns its id.
    qint64 record(const char *type, const QString &amount, const QString &description,
                  std::optional<ServerFixture::Part> file = std::nullopt, qint64 categoryId = 0) {
        // Sends the three values an entry has in each of these tests, with one fixed time. The
        // optional ones below are left out altogether when not given, not sent empty, so a test
        // can have an entry with no description or category at all.
        QList<ServerFixture::Part> parts{field("type", QString::fromLatin1(type)), field("amount", amount),
                                         field("occurredAt", QStringLiteral("2026-03-05T15:40:00.000Z"))};
        if (!description.isEmpty())
            parts.append(field("description", description));
        if (categoryId)
            parts.append(field("categoryId", QString::number(categoryId)));
        if (file)
            parts.append(*file);
        // Recorded directly on the server with the admin's token, so it works whoever is signed in
        // to the app, and before anyone is. A refused upload would give the id 0.
        const auto answer = m_server->upload(QStringLiteral("/api/transactions"), parts, m_admin.token, m_admin.bookId);
        return answer.json.value(QStringLiteral("id")).toInteger();
    }
    // Asks the server itself with the admin's token, whatever the app is showing or whoever it is
    // signed in as. Tests use the body to prove nothing changed, and the status to tell a kept
    // entry (200) from a deleted one (404).
    ServerFixture::Answer read(qint64 id) const {
        return m_server->call("GET", QStringLiteral("/api/transactions/%1").arg(id), {}, m_admin.token, m_admin.bookId);
    }
    bool signInAs(const ServerFixture::Account &account) {
        if (!AppSession::signIn(*m_server, account.email, account.password))
            return false;
        // Both accounts are pointed at the admin's book, because record() puts its entries there.
        // It comes after the sign-in since it acts on the session that the sign-in has just made.
        ApiService::instance().session().setActiveIssueToTrack(m_admin.bookId);
        return true;
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        // Host(id) and the home list both reach the detail page through this route, so it has to
        // be set before the first test opens an entry.
        HomeRoutes::set(HomeRoutes::Target::EntryDetail, TransactionDetailScreen::opener(AppSession::api(), AppSession::session()));
        m_server = std::make_unique<ServerFixture>();
        m_admin = m_server->signUp(QStringLiteral("Bodega Rosa"));
        m_member = m_server->signUp(QStringLiteral("Casa de Luis"));
        // The last argument says whether the member is an admin. memberSeesNoEditAction calls this
        // again with true, then with false, to change the role while the page is open.
        m_server->addMember(m_admin.bookId, m_member.userId, false);
        // Categories are made with the admin's token and book, so the sign-up has to come before
        // them.
        m_food = addCategory(QStringLiteral("Comida"));
        m_transport = addCategory(QStringLiteral("Transporte"));
        QVERIFY(m_food && m_transport);
    }
    // Runs after each test function and each data row, also when a check failed halfway. Without
    // it, the next test would call a ScriptServer that is already gone, or read its texts in the
    // language of the last row.
    void cleanup() {
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        LocaleController::instance().setCode(QStringLiteral("es"));
    }

    // The origin line reads each known kind, falls back to "by hand", and adds the label only when there is one.
    void originText_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        QTest::newRow("sale with label") << "sale" << "Boleta B001-12" << "Counter sale · Boleta B001-12"
                                         << "Venta en el mostrador · Boleta B001-12";
        QTest::newRow("invoice") << "invoice" << "" << "Invoice" << "Factura";
        QTest::newRow("quote") << "quote" << "" << "Quote" << "Cotización";
        QTest::newRow("debt") << "debt" << "Marta" << "Debt · Marta" << "Deuda · Marta";
        QTest::newRow("manual") << "manual" << "" << "Entered by hand" << "Registrado a mano";
        QTest::newRow("unknown kind") << "transfer" << "" << "Entered by hand" << "Registrado a mano";
        // Differs from the known kind "sale" in one capital letter, yet expects the fallback, so
        // the kind must be matched exactly and not folded to lower case.
        QTest::newRow("case differs") << "Sale" << "" << "Entered by hand" << "Registrado a mano";
    }
    void originText() {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        TransactionOrigin origin;
        origin.kind = kind;
        // A row with an empty label leaves the optional unset, so it tests an origin with no
        // label, not one whose label is an empty string.
        if (!label.isEmpty())
            origin.label = label;
        // The same origin is read in both languages one after the other, so the text has to follow
        // the language at the moment of the call and cannot be kept from an earlier one.
        LocaleController::instance().setCode(QStringLiteral("en"));
        QCOMPARE(TransactionDetailScreen::originText(origin), english);
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(TransactionDetailScreen::originText(origin), spanish);
    }

    // A member reads the entry with its signed amount and dashes for what is missing, may delete, and is offered no edit.
    void memberSeesNoEditAction() {
        // The empty description and the default category are not sent at all, which is what the
        // two dashes further down depend on.
        const qint64 id = record("expense", QStringLiteral("12.50"), QString());
        QVERIFY(signInAs(m_member));
        QVERIFY(!ApiService::instance().session().isAdmin());
        Host host(id);
        QVERIFY(host.waitLoaded());
        TransactionDetailScreen *d = host.detail();
        // The sign is U+2212, the true minus, not the hyphen on the keyboard. A comparison typed
        // with "-" would fail although it looks alike.
        QCOMPARE(textOf(d, QStringLiteral("detailAmount")), QString(QChar(0x2212)) + QStringLiteral("S/12.50"));
        QCOMPARE(textOf(d, QStringLiteral("rowDescriptionValue")), QStringLiteral("—"));
        QCOMPARE(textOf(d, QStringLiteral("rowCategoryValue")), QStringLiteral("—"));
        QCOMPARE(textOf(d, QStringLiteral("rowOriginValue")), QStringLiteral("Registrado a mano"));
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("attachmentHeading")));
        // The edit button exists for a member too and is merely hidden, so it is checked by
        // visibility. The attachment heading above is not created at all without a file, so it is
        // checked by absence.
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("editEntry"))->isVisible());
        QVERIFY(d->findChild<QPushButton *>(QStringLiteral("deleteEntry"))->isVisible());
        // Made an admin meanwhile, the member gets the edit action once the session hears of it.
        m_server->addMember(m_admin.bookId, m_member.userId, true);
        // The new role is known to the server alone until the session is refreshed. The page is
        // not reopened in between, so its edit button has to follow the session while it is on
        // view.
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        }).value().ok());
        QTRY_VERIFY(d->findChild<QWidget *>(QStringLiteral("editEntry"))->isVisible());
        // Takes the role away again. This checks that the button also disappears, and it gives the
        // shared account back to later tests as a plain member.
        m_server->addMember(m_admin.bookId, m_member.userId, false);
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
            return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
        }).value().ok());
        QTRY_VERIFY(!d->findChild<QWidget *>(QStringLiteral("editEntry"))->isVisible());
        // The server refuses the member's edit just the same, and the entry stays as it was.
        const QByteArray before = read(id).body;
        // Builds the edit by hand and sends it through the API, since the hidden button gives a
        // member no way to reach the form from this page.
        TransactionChanges change;
        change.type = TxnType::Income;
        change.description = QStringLiteral("cambiado");
        change.occurredAt = QDateTime::currentDateTime();
        auto refused = AppSession::await<Transaction>([&](QObject *ctx, Callback<Transaction> cb) {
            return ApiService::instance().ledger().updateTransaction(id, change, ctx, std::move(cb));
        });
        // The await gives an empty result when no answer arrived, so that is ruled out before the
        // error is read.
        QVERIFY(refused && !refused->ok());
        QCOMPARE(refused->error().statusCode(), std::optional<int>(403));
        QCOMPARE(refused->error().code(), std::optional<QString>(QStringLiteral("admin_only")));
        // The whole body is compared, not single fields, so a partly applied edit would show up as
        // well.
        QCOMPARE(read(id).body, before);
        // Going back without an edit tells the home screen nothing changed.
        QTest::mouseClick(d->appBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(host.result, std::optional<bool>(false));
    }

    // The home list opens the entry through its route, and a delete there brings the home screen back without it.
    void openedFromHomeAndDeleted() {
        // Recorded before the home screen is built, so the entry is already there when the first
        // load of the list asks for it.
        const qint64 id = record("expense", QStringLiteral("7.00"), QStringLiteral("Agua de mesa"));
        QVERIFY(signInAs(m_admin));
        Gallery::Window window;
        auto *home = new HomeScreen(AppSession::api(), AppSession::session());
        window.show(home);
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), 5000);
        // The cards are named after the entry, so id 42 would be found as "entry_42". A null here
        // means the list did not show the entry.
        auto *card = home->findChild<QAbstractButton *>(QStringLiteral("entry_%1").arg(id));
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        letLayoutsRun();
        auto *detail = qobject_cast<TransactionDetailScreen *>(window.navigator()->currentPage());
        QVERIFY(detail);
        QTRY_VERIFY(detail->entry().has_value());
        QCOMPARE(detail->entry()->id, id);
        QTest::mouseClick(detail->findChild<QPushButton *>(QStringLiteral("deleteEntry")), Qt::LeftButton);
        QTRY_VERIFY(window.navigator()->topRoute() && window.navigator()->topRoute()->objectName() == u"confirmDialog");
        QTest::mouseClick(window.navigator()->topRoute()->findChild<Button *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        // Yes closes the dialog and then, once the server has deleted the entry, the detail page
        // as well. Finding the home screen current proves that both are gone.
        QTRY_COMPARE(window.navigator()->currentPage(), static_cast<QWidget *>(home));
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), 5000);
        for (const Transaction &t : home->entries())
            QVERIFY(t.id != id);
    }

    // A refusal over Save that the server words at two lines comes in the room
    // its line kept from the start: Save and the fields stay where the
    // pointer left them.
    void scriptedRefusalMovesNothing() {
        // Declared before the window, so it is destroyed after it, and the form still has a server
        // to talk to for as long as it lives.
        ScriptServer script;
        const QString refusal = QStringLiteral(
            "Este movimiento lo hizo la venta B001-000123 del 12 de diciembre a Rosa Quispe: anúlala en Ventas para "
            "quitarlo.");
        script.on("GET", "/api/categories", ScriptServer::reply(200, R"({"items":[]})"));
        // The form saves by POST to the address of the entry. The id here has to match the one
        // given to the entry below, or this refusal would not be the answer.
        script.on(
            "POST", "/api/transactions/987654",
            ScriptServer::reply(
                409,
                QJsonDocument(QJsonObject{{"error", "entry_has_origin"}, {"message", refusal}}).toJson().toStdString()));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        Gallery::Window window(QSize(1200, 800));
        auto *base = new QWidget;
        window.show(base);
        // The form takes the entry it is given, so it can be filled in by hand and no GET for it
        // has to be scripted.
        Transaction entry;
        entry.id = 987654;
        entry.amount = 15_money;
        entry.description = QStringLiteral("Taxi");
        entry.occurredAt = QDateTime::currentDateTime();
        EditTransactionScreen::open(AppSession::api(), base, entry, base, {});
        auto *form = window.navigator()->findChild<EditTransactionScreen *>();
        QVERIFY(form);
        letLayoutsRun();
        auto *save = form->findChild<QWidget *>(QStringLiteral("saveButton"));
        // Scrolled into view before anything is measured. If the click had to scroll the form
        // instead, the places would change for a reason that has nothing to do with the refusal.
        WindowInput::bringIntoView(save);
        letLayoutsRun();
        const QStringList still{QStringLiteral("saveButton"), QStringLiteral("descriptionInput"),
                                QStringLiteral("categoryRow"), QStringLiteral("dateRow")};
        QMap<QString, QRect> before;
        for (const QString &name : still)
            before[name] = WindowInput::placeOf(form->findChild<QWidget *>(name));
        // The spy has to listen before the click, or a refusal that comes back at once could be
        // missed and the wait would run out.
        QSignalSpy failed(form, &EditTransactionScreen::saveFailed);
        WindowInput::click(save);
        QVERIFY(failed.wait(5000));
        letLayoutsRun();
        auto *line = form->findChild<QLabel *>(QStringLiteral("saveError"));
        QCOMPARE(line->text(), refusal);
        // "M\nM" is the yardstick for exactly two lines at this width. If a new font or window
        // size made the sentence take one line or three, this would fail and not let the test pass
        // without trying the two-line case.
        QCOMPARE(heightOn(line, refusal), heightOn(line, QStringLiteral("M\nM"))); // two lines
        for (const QString &name : still)
            QCOMPARE(WindowInput::placeOf(form->findChild<QWidget *>(name)), before[name]);
    }

    // Saving an entry another member deleted meanwhile reads as a sentence in
    // the user's language, never as the server's code.
    void deletedMeanwhileReadsASentence_data() { deletedMeanwhileRows(); }
    void deletedMeanwhileReadsASentence() {
        QFETCH(QString, language);
        QFETCH(QString, sentence);
        QVERIFY(signInAs(m_admin));
        // Changes the language the server keeps for the admin, which is separate from the language
        // of the app set further down. Both have to agree for the expected sentence.
        auto speak = [this](const QString &code) {
            return m_server->call("PATCH", QStringLiteral("/api/profile"), {{"locale", code}}, m_admin.token).status;
        };
        QCOMPARE(speak(language), 200);
        // The admin's account is shared by later tests, and cleanup resets just the app's
        // language. The guard sets the server's side back to Spanish, also when a check below
        // leaves the function early.
        const auto back = qScopeGuard([&] { speak(QStringLiteral("es")); });
        LocaleController::instance().setCode(language);
        const qint64 id = record("expense", QStringLiteral("12.00"), QStringLiteral("Pan"), std::nullopt, m_food);
        Host host;
        Transaction entry;
        entry.id = id;
        entry.amount = 12_money;
        entry.description = QStringLiteral("Pan");
        entry.occurredAt = QDateTime::currentDateTime();
        // The form is opened while the entry still exists and the delete follows, so Save goes out
        // for an id that the server has dropped in between.
        EditTransactionScreen::open(AppSession::api(), host.base, entry, host.base, {});
        auto *form = host.window.navigator()->findChild<EditTransactionScreen *>();
        QVERIFY(form);
        QCOMPARE(
            m_server->call("DELETE", QStringLiteral("/api/transactions/%1").arg(id), {}, m_admin.token, m_admin.bookId).status,
            204);
        QSignalSpy failed(form, &EditTransactionScreen::saveFailed);
        QTest::mouseClick(form->findChild<Button *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(failed.wait(5000));
        QCOMPARE(textOf(form, QStringLiteral("saveError")), sentence);
    }

    // The edit form reached by a member shows the server's refusal in red and keeps every choice.
    void memberEditFormShowsRefusal() {
        const qint64 id = record("expense", QStringLiteral("30.00"), QStringLiteral("Taxi"), std::nullopt, m_transport);
        QVERIFY(signInAs(m_member));
        const QByteArray before = read(id).body;
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        Transaction entry;
        {
            // Fetched through the app as the member, which shows that reading is allowed and gives
            // the form the entry as the app parses it.
            auto r = AppSession::await<Transaction>([&](QObject *ctx, Callback<Transaction> cb) {
                return ApiService::instance().ledger().fetchTransaction(id, ctx, std::move(cb));
            });
            QVERIFY(r && r->ok());
            entry = r->value();
        }
        // Stays empty unless the form closes. The check near the end uses that to show the refusal
        // left the form open.
        std::optional<bool> result;
        EditTransactionScreen::open(AppSession::api(), base, entry, base, [&](bool saved) { result = saved; });
        auto *form = window.navigator()->findChild<EditTransactionScreen *>();
        QVERIFY(form);
        auto *text = form->findChild<QPlainTextEdit *>(QStringLiteral("descriptionInput"));
        text->clear();
        QTest::keyClicks(text, QStringLiteral("Taxi al mercado"));
        QSignalSpy failed(form, &EditTransactionScreen::saveFailed);
        QTest::mouseClick(form->findChild<Button *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(failed.wait(5000));
        QVERIFY(form->findChild<QLabel *>(QStringLiteral("saveError"))->isVisible());
        // Looks for one word of the Spanish sentence and not the whole of it, so the server's
        // wording may change around it.
        QVERIFY(textOf(form, QStringLiteral("saveError")).contains(QStringLiteral("administradores")));
        QCOMPARE(text->toPlainText(), QStringLiteral("Taxi al mercado"));
        // The form has not closed, the typed text is still there and the server's copy is
        // untouched, so the member loses nothing by the refusal.
        QVERIFY(!result.has_value());
        QCOMPARE(read(id).body, before);
    }

    // An admin edits through the form: side, text and category change, the amount and the receipt stay, and back reports the change.
    void adminEditsThroughTheForm() {
        const qint64 id = record("expense", QStringLiteral("48.00"), QStringLiteral("Menú"),
                                 ServerFixture::Part{"photo", "ticket.png", pngBytes(), "image/png"}, m_food);
        QVERIFY(signInAs(m_admin));
        Host host(id);
        QVERIFY(host.waitLoaded());
        TransactionDetailScreen *d = host.detail();
        auto *edit = d->findChild<IconButton *>(QStringLiteral("editEntry"));
        QVERIFY(edit->isVisible());
        QTest::mouseClick(edit, Qt::LeftButton);
        letLayoutsRun();
        auto *form = host.window.navigator()->findChild<EditTransactionScreen *>();
        QVERIFY(form);
        // The categories come from the server after the form opens, so the test waits for them
        // before it reads the name on the row and before it opens the list to choose from.
        QTRY_VERIFY(!form->categories().isEmpty());
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("categoryRow"))->text().trimmed(), QStringLiteral("Comida"));
        QCOMPARE(textOf(form, QStringLiteral("lockedAmountValue")), QString(QChar(0x2212)) + QStringLiteral("S/48.00"));

        auto *text = form->findChild<QPlainTextEdit *>(QStringLiteral("descriptionInput"));
        // Selects the old text so that the first key replaces it. Without this the keys would be
        // added to "Menú".
        text->selectAll();
        QTest::keyClicks(text, QStringLiteral("Menu del dia"));
        QCOMPARE(form->changes().description, QStringLiteral("Menu del dia"));
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("incomePill")), Qt::LeftButton);
        // A tap on the other side does not switch it at once; the form asks first, and the type
        // changes on yes.
        host.answerDialog(true);
        QCOMPARE(form->type(), TxnType::Income);
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("categoryRow")), Qt::LeftButton);
        letLayoutsRun();
        // The choices are on a sheet of their own, which is now the top route. Its rows are named
        // by category id, while the row in the form is plain "categoryRow".
        QWidget *sheet = host.window.navigator()->topRoute();
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("categoryRow_%1").arg(m_transport)),
                          Qt::LeftButton);
        letLayoutsRun();
        QCOMPARE(form->categoryId(), std::optional<qint64>(m_transport));

        // The page has already loaded the entry once. A spy made now counts the loading after the
        // save alone, so the wait ends when the page holds the edited entry.
        QSignalSpy loaded(d, &TransactionDetailScreen::entryLoaded);
        QTest::mouseClick(form->findChild<Button *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(host.window.navigator()->currentPage(), static_cast<QWidget *>(d));
        QCOMPARE(textOf(d, QStringLiteral("rowDescriptionValue")), QStringLiteral("Menu del dia"));
        // The same 48.00 now has a plus in front: the side decides the sign, and the amount itself
        // was not touched.
        QCOMPARE(textOf(d, QStringLiteral("detailAmount")), QStringLiteral("+S/48.00"));

        const QJsonObject saved = read(id).json;
        QCOMPARE(saved.value(QStringLiteral("type")).toString(), QStringLiteral("income"));
        QCOMPARE(saved.value(QStringLiteral("amount")).toDouble(), 48.0);
        QCOMPARE(saved.value(QStringLiteral("categoryId")).toInteger(), m_transport);
        // No file was chosen or removed in the form, so the receipt recorded at the start has to
        // be there still.
        QVERIFY(!saved.value(QStringLiteral("photoUrl")).toString().isEmpty());

        QTest::mouseClick(d->appBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(host.result, std::optional<bool>(true));
    }

    // Cancel sends nothing; yes deletes the entry for any member and closes with true.
    void memberDeletesAfterConfirming() {
        const qint64 id = record("income", QStringLiteral("20.00"), QStringLiteral("Venta"));
        QVERIFY(signInAs(m_member));
        Host host(id);
        QVERIFY(host.waitLoaded());
        QTest::mouseClick(host.detail()->findChild<QPushButton *>(QStringLiteral("deleteEntry")), Qt::LeftButton);
        // Typed by hand: the question as it always was.
        QTRY_COMPARE(host.dialogTexts().mid(0, 2), QStringList({QStringLiteral("¿Eliminar transacción?"),
                                                                QStringLiteral("Esta acción no se puede deshacer.")}));
        host.answerDialog(false);
        // After no, nothing is under way and the server still has the entry. The second click then
        // shows that a cancelled question can be asked again on the same page.
        QVERIFY(!host.detail()->isDeleting());
        QCOMPARE(read(id).status, 200);
        QTest::mouseClick(host.detail()->findChild<QPushButton *>(QStringLiteral("deleteEntry")), Qt::LeftButton);
        host.answerDialog(true);
        QTRY_COMPARE(host.result, std::optional<bool>(true));
        QCOMPARE(read(id).status, 404);
    }

    // A refused delete keeps the page and the entry on view and gives the button back.
    void failedDeleteKeepsThePage() {
        const qint64 id = record("expense", QStringLiteral("5.00"), QStringLiteral("Pan"));
        QVERIFY(signInAs(m_member));
        Host host(id);
        QVERIFY(host.waitLoaded());
        // Gone on the server meanwhile: the delete now answers 404.
        QCOMPARE(m_server->call("DELETE", QStringLiteral("/api/transactions/%1").arg(id), {}, m_admin.token,
                                m_admin.bookId).status, 204);
        QTest::mouseClick(host.detail()->findChild<QPushButton *>(QStringLiteral("deleteEntry")), Qt::LeftButton);
        host.answerDialog(true);
        QTRY_VERIFY(!host.detail()->isDeleting());
        // An empty result means the page did not close. Together with the enabled button and the
        // text below, it shows the user is back where they were before the click.
        QVERIFY(!host.result.has_value());
        QVERIFY(host.detail()->findChild<QPushButton *>(QStringLiteral("deleteEntry"))->isEnabled());
        QCOMPARE(textOf(host.detail(), QStringLiteral("rowDescriptionValue")), QStringLiteral("Pan"));
    }

    // An entry a sale made is refused by the server; its sentence, in the app's language, is the failure snack bar.
    void saleEntryRefusalIsTheSnackBar_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("es") << "es"
                            << "Anula la venta para quitar este movimiento.";
        QTest::newRow("en") << "en"
                            << "Void the sale to remove this entry.";
    }
    void saleEntryRefusalIsTheSnackBar() {
        QFETCH(QString, language);
        QFETCH(QString, message);
        // An entry made by a sale cannot be recorded through record(), so a product is put in
        // stock and one piece of it is sold.
        const auto product = m_server->call("POST", QStringLiteral("/api/products"),
                                            {{"name", "Cuaderno"}, {"salePrice", 4.5}, {"stockQty", 5}}, m_admin.token,
                                            m_admin.bookId);
        const auto sale = m_server->call(
            "POST", QStringLiteral("/api/sales"),
            {{"items", QJsonArray{QJsonObject{{"productId", product.json.value("id")}, {"quantity", 1}}}}},
            m_admin.token, m_admin.bookId);
        QCOMPARE(sale.status, 201);
        qint64 id = 0;
        // The sale's answer is used for the id of the sale, not of the entry. The entry is found
        // by going through the list for the one whose origin has that id; if there is none, id
        // stays 0 and the check below fails.
        for (const QJsonValue &e :
             m_server->call("GET", QStringLiteral("/api/transactions"), {}, m_admin.token, m_admin.bookId)
                 .json.value("items")
                 .toArray())
            if (e.toObject().value("origin").toObject().value("id") == sale.json.value("id"))
                id = e.toObject().value("id").toInteger();
        QVERIFY(id > 0);
        // The stand-in writes in the language of the caller's profile, which the app keeps as its own.
        QCOMPARE(m_server->call("PATCH", QStringLiteral("/api/profile"), {{"locale", language}}, m_member.token).status,
                 200);
        QVERIFY(signInAs(m_member));
        LocaleController::instance().setCode(language);
        Host host(id);
        QVERIFY(host.waitLoaded());
        QTest::mouseClick(host.detail()->findChild<QPushButton *>(QStringLiteral("deleteEntry")), Qt::LeftButton);
        // The question promises nothing and names where the entry came from, as the page does.
        const QString origin = textOf(host.detail(), QStringLiteral("rowOriginValue"));
        QVERIFY(origin.contains(language == u"en" ? QStringLiteral("Counter sale")
                                                  : QStringLiteral("Venta en el mostrador")));
        // Waits until both title and message are there, because at(1) on a shorter list would be
        // out of range.
        QTRY_VERIFY(host.dialogTexts().size() >= 2);
        QCOMPARE(host.dialogTexts().at(1),
                 (language == u"en" ? QStringLiteral("Where it came from: ") : QStringLiteral("Origen: ")) + origin);
        host.answerDialog(true);
        QTRY_COMPARE(host.window.toastText(), message);
        QVERIFY(!host.result.has_value());
        QVERIFY(host.detail()->findChild<QPushButton *>(QStringLiteral("deleteEntry"))->isEnabled());
        QCOMPARE(read(id).status, 200);
    }

    // A document is fetched with the headers into the owner-only folder and that local file is what the desktop opens.
    void documentOpensFromPrivateCopy() {
        const qint64 id = record("expense", QStringLiteral("99.00"), QStringLiteral("Factura luz"),
                                 ServerFixture::Part{"photo", "recibo luz.pdf", kPdf, "application/pdf"});
        QVERIFY(signInAs(m_member));
        // In place before the page opens, so that no opening can reach the real desktop.
        UrlCatcher catcher;
        Host host(id);
        QVERIFY(host.waitLoaded());
        TransactionDetailScreen *d = host.detail();
        QVERIFY(d->findChild<QWidget *>(QStringLiteral("fileCard")));
        QCOMPARE(d->findChild<TwoLineText *>(QStringLiteral("fileName"))->text(), QStringLiteral("recibo luz.pdf"));
        QSignalSpy opened(d, &TransactionDetailScreen::attachmentOpened);
        QTest::mouseClick(d->findChild<Button *>(QStringLiteral("openAttachment")), Qt::LeftButton);
        QVERIFY(opened.wait(5000));

        QCOMPARE(catcher.urls.size(), 1);
        const QUrl url = catcher.urls.first();
        QVERIFY(url.isLocalFile());
        // A local file needs no query. This, with the search for the token below, shows that
        // nothing of the session was put into the address given to the desktop.
        QVERIFY(!url.hasQuery());
        const QString token = clientToken();
        QVERIFY(!token.isEmpty());
        QVERIFY(!url.toString().contains(token));
        const QFileInfo local(url.toLocalFile());
        QCOMPARE(local.absolutePath(), QFileInfo(ApiService::downloadFolder()).absoluteFilePath());
        // Masks out the read and write bits of group and others and expects none of them to be
        // left, so the copy is readable by its owner alone.
        QCOMPARE(local.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(ApiService::downloadFolder()).permissions() & (QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        QFile file(local.absoluteFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kPdf);
    }

    // Pictures and documents travel with the Authorization header only: no request address carries the token.
    void noTokenInAnyAddress() {
        QVERIFY(signInAs(m_admin));
        ScriptServer script;
        const std::string png = pngBytes().toStdString();
        // Entry 7 carries a picture and entry 8 a document, because the two are fetched in
        // different ways: the picture by the page as it loads, the document when it is opened.
        script.on("GET", "/api/transactions/7",
                  ScriptServer::reply(200, R"({"id":7,"type":"expense","amount":12.5,"occurredAt":"2026-03-05T15:40:00Z",)"
                                           R"("photoUrl":"/api/transactions/7/attachment","attachmentType":"image",)"
                                           R"("attachmentName":"ticket.png","origin":{"kind":"sale","label":"B001-4"}})"));
        script.on("GET", "/api/transactions/7/attachment", ScriptServer::reply(200, png, "image/png"));
        script.on("GET", "/api/transactions/8",
                  ScriptServer::reply(200, R"({"id":8,"type":"income","amount":40,"occurredAt":"2026-03-05T15:40:00Z",)"
                                           R"("photoUrl":"/api/transactions/8/attachment","attachmentType":"file",)"
                                           R"("attachmentName":"contrato.pdf","origin":{"kind":"manual"}})"));
        script.on("GET", "/api/transactions/8/attachment",
                  ScriptServer::reply(200, kPdf.toStdString(), "application/pdf"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        UrlCatcher catcher;
        {
            Host host(7);
            QVERIFY(host.waitLoaded());
            // The picture arrives after the entry, so waitLoaded is not enough. Without this wait
            // its request might not yet be among those the script has seen.
            QTRY_VERIFY(!host.detail()->photo().isNull());
            QCOMPARE(textOf(host.detail(), QStringLiteral("rowOriginValue")), QStringLiteral("Venta en el mostrador · B001-4"));
            // The tapped photo opens whole in the zoom view, which its close button dismisses.
            QTest::mouseClick(host.detail()->findChild<QWidget *>(QStringLiteral("receiptPhoto")), Qt::LeftButton);
            letLayoutsRun();
            auto *zoom = qobject_cast<PhotoZoomView *>(host.window.navigator()->currentPage());
            QVERIFY(zoom);
            zoom->setZoom(3, zoom->rect().center());
            QCOMPARE(zoom->zoom(), 3.0);
            QTest::mouseClick(zoom->findChild<IconButton *>(QStringLiteral("closePhoto")), Qt::LeftButton);
            letLayoutsRun();
            QCOMPARE(host.window.navigator()->currentPage(), static_cast<QWidget *>(host.detail()));
        }
        {
            Host host(8);
            QVERIFY(host.waitLoaded());
            QSignalSpy opened(host.detail(), &TransactionDetailScreen::attachmentOpened);
            host.detail()->openAttachment();
            QVERIFY(opened.wait(5000));
            QVERIFY(!opened.first().first().toString().isEmpty());
        }
        const QString token = clientToken();
        QVERIFY(!token.isEmpty());
        int files = 0;
        for (const ScriptServer::Seen &seen : script.seen()) {
            QVERIFY2(!seen.params.count("access_token"), seen.path.constData());
            QVERIFY(!QString::fromUtf8(seen.path).contains(token));
            for (const auto &[key, value] : seen.params)
                QVERIFY(!QString::fromStdString(value).contains(token));
            QCOMPARE(seen.header("Authorization"), QByteArray("Bearer ") + token.toUtf8());
            // The comparison adds 1 for an attachment request and 0 for another one.
            files += seen.path.endsWith("/attachment");
        }
        // One picture and one document make two. The count proves that the loop really looked at
        // both downloads and did not pass for want of requests.
        QCOMPARE(files, 2);
        for (const QUrl &url : catcher.urls)
            QVERIFY(url.isLocalFile() && !url.toString().contains(token));
    }

    // Offline, an entry opened by its id shows as the cached list last had it; one the list lacks gives the error with its retry.
    void offlineShowsTheListsCopy() {
        QVERIFY(signInAs(m_admin));
        // Held by pointer so that it can be stopped in the middle of the test; from reset() on,
        // the app has no server to reach.
        auto script = std::make_unique<ScriptServer>();
        script->on("GET", "/api/transactions",
                   ScriptServer::reply(200, R"({"items":[{"id":11,"type":"income","amount":15,"description":"Propina",)"
                                            R"("occurredAt":"2026-03-05T15:40:00Z"}]})"));
        QVERIFY(script->start());
        config::setBackendBaseUrlForTests(script->baseUrl());
        // Loads the list once while the server is up. This is what fills the copy the page falls
        // back on later.
        auto listed = AppSession::await<QList<Transaction>>([](QObject *ctx, Callback<QList<Transaction>> cb) {
            return ApiService::instance().ledger().listTransactions(std::nullopt, ctx, std::move(cb));
        });
        QVERIFY(listed && listed->ok());
        script.reset();
        {
            Host host(11);
            QVERIFY(host.waitLoaded());
            QCOMPARE(textOf(host.detail(), QStringLiteral("rowDescriptionValue")), QStringLiteral("Propina"));
        }
        {
            // The list held entry 11 alone, so 12 has nothing to fall back on: the error shows and
            // the page is left without an entry.
            Host host(12);
            QTRY_VERIFY(host.detail()->findChild<QWidget *>(QStringLiteral("detailError"))->isVisible());
            QVERIFY(!host.detail()->entry());
        }
    }

    // A picture that cannot be read gives the in-place notice, not a broken image.
    void unreadablePhotoSaysSo() {
        QVERIFY(signInAs(m_admin));
        ScriptServer script;
        script.on("GET", "/api/transactions/7",
                  ScriptServer::reply(200, R"({"id":7,"type":"expense","amount":3,"occurredAt":"2026-03-05T15:40:00Z",)"
                                           R"("photoUrl":"/api/transactions/7/attachment","attachmentType":"image"})"));
        // The entry itself loads well and just its picture fails, so the notice has to appear
        // inside a page that is otherwise complete.
        script.on("GET", "/api/transactions/7/attachment", ScriptServer::reply(500, "{}"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        Host host(7);
        QVERIFY(host.waitLoaded());
        QTRY_VERIFY(host.detail()->photoFailed());
        QTRY_VERIFY(host.detail()->findChild<QLabel *>(QStringLiteral("photoFailed")));
        QCOMPARE(textOf(host.detail(), QStringLiteral("photoFailed")), QStringLiteral("No se pudo cargar la foto"));
    }

    // When the entry cannot be read again after a saved edit, the page closes with true so the list reloads.
    void failedReadAfterEditClosesWithTrue() {
        QVERIFY(signInAs(m_admin));
        ScriptServer script;
        const std::string entry = R"({"id":9,"type":"expense","amount":10,"occurredAt":"2026-03-05T15:40:00Z","origin":{"kind":"manual"}})";
        script.on("GET", "/api/transactions/9", ScriptServer::reply(200, entry));
        script.on("POST", "/api/transactions/9", ScriptServer::reply(200, entry));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        Host host(9);
        QVERIFY(host.waitLoaded());
        // Replaces the answer for the same address once the page has loaded. The save still
        // succeeds, and the reading that follows it gets the 500.
        script.on("GET", "/api/transactions/9", ScriptServer::reply(500, R"({"error":"boom"})"));
        host.detail()->edit();
        letLayoutsRun();
        auto *form = host.window.navigator()->findChild<EditTransactionScreen *>();
        QVERIFY(form);
        form->save();
        QTRY_COMPARE(host.result, std::optional<bool>(true));
    }

    // What a save sends: text, category and date always; the side only when changed; the file only when replaced or removed.
    void saveSends_data() {
        QTest::addColumn<bool>("hadFile");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("type");         // "" when not sent
        QTest::addColumn<QString>("photo");        // the uploaded file name, "" when none
        QTest::addColumn<bool>("removePhoto");
        QTest::newRow("untouched") << true << QStringList{} << "" << "" << false;
        // Flipped twice, the side ends where it began, so no type is sent: what counts is the
        // difference from the entry, not whether the user touched it.
        QTest::newRow("flip and back") << true << QStringList{"flip", "flip"} << "" << "" << false;
        QTest::newRow("flip") << false << QStringList{"flip"} << "income" << "" << false;
        QTest::newRow("remove") << true << QStringList{"remove"} << "" << "" << true;
        // A new file takes the place of the removal, so the file goes out and removePhoto does
        // not.
        QTest::newRow("remove then pick") << true << QStringList{"remove", "pick"} << "" << "nuevo.pdf" << false;
        // Here the entry had no file, yet removing the picked one still sends removePhoto.
        QTest::newRow("pick then remove, none before") << false << QStringList{"pick", "remove"} << "" << "" << true;
        QTest::newRow("pick") << false << QStringList{"pick"} << "" << "nuevo.pdf" << false;
    }
    void saveSends() {
        QFETCH(bool, hadFile);
        QFETCH(QStringList, steps);
        QFETCH(QString, type);
        QFETCH(QString, photo);
        QFETCH(bool, removePhoto);
        QVERIFY(signInAs(m_admin));
        ScriptServer script;
        const std::string entry = R"({"id":9,"type":"expense","amount":10,"occurredAt":"2026-03-05T15:40:00Z"})";
        script.on("POST", "/api/transactions/9", ScriptServer::reply(200, entry));
        script.on("GET", "/api/categories", ScriptServer::reply(200, R"({"items":[]})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        QTemporaryDir dir;
        const QString picked = dir.filePath(QStringLiteral("nuevo.pdf"));
        {
            // The inner block closes the file, which writes its bytes out before the form is given
            // the path.
            QFile f(picked);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kPdf);
        }

        Transaction t;
        t.id = 9;
        t.type = TxnType::Expense;
        t.amount = 10_money;
        // Nothing but blanks, while the check below expects an empty description, so the form has
        // to trim the text before it sends it.
        t.description = QStringLiteral("  ");
        // Has odd seconds on purpose. No day is picked in this test, so 10:40:33 must be sent as
        // it is, seconds included; pickedDayKeepsTheTime covers the case where they are dropped.
        t.occurredAt = QDateTime(QDate(2026, 3, 5), QTime(10, 40, 33));
        if (hadFile) {
            t.photoUrl = QStringLiteral("/api/transactions/9/attachment");
            t.attachmentName = QStringLiteral("viejo.png");
            t.attachmentType = QStringLiteral("image");
        }
        Host host;
        std::optional<bool> result;
        EditTransactionScreen::open(AppSession::api(), host.base, t, host.base, [&](bool saved) { result = saved; });
        auto *form = host.window.navigator()->findChild<EditTransactionScreen *>();
        QVERIFY(form);
        for (const QString &step : steps) {
            if (step == u"flip") {
                // Clicks the pill for the side the form does not have at the moment, so a second
                // "flip" goes back to the first side.
                QTest::mouseClick(form->findChild<QPushButton *>(form->type() == TxnType::Expense ? QStringLiteral("incomePill")
                                                                                                  : QStringLiteral("expensePill")),
                                  Qt::LeftButton);
                host.answerDialog(true);
            } else if (step == u"remove") {
                QTest::mouseClick(form->findChild<IconButton *>(QStringLiteral("removeReceipt")), Qt::LeftButton);
            } else if (step == u"pick") {
                // Hands over the path directly, in place of the system's file dialog, which a test
                // could not operate.
                form->setPicked(picked, QStringLiteral("nuevo.pdf"));
            }
        }
        // Forgets what the form asked for while opening, so what is seen from here on belongs to
        // the save.
        script.clearSeen();
        QTest::mouseClick(form->findChild<Button *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(result, std::optional<bool>(true));
        QList<ScriptServer::Seen> posts;
        for (const ScriptServer::Seen &s : script.seen())
            if (s.method == "POST")
                posts.append(s);
        QCOMPARE(posts.size(), 1);
        const auto &parts = posts.first().parts;
        // Keeps a part that was not sent (empty optional) apart from one sent with no content. The
        // checks below need both: the description must be sent empty, and the amount must not be
        // sent at all.
        auto value = [&](const char *name) -> std::optional<QByteArray> {
            const auto it = parts.find(name);
            return it == parts.end() ? std::nullopt : std::optional<QByteArray>(it->second.content);
        };
        QCOMPARE(value("description"), std::optional<QByteArray>(QByteArray()));
        // An entry with no category sends "0" and does not leave the part out.
        QCOMPARE(value("categoryId"), std::optional<QByteArray>("0"));
        QCOMPARE(value("occurredAt"), std::optional<QByteArray>(t.occurredAt.toUTC().toString(Qt::ISODateWithMs).toUtf8()));
        QVERIFY(!value("amount"));
        // A type that was not sent is turned into "" here, which is how the rows above write it.
        QCOMPARE(value("type").value_or("").constData(), type.toUtf8());
        QCOMPARE(value("removePhoto").has_value(), removePhoto);
        if (removePhoto)
            QCOMPARE(*value("removePhoto"), QByteArray("true"));
        const auto file = parts.find("photo");
        QCOMPARE(file == parts.end() ? QString() : QString::fromUtf8(file->second.fileName), photo);
    }

    // The date picker changes only the day: the entry's hour and minute stay, the seconds go, and 2020 is the floor.
    void pickedDayKeepsTheTime() {
        QVERIFY(signInAs(m_admin));
        Transaction t;
        t.id = 1;
        t.amount = 3_money;
        // Lies before the earliest day of the picker, so the calendar has to open on 1 January
        // 2020 and not on the entry's own day. The 41 seconds are there to be dropped.
        t.occurredAt = QDateTime(QDate(2019, 6, 1), QTime(18, 25, 41));
        Host host;
        EditTransactionScreen::open(AppSession::api(), host.base, t, host.base, {});
        auto *form = host.window.navigator()->findChild<EditTransactionScreen *>();
        QVERIFY(form);
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("dateRow")), Qt::LeftButton);
        letLayoutsRun();
        auto *calendar = host.window.navigator()->topRoute()->findChild<QCalendarWidget *>(QStringLiteral("dayPickerCalendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), Clock::todayDate().addDays(1)); // tomorrow on the book's clock
        QCOMPARE(calendar->selectedDate(), QDate(2020, 1, 1));
        calendar->setSelectedDate(QDate(2024, 2, 29));
        QTest::mouseClick(host.window.navigator()->topRoute()->findChild<Button *>(QStringLiteral("dayPickerOk")),
                          Qt::LeftButton);
        letLayoutsRun();
        // From 18:25:41 on the old day to 18:25:00 on the picked one.
        QCOMPARE(form->occurredAt(), QDateTime(QDate(2024, 2, 29), QTime(18, 25)));
        // The picked date has no 18 in it, neither in 29 nor in 2024, so finding one would mean
        // that the row shows the hour.
        QVERIFY(!form->findChild<QPushButton *>(QStringLiteral("dateRow"))->text().contains(QStringLiteral("18")));
    }

    // The description takes at most 255 characters, typed or pasted.
    void descriptionIsCapped() {
        Transaction t;
        t.id = 1;
        t.amount = 3_money;
        t.occurredAt = QDateTime::currentDateTime();
        Host host;
        EditTransactionScreen::open(AppSession::api(), host.base, t, host.base, {});
        auto *form = host.window.navigator()->findChild<EditTransactionScreen *>();
        auto *text = form->findChild<QPlainTextEdit *>(QStringLiteral("descriptionInput"));
        // 250 letters and then 9 more make 259, four over the limit, so the cap is met in the
        // middle of typing.
        QTest::keyClicks(text, QString(250, QLatin1Char('a')));
        QTest::keyClicks(text, QStringLiteral("bcdefghij"));
        QCOMPARE(text->toPlainText().size(), 255);
        // Puts text in as a whole, without key presses, which a cap on typing alone would let
        // through. The field is already full, so none of the 40 letters may stay.
        text->insertPlainText(QString(40, QLatin1Char('z')));
        QCOMPARE(text->toPlainText().size(), 255);
        QCOMPARE(form->changes().description.size(), 255);
    }

    // A picked picture gets a thumbnail and "not uploaded yet"; the entry's own attachment gets an icon by its type.
    void receiptRowShowsWhatWillBeSent() {
        Transaction t;
        t.id = 1;
        t.amount = 3_money;
        t.occurredAt = QDateTime::currentDateTime();
        t.photoUrl = QStringLiteral("/api/transactions/1/attachment");
        t.attachmentType = QStringLiteral("image");
        t.attachmentName = QStringLiteral("boleta.jpg");
        Host host;
        EditTransactionScreen::open(AppSession::api(), host.base, t, host.base, {});
        auto *form = host.window.navigator()->findChild<EditTransactionScreen *>();
        auto *thumb = form->findChild<QLabel *>(QStringLiteral("receiptThumb"));
        // The label carries a "kind" property that says what it shows, so the test can tell an
        // icon from a thumbnail without comparing pixels.
        QCOMPARE(thumb->property("kind").toString(), QStringLiteral("image"));
        QVERIFY(!form->findChild<QWidget *>(QStringLiteral("notUploaded"))->isVisible());
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("foto.PNG"));
        // Must be a real picture on disk, because the thumbnail is made from its content. The name
        // ends in capitals, so the test also covers an extension not written in lower case.
        QVERIFY(QImage::fromData(pngBytes()).save(picture, "PNG"));
        form->setPicked(picture, QStringLiteral("foto.PNG"));
        QCOMPARE(thumb->property("kind").toString(), QStringLiteral("thumbnail"));
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("notUploaded"))->isVisible());
        // This file is never written to the folder, so the form has to choose the document icon
        // without reading any content.
        form->setPicked(dir.filePath(QStringLiteral("informe.pdf")), QStringLiteral("informe.pdf"));
        QCOMPARE(thumb->property("kind").toString(), QStringLiteral("document"));
        // One click clears the picked file and the entry's own attachment together: the row offers
        // to add a receipt and does not fall back to boleta.jpg.
        QTest::mouseClick(form->findChild<IconButton *>(QStringLiteral("removeReceipt")), Qt::LeftButton);
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("addReceipt"))->isVisible());
        QVERIFY(!form->hasReceipt());
    }
};

// Creates the application object the widgets need and runs the private slots. The class is
// declared in a source file, not a header, so the generated moc file has to be included below it.
QTEST_MAIN(EntryDetailTest)
#include "tst_entry_detail.moc"
