#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

struct sqlite3;

class QNetworkAccessManager;
class QNetworkReply;

// Pictures served by the backend, fetched with the session's headers and kept
// on disk: an SQLite index maps each address to a file named by the SHA-256 of
// the address, so a picture shown once is shown again after a restart and
// while offline. The UI layer does not know the backend client: the shell
// tells the cache the backend's base address and how to read the session's
// headers, once at start.
class ImageCache : public QObject {
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // The picture, or a null image when it could not be fetched or decoded.
    using Done = std::function<void(const QImage &image)>;

    // directory holds the index and the files; made when missing.
    explicit ImageCache(const QString &directory, QObject *parent = nullptr);
    ~ImageCache() override;

    // The app's cache, in the user's cache folder, unless setShared chose another.
    static ImageCache &shared();
    // Not owned; null goes back to the app's own.
    static void setShared(ImageCache *cache);

    // baseUrl: scheme, host and port of the backend, no trailing slash. The
    // headers are read at every fetch and sent only to that origin.
    void setBackend(const QString &baseUrl, std::function<Headers()> headers);
    QString baseUrl() const { return m_baseUrl; }

    // The base address joined with path, then "w=" and the width after "?"
    // (or "&" when the address already has a query).
    QUrl imageUrlAt(const QString &path, std::optional<int> width = std::nullopt) const;

    // Answers at once from memory or disk while the stored copy is fresh,
    // otherwise after the fetch. A stale copy is still served when the fetch
    // fails. done never runs once context is gone.
    void load(const QUrl &url, QObject *context, Done done);

    // How long a stored picture is served without asking the backend again.
    void setMaxAgeSeconds(qint64 seconds) { m_maxAgeSeconds = seconds; }
    // The number of pictures kept on disk; the oldest go first.
    void setMaxEntries(int entries) { m_maxEntries = entries; }

    bool isStored(const QUrl &url) const;
    QString directory() const { return m_directory; }
    // The file a key's picture is kept in (its name is a hash, never the address).
    QString fileFor(const QString &key) const;
    void dropMemory();

private:
    struct Waiter {
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
    };
    struct Stored {
        QString file;
        qint64 storedAt = 0;
    };

    sqlite3 *index() const;
    void openIndex();
    std::optional<Stored> lookup(const QString &key) const;
    QImage readStored(const QString &key, const Stored &stored);
    void store(const QString &key, const QByteArray &bytes);
    void evict();
    void fetch(const QString &key, const QUrl &url);
    void finished(const QString &key, QNetworkReply *reply);
    void answer(const QString &key, const QImage &image);
    bool sameOriginAsBackend(const QUrl &url) const;

    QString m_directory;
    QString m_baseUrl;
    std::function<Headers()> m_headers;
    QNetworkAccessManager *m_network;
    QCache<QString, QImage> m_memory;
    QHash<QString, QList<Waiter>> m_waiting;
    qint64 m_maxAgeSeconds = 30LL * 24 * 3600;
    int m_maxEntries = 500;
    sqlite3 *m_db = nullptr;
    mutable bool m_indexOpened = false;
};
