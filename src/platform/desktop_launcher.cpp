#include "platform/desktop_launcher.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>

namespace DesktopLauncher {
namespace {
Runner &runner() {
    static Runner r;
    return r;
}

constexpr int kStartWaitMs = 5000;
} // namespace

bool run(const QString &program, const QStringList &arguments, QObject *context, std::function<void()> failed) {
    const QPointer<QObject> guard(context);
    const bool bound = context != nullptr;
    auto fail = [guard, bound, failed] {
        if (failed && (!bound || guard))
            failed();
    };
    if (const Runner &r = runner()) {
        const bool started = r(program, arguments);
        if (!started)
            fail();
        return started;
    }
    // Not detached: its exit status is the only word the helper gives when
    // nothing opened. A helper still running when the app quits is left
    // running (the process object is never destroyed under it), since it may
    // be the viewer itself.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(kStartWaitMs)) {
        delete process;
        fail();
        return false;
    }
    QElapsedTimer age;
    age.start();
    QObject::connect(process, &QProcess::finished, process, [process, age, fail](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && age.elapsed() < kFailureWindowMs)
            fail();
        process->deleteLater();
    });
    return true;
}

void setRunner(Runner r) { runner() = std::move(r); }

} // namespace DesktopLauncher
