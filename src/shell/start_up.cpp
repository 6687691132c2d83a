#include "shell/start_up.h"

#include "api/api_service.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "l10n/qt_texts.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/outbox.h"
#include "shell/reconnect_watch.h"
#include "ui/theme.h"

#include <QCoreApplication>

QString StartUp::supportedLanguage(const QString &code) {
    if (code == QLatin1String("en") || code == QLatin1String("es"))
        return code;
    return QStringLiteral("es");
}

namespace {

// The assistant's status is asked of the signed-in user in the active book:
// without a token the backend refuses to say, and another book may answer
// otherwise. So it is asked whenever a session starts or the book changes
// (not on every other session change: a refreshed name asks nothing).
class AssistantStatus : public QObject {
public:
    static constexpr QLatin1StringView kName{"assistantStatus"};

    explicit AssistantStatus(ApiService *api) : QObject(api), m_api(api) {
        setObjectName(kName);
        connect(&api->session(), &Session::sessionChanged, this, &AssistantStatus::follow);
    }
    void follow() {
        const Session &session = m_api->session();
        const bool signedIn = session.isSignedIn();
        const std::optional<qint64> book = signedIn ? session.activeIssueToTrackId() : std::nullopt;
        if (signedIn == m_signedIn && book == m_book)
            return;
        m_signedIn = signedIn;
        m_book = book;
        if (signedIn)
            m_call = m_api->refreshAiStatus(this, [](Result<void>) {});
    }

private:
    ApiService *m_api;
    bool m_signedIn = false;
    std::optional<qint64> m_book;
    CallHandle m_call;
};

// The one follower of an ApiService, made with the first follow.
AssistantStatus *assistantStatus(ApiService *api) {
    if (auto *found = api->findChild<QObject *>(QString(AssistantStatus::kName), Qt::FindDirectChildrenOnly))
        return static_cast<AssistantStatus *>(found);
    return new AssistantStatus(api);
}

} // namespace

void StartUp::followSession(const Services &s) {
    ApiService *api = &s.api;
    Session *session = &s.api.session();
    assistantStatus(api);
    AppLock *lock = &s.lock;
    Outbox *outbox = &s.outbox;
    QObject::connect(session, &Session::brandChanged, &Theme::instance(),
                     [](const QString &themeColor) { Theme::instance().applyPalette(themeColor); });
    QtTexts::follow();
    QObject::connect(session, &Session::localeChanged, &LocaleController::instance(),
                     [](const QString &code) { LocaleController::instance().setCode(supportedLanguage(code)); });
    auto signedIn = std::make_shared<bool>(session->isSignedIn());
    QObject::connect(session, &Session::sessionChanged, lock, [session, lock, signedIn] {
        // The stored switch went with the session: the lock ends with it.
        if (*signedIn && !session->isSignedIn())
            lock->signedOut();
        *signedIn = session->isSignedIn();
    });
    QObject::connect(&AppLifecycle::instance(), &AppLifecycle::changed, outbox, [outbox](LifecycleState state) {
        if (state == LifecycleState::Resumed)
            outbox->flush();
    });
    // While offline the backend is asked again on a back-off; its answer
    // clears the flag, and the outbox flushes on that by itself.
    new ReconnectWatch(*api, {}, api);
}

void StartUp::run(const Services &s, std::function<void()> ready, std::function<void(const QString &)> trace) {
    auto step = [trace](const char *name) {
        if (trace)
            trace(QString::fromLatin1(name));
    };
    followSession(s);
    step("session");
    ApiService *api = &s.api;
    AppLock *lock = &s.lock;
    Outbox *outbox = &s.outbox;
    api->loadSession(api, [api, lock, outbox, step, ready] {
        step("lock");
        lock->load();
        step("language");
        LocaleController::instance().setCode(supportedLanguage(api->session().locale()));
        step("outbox");
        outbox->load();
        step("flush");
        outbox->flush();
        step("assistant");
        assistantStatus(api)->follow();
        step("ready");
        if (ready)
            ready();
    });
}
