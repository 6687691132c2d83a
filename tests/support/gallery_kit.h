#pragma once

#include <QStringList>

class QWidget;

// Pages that show one control of the kit in each of its variants, for the
// gallery. The names are the pictures' names ("kit_switch" ...).
namespace Gallery {

QStringList kitWidgetNames();
// A page of the named control's variants; the caller takes ownership.
QWidget *kitWidgetPage(const QString &name);

} // namespace Gallery
