/*
 * Writes dates and times as text in the app's language: a Qt pattern, often chosen by isSpanish(),
 * sets the order, and a QLocale of the same language supplies the names. Overloads that take a
 * QDateTime pass it through local() first, while those that take a QDate or QTime print it as
 * given. A caller holding an instant should therefore pass it whole, since a date cut from it
 * before the zone shift can be a day off. The language is read at each call, so a text already on
 * screen stays in the old language until it is asked for again.
 */
#include "l10n/date_text.h"

#include "core/local_zone.h"
#include "l10n/locale_controller.h"

#include <QDateTime>
#include <QLocale>

namespace {
// "aP" is the locale's own day period: "PM" in English, "p. m." in Spanish.
QString mediumDateFormat() { return isSpanish() ? QStringLiteral("d MMM yyyy") : QStringLiteral("MMM d, yyyy"); }
// H runs from 0 to 23 without padding, so five past nine is "9:05"; h stops at 12 because a day
// period follows it.
QString shortTimeFormat() { return isSpanish() ? QStringLiteral("H:mm") : QStringLiteral("h:mm aP"); }

// An invalid instant skips the conversion and comes back invalid, as does its date(), so callers
// check once, after this call.
QDateTime local(const QDateTime &instant) { return instant.isValid() ? LocalZone::toLocal(instant) : QDateTime(); }
} // namespace

QLocale DateText::locale() { return QLocale(isSpanish() ? QLocale::Spanish : QLocale::English); }

QString DateText::date(const QDate &day) {
    return day.isValid() ? locale().toString(day, mediumDateFormat()) : QString();
}

QString DateText::date(const QDateTime &instant) { return date(local(instant).date()); }

namespace {
// Expects a value already on the book's clock and converts nothing itself; dateTime() does that
// first.
QString mediumDateTime(const QDateTime &at) {
    if (!at.isValid())
        return {};
    return DateText::locale().toString(at.date(), mediumDateFormat()) + u' ' +
           DateText::locale().toString(at.time(), shortTimeFormat());
}
} // namespace

QString DateText::dateTime(const QDateTime &instant) { return mediumDateTime(local(instant)); }

QString DateText::longDate(const QDate &day) {
    if (!day.isValid())
        return {};
    // The quotes keep "de" as plain text; without them its d would be replaced by the day number.
    return locale().toString(day, isSpanish() ? QStringLiteral("dddd, d 'de' MMMM 'de' yyyy")
                                              : QStringLiteral("dddd, MMMM d, yyyy"));
}

QString DateText::weekdayDate(const QDate &day) {
    return day.isValid() ? locale().toString(day, QStringLiteral("dddd, MMM d")) : QString();
}

QString DateText::monthYear(const QDate &day) {
    if (!day.isValid())
        return {};
    return locale().toString(day, isSpanish() ? QStringLiteral("MMMM 'de' yyyy") : QStringLiteral("MMMM yyyy"));
}

QString DateText::weekdayMonthDay(const QDate &day) {
    if (!day.isValid())
        return {};
    return locale().toString(day, isSpanish() ? QStringLiteral("dddd, d 'de' MMMM") : QStringLiteral("dddd, MMMM d"));
}

QString DateText::weekdayShort(int dayOfWeek) {
    // Days outside 1 to 7 give an empty text, including the 0 that QDate::dayOfWeek() returns for
    // an invalid date.
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? locale().dayName(dayOfWeek, QLocale::ShortFormat) : QString();
}

QString DateText::monthShort(const QDate &day) {
    return day.isValid() ? locale().toString(day, QStringLiteral("MMM")) : QString();
}

QString DateText::weekdayDateTime(const QDateTime &instant) {
    const QDateTime at = local(instant);
    return at.isValid() ? locale().toString(at, QStringLiteral("dddd, MMM d, yyyy · h:mm aP")) : QString();
}

QString DateText::time(const QTime &time) {
    // Midnight is a valid QTime and prints as "12:00 AM" or "0:00"; an invalid one gives the empty
    // text.
    return time.isValid() ? locale().toString(time, shortTimeFormat()) : QString();
}

QString DateText::fullDate(const QDate &day) {
    if (!day.isValid())
        return {};
    return locale().toString(day, isSpanish() ? QStringLiteral("d 'de' MMMM 'de' yyyy") : QStringLiteral("MMMM d, yyyy"));
}

QString DateText::clockTime(const QDateTime &instant) {
    const QDateTime at = local(instant);
    return at.isValid() ? QLocale::c().toString(at.time(), QStringLiteral("h:mm AP")) : QString();
}

QString DateText::hourMinute(const QDateTime &instant) {
    const QDateTime at = local(instant);
    // HH pads the hour, so 9:05 becomes "09:05", unlike the Spanish short time.
    return at.isValid() ? QLocale::c().toString(at.time(), QStringLiteral("HH:mm")) : QString();
}

QString DateText::time(const QDateTime &instant) {
    const QDateTime at = local(instant);
    return at.isValid() ? time(at.time()) : QString();
}

QString DateText::monthDay(const QDate &day) {
    if (!day.isValid())
        return {};
    return locale().toString(day, isSpanish() ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
}

QString DateText::weekday(const QDate &day) {
    return day.isValid() ? locale().toString(day, QStringLiteral("dddd")) : QString();
}
