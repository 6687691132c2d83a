/*
 * Writes days and times with patterns fixed here, taking the month names and the AM/PM mark from
 * QLocale, so the machine's own locale plays no part. The Spanish clock is digits alone and needs
 * no locale.
 */
#include "core/voice.h"

#include <QLocale>

namespace standin {

QString Voice::longDay(const QDate &day) const {
    return english ? QLocale(QLocale::English).toString(day, QStringLiteral("MMMM d, yyyy"))
                   : QLocale(QLocale::Spanish).toString(day, QStringLiteral("d 'de' MMMM 'de' yyyy"));
}

QString Voice::mediumDay(const QDate &day) const {
    return english ? QLocale(QLocale::English).toString(day, QStringLiteral("MMM d, yyyy"))
                   : QLocale(QLocale::Spanish).toString(day, QStringLiteral("d MMM yyyy"));
}

QString Voice::clock(const QTime &time) const {
    return english ? QLocale(QLocale::English).toString(time, QStringLiteral("h:mm AP"))
                   : time.toString(QStringLiteral("HH:mm"));
}

} // namespace standin
