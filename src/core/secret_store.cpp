/*
 * Stores secrets through QtKeychain jobs and falls back to one private file per key when a job
 * fails or times out. read() looks at the file first and asks the keychain only without one;
 * write() asks the keychain first and then deletes or writes the file by the outcome. m_generation
 * lets a finished write see that a later write or remove has overtaken it, and m_busy counts the
 * jobs whose outcome is still open.
 */
#include "core/secret_store.h"

#include "core/preferences.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {
// Runs `finish` once: when the job ends or when the time runs out, whichever
// comes first. `finish` gets the job, or null after a time-out.
void runJob(QKeychain::Job *job, std::chrono::milliseconds timeout, QObject *ctx,
            std::function<void(QKeychain::Job *)> finish) {
    // Shared by both callbacks below, because either may outlive this call and the later one must
    // see that the first has run.
    auto done = std::make_shared<bool>(false);
    auto fn = std::make_shared<std::function<void(QKeychain::Job *)>>(std::move(finish));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, ctx, [done, fn](QKeychain::Job *j) {
        if (*done)
            return;
        *done = true;
        (*fn)(j);
    });
    // A time-out does not stop the job: it may still finish later, and its result is then ignored.
    QTimer::singleShot(timeout, ctx, [done, fn] {
        if (*done)
            return;
        *done = true;
        (*fn)(nullptr);
    });
    job->start();
}
} // namespace

SecretStore::SecretStore(QString service, QString fallbackFolder, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_folder(std::move(fallbackFolder)) {}

SecretStore &SecretStore::shared() {
    static auto *store = new SecretStore(QStringLiteral("Tarvik"), Preferences::defaultFolder());
    return *store;
}

QString SecretStore::fallbackPath(const QString &key) const {
    QString safe = key;
    // Keeps separators and dots out of the file name: the key "session/token" gives
    // "secret-session_token".
    for (QChar &c : safe)
        if (!c.isLetterOrNumber() && c != u'_')
            c = u'_';
    return QDir(m_folder).filePath(QStringLiteral("secret-") + safe);
}

bool SecretStore::writeFallback(const QString &key, const QString &value) const {
    if (!Preferences::makePrivateFolder(m_folder))
        return false;
    QSaveFile file(fallbackPath(key));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false.
    file.write(value.toUtf8());
    return file.commit();
}

std::optional<QString> SecretStore::readFallback(const QString &key) const {
    QFile file(fallbackPath(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// The fallback file exists only while the latest write could not reach the
// secret service (a write that reaches it deletes the file), so it wins.
void SecretStore::read(const QString &key, QObject *ctx, std::function<void(std::optional<QString>)> done) {
    QPointer<QObject> owner(ctx);
    if (auto fromFile = readFallback(key)) {
        // Posted to the event loop, so `done` runs after read() has returned, as it does on the
        // keychain path.
        QTimer::singleShot(0, this, [owner, done, v = *fromFile] {
            if (owner)
                done(v);
        });
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    ++m_busy;
    runJob(job, m_timeout, this, [this, key, owner, done](QKeychain::Job *j) {
        // Counted down before the owner check, so a caller that is gone cannot leave isBusy() true
        // for good.
        --m_busy;
        if (!owner)
            return;
        if (j && j->error() == QKeychain::NoError)
            done(static_cast<QKeychain::ReadPasswordJob *>(j)->textData());
        else
            done(readFallback(key)); // a write queued before this read may have fallen back meanwhile
    });
}

void SecretStore::write(const QString &key, const QString &value) {
    const quint64 generation = ++m_generation;
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    ++m_busy;
    runJob(job, m_timeout, this, [this, key, value, generation](QKeychain::Job *j) {
        --m_busy;
        // With two writes in a row, the first holds generation 1 while the member is 2, so its
        // late failure cannot put the older value in the file.
        if (generation != m_generation)
            return;
        if (j && j->error() == QKeychain::NoError)
            QFile::remove(fallbackPath(key));
        else
            writeFallback(key, value);
    });
}

void SecretStore::remove(const QString &key) {
    // Raised so that a write still under way skips its fallback and cannot recreate the file
    // deleted next.
    ++m_generation;
    QFile::remove(fallbackPath(key));
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    ++m_busy;
    runJob(job, m_timeout, this, [this](QKeychain::Job *) { --m_busy; });
}
