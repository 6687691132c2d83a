/*
 * Keeps unsent entries in memory and in the preferences, and sends them one after another. Changes
 * to the queue are made on a copy that save puts in place, announces and stores; load and dropAll
 * also set it directly. flush takes a snapshot of the client ids, and sendNext walks it, looking
 * each id up again and calling itself from the answer to the previous request, until endFlush
 * closes the run. Two values guard this chain: m_flushing allows one run at a time, and
 * m_generation tells an answer from before a sign-out apart from the current run.
 */
#include "shell/outbox.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/idempotency_key.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <stdexcept>

const QString Outbox::kQueueKey = QStringLiteral("outbox_transactions");
const QString Outbox::kBackupKey = QStringLiteral("outbox_transactions_unreadable");

namespace {
// The server could not be reached or did not answer in time: the entry is not
// at fault, and the entries after it would fare no better.
bool isConnectionFailure(const CallError &e) {
    if (e.isOffline())
        return true;
    const auto status = e.statusCode();
    // Other statuses, 500 among them, count as a failed attempt of the entry itself.
    return e.isApi() && status && (*status == 408 || *status == 502 || *status == 503 || *status == 504);
}
} // namespace

Outbox::Outbox(ApiService &api, Preferences &prefs, QString folder, QObject *parent)
    : QObject(parent), m_api(api), m_session(api.session()), m_prefs(prefs), m_folder(std::move(folder)),
      m_signedIn(m_session.isSignedIn()) {
    connect(&m_session, &Session::sessionChanged, this, [this] {
        const bool signedIn = m_session.isSignedIn();
        // Only the step from signed in to signed out drops the queue. A session change while
        // nobody was signed in leaves stored entries alone.
        if (m_signedIn && !signedIn)
            dropAll();
        m_signedIn = signedIn;
    });
}

Outbox &Outbox::instance() {
    // Created on first use and never deleted, so no destructor runs for it at exit.
    static auto *outbox = new Outbox(ApiService::instance(), Preferences::shared(),
                                     Preferences::defaultFolder() + QStringLiteral("/outbox"));
    return *outbox;
}

QString Outbox::newUuid() { return IdempotencyKey::mint(); }

void Outbox::load() {
    if (auto raw = m_prefs.string(kQueueKey)) {
        QList<PendingTransaction> good;
        bool damaged = false;
        if (auto doc = JsonDocument::tryParse(raw->toUtf8()); doc && doc->root().isArray()) {
            for (const JsonValue &item : doc->root().toArray()) {
                try {
                    good.append(PendingTransaction::fromJson(JsonReader(item)));
                } catch (const JsonReadError &) {
                    damaged = true;
                }
            }
        } else {
            damaged = true;
        }
        if (damaged) {
            // Nothing the user recorded is thrown away: the text as it was is
            // kept aside, and the entries that do read stay queued.
            keepAside(*raw);
            // With no entry left to save, the key must go, or the next start would read the same
            // text and keep it aside again.
            if (good.isEmpty())
                m_prefs.remove(kQueueKey);
        }
        // save rewrites the store without the damaged entries and sends the signal. In the other
        // case the store is already right, so only the memory is set.
        if (damaged && !good.isEmpty())
            save(good);
        else {
            m_queue = good;
            emit queueChanged(m_queue);
        }
    }
    // A second load must not connect again, or each return of the connection would call flush
    // twice.
    if (!m_listening) {
        m_listening = true;
        connect(&m_api, &ApiService::offlineChanged, this, [this](bool offline) {
            if (!offline)
                flush();
        });
    }
}

void Outbox::keepAside(const QString &raw) {
    QString key = kBackupKey;
    // An earlier unreadable queue is kept too.
    for (int n = 2; m_prefs.contains(key); ++n)
        key = kBackupKey + u'_' + QString::number(n);
    // The first text goes under the plain backup key, the next under the same key with _2, then
    // _3.
    m_prefs.setString(key, raw);
}

