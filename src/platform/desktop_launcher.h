#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Starts the desktop's helper programs (xdg-open, xdg-email). The program and
// each argument go to the process as they are, never through a shell, so no
// text in an argument (a message, a file name, an address) can become a
// command or another option's value.
namespace DesktopLauncher {

// Starts the program; true when it could be started. `failed` runs once when
// it could not, or when it ends with an error soon after (the helpers' way of
// saying that nothing on the desktop takes the file or address); never once
// `context` (when given) is gone. A helper that is still running after a
// while has handed the address on, and what becomes of it is its own affair.
bool run(const QString &program, const QStringList &arguments, QObject *context = nullptr,
         std::function<void()> failed = {});

// How long a helper's error still counts as "could not open".
inline constexpr int kFailureWindowMs = 30000;

// Tests: who receives the program and its arguments instead of the system;
// its answer says whether the program started. An empty runner restores the
// system.
using Runner = std::function<bool(const QString &program, const QStringList &arguments)>;
void setRunner(Runner runner);

} // namespace DesktopLauncher
