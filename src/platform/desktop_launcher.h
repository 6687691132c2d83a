#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starts the desktop's helper programs (xdg-open, xdg-email). The program and
// each argument go to the process as they are, never through a shell, so no
// text in an argument (a message, a file name, an address) can become a
// command or another option's value.
namespace DesktopLauncher {

// Whether the program could be started; what it then does is its own affair.
bool run(const QString &program, const QStringList &arguments);

// Tests: who receives the program and its arguments instead of the system;
// an empty runner restores the system.
using Runner = std::function<bool(const QString &program, const QStringList &arguments)>;
void setRunner(Runner runner);

} // namespace DesktopLauncher
