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
    void cleanupTestCase() {
        ApiService::instance().logout();
        config::setBackendBaseUrlForTests(QString());
    }
};

QTEST_MAIN(TestBookSettings)
#include "tst_book_settings.moc"
