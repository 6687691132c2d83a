/*
 * Merges Qt's application state and one watched window's visibility into a single lifecycle state.
 * Signals from either lead to recompute(), and report() announces the outcome only when it
 * changed.
 */
#include "shell/app_lifecycle.h"

#include <QGuiApplication>

AppLifecycle &AppLifecycle::instance() {
    // Allocated once and not deleted, so references stay valid until the process ends.
    static auto *lifecycle = new AppLifecycle;
    return *lifecycle;
}

AppLifecycle::AppLifecycle() {
    // The application object must exist before the first instance() call; otherwise the cast gives
    // null and neither signal is connected.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this] { recompute(); });
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { report(LifecycleState::Detached); });
    }
}

void AppLifecycle::watch(QWindow *window) {
    if (m_window == window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (window)
        connect(window, &QWindow::visibilityChanged, this, [this] { recompute(); });
}

void AppLifecycle::recompute() {
    // The window is asked first: minimised counts as hidden even while Qt still calls the
    // application active.
    if (m_window && (m_window->visibility() == QWindow::Minimized || m_window->visibility() == QWindow::Hidden)) {
        report(LifecycleState::Hidden);
        return;
    }
    switch (QGuiApplication::applicationState()) {
    case Qt::ApplicationActive: report(LifecycleState::Resumed); break;
    case Qt::ApplicationInactive: report(LifecycleState::Inactive); break;
    case Qt::ApplicationHidden: report(LifecycleState::Hidden); break;
    case Qt::ApplicationSuspended: report(LifecycleState::Paused); break;
    }
}

void AppLifecycle::report(LifecycleState state) {
    if (m_state == state)
        return;
    m_state = state;
    emit changed(state);
}
