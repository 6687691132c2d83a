#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Checks the desktop user's own login password through PAM, the way a screen
// locker does: the app asks for the password in a prompt of its own and PAM
// decides. Nothing is kept: the password lives only for one check.
class PamAuthenticator {
public:
    struct Settings {
        QString service = QStringLiteral("tarvik"); // no file of that name: PAM uses its "other" service
        QString confDir;                            // empty: the system's configuration
        QString user;                               // empty: the owner of this process
    };

    struct Outcome {
        bool ok = false;
        QString message; // PAM's own error text when it failed
    };

    explicit PamAuthenticator(Settings settings = defaultSettings());

    // What the app uses unless told otherwise; tests point it at a
    // configuration folder of their own.
    static Settings defaultSettings();
    static void setDefaultSettings(const Settings &settings);

    const Settings &settings() const { return m_settings; }
    QString userName() const;

    // Whether PAM answers for this user at all (its service can be started).
    bool available() const;

    // Runs the check on a worker thread; `done` runs on ctx's thread, and not
    // at all once ctx is gone. PAM may wait a few seconds after a wrong
    // password, which is why it never runs on the UI thread.
    void authenticate(const QString &password, QObject *ctx, std::function<void(Outcome)> done) const;

    // The check itself, blocking.
    Outcome authenticateNow(QByteArray password) const;

private:
    Settings m_settings;
};
