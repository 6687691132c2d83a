#pragma once

// Header-only kit of the walks through the whole app: the app's own route
// table against a demo-seeded stand-in on 127.0.0.1, a window with the app's
// navigator, and the checks every opened screen goes through (it loads without
// an error view; what the opener does once it closes, read from the requests
// the stand-in saw).

#include "support/app_session.h"
#include "support/gallery.h"
#include "support/server_fixture.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "app/app_routes.h"
#include "core/secret_store.h"
#include "l10n/locale_controller.h"
#include "ui/app_frame.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_row.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QPointer>
#include <QTest>

#include <memory>

namespace Walk {

// What the opener of a screen does once that screen has closed.
enum class After {
    Nothing,       // nothing at all
    Reload,        // its list is fetched again, whatever the result
    ReloadOnTrue,  // fetched again only when the screen closed with true
    Rebuild,       // drawn again from what it holds, with no call
    RebuildOnTrue, // drawn again only on true
};

inline bool onTrueOnly(After after) { return after == After::ReloadOnTrue || after == After::RebuildOnTrue; }

// A window with the app's frame and navigator; `base` is a plain page under
// whatever the walk opens, so the screen under test can itself be closed.
struct Window {
    std::unique_ptr<Gallery::Window> window = std::make_unique<Gallery::Window>(QSize(1200, 800));
    QPointer<QWidget> base;

    Window() {
        base = new QWidget;
        base->setObjectName(QStringLiteral("walkBase"));
        window->show(base);
        QApplication::setActiveWindow(window->frame());
    }
    Navigator *nav() const { return window->navigator(); }
    QWidget *top() const { return nav()->topRoute(); }
};

// route itself, or the first widget inside it, of the class named.
inline QWidget *screenIn(QWidget *route, const char *className) {
    if (!route)
        return nullptr;
    if (route->inherits(className))
        return route;
    for (QWidget *w : route->findChildren<QWidget *>())
        if (w->inherits(className))
            return w;
    return nullptr;
}

// The visible widget named `name` in the navigator's top route, or null.
inline QWidget *visibleIn(QWidget *route, const QString &name) {
    if (!route)
        return nullptr;
    for (QWidget *w : route->findChildren<QWidget *>(name))
        if (w->isVisibleTo(route->window()))
            return w;
    return nullptr;
}

// What an opened screen shows of a failure: an error view, or a Retry button.
inline QStringList errorViews(QWidget *route) {
    QStringList found;
    if (!route)
        return found;
    for (ErrorState *e : route->findChildren<ErrorState *>())
        if (e->isVisibleTo(route->window()))
            found << QStringLiteral("error view: ") + e->message();
    for (QAbstractButton *b : route->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(route->window()) && (b->text() == u"Retry" || b->text() == u"Reintentar"))
            found << QStringLiteral("retry button: ") + b->objectName();
    return found;
}

// The rows of a menu in order, a divider written "—".
inline QStringList menuRows(QWidget *sheet) {
    QStringList rows;
    if (!sheet || !sheet->layout())
        return rows;
    for (int i = 0; i < sheet->layout()->count(); ++i) {
        QWidget *w = sheet->layout()->itemAt(i)->widget();
        if (dynamic_cast<DividerLine *>(w))
            rows << QStringLiteral("—");
        else if (dynamic_cast<ListRow *>(w))
            rows << w->objectName();
    }
    return rows;
}

// The stand-in, seeded with the demo account, its super-administrator flag
// set as scripts/run sets it, and the app's client signed in to it.
class Stage {
public:
    std::unique_ptr<ServerFixture> fx;

    // Call from initTestCase.
    bool start() {
        AppSession::isolate();
        SecretStore::shared().setKeychainTimeout(std::chrono::milliseconds(300));
        Gallery::installTheme();
        // main names the installed version, which the about page shows.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.seedDemo = true;
        options.demoPassword = QStringLiteral("walk-demo-pass");
        options.superAdmins = {options.demoEmail};
        options.mailDomain = QStringLiteral("inbox.localhost");
        fx = std::make_unique<ServerFixture>(options);
        if (!fx->isRunning())
            return false;
        config::setBackendBaseUrlForTests(fx->baseUrl());
        registerAppRoutes(AppSession::api(), AppSession::session());
        fx->logRequests();
        return true;
    }
    QString demoEmail() const { return fx->server().demoEmail(); }

    // Signs the app in as email and makes the book named `book` active; the
    // texts in English.
    bool signInTo(const QString &email, const QString &password, const QString &book) {
        if (!AppSession::signIn(*fx, email, password))
            return false;
        Session &session = AppSession::session();
        for (const IssueToTrack &b : session.issuesToTrack())
            if (b.name == book)
                session.setActiveIssueToTrack(b.id);
        session.setLocaleLocal(QStringLiteral("en"));
        LocaleController::instance().setCode(QStringLiteral("en"));
        return session.activeIssueToTrack() && session.activeIssueToTrack()->name == book;
    }
    qint64 bookId(const QString &name) const {
        for (const IssueToTrack &b : AppSession::session().issuesToTrack())
            if (b.name == name)
                return b.id;
        return 0;
    }

    // Waits until the app has asked nothing for quietMs (answers included).
    void waitForNoRequests(int quietMs = 250, int maxMs = 10000) const {
        QElapsedTimer total;
        total.start();
        QElapsedTimer still;
        still.start();
        qsizetype last = -1;
        while (total.elapsed() < maxMs) {
            QTest::qWait(20);
            const qsizetype n = fx->requests().size();
            if (n != last) {
                last = n;
                still.restart();
            } else if (still.elapsed() >= quietMs) {
                return;
            }
        }
    }
    int count(const QByteArray &method, const QString &path) const { return fx->requestCount(method, path); }
    QStringList seen() const {
        QStringList out;
        for (const standin::LoggedRequest &r : fx->requests())
            out << QString::fromLatin1(r.method) + u' ' + r.path + (r.query.isEmpty() ? QString() : u'?' + r.query);
        return out;
    }
};

// Clicks each named control of a path ("a>b") in turn, each in the route on
// top once it shows.
inline bool activate(Window &w, const QString &path) {
    for (const QString &name : path.split(u'>')) {
        QWidget *control = nullptr;
        if (!QTest::qWaitFor([&] { return (control = visibleIn(w.top(), name)) != nullptr; }, 5000)) {
            qWarning("no visible %s in %s", qPrintable(name), w.top() ? w.top()->metaObject()->className() : "-");
            return false;
        }
        auto *button = qobject_cast<QAbstractButton *>(control);
        if (!button)
            return false;
        button->click();
    }
    return true;
}

// Deletes what deleteLater left, so a closed screen is gone before the next step.
inline void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace Walk
