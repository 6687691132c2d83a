#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

// The one way the app hands an address to the desktop. It opens only:
// - https addresses with a host;
// - http addresses while the backend itself is on this computer (a local
//   stand-in server publishes its pages over http);
// - mailto and tel links (the mail or phone program asks before it sends);
// - local files the app wrote itself: those in its private folders, and the
//   one file the user has just saved through the save step.
// Anything else (javascript:, data:, custom schemes, other files, which the
// desktop might run) is refused, and the caller hears "could not open" exactly
// as when the desktop declines, so each screen shows its own message.
namespace UrlOpener {

// True when the address was allowed and the desktop's opener started.
// `failed` runs once when the address is refused, the opener cannot start,
// or the opener soon ends saying that nothing took the address (no program
// for the file, no browser); never once `context` (when given) is gone.
bool open(const QUrl &url, QObject *context = nullptr, std::function<void()> failed = {});
// Whether open() would hand the address on.
bool isAllowed(const QUrl &url);
// Whether a local path is a regular file inside one of the app's private
// folders, or the file just saved (links resolved first).
bool isOwnFile(const QString &path);

// Links built from contact details typed elsewhere (a company card from the
// backend). Each is empty, so open() opens nothing, unless the text is one
// plain address or number:
// - mail: one address, percent-encoded whole, so no subject, header or second
//   recipient can ride along;
// - phone: the number with its spaces removed, when only digits and
//   "+", "(", ")", "-", "." remain.
QUrl mailtoLink(const QString &address);
QUrl telLink(const QString &phone);

// Set once at start from the chosen backend address.
void setLocalBackend(bool local);
bool localBackend();

// The file the user just saved through the save step; it replaces the one before.
void setJustSaved(const QString &path);

// Tests: who receives allowed addresses instead of xdg-open (its answer says
// whether the opener started); empty restores it.
using Launcher = std::function<bool(const QUrl &url)>;
void setLauncher(Launcher launcher);

} // namespace UrlOpener
