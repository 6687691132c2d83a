#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// Where the app stands in its life, told from Qt's application state and the
// main window: a window without focus is inactive, a minimised or hidden one
// is hidden. The app lock and the outbox follow it.
enum class LifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    static AppLifecycle &instance();

    LifecycleState state() const { return m_state; }

    // Follows this window's visibility besides the application state.
    void watch(QWindow *window);
    // Reports a state as the platform would; emits changed() when it differs.
    void report(LifecycleState state);

signals:
    void changed(LifecycleState state);

private:
    AppLifecycle();
    void recompute();

    LifecycleState m_state = LifecycleState::Resumed;
    QPointer<QWindow> m_window;
};
