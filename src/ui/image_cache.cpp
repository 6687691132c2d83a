/*
 * Answers requests for pictures from three layers: decoded images in m_memory, files on disk
 * listed in an SQLite index, then the network. load() tries them in that order and, when it has to
 * fetch, queues the caller in m_waiting; fetch(), finished() and answer() carry the request to its
 * end and empty that queue. The layers share one key, the fully encoded URL. Session headers go
 * out only if setBackend() supplied them before the fetch and the origin matches.
 */
#include "ui/image_cache.h"

#include "core/same_origin.h"
#include "core/sqlite_file.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// A transfer that times out ends as a failed reply, so finished() turns to the stored copy.
constexpr int kTransferTimeoutMs = 20000;
constexpr int kMemoryKiB = 64 * 1024;

ImageCache *g_sharedCache = nullptr;

QImage decode(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation kept in the file's metadata, so a photo taken sideways comes out
    // upright. Bytes that cannot be decoded give a null image.
    reader.setAutoTransform(true);
    return reader.read();
}

// Costs are in KiB to match kMemoryKiB: 1000 by 1000 pixels at 4 bytes each cost 3906. Anything
// below 1 KiB counts as 1, so no entry is free.
int costOf(const QImage &image) { return qMax(1, int(image.sizeInBytes() / 1024)); }

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// How long a statement waits for another connection's lock on the index.
constexpr int kImageIndexBusyMs = 5000;

} // namespace

ImageCache::ImageCache(const QString &directory, QObject *parent)
    : QObject(parent), m_directory(directory), m_network(new QNetworkAccessManager(this)) {
    m_memory.setMaxCost(kMemoryKiB);
    // Headers must never follow a redirect to another host.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ImageCache::~ImageCache() {
    // Closing a null handle does nothing, so an index that was never opened needs no check.
    sqlite3_close(m_db);
    if (g_sharedCache == this)
        g_sharedCache = nullptr;
}

