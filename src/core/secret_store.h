#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Secrets (the session token) live in the system's secret service through
// QtKeychain. Where no secret service runs (a desktop without one, headless
// CI: "Cannot autolaunch D-Bus..."), they go to an owner-only file in the
// app's owner-only folder instead. Never in the preferences, never in a log.
//
// All operations are asynchronous; callbacks run on the calling thread.
class SecretStore : public QObject {
    Q_OBJECT
public:
    SecretStore(QString service, QString fallbackFolder, QObject *parent = nullptr);

    // The app's store: service "Tarvik", fallback in Preferences::defaultFolder().
    static SecretStore &shared();

    // `done` gets the value, or nothing when none is stored; it does not run
    // once `ctx` is gone.
    void read(const QString &key, QObject *ctx, std::function<void(std::optional<QString>)> done);
    void write(const QString &key, const QString &value);
    void remove(const QString &key);

    // A secret service that does not answer within this time counts as absent.
    void setKeychainTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // True while a job is running; a write has settled once this is false.
    bool isBusy() const { return m_busy > 0; }

private:
    QString fallbackPath(const QString &key) const;
    bool writeFallback(const QString &key, const QString &value) const;
    std::optional<QString> readFallback(const QString &key) const;

    QString m_service;
    QString m_folder;
    std::chrono::milliseconds m_timeout{3000};
    // Bumped by every write and remove, so a slow job that fails late cannot
    // bring back a value that was replaced or removed meanwhile.
    quint64 m_generation = 0;
    int m_busy = 0;
};
