#pragma once

#include <QString>

class QDate;
class QDateTime;
class QTime;
class QLocale;

// Every date and time the app shows is written here, in the app's language
// (never the system's). Instants are first brought to the app's wall clock,
// the open book's zone (LocalZone), so a list and a detail never disagree
// about the day or the hour. An invalid date gives an empty text.
namespace DateText {

// The app's language as a locale, for widgets that name months and days
// themselves (a calendar).
QLocale locale();

// The medium date: "Jan 5, 2025" / "5 ene 2025".
QString date(const QDate &day);
QString date(const QDateTime &instant);
// The medium date and the short time: "Jan 5, 2025 3:05 PM" / "5 ene 2025 15:05".
QString dateTime(const QDateTime &instant);
// Weekday, day, full month and year: "Sunday, January 5, 2025" /
// "domingo, 5 de enero de 2025".
QString longDate(const QDate &day);
// Weekday, short month and day: "Sunday, Jan 5" / "domingo, ene 5".
QString weekdayDate(const QDate &day);
// Weekday, date and time: "Sunday, Jan 5, 2025 · 3:05 PM" /
// "domingo, ene 5, 2025 · 3:05 p. m.".
QString weekdayDateTime(const QDateTime &instant);
// The full month and year, for a month on view: "March 2025" / "marzo de 2025".
QString monthYear(const QDate &day);
// Weekday, full month and day: "Wednesday, March 5" / "miércoles, 5 de marzo".
QString weekdayMonthDay(const QDate &day);
// A weekday's abbreviated name (1 Monday … 7 Sunday): "Mon" / "lun".
QString weekdayShort(int dayOfWeek);
// A month's abbreviated name, as on a calendar leaf: "Mar" / "mar".
QString monthShort(const QDate &day);
// A time of day in the app's language: "6:00 PM" / "18:00".
QString time(const QTime &time);
// The full date without the weekday: "March 10, 2025" / "10 de marzo de 2025".
QString fullDate(const QDate &day);
// The 12-hour time in its English form whatever the language: "3:05 PM".
QString clockTime(const QDateTime &instant);
// Hours and minutes on a 24-hour clock in both languages: "15:45".
QString hourMinute(const QDateTime &instant);
// The language's short time of an instant on the local clock: "3:45 PM" / "15:45".
QString time(const QDateTime &instant);
// Short month and day: "Mar 5" / "5 mar".
QString monthDay(const QDate &day);
// The weekday's full name: "Wednesday" / "miércoles".
QString weekday(const QDate &day);

} // namespace DateText
