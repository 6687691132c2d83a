#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class QMimeData;

// What another app hands over: a file (picture, video or any other file) at a
// location, a piece of text, or a link. A link is text that is an address: it
// is kept as text and never opened or read as a path.
enum class SharedKind { Image, Video, Text, File, Link };

struct SharedItem {
    // A file's path, or the text itself for text and links.
    QString location;
    SharedKind kind = SharedKind::File;

    bool isText() const { return kind == SharedKind::Text || kind == SharedKind::Link; }

    friend bool operator==(const SharedItem &, const SharedItem &) = default;
};
Q_DECLARE_METATYPE(SharedItem)

// Why a shared file is not taken.
enum class SharedFileRefusal {
    None,
    Missing,    // nothing there, or a link that points nowhere
    NotAFile,   // a folder, a device, a fifo or a socket
    TooLarge,   // above the upload limit of the backend
    Unreadable, // there, but this user may not read it
};
Q_DECLARE_METATYPE(SharedFileRefusal)

struct SharedFileCheck {
    QString path; // the canonical path when taken
    SharedFileRefusal refusal = SharedFileRefusal::None;

    bool ok() const { return refusal == SharedFileRefusal::None; }
};

namespace SharedItems {

// The backend takes uploads up to 10 MB; a larger file could never be sent.
inline constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;

// The items of a launch's arguments, as the desktop's "Open with" passes them
// (%U): local paths (relative ones against workingDir), file: URLs, and any
// other address, which becomes a link. "--text=..." shares a piece of text.
QList<SharedItem> fromArguments(const QStringList &arguments, const QString &workingDir);

// The items of something dropped onto the window.
QList<SharedItem> fromMimeData(const QMimeData &mime);

// A file item for a local path, with its kind guessed from the name.
SharedItem fileItem(const QString &path);

// Resolves every link in path and takes the result only when it is a regular
// file this user can read, of at most maxBytes. The checks run on the opened
// file itself, so a file swapped in after the name was resolved is not taken.
SharedFileCheck checkFile(const QString &path, qint64 maxBytes = kMaxFileBytes);

} // namespace SharedItems
