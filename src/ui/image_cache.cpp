#include "ui/image_cache.h"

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
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {

constexpr int kTransferTimeoutMs = 20000;
constexpr int kMemoryKiB = 64 * 1024;

ImageCache *g_sharedCache = nullptr;

QImage decode(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

int costOf(const QImage &image) { return qMax(1, int(image.sizeInBytes() / 1024)); }

int portOf(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

} // namespace

ImageCache::ImageCache(const QString &directory, QObject *parent)
    : QObject(parent), m_directory(directory), m_network(new QNetworkAccessManager(this)) {
    static int counter = 0;
    m_connection = QStringLiteral("tarvik_image_cache_%1").arg(++counter);
    m_memory.setMaxCost(kMemoryKiB);
    // Headers must never follow a redirect to another host.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ImageCache::~ImageCache() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
    if (g_sharedCache == this)
        g_sharedCache = nullptr;
}

ImageCache &ImageCache::shared() {
    if (g_sharedCache)
        return *g_sharedCache;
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
// the first frame shows no backend picture.
QSqlDatabase ImageCache::index() const {
    if (!m_indexOpened) {
        m_indexOpened = true;
        const_cast<ImageCache *>(this)->openIndex();
    }
    return QSqlDatabase::database(m_connection, false);
}

void ImageCache::openIndex() {
    QDir().mkpath(m_directory);
    QFile::setPermissions(m_directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(QDir(m_directory).filePath(QStringLiteral("index.sqlite")));
    if (!db.open()) {
        qWarning("image cache: cannot open its index: %s", qPrintable(db.lastError().text()));
        return;
    }
    QSqlQuery(db).exec(QStringLiteral("CREATE TABLE IF NOT EXISTS images ("
                                      " key TEXT PRIMARY KEY, file TEXT NOT NULL, stored_at INTEGER NOT NULL,"
                                      " bytes INTEGER NOT NULL)"));
}

QString ImageCache::fileFor(const QString &key) const {
    return QDir(m_directory).filePath(
        QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

std::optional<ImageCache::Stored> ImageCache::lookup(const QString &key) const {
    QSqlQuery query(index());
    query.prepare(QStringLiteral("SELECT file, stored_at FROM images WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return Stored{query.value(0).toString(), query.value(1).toLongLong()};
}

bool ImageCache::isStored(const QUrl &url) const { return lookup(url.toString(QUrl::FullyEncoded)).has_value(); }

QImage ImageCache::readStored(const QString &key, const Stored &stored) {
    // The index keeps the bare file name; the folder is always our own.
    QFile file(QDir(m_directory).filePath(QFileInfo(stored.file).fileName()));
    QImage image;
    if (file.open(QIODevice::ReadOnly))
        image = decode(file.readAll());
    if (!image.isNull())
        m_memory.insert(key, new QImage(image), costOf(image));
    return image;
}

void ImageCache::store(const QString &key, const QByteArray &bytes) {
    const QSqlDatabase db = index(); // makes the folder the file goes in
    const QString path = fileFor(key);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO images (key, file, stored_at, bytes) VALUES (?, ?, ?, ?)"));
    query.addBindValue(key);
    query.addBindValue(QFileInfo(path).fileName());
    query.addBindValue(nowSeconds());
    query.addBindValue(qint64(bytes.size()));
    if (query.exec())
        evict();
}

void ImageCache::evict() {
    QSqlDatabase db = index();
    QSqlQuery old(db);
    old.prepare(QStringLiteral("SELECT key, file FROM images ORDER BY stored_at DESC, rowid DESC LIMIT -1 OFFSET ?"));
    old.addBindValue(m_maxEntries);
    if (!old.exec())
        return;
    QStringList keys;
    while (old.next()) {
        keys << old.value(0).toString();
        QFile::remove(QDir(m_directory).filePath(QFileInfo(old.value(1).toString()).fileName()));
    }
    for (const QString &key : keys) {
        QSqlQuery remove(db);
        remove.prepare(QStringLiteral("DELETE FROM images WHERE key = ?"));
        remove.addBindValue(key);
        remove.exec();
        m_memory.remove(key);
    }
}

void ImageCache::dropMemory() { m_memory.clear(); }

bool ImageCache::sameOriginAsBackend(const QUrl &url) const {
    const QUrl backend(m_baseUrl);
    if (!backend.isValid() || backend.host().isEmpty() || !url.isValid())
        return false;
    return url.scheme().compare(backend.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(backend.host(), Qt::CaseInsensitive) == 0 && portOf(url) == portOf(backend);
}

void ImageCache::load(const QUrl &url, QObject *context, Done done) {
    const QString key = url.toString(QUrl::FullyEncoded);
    if (QImage *image = m_memory.object(key)) {
        if (done)
            done(*image);
        return;
    }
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
    if (waiters.size() == 1)
        fetch(key, url);
}

void ImageCache::fetch(const QString &key, const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        QMetaObject::invokeMethod(this, [this, key] { answer(key, {}); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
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
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        const QByteArray bytes = reply->readAll();
        image = decode(bytes);
        if (!image.isNull()) {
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
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter &waiter : waiters) {
        if (waiter.hasContext && !waiter.context)
            continue;
        if (waiter.done)
            waiter.done(image);
    }
}
