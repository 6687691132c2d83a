#include "core/local_zone.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QThread>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr auto kSystemZoneFile = "/etc/localtime";

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    qint64 size = -1;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// What the zone is read from; when none of it changed, neither did the zone.
struct Signature {
    bool tzSet = false;
    QByteArray tz;
    FileIdentity link; // the zone file itself (usually a link)
    QByteArray target; // where the link points
    FileIdentity data; // the file the link leads to

    friend bool operator==(const Signature &, const Signature &) = default;
};

// The zone's offsets between 1900 and the last change its data lists. Past
// that last change a zone with daylight saving goes on by a yearly rule that
// only QTimeZone knows, so later instants ask it (slowly, and rarely).
struct ZoneTable {
    QByteArray id;
    bool useLibc = false; // no zone QTimeZone can read: the C library decides
    QTimeZone zone;
    qint64 from = 0;
    qint64 until = 0;
    bool openEnded = false; // the last offset holds for ever
    int before = 0;         // in force from `from` until the first change
    std::vector<qint64> at; // seconds since the epoch of each change
    std::vector<int> offset;
};

QMutex g_mutex;
QString g_zoneFile = QString::fromLatin1(kSystemZoneFile);
Signature g_signature;
std::shared_ptr<const ZoneTable> g_table;     // the device's
std::shared_ptr<const ZoneTable> g_bookTable; // the open book's, while one is set
std::atomic<quint64> g_generation{1};
QMutex g_slowMutex;

FileIdentity identityOf(const struct stat &st) {
    return {st.st_dev, st.st_ino, qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
}

Signature readSignature(const QString &zoneFile) {
    Signature s;
    s.tzSet = qEnvironmentVariableIsSet("TZ");
    s.tz = qgetenv("TZ");
    const QByteArray path = QFile::encodeName(zoneFile);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        s.link = identityOf(st);
        if (S_ISLNK(st.st_mode)) {
            char buffer[4096];
            const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
            if (n > 0)
                s.target = QByteArray(buffer, n);
        }
    }
    if (::stat(path.constData(), &st) == 0)
        s.data = identityOf(st);
    return s;
}

// "…/zoneinfo/America/Lima" names America/Lima, as the system's tools write it.
QByteArray idFromPath(const QByteArray &path) {
    const QByteArray marker("zoneinfo/");
    const qsizetype at = path.lastIndexOf(marker);
    if (at < 0)
        return {};
    QByteArray id = path.mid(at + marker.size());
    if (id.startsWith("posix/"))
        id = id.mid(6);
    return id;
}

QByteArray idFromZoneFile(const QString &zoneFile, const Signature &s) {
    if (!s.target.isEmpty())
        return idFromPath(s.target);
    return idFromPath(QFile::encodeName(QFileInfo(zoneFile).canonicalFilePath()));
}

// Where the C library looks for a zone TZ names.
QByteArray zoneinfoFolder() {
    const QByteArray dir = qgetenv("TZDIR");
    return dir.isEmpty() ? QByteArrayLiteral("/usr/share/zoneinfo") : dir;
}

// The zone as the C library would pick it: TZ first (empty means UTC, a
// leading colon is dropped), else the zone file. A TZ that names no file in
// the zone folder is a rule of its own ("<-03>3", "UTC+3" is three hours
// behind): no QTimeZone, so the C library decides.
QTimeZone systemZone(const QString &zoneFile, const Signature &s) {
    QByteArray tz = s.tz;
    if (s.tzSet && tz.startsWith(':'))
        tz = tz.mid(1);
    if (s.tzSet && tz.isEmpty())
        return QTimeZone(QByteArrayLiteral("UTC"));
    if (s.tzSet && !tz.startsWith('/')) {
        if (zoneinfoFolder() != "/usr/share/zoneinfo" || tz.contains("..") ||
            !QFileInfo(QFile::decodeName(zoneinfoFolder() + '/' + tz)).isFile())
            return QTimeZone();
        return QTimeZone(tz);
    }
    if (s.tzSet && tz != QFile::encodeName(zoneFile)) {
        const QByteArray id = idFromPath(QFile::encodeName(QFileInfo(QFile::decodeName(tz)).canonicalFilePath()));
        return id.isEmpty() ? QTimeZone() : QTimeZone(id);
    }
    const QByteArray id = idFromZoneFile(zoneFile, s);
    if (!id.isEmpty())
        return QTimeZone(id);
    // A copied file rather than a link: only Qt's own reading can name it.
    return zoneFile == QLatin1String(kSystemZoneFile) ? QTimeZone::systemTimeZone() : QTimeZone();
}

