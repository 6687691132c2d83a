#pragma once

#include <QPixmap>
#include <QString>

// The app's own icon (assets/icon/app_icon_rounded.png): beside the sources
// in a build, else where it is installed.
namespace AppIcon {

// Empty when no copy is found.
QString path();
// The picture at side x side device-independent pixels; null without a copy.
QPixmap pixmap(int side, qreal devicePixelRatio = 1.0);

} // namespace AppIcon
