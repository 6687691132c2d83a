#include "ui/fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString kAppFamily = QStringLiteral("Plus Jakarta Sans");
const QString kIconFamily = QStringLiteral("Material Icons");
const QString kIconFontPath = QStringLiteral(
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

bool s_loaded = false;
bool s_appFont = false;
bool s_iconFont = false;

const QStringList kAppFontFiles{QStringLiteral("PlusJakartaSans_*.ttf")};
// Every folder of the app's faces holds this one.
const QString kRegularFace = QStringLiteral("PlusJakartaSans_400Regular.ttf");

QString binaryFolder() {
    // Also asked before the application object exists.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QStringList fontFolders() {
    QStringList folders;
#ifdef TARVIK_ASSETS_DIR
    folders << QStringLiteral(TARVIK_ASSETS_DIR "/fonts");
#endif
#ifdef TARVIK_INSTALLED_ASSETS_DIR
    folders << QStringLiteral(TARVIK_INSTALLED_ASSETS_DIR "/fonts");
#endif
    folders << binaryFolder() + QStringLiteral("/../share/tarvik/fonts");
    return folders;
}

// The first folder that holds the app's faces, or none.
QString appFontFolder() {
    for (const QString &folder : fontFolders())
        if (QFileInfo::exists(folder + u'/' + kRegularFace))
            return QDir(folder).absolutePath();
    return {};
}

bool familyKnown(const QString &family) { return QFontDatabase::families().contains(family); }

// Reading the font configuration takes about as long as connecting to the
// display, and nothing touches fonts before loadAppFonts(): both run at once.
// Once the application object exists the same thread may also fill Qt's font
// database (which needs that object), while the caller sets up what needs no
// font; whoever waits first without that says the thread is done.
struct Preparation {
    enum class Then { Undecided, ReadFonts, Leave };
    bool started = false;
    std::thread worker;
    std::mutex lock;
    std::condition_variable decided;
    Then then = Then::Undecided;

    void decide(Then next) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (then == Then::Undecided)
                then = next;
        }
        decided.notify_one();
    }
    Then awaitDecision() {
        std::unique_lock<std::mutex> guard(lock);
        decided.wait(guard, [this] { return then != Then::Undecided; });
        return then;
    }
    void wait() {
        decide(Then::Leave);
        if (worker.joinable())
            worker.join();
    }
    ~Preparation() { wait(); }
};

Preparation &preparation() {
    static Preparation p;
    return p;
}

void setUpFontMatching(const QString &folder) {
    QString rules = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                   "<fontconfig>\n");
    if (!folder.isEmpty())
        rules += QStringLiteral("<dir>%1</dir>\n").arg(folder.toHtmlEscaped());
    rules += QStringLiteral("<selectfont><rejectfont><glob>*.woff</glob><glob>*.woff2</glob></rejectfont></selectfont>\n"
                            "</fontconfig>\n");
    // The system's configuration first, then these rules; on any failure the
    // system's own set-up stays, as without this call.
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rules.toUtf8().constData()), FcTrue) &&
        FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);
    FcConfigDestroy(config);
}

// The worker: the font matching first, then, when asked, Qt's font database
// from it (the families of every system font and the app's own).
void prepare(const QString &folder) {
    setUpFontMatching(folder);
    if (preparation().awaitDecision() == Preparation::Then::ReadFonts)
        QFontDatabase::families();
}

} // namespace

void prepareFonts() {
    Preparation &p = preparation();
    if (!p.started) {
        p.started = true;
        p.worker = std::thread(prepare, appFontFolder());
    }
}

void readFontsAside() { preparation().decide(Preparation::Then::ReadFonts); }

void loadAppFonts() {
    if (s_loaded)
        return;
    s_loaded = true;
    preparation().wait();
    // Already among the system's fonts when prepareFonts() ran.
    s_appFont = familyKnown(kAppFamily);
    if (!s_appFont) {
        if (const QString folder = appFontFolder(); !folder.isEmpty()) {
            const QDir dir(folder);
            for (const QString &file : dir.entryList(kAppFontFiles, QDir::Files))
                s_appFont |= QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0;
        }
    }
    s_iconFont = familyKnown(kIconFamily) || QFontDatabase::addApplicationFont(kIconFontPath) >= 0;
}

QString appFontFamily() {
    loadAppFonts();
    return s_appFont ? kAppFamily : QGuiApplication::font().family();
}

bool appFontLoaded() {
    loadAppFonts();
    return s_appFont;
}

QString iconFontFamily() { return kIconFamily; }

bool iconFontLoaded() {
    loadAppFonts();
    return s_iconFont;
}
