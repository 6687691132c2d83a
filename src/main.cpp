#include "api/api_service.h"
#include "api/config.h"
#include "api/session.h"
#include "app/app_routes.h"
#include "core/preferences.h"
#include "core/private_files.h"
#include "core/scratch_folder.h"
#include "platform/share_channel.h"
#include "platform/url_opener.h"
#include "shell/api_place_lookups.h"
#include "shell/app_lock.h"
#include "shell/outbox.h"
#include "shell/shared_intake.h"
#include "shell/start_notices.h"
#include "shell/start_up.h"
#include "shell/tarvik_app.h"
#include "shell/version_check.h"
#include "shell/window_placement.h"
#include "ui/app_icon.h"
#include "ui/fonts.h"
#include "ui/image_cache.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {
// Resident memory of this process in kB, from the kernel's own account.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The icon is a 512-pixel picture: decoding it, the image readers it wakes and
// the megabyte the window's icon property carries to the X server are about a
// seventh of the app's work before its first frame, so the window takes it
// once that frame is drawn.
void setAppIcon() { QApplication::setWindowIcon(QIcon(AppIcon::path())); }
} // namespace

int main(int argc, char **argv) {
    QElapsedTimer clock;
    clock.start();
    prepareFonts();
    QApplication app(argc, argv);
    const config::BackendChoice backend = config::chooseBackend(
        app.arguments(), qEnvironmentVariableIsSet("TARVIK_BACKEND")
                             ? std::optional<QString>(qEnvironmentVariable("TARVIK_BACKEND"))
                             : std::nullopt);
    // One instance per user: a second launch hands what it was given to the
    // running one (which comes to the front) and leaves before building anything.
    const QList<SharedItem> launchItems = SharedItems::fromArguments(backend.rest.mid(1), QDir::currentPath());
    ShareChannel shareChannel;
    if (shareChannel.claim(launchItems) == ShareChannel::Claim::HandedOver)
        return 0;
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationVersion(QStringLiteral(TARVIK_APP_VERSION));
    // Every call carries the token: an address that would expose it is refused
    // before anything is sent, in the language the user last chose.
    if (!backend.check.ok()) {
        setAppIcon();
        return StartNotices::refuseBackend(
            backend, Preferences::shared().string(QStringLiteral("auth_locale")).value_or(QStringLiteral("es")));
    }
    // Qt's font database is filled on the font thread meanwhile: all up to
    // loadAppFonts() below needs no font.
    readFontsAside();
    config::setBackendBaseUrl(backend.check.origin);
    UrlOpener::setLocalBackend(config::isLoopbackHost(QUrl(backend.check.origin).host()));
    // Copies handed to other programs in an earlier run have served.
    PrivateFiles::clearDownloads();
    // Before anything writes there: the first use empties what a killed run left.
    ScratchFolder::path();
    // The one client and its session, handed to every screen from here.
    ApiService &api = ApiService::instance();
    Session &session = api.session();
    // Backend pictures (logos, photos) are fetched with the session's headers, sent only to the backend.
    ImageCache::shared().setBackend(config::backendBaseUrl(), [&session] { return session.authHeaders(); });
    // Address fields (an event's place, a delivery, the shop's location) ask the backend.
    PlaceLookups::shared() = apiPlaceLookups(api);
    registerAppRoutes(api, session);

    // For start-up measurements: report and leave once the first frame is drawn.
    const bool exitAfterFirstFrame = qEnvironmentVariableIsSet("TARVIK_EXIT_AFTER_FIRST_FRAME");
    TarvikApp *root = nullptr;
    registerShareIntake(api, session, SharedIntake::instance());
    QObject::connect(&shareChannel, &ShareChannel::received, &SharedIntake::instance(),
                     [&root](const QList<SharedItem> &items) {
                         if (root) {
                             root->setWindowState(root->windowState() & ~Qt::WindowMinimized);
                             root->show();
                             root->raise();
                             root->activateWindow();
                         }
                         SharedIntake::instance().deliver(items);
                     });
    VersionCheck versionCheck(api);
    // The fonts wait for the font matching and Qt's font database, prepared
    // on another thread; all above needs neither and runs meanwhile.
    loadAppFonts();
    Theme::instance().install(&app);
    StartUp::run({api, AppLock::instance(), Outbox::instance()}, [&] {
        // Placed and shown before its first screen is built: the X server
        // maps the window while the screen is made, and the first frame,
        // painted once both are done, is the whole screen.
        root = new TarvikApp(api, session, [](TarvikApp *window) {
            WindowPlacement::restore(window, Preferences::shared());
            window->show();
        });
        WindowPlacement::keep(root, Preferences::shared());
        SharedIntake::instance().acceptDrops(root);
        // After everything else the first frame starts (the screens' refreshes go out first).
        QObject::connect(root, &TarvikApp::firstFrameShown, root, [] { QTimer::singleShot(0, &setAppIcon); });
        // The update check goes first; the share intake does not wait for it.
        QObject::connect(root, &TarvikApp::firstFrameShown, root, [&versionCheck] { versionCheck.maybePrompt(); });
        QObject::connect(root, &TarvikApp::firstFrameShown, root,
                         [&launchItems] { SharedIntake::instance().start(launchItems); });
        QObject::connect(root, &TarvikApp::firstFrameShown, root,
                         [] { StartNotices::showStoreNotice(Preferences::shared()); });
        QObject::connect(root, &TarvikApp::firstFrameShown, root, [&clock, exitAfterFirstFrame] {
            if (!exitAfterFirstFrame)
                return;
            std::printf("first_frame_ms=%lld rss_kb=%lld\n", static_cast<long long>(clock.elapsed()),
                        static_cast<long long>(residentKb()));
            std::fflush(stdout);
            QApplication::exit(0);
        });
    });
    const int code = app.exec();
    delete root;
    ScratchFolder::clear();
    return code;
}