int tableOffset(const ZoneTable &t, qint64 utcSecs) {
    const auto next = std::upper_bound(t.at.begin(), t.at.end(), utcSecs);
    return next == t.at.begin() ? t.before : t.offset[size_t(next - t.at.begin()) - 1];
}

// Whether the table gives the C library's offsets this year, a year on and
// ten years back: a few checks once per reading of the zone.
bool agreesWithLibc(const ZoneTable &t) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    constexpr qint64 kDay = 86400;
    for (const qint64 at : {now, now + 91 * kDay, now + 182 * kDay, now + 273 * kDay, now + 365 * kDay,
                            now - 3652 * kDay, now - 3652 * kDay + 182 * kDay}) {
        if (at < t.from || (!t.openEnded && at >= t.until))
            continue;
        if (tableOffset(t, at) != QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toLocalTime().offsetFromUtc())
            return false;
    }
    return true;
}

// A named zone's table, read from the zone database once.
std::shared_ptr<ZoneTable> tableOf(const QTimeZone &zone) {
    auto t = std::make_shared<ZoneTable>();
    t->zone = zone;
    t->id = t->zone.id();
    const QDateTime from(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
    t->from = from.toSecsSinceEpoch();
    t->before = t->zone.offsetFromUtc(from);
    const QTimeZone::OffsetDataList changes = t->zone.transitions(from, to);
    t->at.reserve(size_t(changes.size()));
    t->offset.reserve(size_t(changes.size()));
    for (const QTimeZone::OffsetData &c : changes) {
        t->at.push_back(c.atUtc.toSecsSinceEpoch());
        t->offset.push_back(c.offsetFromUtc);
    }
    const int last = t->offset.empty() ? t->before : t->offset.back();
    t->until = t->at.empty() ? t->from : t->at.back();
    t->openEnded = t->zone.offsetFromUtc(QDateTime(QDate(2099, 1, 15), QTime(12, 0), Qt::UTC)) == last &&
                   t->zone.offsetFromUtc(QDateTime(QDate(2099, 7, 15), QTime(12, 0), Qt::UTC)) == last;
    return t;
}

std::shared_ptr<const ZoneTable> buildTable(const QString &zoneFile, const Signature &s) {
    const QTimeZone zone = systemZone(zoneFile, s);
    if (!zone.isValid()) {
        auto libc = std::make_shared<ZoneTable>();
        libc->useLibc = true;
        return libc;
    }
    std::shared_ptr<ZoneTable> t = tableOf(zone);
    if (zoneFile == QLatin1String(kSystemZoneFile) && !agreesWithLibc(*t)) {
        // Qt's reading of the zone and the C library's differ (a copied zone
        // file that /etc/timezone names otherwise): the C library's wins, as
        // every other clock on the system follows it.
        auto libc = std::make_shared<ZoneTable>();
        libc->useLibc = true;
        return libc;
    }
    return t;
}

void ensureWatching();

// This thread's copy of the table; a lock only when the zone was read again.
const ZoneTable &current() {
    struct Cached {
        quint64 generation = 0;
        std::shared_ptr<const ZoneTable> table;
    };
    thread_local Cached cached;
    const quint64 generation = g_generation.load(std::memory_order_acquire);
    if (!cached.table || cached.generation != generation) {
        bool first = false;
        {
            QMutexLocker lock(&g_mutex);
            if (!g_table) {
                g_signature = readSignature(g_zoneFile);
                g_table = buildTable(g_zoneFile, g_signature);
                first = true;
            }
            cached.table = g_bookTable ? g_bookTable : g_table;
            cached.generation = g_generation.load(std::memory_order_relaxed);
        }
        if (first)
            ensureWatching();
    }
    return *cached.table;
}

int slowOffset(const ZoneTable &t, qint64 utcSecs) {
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(utcSecs, Qt::UTC);
    if (t.useLibc)
        return instant.toLocalTime().offsetFromUtc();
    QMutexLocker lock(&g_slowMutex);
    return t.zone.offsetFromUtc(instant);
}

int offsetIn(const ZoneTable &t, qint64 utcSecs) {
    if (t.useLibc || utcSecs < t.from || (!t.openEnded && utcSecs >= t.until))
        return slowOffset(t, utcSecs);
    return tableOffset(t, utcSecs);
}

// The watch lives on the application's thread, whichever thread read a date first.
void ensureWatching() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        LocalZone::instance();
    else
        QMetaObject::invokeMethod(
            app, [] { LocalZone::instance(); }, Qt::QueuedConnection);
}

} // namespace

