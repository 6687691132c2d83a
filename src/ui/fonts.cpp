#include "ui/fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {

const QString kAppFamily = QStringLiteral("Plus Jakarta Sans");
const QString kIconFamily = QStringLiteral("Material Icons");
const QString kIconFontPath =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

bool s_loaded = false;
bool s_appFont = false;
bool s_iconFont = false;

QStringList fontFolders() {
    QStringList folders;
#ifdef TARVIK_ASSETS_DIR
    folders << QStringLiteral(TARVIK_ASSETS_DIR "/fonts");
#endif
#ifdef TARVIK_INSTALLED_ASSETS_DIR
    folders << QStringLiteral(TARVIK_INSTALLED_ASSETS_DIR "/fonts");
#endif
    folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tarvik/fonts");
    return folders;
}

bool familyKnown(const QString &family) { return QFontDatabase::families().contains(family); }

} // namespace

void loadAppFonts() {
    if (s_loaded)
        return;
    s_loaded = true;
    for (const QString &folder : fontFolders()) {
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("PlusJakartaSans_*.ttf")}, QDir::Files);
        for (const QString &file : files)
            s_appFont |= QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0;
        if (s_appFont)
            break;
    }
    s_appFont = s_appFont || familyKnown(kAppFamily);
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
