/*
 * Looks through a short list of folders for the icon file and scales the first copy found to the
 * screen's real pixels.
 */
#include "ui/app_icon.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace AppIcon {

namespace {
constexpr const char *kAppIconFile = "/icon/app_icon_rounded.png";
}

QString path() {
    QStringList folders;
#ifdef TARVIK_ASSETS_DIR
    folders << QStringLiteral(TARVIK_ASSETS_DIR);
#endif
#ifdef TARVIK_INSTALLED_ASSETS_DIR
    folders << QStringLiteral(TARVIK_INSTALLED_ASSETS_DIR);
#endif
    // The program's folder is known only once an application object exists.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tarvik");
    for (const QString &folder : folders) {
        const QString file = folder + QLatin1String(kAppIconFile);
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

QPixmap pixmap(int side, qreal devicePixelRatio) {
    const QString file = path();
    if (file.isEmpty())
        return {};
    QPixmap picture(file);
    if (picture.isNull())
        return {};
    // Side 24 at ratio 1.5 gives 36 real pixels; setting the ratio on the result makes it measure
    // 24 again when drawn.
    const int pixels = qRound(side * devicePixelRatio);
    picture = picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

} // namespace AppIcon
