/*
 * Keeps the app lock's state: switched on, locked, and when the user left. Turning it on or off
 * and unlocking all go through ask(), which allows one prompt at a time and changes state only on
 * a positive answer. didLeave() and didReturn() measure the absence and lock again when it was
 * long enough. Listeners follow through changed() and read the new state from the getters.
 */
#include "shell/app_lock.h"

#include "core/clock.h"
#include "core/preferences.h"
#include "l10n/app_localizations.h"
#include "platform/pam_authenticator.h"
#include "shell/unlock_prompt.h"

#include <QTimer>

namespace {
const QString kEnabledKey = QStringLiteral("app_lock_enabled");

// Tells a caller that gave no context, who gets the answer regardless, from one whose context has
// since been destroyed, who gets none. The null pointer alone looks the same in both cases, hence
// owned.
void answer(QPointer<QObject> ctx, bool owned, const AppLock::Answer &done, bool ok) {
    if (done && (!owned || ctx))
        done(ok);
}
} // namespace

QString lockMethodName(const AppLocalizations &l, LockKind kind) {
    switch (kind) {
    case LockKind::Face: return QStringLiteral("Face ID");
    case LockKind::Fingerprint: return QStringLiteral("Touch ID");
    case LockKind::Passcode:
    case LockKind::None: break;
    }
    return l.text(QStringLiteral("el código de la computadora"), QStringLiteral("your computer passcode"));
}

AppLock::AppLock(Preferences &prefs, QObject *parent) : QObject(parent), m_prefs(prefs), m_now(&Clock::sinceBootMs) {
    m_prompt = [](const QString &reason, std::function<void(bool)> done) { UnlockPrompt::ask(reason, std::move(done)); };
    m_probe = [] { return PamAuthenticator().available() ? LockKind::Passcode : LockKind::None; };
}

AppLock &AppLock::instance() {
    static auto *lock = new AppLock(Preferences::shared());
    return *lock;
}

void AppLock::setProbe(Probe probe) {
    m_probe = std::move(probe);
    // The remembered kind came from the old probe, so it is dropped and the next probe() asks
    // again.
    m_kind.reset();
}

void AppLock::load() {
    m_enabled = m_prefs.flag(kEnabledKey).value_or(false);
    m_locked = m_enabled;
}

void AppLock::persist() { m_prefs.setFlag(kEnabledKey, m_enabled); }

void AppLock::ask(const QString &reason, std::function<void(bool)> then) {
    // One prompt at a time: a second one is refused rather than stacked.
    if (m_asking || !m_prompt) {
        // The refusal is delivered from the event loop, so the caller's callback does not run
        // inside its own call.
        QTimer::singleShot(0, this, [then] { then(false); });
        return;
    }
    m_asking = true;
    emit changed();
    // Shared by all copies of the callback, so a prompt that answers twice still settles once.
    auto settled = std::make_shared<bool>(false);
    m_prompt(reason, [this, then, settled](bool ok) {
        if (*settled)
            return;
        *settled = true;
        // Cleared before then runs, so that its own changed() already reports asking as false and
        // it may open a new prompt.
        m_asking = false;
        then(ok);
        emit changed();
    });
}

void AppLock::enable(const QString &reason, QObject *ctx, Answer done) {
    QPointer<QObject> guard(ctx);
    ask(reason, [this, guard, owned = ctx != nullptr, done](bool ok) {
        if (ok) {
            m_enabled = true;
            m_locked = false;
            m_leftAt.reset();
            persist();
            emit changed();
        }
        answer(guard, owned, done, ok);
    });
}

void AppLock::disable(const QString &reason, QObject *ctx, Answer done) {
    QPointer<QObject> guard(ctx);
    ask(reason, [this, guard, owned = ctx != nullptr, done](bool ok) {
        if (ok) {
            m_enabled = false;
            m_locked = false;
            persist();
            emit changed();
        }
        answer(guard, owned, done, ok);
    });
}

void AppLock::unlock(const QString &reason, QObject *ctx, Answer done) {
    QPointer<QObject> guard(ctx);
    // Nothing to unlock counts as success, without a prompt and still answered later, not at once.
    if (!m_locked) {
        QTimer::singleShot(0, this, [guard, owned = ctx != nullptr, done] { answer(guard, owned, done, true); });
        return;
    }
    ask(reason, [this, guard, owned = ctx != nullptr, done](bool ok) {
        if (ok) {
            m_locked = false;
            m_leftAt.reset();
            emit changed();
        }
        answer(guard, owned, done, ok);
    });
}

void AppLock::release() {
    if (!m_locked)
        return;
    m_locked = false;
    emit changed();
}

void AppLock::signedOut() {
    if (!m_enabled && !m_locked)
        return;
    m_enabled = false;
    m_locked = false;
    m_leftAt.reset();
    emit changed();
}

// A departure while a prompt is open is not recorded, so time spent on the prompt cannot lock the
// app again.
void AppLock::didLeave() {
    if (!m_asking)
        m_leftAt = m_now();
}

void AppLock::didReturn() {
    if (m_asking)
        return;
    // With leaving at 100000 ms, a return at 129999 is 29999 ms away and stays open; at 130000 the
    // limit of 30000 is reached and it locks.
    const bool away = m_leftAt && m_now() - *m_leftAt >= kRelockAfterMs;
    // The time of leaving is spent by this return: a later focus change in the
    // middle of use must not count the old absence again.
    m_leftAt.reset();
    if (m_enabled && !m_locked && away) {
        m_locked = true;
        emit changed();
    }
}

LockKind AppLock::probe() {
    if (!m_kind)
        m_kind = m_probe ? m_probe() : LockKind::None;
    return *m_kind;
}
