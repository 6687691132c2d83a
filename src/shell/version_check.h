#pragma once

#include "models/app_info.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ApiService;

enum class UpdateStatus { UpToDate, UpdateAvailable, UpdateRequired };

namespace Version {

// The installed version as the application reports it (set at start from the
// build's project version); "dev" when there is none.
QString resolveLocalVersion();

// The numbers of a version text: the part before any "+" split at every ".";
// a piece that is not a whole number counts as 0 ("1.x.3" reads as 1, 0, 3).
QList<qint64> parts(const QString &version);

// Negative when a is older than b, 0 when equal, positive when newer. Only the
// first three numbers count; missing ones are 0 and any "+" build suffix is ignored.
int compareVersions(const QString &a, const QString &b);

UpdateStatus resolveUpdateStatus(const QString &installed, const VersionManifest &manifest);

} // namespace Version

// The once-per-run comparison of the installed version with the backend's
// manifest, started by the first-frame tasks. An older version than the
// oldest supported one gets the update dialog that cannot be dismissed; one
// that is only behind the latest gets the dialog with "Later".
class VersionCheck : public QObject {
    Q_OBJECT
public:
    explicit VersionCheck(ApiService &api, QObject *parent = nullptr);

    // Tests: what resolveLocalVersion would report.
    void setLocalVersion(std::function<QString()> resolve) { m_localVersion = std::move(resolve); }

    // Runs the check on the first call only, whatever its outcome; later calls
    // do nothing. finished runs once the check has ended without a dialog, or
    // when an optional dialog has closed (a required one never closes).
    void maybePrompt(std::function<void()> finished = {});
    bool hasRun() const { return m_ran; }

private:
    // A required dialog only leaves the screen with the app: whatever clears
    // the routes or opens above it (a sign-out, a shared file), it comes back
    // on top.
    void keepRequiredOnTop();

    ApiService &m_api;
    std::function<QString()> m_localVersion;
    bool m_ran = false;
    std::optional<VersionManifest> m_required;
    QString m_installed;
    QPointer<QWidget> m_requiredDialog;
    bool m_restoreQueued = false;
};
