/*
 * Checks a password against PAM, whose functions are looked up at run time on first use. Each
 * check starts a transaction, lets PAM question the converse callback, then asks whether the
 * account may be used, and ends the transaction. The asynchronous form runs that same blocking
 * check on a pool thread and brings the outcome back through a future watcher. Default settings
 * are shared by the process under a lock, while each authenticator keeps its own copy.
 */
#include "platform/pam_authenticator.h"

#include <QFutureWatcher>
#include <QLibrary>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <security/pam_appl.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
// Guards g_settings; callers get and give whole copies, so no reference to it escapes the lock.
std::mutex g_settingsLock;
PamAuthenticator::Settings g_settings;

// libpam (with the audit and capability libraries it brings) is loaded the
// first time the lock asks for it, not with the app.
struct PamLibrary {
    decltype(&pam_start_confdir) start = nullptr;
    decltype(&pam_authenticate) authenticate = nullptr;
    decltype(&pam_acct_mgmt) accountAllowed = nullptr;
    decltype(&pam_strerror) errorText = nullptr;
    decltype(&pam_end) end = nullptr;

    // All five pointers are required, since a transaction that could be started but not ended or
    // explained would be of no use.
    bool loaded() const { return start && authenticate && accountAllowed && errorText && end; }
};

const PamLibrary &pam() {
    // A function-local static is initialised once even when several threads arrive together, so
    // the UI thread and a worker can both call this. A failed load is remembered too and is not
    // tried again in this run.
    static const PamLibrary library = [] {
        QLibrary lib(QStringLiteral("pam"), 0);
        PamLibrary p;
        p.start = reinterpret_cast<decltype(p.start)>(lib.resolve("pam_start_confdir"));
        p.authenticate = reinterpret_cast<decltype(p.authenticate)>(lib.resolve("pam_authenticate"));
        p.accountAllowed = reinterpret_cast<decltype(p.accountAllowed)>(lib.resolve("pam_acct_mgmt"));
        p.errorText = reinterpret_cast<decltype(p.errorText)>(lib.resolve("pam_strerror"));
        p.end = reinterpret_cast<decltype(p.end)>(lib.resolve("pam_end"));
        if (!p.loaded())
            qWarning("PAM could not be loaded: %s", qPrintable(lib.errorString()));
        return p;
    }();
    return library;
}

// Reaches converse through PAM's data pointer. It borrows user and password, so their byte arrays
// must outlive the transaction.
struct Conversation {
    const char *user;
    const char *password;
    QString messages;
};

// PAM asks; we answer hidden prompts with the password and visible ones with
// the user name, and keep what it wants to say for the error text.
int converse(int count, const struct pam_message **messages, struct pam_response **responses, void *data) {
    auto *conv = static_cast<Conversation *>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    // Zeroed memory leaves resp null for entries that only carry a message, which the cleanup
    // below relies on. It comes from the C heap because PAM releases the replies with free.
    auto *out = static_cast<pam_response *>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!out)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const pam_message *m = messages[i];
        switch (m->msg_style) {
        // PAM takes ownership of each reply, so it gets a duplicate and never the borrowed
        // pointer.
        case PAM_PROMPT_ECHO_OFF: out[i].resp = strdup(conv->password); break;
        case PAM_PROMPT_ECHO_ON: out[i].resp = strdup(conv->user); break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            if (m->msg) {
                if (!conv->messages.isEmpty())
                    conv->messages += u'\n';
                conv->messages += QString::fromLocal8Bit(m->msg);
            }
            break;
        default:
            // On failure PAM does not take the array, so the replies made so far, which may hold
            // the password, are wiped and freed here. With an unknown style at i = 2, entries 0
            // and 1 are cleaned.
            for (int j = 0; j < i; ++j)
                if (out[j].resp) {
                    explicit_bzero(out[j].resp, std::strlen(out[j].resp));
                    std::free(out[j].resp);
                }
            std::free(out);
            return PAM_CONV_ERR;
        }
    }
    *responses = out;
    return PAM_SUCCESS;
}