ImageCache &ImageCache::shared() {
    if (g_sharedCache)
        return *g_sharedCache;
    // Made at the first call that finds no override and never deleted, so its destructor does not
    // run at exit.
    static ImageCache *own = new ImageCache(
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images")));
    return *own;
}

void ImageCache::setShared(ImageCache *cache) { g_sharedCache = cache; }

void ImageCache::setBackend(const QString &baseUrl, std::function<Headers()> headers) {
    m_baseUrl = baseUrl;
    m_headers = std::move(headers);
}

QUrl ImageCache::imageUrlAt(const QString &path, std::optional<int> width) const {
    QString address = m_baseUrl + path;
    if (width)
        address += (address.contains(u'?') ? u'&' : u'?') + QStringLiteral("w=%1").arg(*width);
    return QUrl(address);
}

// Opened on the first picture asked for, not when the cache is made at start:
// the first frame shows no backend picture. Null when it cannot be opened; the
// cache then still fetches, it only keeps nothing.
sqlite3 *ImageCache::index() const {
    if (!m_indexOpened) {
        // Set before the attempt, so a failed open is not tried again for each picture.
        m_indexOpened = true;
        const_cast<ImageCache *>(this)->openIndex();
    }
    return m_db;
}

void ImageCache::openIndex() {
    QDir().mkpath(m_directory);
    // Applied at every opening, so a folder that already existed with wider permissions is
    // narrowed too.
    QFile::setPermissions(m_directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_db = SqliteFile::openOwnerOnly(QDir(m_directory).filePath(QStringLiteral("index.sqlite")), kImageIndexBusyMs);
    if (!m_db || sqlite3_exec(m_db,
                              "CREATE TABLE IF NOT EXISTS images ("
                              " key TEXT PRIMARY KEY, file TEXT NOT NULL, stored_at INTEGER NOT NULL,"
                              " bytes INTEGER NOT NULL)",
                              nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it has to be read before the close.
        qWarning("image cache: cannot open its index: %s", m_db ? sqlite3_errmsg(m_db) : "the file is out of reach");
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

QString ImageCache::fileFor(const QString &key) const {
    return QDir(m_directory)
        .filePath(QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

std::optional<ImageCache::Stored> ImageCache::lookup(const QString &key) const {
    SqliteStatement query(index(), "SELECT file, stored_at FROM images WHERE key = ?");
    query.bind(1, key);
    if (!query.next())
        return std::nullopt;
    return Stored{query.text(0), query.integer(1)};
}

// Age does not count here: an expired picture is still stored.
bool ImageCache::isStored(const QUrl &url) const { return lookup(url.toString(QUrl::FullyEncoded)).has_value(); }

QImage ImageCache::readStored(const QString &key, const Stored &stored) {
    // The index keeps the bare file name; the folder is always our own.
    QFile file(QDir(m_directory).filePath(QFileInfo(stored.file).fileName()));
    QImage image;
    if (file.open(QIODevice::ReadOnly))
        image = decode(file.readAll());
    // The cache owns this copy and deletes it at once if it costs more than the whole budget, so
    // callers use the returned image, not the entry.
    if (!image.isNull())
        m_memory.insert(key, new QImage(image), costOf(image));
    return image;
}

void ImageCache::store(const QString &key, const QByteArray &bytes) {
    sqlite3 *db = index(); // makes the folder the file goes in
    const QString path = fileFor(key);
    QSaveFile file(path);
    // The file is committed before its row is written, so a failed write adds no row. QSaveFile
    // replaces an older copy only at commit().
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return;
    SqliteStatement query(db, "INSERT OR REPLACE INTO images (key, file, stored_at, bytes) VALUES (?, ?, ?, ?)");
    query.bind(1, key);
    query.bind(2, QFileInfo(path).fileName());
    query.bind(3, nowSeconds());
    query.bind(4, qint64(bytes.size()));
    if (query.run())
        evict();
}

void ImageCache::evict() {
    sqlite3 *db = index();
    QStringList keys;
    {
        // OFFSET skips the newest m_maxEntries rows and LIMIT -1 takes the rest: with 500 allowed
        // and 502 stored, the two oldest come back. rowid settles ties within one second.
        SqliteStatement old(db, "SELECT key, file FROM images ORDER BY stored_at DESC, rowid DESC LIMIT -1 OFFSET ?");
        old.bind(1, qint64(m_maxEntries));
        while (old.next()) {
            // Keys are only collected here and deleted after the block, so the table does not
            // change under the open SELECT.
            keys << old.text(0);
            QFile::remove(QDir(m_directory).filePath(QFileInfo(old.text(1)).fileName()));
        }
    }
    for (const QString &key : keys) {
        SqliteStatement remove(db, "DELETE FROM images WHERE key = ?");
        remove.bind(1, key);
        remove.run();
        m_memory.remove(key);
    }
}

void ImageCache::dropMemory() { m_memory.clear(); }

bool ImageCache::sameOriginAsBackend(const QUrl &url) const {
    return sameOrigin(url, QUrl(m_baseUrl));
}

void ImageCache::load(const QUrl &url, QObject *context, Done done) {
    const QString key = url.toString(QUrl::FullyEncoded);
    if (QImage *image = m_memory.object(key)) {
        if (done)
            done(*image);
        return;
    }
    // A copy that has reached the maximum age, or whose file does not decode, goes on to the
    // fetch.
    if (const auto stored = lookup(key); stored && nowSeconds() - stored->storedAt < m_maxAgeSeconds) {
        const QImage image = readStored(key, *stored);
        if (!image.isNull()) {
            if (done)
                done(image);
            return;
        }
    }
    QList<Waiter> &waiters = m_waiting[key];
    waiters.append({context, context != nullptr, std::move(done)});
    // Only the first caller for a key starts a fetch; those that arrive meanwhile join the list
    // and get the same answer.
    if (waiters.size() == 1)
        fetch(key, url);
}

void ImageCache::fetch(const QString &key, const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // Queued, so the waiters' list that load() still refers to is not taken away before load()
        // returns.
        QMetaObject::invokeMethod(
            this, [this, key] { answer(key, {}); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // Manual keeps the manager's cookie jar out of it: cookies are neither sent from it nor saved
    // to it.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (m_headers && sameOriginAsBackend(url)) {
        for (const auto &[name, value] : m_headers())
            request.setRawHeader(name, value);
    }
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finished(key, reply); });
}

void ImageCache::finished(const QString &key, QNetworkReply *reply) {
    // The reply is still emitting its signal, so it must not be deleted directly.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        const QByteArray bytes = reply->readAll();
        image = decode(bytes);
        if (!image.isNull()) {
            // Stored as received, and only once decoded, so a 200 whose body is no picture never
            // replaces a good copy.
            store(key, bytes);
            m_memory.insert(key, new QImage(image), costOf(image));
        }
    }
    if (image.isNull()) {
        // Offline or refused: an older copy is better than nothing.
        if (const auto stored = lookup(key))
            image = readStored(key, *stored);
    }
    answer(key, image);
}

void ImageCache::answer(const QString &key, const QImage &image) {
    // Taken out before any callback runs, so a callback that loads the same key starts a new list
    // instead of changing this one.
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter &waiter : waiters) {
        // A null pointer alone could also mean that no context was given; hasContext tells that
        // from one that has been destroyed.
        if (waiter.hasContext && !waiter.context)
            continue;
        if (waiter.done)
            waiter.done(image);
    }
}