PendingTransaction Outbox::add(TxnType type, Cents amount, const QString &description, std::optional<qint64> categoryId,
                               const QDateTime &occurredAt, const std::optional<QString> &attachmentPath,
                               const std::optional<QString> &attachmentName, const NewTransactionExtras &extras) {
    const auto book = extras.issueToTrackId ? extras.issueToTrackId : m_session.activeIssueToTrackId();
    if (!book)
        throw std::logic_error("Nothing to queue against: no active activity.");
    PendingTransaction entry;
    // An empty client id counts as none and gets a new one.
    entry.clientUuid = extras.clientUuid && !extras.clientUuid->isEmpty() ? *extras.clientUuid : newUuid();
    entry.issueToTrackId = *book;
    entry.type = type;
    entry.amount = amount;
    if (!description.trimmed().isEmpty())
        entry.description = description;
    entry.categoryId = categoryId;
    entry.occurredAt = occurredAt;
    entry.attachmentPath = keepAttachment(attachmentPath);
    entry.attachmentName = attachmentName;
    // The copy's name carries an id in front: the server gets the user's own name.
    if (!entry.attachmentName && attachmentPath && !attachmentPath->isEmpty())
        entry.attachmentName = attachmentPath->section(u'/', -1);
    // A spread of one day or less is dropped, so the entry is stored without one.
    if (extras.spreadDays && *extras.spreadDays > 1)
        entry.spreadDays = extras.spreadDays;
    entry.queuedAt = Clock::now().toLocalTime();
    // The new attachment copy exists by now, so the caller may pass the path of the old copy: it
    // is duplicated before the loop deletes it.
    QList<PendingTransaction> list = m_queue;
    // Queuing the same entry again (the same client id) replaces it.
    for (const PendingTransaction &old : std::as_const(list))
        if (old.clientUuid == entry.clientUuid && old.attachmentPath != entry.attachmentPath)
            deleteAttachment(old);
    list.removeIf([&entry](const PendingTransaction &p) { return p.clientUuid == entry.clientUuid; });
    // A replaced entry goes to the end of the queue and loses its old place.
    list.append(entry);
    save(std::move(list));
    return entry;
}

void Outbox::flush(std::function<void()> done) {
    if (m_flushing || m_queue.isEmpty() || !m_session.isSignedIn()) {
        // Run from the event loop, so done is not called before flush has returned. It does not
        // wait for a flush that is already running.
        if (done)
            QTimer::singleShot(0, this, done);
        return;
    }
    m_flushing = true;
    // Ids and not entries, so each one is read in its latest form when its turn comes. Entries
    // added during the run wait for the next flush.
    QStringList snapshot;
    for (const PendingTransaction &p : std::as_const(m_queue))
        snapshot.append(p.clientUuid);
    sendNext(std::move(snapshot), 0, m_generation, std::move(done));
}

void Outbox::endFlush(quint64 generation, const std::function<void()> &done) {
    // After a sign-out the flag may belong to a newer flush, so an outdated run leaves it alone
    // and sends no signal. Its done still runs.
    if (generation == m_generation) {
        m_flushing = false;
        emit flushed();
    }
    if (done)
        done();
}

void Outbox::sendNext(QStringList snapshot, int index, quint64 generation, std::function<void()> done) {
    if (generation != m_generation) {
        endFlush(generation, done);
        return;
    }
    // Entries discarded meanwhile are skipped; parked ones wait for a retry.
    std::optional<PendingTransaction> entry;
    while (index < snapshot.size()) {
        entry = find(snapshot[index]);
        // With a limit of 5, an entry with 4 attempts is still sent; if that fails it stands at 5
        // and later runs pass over it.
        if (entry && entry->attempts < kParkedAfter)
            break;
        entry.reset();
        ++index;
    }
    if (!entry) {
        endFlush(generation, done);
        return;
    }
    // A copy, because the queue can change while the request is under way.
    const PendingTransaction e = *entry;
    NewTransactionExtras extras;
    extras.clientUuid = e.clientUuid;
    extras.issueToTrackId = e.issueToTrackId;
    extras.spreadDays = e.spreadDays;
    m_send = m_api.ledger().createTransaction(
        e.type, e.amount, e.description, e.categoryId, e.occurredAt, e.attachmentPath, e.attachmentName, extras, this,
        [this, e, snapshot = std::move(snapshot), index, generation,
         done = std::move(done)](Result<Transaction> r) mutable {
            if (generation != m_generation) {
                endFlush(generation, done);
                return;
            }
            if (r.ok()) {
                // Sent while the entry is still queued and its attachment copy not yet deleted, so
                // a directly connected slot can still use both.
                emit sent(e);
                deleteAttachment(e);
                QList<PendingTransaction> list = m_queue;
                list.removeIf([&e](const PendingTransaction &p) { return p.clientUuid == e.clientUuid; });
                save(std::move(list));
            } else if (isConnectionFailure(r.error())) {
                // The run stops here and the attempt is not counted, so a long outage never parks
                // an entry. It stays queued for the next flush.
                endFlush(generation, done);
                return;
            } else if (auto live = find(e.clientUuid)) {
                // Looked up again because the entry may have been discarded during the request; in
                // that case there is nothing to count.
                replace(live->copyWith(live->attempts + 1, failureText(r.error())));
            }
            sendNext(std::move(snapshot), index + 1, generation, std::move(done));
        });
}

