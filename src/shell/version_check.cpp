/*
 * Compares the running version with the backend's manifest once per run and opens the update
 * dialog when it is behind. The question to the backend is asynchronous, so the decision and the
 * dialog both happen in its callback. For a required update the callback also stores the manifest
 * and installed version, and from then on each route change queues a pass that puts the dialog
 * back on top.
 */
#include "shell/version_check.h"

#include "api/api_service.h"
#include "shell/update_available_dialog.h"
#include "ui/navigator.h"

#include <QCoreApplication>

namespace Version {

QString resolveLocalVersion() {
    const QString version = QCoreApplication::applicationVersion().trimmed();
    return version.isEmpty() ? QStringLiteral("dev") : version;
}

QList<qint64> parts(const QString &version) {
    const QString numbers = version.section(u'+', 0, 0);
    QList<qint64> out;
    for (const QString &piece : numbers.split(u'.')) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        out.append(ok ? n : 0);
    }
    return out;
}

// Compared as numbers, not text: 1.10.0 against 1.9.3 differs at the second place, 10 against 9,
// and gives 1.
int compareVersions(const QString &a, const QString &b) {
    const QList<qint64> pa = parts(a);
    const QList<qint64> pb = parts(b);
    for (int i = 0; i < 3; ++i) {
        const qint64 x = pa.value(i, 0);
        const qint64 y = pb.value(i, 0);
        // The sign only: a difference of two 64-bit numbers can overflow.
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

UpdateStatus resolveUpdateStatus(const QString &installed, const VersionManifest &manifest) {
    // The minimum is tested first: with 1.4.0 installed, 1.5.0 the minimum and 2.0.0 the latest,
    // the other order would offer a dismissible dialog.
    if (compareVersions(installed, manifest.minSupported) < 0)
        return UpdateStatus::UpdateRequired;
    if (compareVersions(installed, manifest.latest) < 0)
        return UpdateStatus::UpdateAvailable;
    return UpdateStatus::UpToDate;
}

} // namespace Version

VersionCheck::VersionCheck(ApiService &api, QObject *parent)
    : QObject(parent), m_api(api), m_localVersion(&Version::resolveLocalVersion) {}

void VersionCheck::maybePrompt(std::function<void()> finished) {
    if (m_ran)
        return;
    // Set before anything can fail: a failed check is not retried in this run.
    m_ran = true;
    auto done = [finished] {
        if (finished)
            finished();
    };
    const QString installed = m_localVersion ? m_localVersion() : QStringLiteral("dev");
    // "dev" would read as 0.0.0 and fall below any real minimum, so it ends the check before the
    // backend is asked.
    if (installed == QLatin1String("dev")) {
        done();
        return;
    }
    m_api.checkVersion(this, [this, installed, done](Result<std::optional<VersionManifest>> answer) {
        if (!answer.ok() || !answer.value()) {
            done();
            return;
        }
        const VersionManifest &manifest = **answer;
        const UpdateStatus status = Version::resolveUpdateStatus(installed, manifest);
        Navigator *navigator = Navigator::root();
        if (status == UpdateStatus::UpToDate || !navigator || !navigator->isVisible()) {
            done();
            return;
        }
        if (status == UpdateStatus::UpdateAvailable) {
            UpdateAvailableDialog::open(navigator, installed, manifest, false, done);
            return;
        }
        m_required = manifest;
        m_installed = installed;
        m_requiredDialog = UpdateAvailableDialog::open(navigator, installed, manifest, true);
        connect(navigator, &Navigator::routesChanged, this, [this] {
            // Deferred: the routes may still be changing (a replaceAll emits
            // before its callbacks run).
            if (m_restoreQueued)
                return;
            m_restoreQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the call, so route changes made while restoring can queue
                    // another pass.
                    m_restoreQueued = false;
                    keepRequiredOnTop();
                },
                Qt::QueuedConnection);
        });
    });
}

void VersionCheck::keepRequiredOnTop() {
    Navigator *navigator = Navigator::root();
    if (!m_required || !navigator)
        return;
    // That further pass ends here once the dialog is on top. A covered dialog is removed and
    // opened anew; a destroyed one reads as null and is just opened.
    if (m_requiredDialog && navigator->topRoute() == m_requiredDialog)
        return;
    if (m_requiredDialog)
        navigator->removeRoute(m_requiredDialog);
    m_requiredDialog = UpdateAvailableDialog::open(navigator, m_installed, *m_required, true);
}
