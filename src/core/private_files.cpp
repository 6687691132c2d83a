/*
 * Saves files into a private folder, turns text into file-name parts and empties folders. write()
 * and clearDownloads() only pass downloadFolder() on to writeIn() and clear(), which do the work
 * for a folder of the caller's choice too. An empty folder path stops both, since QDir would
 * otherwise take it as the current directory.
 */
#include "core/private_files.h"

#include "core/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace PrivateFiles {
namespace {
// A name that stays inside its folder and is not hidden.
bool isPlainName(const QString &name) {
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/'))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}
} // namespace

QString downloadFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/downloads");
}

std::optional<QString> writeIn(const QString &folder, const QString &name, const QByteArray &bytes) {
    if (folder.isEmpty() || !isPlainName(name) || !Preferences::makePrivateFolder(folder))
        return std::nullopt;
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    // Set while the temporary file is still empty, so the bytes never lie on disk under wider
    // permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Returning before commit() makes QSaveFile drop its temporary file, so a short write leaves
    // an earlier file untouched.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return std::nullopt;
    return file.fileName();
}

std::optional<QString> write(const QString &name, const QByteArray &bytes) {
    return writeIn(downloadFolder(), name, bytes);
}

QString slug(const QString &text, const QString &fallback) {
    if (text.isEmpty())
        return fallback;
    // Compatibility decomposition splits an accented letter into its base
    // letter and a combining mark, and a ligature or a wide letter into plain
    // ones; the marks then go without leaving a dash.
    const QString plain = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(plain.size());
    // True once the current run has its dash: in "A & B" the first space writes "-", the "&" and
    // the second space write nothing, and the result is "A-B".
    bool inRun = false;
    for (const QChar c : plain) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (kept) {
            out.append(c);
            inRun = false;
        } else if (c.isMark()) {
            continue;
        } else if (!inRun) {
            out.append(u'-');
            inRun = true;
        }
    }
    return out;
}

void clear(const QString &folder) {
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // isDir() follows links, so a link to a folder needs the second test to be deleted as a
        // link, with its target left alone.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

void clearDownloads() { clear(downloadFolder()); }

} // namespace PrivateFiles