int startPam(const PamAuthenticator::Settings &s, const QByteArray &user, pam_conv *conv, pam_handle_t **handle) {
    const QByteArray service = s.service.toLocal8Bit();
    const QByteArray confDir = s.confDir.toLocal8Bit();
    // A null folder makes PAM use the system configuration, which an empty string would not say.
    return pam().start(service.constData(), user.constData(), conv, confDir.isEmpty() ? nullptr : confDir.constData(),
                       handle);
}
} // namespace

PamAuthenticator::PamAuthenticator(Settings settings) : m_settings(std::move(settings)) {}

PamAuthenticator::Settings PamAuthenticator::defaultSettings() {
    std::lock_guard guard(g_settingsLock);
    return g_settings;
}

void PamAuthenticator::setDefaultSettings(const Settings &settings) {
    std::lock_guard guard(g_settingsLock);
    g_settings = settings;
}

QString PamAuthenticator::userName() const {
    if (!m_settings.user.isEmpty())
        return m_settings.user;
    // The effective user is asked for, so the name follows the identity the process acts under.
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

bool PamAuthenticator::available() const {
    const QByteArray user = userName().toLocal8Bit();
    if (user.isEmpty() || !pam().loaded())
        return false;
    // The empty password is a placeholder: this method only starts and ends a transaction and
    // never asks PAM to authenticate.
    Conversation data{user.constData(), "", {}};
    pam_conv conv{converse, &data};
    pam_handle_t *handle = nullptr;
    const int rc = startPam(m_settings, user, &conv, &handle);
    if (rc != PAM_SUCCESS)
        return false;
    pam().end(handle, PAM_SUCCESS);
    return true;
}

PamAuthenticator::Outcome PamAuthenticator::authenticateNow(QByteArray password) const {
    Outcome outcome;
    const QByteArray user = userName().toLocal8Bit();
    if (user.isEmpty()) {
        outcome.message = QStringLiteral("unknown user");
        return outcome;
    }
    if (!pam().loaded()) {
        outcome.message = QStringLiteral("PAM is not installed");
        return outcome;
    }
    // Gives this call its own buffer before a pointer to it is stored. Without it, data() at the
    // end could detach and wipe a fresh copy while the one PAM was given stayed as it was.
    password.detach();
    Conversation data{user.constData(), password.constData(), {}};
    pam_conv conv{converse, &data};
    pam_handle_t *handle = nullptr;
    int rc = startPam(m_settings, user, &conv, &handle);
    if (rc == PAM_SUCCESS) {
        rc = pam().authenticate(handle, 0);
        // A password that is right but an account that is locked or expired
        // must not open the app either.
        if (rc == PAM_SUCCESS)
            rc = pam().accountAllowed(handle, 0);
        outcome.ok = rc == PAM_SUCCESS;
        // What PAM said during the conversation is preferred to the general text for the code.
        // Both are read before end releases the handle.
        if (!outcome.ok)
            outcome.message = data.messages.isEmpty() ? QString::fromLocal8Bit(pam().errorText(handle, rc))
                                                      : data.messages;
        pam().end(handle, rc);
    } else {
        // No transaction exists when the start failed, so the text is looked up from the code
        // alone and there is nothing to end.
        outcome.message = QString::fromLocal8Bit(pam().errorText(nullptr, rc));
    }
    explicit_bzero(password.data(), size_t(password.size()));
    return outcome;
}

void PamAuthenticator::authenticate(const QString &password, QObject *ctx, std::function<void(Outcome)> done) const {
    // As a child of ctx the watcher dies with it, which is what silences done. A parent must live
    // in the thread that creates its child, so call this from ctx's thread.
    auto *watcher = new QFutureWatcher<Outcome>(ctx);
    QObject::connect(watcher, &QFutureWatcher<Outcome>::finished, watcher, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (done)
            done(watcher->result());
    });
    // The worker uses a copy, so this authenticator may be destroyed while the check is still
    // running.
    const PamAuthenticator self = *this;
    QByteArray bytes = password.toUtf8();
    // The future is set after the signal is connected, so even a check that ends at once is
    // reported.
    watcher->setFuture(QtConcurrent::run([self, bytes]() mutable { return self.authenticateNow(std::move(bytes)); }));
}
