#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The owner-only folder where the app keeps copies of files it fetched or
// made for the user: downloaded documents and the files it hands to other
// programs (a catalogue PDF, a QR picture). Every layer writes there through
// this one place, so the link opener can tell a file the app wrote itself
// from any other file on the disk.
namespace PrivateFiles {

// "<cache location>/downloads"; empty when the system gives no cache location.
QString downloadFolder();

// bytes written to `name` in the download folder (made owner-only when
// needed), replacing a file of the same name, atomically: a failed write
// leaves the old file or none. The file is owner-only. `name` must be a plain
// file name (no folder part, no leading dot). Gives the path, or nothing on
// any failure.
std::optional<QString> write(const QString &name, const QByteArray &bytes);
// The same into another folder (tests, and the folder above).
std::optional<QString> writeIn(const QString &folder, const QString &name, const QByteArray &bytes);

// A text as a file-name part: accented letters fold to their base letter,
// and every other run of characters outside A-Z, a-z and 0-9 (spaces,
// punctuation, letters of other scripts) becomes one "-". "Café Luna 2"
// gives "Cafe-Luna-2", and a text of symbols only gives "-". An empty text
// gives `fallback`, so no file is ever named by its extension alone.
QString slug(const QString &text, const QString &fallback = QStringLiteral("Tarvik"));

// Empties the folder. Links in it are removed, never followed. Run at start,
// so copies handed to other programs in an earlier run do not pile up.
void clear(const QString &folder);
void clearDownloads();

} // namespace PrivateFiles
