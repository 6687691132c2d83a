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

void StartUp::followSession(const Services &s) {
    ApiService *api = &s.api;
    Session *session = &s.api.session();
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
        api->refreshAiStatus(api, [](Result<void>) {});
        step("ready");
        if (ready)
            ready();
    });
}
