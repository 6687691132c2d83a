// The active book's settings against the stand-in server: the form as an admin
// and as a member sees it, saving, the colour preview and its undoing, the
// logo, the shop location, and deleting the book, driven as a user would.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/script_server.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "l10n/locale_controller.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "core/preferences.h"
#include "screens/books/issue_to_track_delete_sheet.h"
#include "ui/kit/button.h"
#include "ui/toast.h"

#include <QLabel>
#include <QLineEdit>

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(10);
    }
}

} // namespace

// The deletion flow as the settings screen starts it: a first page (where the
// chooser sits), a page standing for the settings screen, and the sheet.
namespace deletion {

IssueToTrackDeleteSheet *open(Gallery::Window &window, const QString &name) {
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("firstPage"));
    window.show(first);
    auto *settings = new QWidget;
    settings->setObjectName(QStringLiteral("settingsPage"));
    window.navigator()->push(settings);
    IssueToTrackDeleteSheet::confirmDelete(settings, name);
    return qobject_cast<IssueToTrackDeleteSheet *>(window.navigator()->topRoute());
}

Button *button(IssueToTrackDeleteSheet *sheet, const char *name) {
    return sheet->findChild<Button *>(QString::fromLatin1(name));
}

void typeName(IssueToTrackDeleteSheet *sheet, const QString &text) {
    auto *edit = sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookConfirmName"));
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Types the name, asks for the code and waits for the code step.
bool reachCodeStep(IssueToTrackDeleteSheet *sheet) {
    typeName(sheet, sheet->name());
    QTest::mouseClick(button(sheet, "deleteBookSendCode"), Qt::LeftButton);
    return QTest::qWaitFor([sheet] { return sheet->step() == IssueToTrackDeleteSheet::Step::Code && !sheet->isBusy(); },
                           5000);
}

void typeCodeAndDelete(IssueToTrackDeleteSheet *sheet, const QString &code) {
    auto *edit = sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode"));
    edit->clear();
    QTest::keyClicks(edit, code);
    QTest::mouseClick(button(sheet, "deleteBookConfirm"), Qt::LeftButton);
}

QString snackText(Navigator *navigator) {
    const QList<Toast *> toasts = navigator->findChildren<Toast *>();
    return toasts.isEmpty() ? QString() : toasts.last()->message();
}

// A six-digit code that is not the given one.
QString otherCode(const QString &code) {
    return code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
}

bool holdsBook(qint64 id) {
    for (const IssueToTrack &b : ApiService::instance().issuesToTrack())
        if (b.id == id)
            return true;
    return false;
}

} // namespace deletion

class TestBookSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    ServerFixture::Account m_account;

    // A fresh account with one book (and a second one, so the first may be
    // deleted), signed in with the app's client; the first book is active.
    bool makeAccount(const QString &name = QStringLiteral("Bodega Rosa")) {
        m_account = m_server->signUp(name, QStringLiteral("PEN"));
        if (m_account.token.isEmpty())
            return false;
        if (!m_server->createBook(m_account.token, QStringLiteral("Casa")))
            return false;
        if (!AppSession::signIn(*m_server, m_account.email, m_account.password))
            return false;
        ApiService::instance().setActiveIssueToTrack(m_account.bookId);
        return true;
    }

    // The book as the server holds it.
    QJsonObject bookOnServer(qint64 bookId) {
        const auto answer = m_server->call("GET", QStringLiteral("/api/issues-to-track"), {}, m_account.token);
        for (const QJsonValue &v : answer.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id")).toInteger() == bookId)
                return v.toObject();
        return {};
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("es"));
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
    }
    void cleanup() {
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        LocaleController::instance().setCode(QStringLiteral("es"));
        Theme::instance().applyPalette(QStringLiteral("green"));
    }
    // Deleting a book: the typed name gates the code; a short or wrong code keeps the sheet on the
    // code step with its message and the code; the mailed code deletes it and the app is back on its
    // first page with the summary, the book gone from the session and the server.
    void deleteBookWithWrongThenRightCode() {
        QVERIFY(makeAccount());
        const qint64 doomed = m_account.bookId;
        const int created = m_server->upload(QStringLiteral("/api/transactions"),
                                             {{"type", {}, "expense", {}}, {"amount", {}, "12.50", {}}},
                                             m_account.token, doomed).status;
        QVERIFY(created == 200 || created == 201);
        Gallery::Window window;
        IssueToTrackDeleteSheet *sheet = deletion::open(window, QStringLiteral("Bodega Rosa"));
        QVERIFY(sheet);
        Button *send = deletion::button(sheet, "deleteBookSendCode");
        QVERIFY(!send->isEnabled());
        deletion::typeName(sheet, QStringLiteral("Bodega Ros"));
        QVERIFY(!send->isEnabled());
        deletion::typeName(sheet, QStringLiteral("  bodega ROSA "));
        QVERIFY(send->isEnabled());
        QVERIFY(deletion::reachCodeStep(sheet));
        QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("deleteBookSentTo"))->text().contains(m_account.email));
        const QString code = m_server->latestCode(m_account.email);
        auto *codeEdit = sheet->findChild<QLineEdit *>(QStringLiteral("deleteBookCode"));

        deletion::typeCodeAndDelete(sheet, QStringLiteral("123"));
        QCOMPARE(sheet->error(), QStringLiteral("Escribe los 6 dígitos del código."));
        QVERIFY(!sheet->isBusy());
        deletion::typeCodeAndDelete(sheet, deletion::otherCode(code));
        QTRY_COMPARE(sheet->error(), QStringLiteral("El código no es correcto o ya venció."));
        QCOMPARE(sheet->step(), IssueToTrackDeleteSheet::Step::Code);
        QCOMPARE(codeEdit->text(), deletion::otherCode(code));
        QVERIFY(deletion::holdsBook(doomed));

        deletion::typeCodeAndDelete(sheet, code);
        QTRY_COMPARE(window.navigator()->depth(), 1);
        QCOMPARE(window.navigator()->currentPage()->objectName(), QStringLiteral("firstPage"));
        QTRY_COMPARE(deletion::snackText(window.navigator()), QStringLiteral("Eliminado: 1 movimientos y 0 tickets."));
        QVERIFY(!deletion::holdsBook(doomed));
        QVERIFY(ApiService::instance().activeIssueToTrackId() != std::optional<qint64>(doomed));
        QVERIFY(bookOnServer(doomed).isEmpty());
    }

    void deleteBookRefused_data() {
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("message");
        QTest::newRow("a plain member") << true << QStringLiteral("Solo los administradores de este asunto pueden hacerlo.");
        QTest::newRow("the only book") << false << QStringLiteral("No puedes eliminar tu único asunto a controlar.");
    }
    // The server refuses a member and the user's only book before any code goes out; the sheet
    // shows why and stays on the name step, and the book stays.
    void deleteBookRefused() {
        QFETCH(bool, member);
        QFETCH(QString, message);
        const auto owner = m_server->signUp(QStringLiteral("Bodega Rosa"));
        QVERIFY(!owner.token.isEmpty());
        ServerFixture::Account user = owner;
        if (member) {
            user = m_server->signUp(QStringLiteral("Casa"));
            QVERIFY(!user.token.isEmpty());
            m_server->addMember(owner.bookId, user.userId, false);
        }
        QVERIFY(AppSession::signIn(*m_server, user.email, user.password));
        ApiService::instance().setActiveIssueToTrack(owner.bookId);

        Gallery::Window window;
        IssueToTrackDeleteSheet *sheet = deletion::open(window, QStringLiteral("Bodega Rosa"));
        QVERIFY(sheet);
        deletion::typeName(sheet, sheet->name());
        QTest::mouseClick(deletion::button(sheet, "deleteBookSendCode"), Qt::LeftButton);
        QTRY_COMPARE(sheet->error(), message);
        QVERIFY(!sheet->isBusy());
        QCOMPARE(sheet->step(), IssueToTrackDeleteSheet::Step::Warning);
        QVERIFY(deletion::button(sheet, "deleteBookSendCode")->isEnabled());
        const auto list = m_server->call("GET", QStringLiteral("/api/issues-to-track"), {}, owner.token);
        QCOMPARE(list.json.value(QStringLiteral("items")).toArray().size(), 1);
    }

    // Cancelling on the code step closes only the sheet (neither the scrim's Escape nor a
    // second request does), and nothing is deleted.
    void deleteBookCancelledOnCodeStep() {
        QVERIFY(makeAccount());
        Gallery::Window window;
        IssueToTrackDeleteSheet *sheet = deletion::open(window, QStringLiteral("Bodega Rosa"));
        QVERIFY(sheet);
        QVERIFY(deletion::reachCodeStep(sheet));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(window.navigator()->topRoute(), sheet);
        QTest::mouseClick(deletion::button(sheet, "deleteBookCancelCode"), Qt::LeftButton);
        QTRY_COMPARE(window.navigator()->topRoute()->objectName(), QStringLiteral("settingsPage"));
        QCOMPARE(window.navigator()->depth(), 2);
        QVERIFY(deletion::holdsBook(m_account.bookId));
        QVERIFY(!bookOnServer(m_account.bookId).isEmpty());
    }

    void deletedBookLeavesSessionWhenReloadFails_data() {
        QTest::addColumn<bool>("offline");
        QTest::newRow("the server fails") << false;
        QTest::newRow("no connection, a cached list names the book") << true;
    }
    // Once the server has deleted the book, the client drops it even though the reload of the
    // list fails (an offline reload must not bring it back from the answer cache), and the app
    // still goes back to its first page with the summary instead of leaving the settings open.
    void deletedBookLeavesSessionWhenReloadFails() {
        QFETCH(bool, offline);
        QVERIFY(makeAccount());
        const qint64 doomed = m_account.bookId;
        ApiService &api = ApiService::instance();
        qint64 kept = 0;
        QJsonArray items;
        for (const IssueToTrack &b : api.issuesToTrack()) {
            items.append(b.toJson());
            if (b.id != doomed)
                kept = b.id;
        }
        QVERIFY(kept > 0);

        ScriptServer script;
        const QByteArray list = QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
        script.on("GET", "/api/issues-to-track", ScriptServer::reply(200, list.toStdString()));
        script.on("POST", "/api/issue-to-track/delete-code",
                  ScriptServer::reply(200, QStringLiteral(R"({"email":"%1"})").arg(m_account.email).toStdString()));
        script.on("DELETE", "/api/issue-to-track",
                  ScriptServer::reply(200, R"({"transactions":2,"sales":1,"tickets":3,"files":0})"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        ApiService::setTimeScaleForTests(0.02);
        auto restore = qScopeGuard([] { ApiService::setTimeScaleForTests(1.0); });
        if (offline) {
            // A good list kept in the answer cache while the other book was active.
            api.setActiveIssueToTrack(kept);
            auto primed = AppSession::await<void>(
                [&](QObject *ctx, Callback<void> cb) { return api.refreshIssuesToTrack(ctx, std::move(cb)); });
            QVERIFY(primed && primed->ok());
            api.setActiveIssueToTrack(doomed);
            script.on("GET", "/api/issues-to-track", ScriptServer::reply(200, list.toStdString(), "application/json", 3000));
        } else {
            script.on("GET", "/api/issues-to-track", ScriptServer::reply(500, R"({"error":"server_error"})"));
        }

        Gallery::Window window;
        IssueToTrackDeleteSheet *sheet = deletion::open(window, QStringLiteral("Bodega Rosa"));
        QVERIFY(sheet);
        QVERIFY(deletion::reachCodeStep(sheet));
        script.clearSeen();
        deletion::typeCodeAndDelete(sheet, QStringLiteral("123456"));
        QTRY_COMPARE(window.navigator()->depth(), 1);
        QCOMPARE(window.navigator()->currentPage()->objectName(), QStringLiteral("firstPage"));
        QTRY_COMPARE(deletion::snackText(window.navigator()), QStringLiteral("Eliminado: 2 movimientos y 3 tickets."));

        const QList<ScriptServer::Seen> seen = script.seen();
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen[0].method, QByteArray("DELETE"));
        QCOMPARE(seen[0].header("X-Issue-To-Track-Id"), QByteArray::number(doomed));
        QCOMPARE(seen[1].path, QByteArray("/api/issues-to-track"));
        QVERIFY(!deletion::holdsBook(doomed));
        QCOMPARE(api.activeIssueToTrackId(), std::optional<qint64>(kept));
        QCOMPARE(api.activeIssueToTrack()->id, kept);
        // And so it stays after a restart of the app.
        QCOMPARE(Preferences::shared().integer(QStringLiteral("auth_active_issue_to_track")), std::optional<qint64>(kept));
        QVERIFY(!Preferences::shared()
                     .string(QStringLiteral("auth_issues_to_track"))
                     .value_or(QString())
                     .contains(QRegularExpression(QStringLiteral("\"id\":%1[,}]").arg(doomed))));
    }

    void cleanupTestCase() {
        ApiService::instance().logout();
        config::setBackendBaseUrlForTests(QString());
    }
};

QTEST_MAIN(TestBookSettings)
#include "tst_book_settings.moc"
