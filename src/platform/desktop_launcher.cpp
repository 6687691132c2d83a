#include "platform/desktop_launcher.h"

#include <QProcess>

namespace DesktopLauncher {
namespace {
Runner &runner() {
    static Runner r;
    return r;
}
} // namespace

bool run(const QString &program, const QStringList &arguments) {
    if (const Runner &r = runner())
        return r(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void setRunner(Runner r) { runner() = std::move(r); }

} // namespace DesktopLauncher