LocalZone &LocalZone::instance() {
    static LocalZone *zone = new LocalZone;
    return *zone;
}

LocalZone::LocalZone() {
    if (QCoreApplication *app = QCoreApplication::instance()) {
        moveToThread(app->thread());
        if (QThread::currentThread() == app->thread())
            watch();
        else
            QMetaObject::invokeMethod(this, &LocalZone::watch, Qt::QueuedConnection);
    }
}

void LocalZone::watch() {
    delete m_watcher;
    m_watcher = new QFileSystemWatcher(this);
    QString file;
    {
        QMutexLocker lock(&g_mutex);
        file = g_zoneFile;
    }
    // The folder, because setting a zone replaces the link with a new one; the
    // file, because the zone's data can be updated in place.
    m_watcher->addPath(QFileInfo(file).absolutePath());
    if (QFileInfo::exists(file))
        m_watcher->addPath(file);
    const auto recheck = [this, file] {
        if (!m_watcher->files().contains(file) && QFileInfo::exists(file))
            m_watcher->addPath(file);
        check();
    };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, recheck);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, recheck);
}

bool LocalZone::check() {
    {
        QMutexLocker lock(&g_mutex);
        const Signature now = readSignature(g_zoneFile);
        if (g_table && now == g_signature)
            return false;
        auto table = buildTable(g_zoneFile, now);
        // The first read, or a file touched without a new zone: nothing shown changes.
        const bool same = !g_table || (!g_table->useLibc && !table->useLibc && table->id == g_table->id);
        g_signature = now;
        g_table = std::move(table);
        g_generation.fetch_add(1, std::memory_order_release);
        if (same)
            return false;
    }
    emit changed();
    return true;
}

void LocalZone::setZoneFileForTests(const QString &path) {
    {
        QMutexLocker lock(&g_mutex);
        g_zoneFile = path.isEmpty() ? QString::fromLatin1(kSystemZoneFile) : path;
    }
    watch();
    check();
}

void LocalZone::setBookZone(const QString &zoneId) {
    const QTimeZone zone = zoneId.isEmpty() ? QTimeZone() : QTimeZone(zoneId.toUtf8());
    {
        QMutexLocker lock(&g_mutex);
        const QByteArray was = g_bookTable ? g_bookTable->id : QByteArray();
        if (was == (zone.isValid() ? zone.id() : QByteArray()))
            return;
        g_bookTable = zone.isValid() ? tableOf(zone) : nullptr;
        g_generation.fetch_add(1, std::memory_order_release);
    }
    emit instance().changed();
}

std::optional<QTimeZone> LocalZone::bookZone() {
    QMutexLocker lock(&g_mutex);
    return g_bookTable ? std::optional<QTimeZone>(g_bookTable->zone) : std::nullopt;
}

int LocalZone::offsetAt(qint64 utcSecs) { return offsetIn(current(), utcSecs); }

quint64 LocalZone::generation() {
    current();
    return g_generation.load(std::memory_order_acquire);
}

QByteArray LocalZone::id() { return current().id; }

QDateTime LocalZone::toLocal(const QDateTime &instant) {
    if (!instant.isValid())
        return instant;
    return atUtcMSecs(instant.toMSecsSinceEpoch());
}

namespace {

// The instant at a fixed offset, as QDateTime::fromMSecsSinceEpoch makes it.
// Made from nothing, a QDateTime with an offset first sets up its zone and
// then its instant, each its own step; a copy of one already at that offset
// only takes the new instant. A list of thousands of dated records reads
// them nearly all at one or two offsets.
QDateTime atFixedOffset(qint64 ms, int offsetSecs) {
    struct Model {
        int offsetSecs = 0;
        QDateTime at;
    };
    thread_local Model model{0, QDateTime::fromMSecsSinceEpoch(0, Qt::OffsetFromUTC, 0)};
    if (model.offsetSecs != offsetSecs)
        model = {offsetSecs, QDateTime::fromMSecsSinceEpoch(0, Qt::OffsetFromUTC, offsetSecs)};
    QDateTime dt = model.at;
    dt.setMSecsSinceEpoch(ms);
    return dt;
}

} // namespace

QDateTime LocalZone::atUtcMSecs(qint64 ms) {
    const ZoneTable &t = current();
    if (t.useLibc)
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return atFixedOffset(ms, offsetIn(t, secs));
}
