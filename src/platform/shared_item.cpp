/*
 * Turns launch arguments and dropped data into shared items, and decides whether a local path can
 * be taken as a file. Both sources pass the addresses they could parse to one helper, which makes
 * a file item of a local file URL and keeps other addresses as link text. A file's kind comes from
 * its name alone, so building items opens nothing. The check on the real file is a separate step
 * that the two parsers do not call.
 */
#include "platform/shared_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTextOption = QStringLiteral("--text=");

// "https:", "mailto:", "file:"... but not "/home/ana/recibo.pdf".
bool hasScheme(const QString &text) {
    // The colon must follow scheme characters directly, starting with a letter, so
    // "/home/ana/recibo.pdf" fails at its first character.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(text).hasMatch();
}

// A single address with nothing around it, as browsers drop or share a page.
bool looksLikeAddress(const QString &text) {
    static const QRegularExpression space(QStringLiteral("\\s"));
    // The space test keeps prose out: "Nota: pagar hoy" begins like a scheme but has spaces, so it
    // stays text.
    return hasScheme(text) && !text.contains(space);
}

SharedItem fromUrl(const QUrl &url, const QString &original) {
    if (url.isLocalFile())
        return SharedItems::fileItem(url.toLocalFile());
    // The caller's own spelling is kept, not one rebuilt from the parsed URL.
    return {original, SharedKind::Link};
}

} // namespace

namespace SharedItems {

SharedItem fileItem(const QString &path) {
    static const QStringList images{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp"),
                                    QStringLiteral("gif")};
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("webm"),
                                    QStringLiteral("mkv"), QStringLiteral("avi")};
    // Only the part after the last dot counts, in lower case: "foto.JPG" gives "jpg", an image,
    // while "copia.tar.gz" gives "gz", a plain file.
    const QString suffix = QFileInfo(path).suffix().toLower();
    SharedKind kind = SharedKind::File;
    if (images.contains(suffix))
        kind = SharedKind::Image;
    else if (videos.contains(suffix))
        kind = SharedKind::Video;
    return {path, kind};
}

QList<SharedItem> fromArguments(const QStringList &arguments, const QString &workingDir) {
    QList<SharedItem> items;
    bool optionsEnded = false;
    const QDir base(workingDir);
    for (const QString &argument : arguments) {
        // Only the first "--" is dropped. What follows is no longer read as an option, so
        // "-nota.pdf" after it is a path.
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
            continue;
        }
        // This has to come before the skip of arguments starting with "-", which would drop the
        // shared text.
        if (!optionsEnded && argument.startsWith(kTextOption)) {
            items.append({argument.mid(kTextOption.size()), SharedKind::Text});
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(u'-')))
            continue;
        if (hasScheme(argument)) {
            const QUrl url(argument);
            if (url.isValid()) {
                items.append(fromUrl(url, argument));
                continue;
            }
            // An address that does not parse is still a link; falling through would turn it into a
            // path under the working folder.
            items.append({argument, SharedKind::Link});
            continue;
        }
        // The running instance has another working folder: hand over absolute paths.
        items.append(fileItem(QDir::cleanPath(base.absoluteFilePath(argument))));
    }
    return items;
}

QList<SharedItem> fromMimeData(const QMimeData &mime) {
    QList<SharedItem> items;
    // URLs win over text, so a drop that carries both forms gives its items once.
    if (mime.hasUrls()) {
        for (const QUrl &url : mime.urls())
            items.append(fromUrl(url, url.toString()));
        return items;
    }
    if (mime.hasText()) {
        const QString text = mime.text();
        // Trimming serves the test only; the item keeps the text as it was dropped.
        items.append({text, looksLikeAddress(text.trimmed()) ? SharedKind::Link : SharedKind::Text});
    }
    return items;
}

SharedFileCheck checkFile(const QString &path, qint64 maxBytes) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {{}, SharedFileRefusal::Missing};
    // Empty for a path that does not exist or a link that points nowhere.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return {{}, SharedFileRefusal::Missing};
    const QByteArray native = QFile::encodeName(canonical);
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0)
        return {{}, SharedFileRefusal::Missing};
    // Checked before opening: opening a fifo or a device can block or act.
    if (!S_ISREG(named.st_mode))
        return {{}, SharedFileRefusal::NotAFile};
    // The name may have changed since lstat: O_NOFOLLOW refuses a link in its last part, and
    // O_NONBLOCK keeps a fifo from blocking the open.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {{}, errno == EACCES ? SharedFileRefusal::Unreadable : SharedFileRefusal::Missing};
    struct stat opened {};
    const bool statted = ::fstat(fd, &opened) == 0;
    ::close(fd);
    if (!statted)
        return {{}, SharedFileRefusal::Unreadable};
    // The same inode on the same device shows that the opened file is the one lstat saw.
    if (!S_ISREG(opened.st_mode) || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev)
        return {{}, SharedFileRefusal::NotAFile};
    // A file of exactly maxBytes passes: with the default, 10485760 bytes is taken and 10485761 is
    // not.
    if (opened.st_size > maxBytes)
        return {{}, SharedFileRefusal::TooLarge};
    return {canonical, SharedFileRefusal::None};
}

} // namespace SharedItems
