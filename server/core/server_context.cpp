/*
 * Holds what a running server shares: settings, database, stores, clock, stop flag and background
 * threads. The constructor only wires the parts together; open() then prepares the data folder and
 * the core tables, and has to succeed before areas are set up on the context. From then on request
 * handlers and runEvery jobs work side by side, meeting in the atomics and the stores. Shutdown
 * goes through setStopping, which ends waiting streams and jobs before the destructor joins the
 * threads.
 */
#include "core/server_context.h"

#include "core/db.h"
#include "core/file_store.h"
#include "core/mail_drop.h"
#include "core/otp_codes.h"
#include "core/stream_hub.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace standin {

namespace {
// The core every area builds on. Book-scoped tables carry issue_to_track_id
// REFERENCES issues_to_track(id) ON DELETE CASCADE; the books' table is the
// books area's (books/book_store.cpp), made when that area starts.
const char *const kCoreTables = R"(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    first_name TEXT,
    last_name TEXT,
    phone TEXT,
    locale TEXT NOT NULL DEFAULT 'es',
    is_super_admin INTEGER NOT NULL DEFAULT 0,
    photo_file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    invited_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    has_signed_in INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS memberships (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    is_admin INTEGER NOT NULL DEFAULT 0,
    favourite INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    UNIQUE (user_id, issue_to_track_id)
);
CREATE INDEX IF NOT EXISTS memberships_book ON memberships (issue_to_track_id);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_ms INTEGER NOT NULL,
    expires_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS otp_challenges (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL COLLATE NOCASE,
    purpose TEXT NOT NULL,
    user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
    issue_to_track_id INTEGER REFERENCES issues_to_track(id) ON DELETE CASCADE,
    payload TEXT,
    code_salt TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires_ms INTEGER NOT NULL,
    sent_ms INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    consumed INTEGER NOT NULL DEFAULT 0,
    locale TEXT
);
CREATE INDEX IF NOT EXISTS otp_challenges_email ON otp_challenges (email, purpose);
CREATE TABLE IF NOT EXISTS otp_wrong_codes (
    email TEXT NOT NULL COLLATE NOCASE,
    at_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS otp_wrong_codes_email ON otp_wrong_codes (email, at_ms);
CREATE TABLE IF NOT EXISTS files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER REFERENCES issues_to_track(id) ON DELETE CASCADE,
    owner_user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
    stored_name TEXT NOT NULL UNIQUE,
    original_name TEXT,
    content_type TEXT NOT NULL,
    size INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
-- The client ids of acts recorded once however often they are sent (core/idempotency.h).
CREATE TABLE IF NOT EXISTS idempotency_keys (
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    key TEXT NOT NULL,
    record_id INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    PRIMARY KEY (issue_to_track_id, kind, key)
);
)";
} // namespace

// FileStore and OtpCodes get *this while later members do not exist yet, so their constructors may
// keep the reference but not reach through it for those. The two SUNAT flags read m_options,
// because the parameter has already been moved from.
ServerContext::ServerContext(StandInOptions options)
    : m_options(std::move(options)), m_db(std::make_unique<Db>()), m_files(std::make_unique<FileStore>(*this)),
      m_mail(std::make_unique<MailDrop>()), m_codes(std::make_unique<OtpCodes>(*this)),
      m_streams(std::make_unique<StreamHub>()),
      m_sunatUnreachable(m_options.sunatUnreachable), m_sunatRefuses(m_options.sunatRefuses),
      m_background(std::make_unique<Background>()) {}

// The mutex pairs the stop flag with the jobs' wait. The thread list is filled and joined without
// it, so calls to runEvery must not overlap each other or the destructor.
struct ServerContext::Background {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::thread> threads;
};

ServerContext::~ServerContext() {
    setStopping(true);
    // Joined here, in the body, because jobs may still use the database and stores, which go only
    // after it. Destroying a thread not yet joined would end the process.
    for (std::thread &t : m_background->threads)
        t.join();
}

// The first run comes at once, and the pause starts when a run ends: with 5000 ms and a job of 200
// ms, runs begin about 5200 ms apart. The pause follows real time, so advanceClock does not
// shorten it.
void ServerContext::runEvery(int intervalMs, std::function<void()> job) {
    m_background->threads.emplace_back([this, intervalMs, job = std::move(job)] {
        while (!m_stopping.load()) {
            try {
                job();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "tarvik-server: background work failed: %s\n", e.what());
            }
            // Taken only after the job, so a slow job holds up neither setStopping nor the other
            // jobs. The predicate ends the wait at once if the stop came during the job.
            std::unique_lock lock(m_background->mutex);
            m_background->wake.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return m_stopping.load(); });
        }
    });
}

// The offset is added at each reading: after advanceClock(600), a real 12:00:00 reads as 12:10:00.
QDateTime ServerContext::now() const {
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + m_offsetMs.load(), Qt::UTC);
}

QString ServerContext::nowText() const { return isoInstant(now()); }

void ServerContext::setStopping(bool on) {
    {
        // Under the lock, so a job between its check and its wait still sees the change.
        const std::lock_guard lock(m_background->mutex);
        m_stopping = on;
    }
    // Clearing the flag restarts nothing: job threads that have ended stay ended.
    // StandInServer::stop and then the destructor both pass true, so stopping the streams has to
    // bear repeating.
    if (on) {
        m_streams->stop();
        m_background->wake.notify_all();
    }
}

void ServerContext::open() {
    const QString dir = m_options.dataDir;
    // StandInServer::start catches this, keeps the text for errorString() and returns 0.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        throw std::runtime_error("cannot create the data folder");
    // Narrowed before the database is opened inside, so a new file does not first appear in a
    // folder open to other accounts.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_db->open(dir + QStringLiteral("/tarvik.sqlite3"));
    QFile::setPermissions(dir + QStringLiteral("/tarvik.sqlite3"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // IF NOT EXISTS leaves an older table as it was, so a new column must be listed in
    // addedColumns to reach existing databases.
    makeSchema(*m_db, {.tables = kCoreTables,
                       // The app keeps these ids (a member, a photo's address): one
                       // deleted must never name a new record, in a database made before too.
                       .keptIds = {"users", "files"},
                       .addedColumns = {
                           // Accounts made before invitations existed were all made by signing in.
                           {"users", "invited_by", "INTEGER REFERENCES users(id) ON DELETE SET NULL"},
                           {"users", "has_signed_in", "INTEGER NOT NULL DEFAULT 1"},
                           // Keys kept before requests were told apart by their digest have none
                           // (core/idempotency.h).
                           {"idempotency_keys", "request_digest", "TEXT"},
                       }});
    m_files->open(dir + QStringLiteral("/files"));
    m_mail->open(dir + QStringLiteral("/mail"), m_options.echoMail);
}

// Converting to UTC first is what gives the "Z" ending; 1500 ms after the epoch becomes
// 1970-01-01T00:00:01.500Z. The fixed width lets such texts sort in time order.
QString isoInstant(const QDateTime &t) { return t.toUTC().toString(Qt::ISODateWithMs); }

QString isoInstantMs(qint64 msSinceEpoch) { return isoInstant(QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC)); }

} // namespace standin
