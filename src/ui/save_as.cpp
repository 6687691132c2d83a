/*
 * Asks where to save and writes the bytes there, as one file or as several in a folder. Both ways
 * take the path from the chooser passed in, else from the default chooser, else from the system
 * dialog, and an empty path means the user cancelled.
 */
#include "ui/save_as.h"

#include "platform/url_opener.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

namespace SaveAs {
namespace {
// Empty until setDefaultChooser fills it, and an empty chooser tests false, which leads on to the
// system dialog.
PathChooser &defaultChooser() {
    static PathChooser chooser;
    return chooser;
}
} // namespace

QString documentsFolder() { return UserFolders::documents(); }

Outcome save(QWidget *parent, const Request &request, const QByteArray &bytes, const PathChooser &chooser) {
    const QString suggested = QDir(documentsFolder()).filePath(request.suggestedName);
    QString path;
    if (chooser)
        path = chooser(parent, suggested);
    else if (const PathChooser &fallback = defaultChooser())
        path = fallback(parent, suggested);
    else
        path = QFileDialog::getSaveFileName(parent ? parent->window() : nullptr, request.title, suggested,
                                            request.filter);
    if (path.isEmpty())
        return {Status::Cancelled, {}};
    // Only a name without a suffix gets one: with "pdf", "report" becomes "report.pdf" and
    // "report.txt" stays.
    if (!request.suffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + request.suffix;
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves an existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return {Status::Failed, path};
    // The user chose this file just now: the desktop may open it.
    UrlOpener::setJustSaved(path);
    return {Status::Saved, path};
}

Outcome saveInFolder(QWidget *parent, const QString &title, const QList<std::pair<QString, QByteArray>> &files,
                     const PathChooser &chooser) {
    QString folder;
    if (chooser)
        folder = chooser(parent, documentsFolder());
    else if (const PathChooser &fallback = defaultChooser())
        folder = fallback(parent, documentsFolder());
    else
        folder = QFileDialog::getExistingDirectory(parent ? parent->window() : nullptr, title, documentsFolder());
    if (folder.isEmpty())
        return {Status::Cancelled, {}};
    // Files are committed one by one and the first failure ends the loop; those already written
    // stay in the folder.
    for (const auto &[name, bytes] : files) {
        // A plain name only: nothing lands outside the chosen folder.
        const QString plain = QFileInfo(name).fileName();
        // "../a.pdf" is cut to "a.pdf" and written, while "docs/" leaves an empty name and fails,
        // as do ".." and dot files.
        if (plain.isEmpty() || plain.startsWith(u'.'))
            return {Status::Failed, folder};
        QSaveFile out(QDir(folder).filePath(plain));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return {Status::Failed, folder};
    }
    return {Status::Saved, folder};
}

void setDefaultChooser(PathChooser chooser) { defaultChooser() = std::move(chooser); }

} // namespace SaveAs
