#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

class ServerContext;
struct UploadedFile;

// Uploaded files live in <data>/files under generated names, never the
// client's; the "files" table keeps the owner, the book and the real type
// found from the bytes. Handlers serve them only after their own access check.
enum class FileKind { Image, ImageOrPdf, Any };

struct StoredFile {
    qint64 id = 0;
    qint64 bookId = 0; // 0: not tied to a book (a profile photo)
    qint64 ownerUserId = 0;
    QString storedName;
    QString originalName;
    QByteArray contentType;
    qint64 size = 0;
};

// The Content-Disposition of a stored file sent under its original name:
// "inline" to open in place or "attachment" to download, the name in ASCII
// (anything else an underscore) and in full as UTF-8; "file" when it has none.
QByteArray contentDisposition(const QString &originalName, bool inlineOk);

class FileStore {
public:
    explicit FileStore(ServerContext &ctx) : m_ctx(ctx) {}

    void open(const QString &dir);
    // Refuses with ApiError 400 "file_missing", 413 "file_too_large" or 415 "unsupported_file".
    StoredFile store(const UploadedFile &file, FileKind kind, qint64 maxBytes, qint64 bookId, qint64 ownerUserId);
    std::optional<StoredFile> find(qint64 id);
    QString pathOf(const StoredFile &file) const;
    void remove(qint64 id);
    // After rows went with a deleted book or account.
    void removeFromDisk(const QStringList &storedNames);

    // The real type of the bytes, or empty when they are not of the kind asked for.
    static QByteArray sniff(const QByteArray &bytes, FileKind kind);

private:
    ServerContext &m_ctx;
    QString m_dir;
};

} // namespace standin