void Outbox::discard(const QString &clientUuid) {
    const auto entry = find(clientUuid);
    if (!entry)
        return;
    deleteAttachment(*entry);
    QList<PendingTransaction> list = m_queue;
    list.removeIf([&clientUuid](const PendingTransaction &p) { return p.clientUuid == clientUuid; });
    save(std::move(list));
}

void Outbox::retry(const QString &clientUuid, std::function<void()> done) {
    const auto entry = find(clientUuid);
    if (!entry) {
        if (done)
            QTimer::singleShot(0, this, done);
        return;
    }
    // Zero attempts takes a parked entry out of parking. If a flush is already running, the entry
    // goes with it only when its turn is still ahead; otherwise it waits for the next one.
    replace(entry->copyWith(0));
    flush(std::move(done));
}

QList<PendingTransaction> Outbox::forActivity(std::optional<qint64> issueToTrackId) const {
    QList<PendingTransaction> out;
    // No activity gives an empty list, not the whole queue.
    if (!issueToTrackId)
        return out;
    for (const PendingTransaction &p : m_queue)
        if (p.issueToTrackId == *issueToTrackId)
            out.append(p);
    return out;
}

void Outbox::dropAll() {
    // Raising the number makes the pending answer of an old run outdated, and clearing the flag
    // lets the next user flush without waiting for it. The files go before the queue is cleared,
    // since their paths are known from it.
    ++m_generation;
    m_flushing = false;
    for (const PendingTransaction &p : std::as_const(m_queue))
        deleteAttachment(p);
    m_queue.clear();
    m_prefs.remove(kQueueKey);
    emit queueChanged(m_queue);
}

std::optional<PendingTransaction> Outbox::find(const QString &clientUuid) const {
    for (const PendingTransaction &p : m_queue)
        if (p.clientUuid == clientUuid)
            return p;
    return std::nullopt;
}

void Outbox::replace(const PendingTransaction &entry) {
    QList<PendingTransaction> list = m_queue;
    for (PendingTransaction &p : list)
        if (p.clientUuid == entry.clientUuid)
            p = entry;
    save(std::move(list));
}

void Outbox::save(QList<PendingTransaction> list) {
    // Set before the signal, so a slot that reads queue() gets the new list.
    m_queue = std::move(list);
    emit queueChanged(m_queue);
    QJsonArray array;
    for (const PendingTransaction &p : std::as_const(m_queue))
        array.append(p.toJson());
    m_prefs.setString(kQueueKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

std::optional<QString> Outbox::keepAttachment(const std::optional<QString> &path) {
    if (!path || path->isEmpty())
        return path;
    // When the folder cannot be made or the copy fails, the entry keeps the user's own path, so it
    // is queued all the same but depends on that file staying where it is.
    if (!QDir(m_folder).exists() && !Preferences::makePrivateFolder(m_folder))
        return path;
    const QString name = path->section(u'/', -1);
    // The new id in front keeps two attachments of the same name apart: receipt.jpg is stored as
    // the id, an underscore and receipt.jpg.
    const QString copy = m_folder + u'/' + newUuid() + u'_' + name;
    if (!QFile::copy(*path, copy))
        return path;
    // The copy holds a receipt: only its owner may read it.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

bool Outbox::isOwnCopy(const QString &path) const {
    // Compared on resolved paths, so neither "/outbox/" elsewhere in a path,
    // nor "..", nor a link can make a user's own file look like our copy.
    const QFileInfo file(path);
    const QString folder = QFileInfo(m_folder).canonicalFilePath();
    // Only a regular file directly inside the folder passes. A path such as m_folder/../a.jpg
    // resolves to the parent folder and fails, and a missing folder gives an empty path, which is
    // refused before the comparison.
    return !folder.isEmpty() && file.exists() && !file.isSymLink() && file.isFile() &&
           QFileInfo(file.absolutePath()).canonicalFilePath() == folder;
}

void Outbox::deleteAttachment(const PendingTransaction &entry) const {
    // The entry may hold the user's original path when no copy could be made; this check keeps
    // that file from being deleted.
    if (entry.attachmentPath && isOwnCopy(*entry.attachmentPath))
        QFile::remove(*entry.attachmentPath);
}
