#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;
class Preferences;

// The device's way of proving it is its owner.
enum class LockKind { None, Face, Fingerprint, Passcode };

// "Face ID", "Touch ID", or the passcode's name in the language of l.
QString lockMethodName(const AppLocalizations &l, LockKind kind);

// The optional app lock of this device: whether it is on, whether the lock
// screen must cover the app, and the 30-second rule for locking again after a
// stay in the background. Only the switch is stored ("app_lock_enabled").
class AppLock : public QObject {
    Q_OBJECT
public:
    // Shows the system's authentication prompt with the reason text and calls
    // done exactly once with the answer.
    using Prompt = std::function<void(const QString &reason, std::function<void(bool)> done)>;
    using Probe = std::function<LockKind()>;
    // Milliseconds on a clock that counts the time the machine sleeps
    // (Clock::sinceBootMs unless a test sets another).
    using Now = std::function<qint64()>;
    using Answer = std::function<void(bool)>;

    static constexpr qint64 kRelockAfterMs = 30'000;

    explicit AppLock(Preferences &prefs, QObject *parent = nullptr);
    static AppLock &instance();

    void setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }
    void setProbe(Probe probe);
    void setNow(Now now) { m_now = std::move(now); }
    const Now &now() const { return m_now; }

    bool enabled() const { return m_enabled; }
    bool locked() const { return m_locked; }
    bool asking() const { return m_asking; }
    std::optional<qint64> leftAt() const { return m_leftAt; }

    // Start-up: an enabled lock starts locked. Tells nobody.
    void load();
    // Each asks for authentication; `done` gets whether it went through and
    // does not run once ctx is gone (the change itself still happens).
    void enable(const QString &reason, QObject *ctx, Answer done);
    void disable(const QString &reason, QObject *ctx, Answer done);
    void unlock(const QString &reason, QObject *ctx, Answer done);
    // Sign-out from the lock screen: the lock lets go, the switch stays.
    void release();
    // The session ended: its stored switch is gone, so the lock ends in memory too.
    void signedOut();

    void didLeave();
    void didReturn();

    // The device's unlock method, found once per run.
    LockKind probe();

signals:
    // enabled, locked or asking changed.
    void changed();

private:
    void ask(const QString &reason, std::function<void(bool)> then);
    void persist();

    Preferences &m_prefs;
    Prompt m_prompt;
    Probe m_probe;
    Now m_now;
    bool m_enabled = false;
    bool m_locked = false;
    bool m_asking = false;
    std::optional<qint64> m_leftAt;
    std::optional<LockKind> m_kind;
};
