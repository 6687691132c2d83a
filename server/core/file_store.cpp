/*
 * Keeps each upload as a file on disk plus a row in the files table, joined by a generated stored
 * name. open() has to run first, since each path is built from the folder it sets. store() checks
 * the upload, writes the file and then inserts the row, while remove() deletes the row and then
 * the file, so a failed database call does not leave a row whose file these steps took away.
 */
#include "core/file_store.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/security.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace standin {

QByteArray contentDisposition(const QString &originalName, bool inlineOk) {
    const QString name = originalName.isEmpty() ? QStringLiteral("file") : originalName;
    QString ascii;
    // Works per UTF-16 unit, so a character outside the basic plane becomes two underscores.
    // Quotes, backslashes and line breaks are replaced too, since they would end or break the
    // quoted header value.
    for (const QChar c : name)
        ascii += (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\'))
                     ? c
                     : QLatin1Char('_');
    // "Café.png" gives filename="Caf_.png" for clients that read only the plain form, and
    // filename*=UTF-8''Caf%C3%A9.png for the rest.
    return (inlineOk ? "inline" : "attachment") + QByteArray("; filename=\"") + ascii.toLatin1() +
           "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(name);
}

void FileStore::open(const QString &dir) {
    m_dir = dir;
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create the files folder");
    // Owner only; the execute bit is what lets the server reach files inside the folder.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray FileStore::sniff(const QByteArray &b, FileKind kind) {
    QByteArray type;
    // Decided from the leading bytes alone. WebP and HEIC carry their mark at byte 8, after a size
    // or box type, hence the minimum of 12 bytes.
    if (b.startsWith("\x89PNG\r\n\x1a\n"))
        type = "image/png";
    else if (b.startsWith("\xff\xd8\xff"))
        type = "image/jpeg";
    else if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        type = "image/gif";
    else if (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP")
        type = "image/webp";
    else if (b.size() >= 12 && b.mid(4, 4) == "ftyp" &&
             (b.mid(8, 4) == "heic" || b.mid(8, 4) == "heix" || b.mid(8, 4) == "mif1"))
        type = "image/heic";
    else if (b.startsWith("%PDF-"))
        type = "application/pdf";

    // An empty result means refusal: a PDF asked for as Image ends up empty, and so do unknown
    // bytes under ImageOrPdf.
    switch (kind) {
    case FileKind::Image: return type.startsWith("image/") ? type : QByteArray();
    case FileKind::ImageOrPdf: return type;
    case FileKind::Any:
        // Served as a download, never rendered as the client claimed.
        return type.isEmpty() ? QByteArray("application/octet-stream") : type;
    }
    return {};
}

StoredFile FileStore::store(const UploadedFile &file, FileKind kind, qint64 maxBytes, qint64 bookId, qint64 ownerUserId) {
    if (file.content.isEmpty())
        throw ApiError(400, QStringLiteral("file_missing"),
                       Bilingual{QStringLiteral("El archivo está vacío."), QStringLiteral("The file is empty.")});
    // A file of exactly maxBytes passes. The message divides in whole numbers, so a limit of
    // 1572864 bytes is told as 1 MB.
    if (file.content.size() > maxBytes)
        throw ApiError(413, QStringLiteral("file_too_large"),
                       Bilingual{QStringLiteral("El archivo pesa más de %1 MB.").arg(maxBytes / (1024 * 1024)),
                                 QStringLiteral("The file is larger than %1 MB.").arg(maxBytes / (1024 * 1024))});
    // Cannot be empty for FileKind::Any, which falls back to application/octet-stream, so the 415
    // concerns the other two kinds.
    const QByteArray type = sniff(file.content, kind);
    if (type.isEmpty())
        throw ApiError(415, QStringLiteral("unsupported_file"),
                       Bilingual{QStringLiteral("Este tipo de archivo no se acepta."),
                                 QStringLiteral("This kind of file is not accepted.")});

    StoredFile out;
    out.bookId = bookId;
    out.ownerUserId = ownerUserId;
    out.storedName = security::randomName();
    // Any folders in the client's name are dropped, "a/b/c.pdf" becoming "c.pdf", and at most 200
    // UTF-16 units are kept. This name is only for display; the path uses storedName.
    out.originalName = QFileInfo(file.fileName).fileName().left(200);
    out.contentType = type;
    out.size = file.content.size();

    // QSaveFile writes to a temporary file and renames it on commit, so a short write or a full
    // disk leaves nothing half-written under the final name.
    QSaveFile f(pathOf(out));
    if (!f.open(QIODevice::WriteOnly) || f.write(file.content) != file.content.size() || !f.commit())
        throw std::runtime_error("cannot write an uploaded file");
    QFile::setPermissions(pathOf(out), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        // An id of 0 or less is stored as NULL, meaning no book or no owner.
        out.id = m_ctx.db().insert(
            "INSERT INTO files (issue_to_track_id, owner_user_id, stored_name, original_name, content_type, size, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {bookId > 0 ? QVariant(bookId) : QVariant(), ownerUserId > 0 ? QVariant(ownerUserId) : QVariant(),
             out.storedName, out.originalName, QString::fromLatin1(type), out.size, m_ctx.nowText()});
    } catch (...) {
        // Without its row the file could not be found again by id, so it goes before the error is
        // passed on.
        QFile::remove(pathOf(out));
        throw;
    }
    return out;
}

std::optional<StoredFile> FileStore::find(qint64 id) {
    const auto row = m_ctx.db().queryOne(
        "SELECT id, issue_to_track_id, owner_user_id, stored_name, original_name, content_type, size FROM files WHERE id = ?",
        {id});
    if (!row)
        return std::nullopt;
    StoredFile f;
    f.id = row->integer("id");
    f.bookId = row->integer("issue_to_track_id");
    f.ownerUserId = row->integer("owner_user_id");
    f.storedName = row->text("stored_name");
    f.originalName = row->text("original_name");
    f.contentType = row->text("content_type").toLatin1();
    f.size = row->integer("size");
    return f;
}

QString FileStore::pathOf(const StoredFile &file) const { return m_dir + QLatin1Char('/') + file.storedName; }

void FileStore::remove(qint64 id) {
    const auto f = find(id);
    if (!f)
        return;
    // The row goes first: if this throws, the file is still there for it.
    m_ctx.db().exec("DELETE FROM files WHERE id = ?", {id});
    QFile::remove(pathOf(*f));
}

void FileStore::removeFromDisk(const QStringList &storedNames) {
    // Touches no rows, so the caller must collect the names before deleting them. The result of
    // each removal is ignored, and one missing file does not stop the rest.
    for (const QString &name : storedNames) {
        // Names come from our own table; still refuse anything that could leave the folder.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) || name.isEmpty())
            continue;
        QFile::remove(m_dir + QLatin1Char('/') + name);
    }
}

} // namespace standin
