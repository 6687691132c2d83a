#include "core/iso_time.h"

#include "core/local_zone.h"

#include <QHash>
#include <QPair>
#include <QTimeZone>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The text's unit at pos as UTF-16; a byte of UTF-8 beyond ASCII stays
// beyond it, so it matches none of the ASCII marks an instant is made of.
char16_t unitAt(QStringView s, qsizetype pos) { return s[pos].unicode(); }
char16_t unitAt(std::string_view s, qsizetype pos) { return static_cast<unsigned char>(s[size_t(pos)]); }
qsizetype sizeOf(QStringView s) { return s.size(); }
qsizetype sizeOf(std::string_view s) { return qsizetype(s.size()); }

// Reads exactly n digits at pos; -1 when they are not all digits.
template <typename View>
int digits(View s, qsizetype pos, int n) {
    if (pos + n > sizeOf(s))
        return -1;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = unitAt(s, pos + i);
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The text as UTF-16 (QStringView) or as the UTF-8 bytes of an answer, read
// where they lie rather than widened first.
template <typename View>
std::optional<IsoParts> partsOf(View text) {
    const qsizetype size = sizeOf(text);
    const auto s = [text](qsizetype pos) { return unitAt(text, pos); };
    IsoParts p;
    const int year = digits(text, 0, 4);
    if (year < 0 || size < 10 || s(4) != u'-' || s(7) != u'-')
        return std::nullopt;
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    p.date = QDate(year, month, day);
    if (!p.date.isValid())
        return std::nullopt;
    if (size == 10)
        return p;

    if (s(10) != u'T' && s(10) != u't' && s(10) != u' ')
        return std::nullopt;
    const int hour = digits(text, 11, 2);
    if (hour < 0 || size < 16 || s(13) != u':')
        return std::nullopt;
    const int minute = digits(text, 14, 2);
    if (minute < 0 || hour > 23 || minute > 59)
        return std::nullopt;
    qsizetype pos = 16;
    int second = 0;
    int msec = 0;
    if (pos < size && s(pos) == u':') {
        second = digits(text, pos + 1, 2);
        if (second < 0 || second > 59)
            return std::nullopt;
        pos += 3;
        if (pos < size && (s(pos) == u'.' || s(pos) == u',')) {
            ++pos;
            const qsizetype start = pos;
            int scale = 100;
            while (pos < size && s(pos) >= u'0' && s(pos) <= u'9') {
                msec += (s(pos) - u'0') * scale;
                scale /= 10;
                ++pos;
            }
            if (pos == start)
                return std::nullopt;
        }
    }
    p.time = QTime(hour, minute, second, msec);
    p.hasTime = true;

    if (pos == size)
        return p;
    if (s(pos) == u'Z' || s(pos) == u'z') {
        if (pos + 1 != size)
            return std::nullopt;
        p.offsetSecs = 0;
        return p;
    }
    if (s(pos) != u'+' && s(pos) != u'-')
        return std::nullopt;
    const int sign = s(pos) == u'-' ? -1 : 1;
    const int oh = digits(text, pos + 1, 2);
    if (oh < 0 || oh > 23)
        return std::nullopt;
    pos += 3;
    int om = 0;
    if (pos < size) {
        if (s(pos) == u':')
            ++pos;
        om = digits(text, pos, 2);
        if (om < 0 || om > 59 || pos + 2 != size)
            return std::nullopt;
    }
    p.offsetSecs = sign * (oh * 3600 + om * 60);
    return p;
}

} // namespace

std::optional<IsoParts> parseIsoParts(QStringView text) { return partsOf(text); }

namespace {

// The same in a named zone: its first hour where it skips midnight, and a
// time in a gap read with the offset before it.
QDateTime zoneWallClock(const QDate &date, const QTime &time, const QTimeZone &zone) {
    if (time == QTime(0, 0))
        return date.startOfDay(zone);
    const QDateTime dt(date, time, zone);
    if (dt.isValid())
        return dt;
    const int before = zone.offsetFromUtc(QDateTime(date.addDays(-1), QTime(12, 0), zone));
    return QDateTime(date, time, QTimeZone(before));
}

QDateTime wallClockInstant(const QDate &date, const QTime &time) {
    // The open book's wall clock, when the app keeps one, as LocalZone writes it.
    if (const std::optional<QTimeZone> book = LocalZone::bookZone())
        return LocalZone::toLocal(zoneWallClock(date, time, *book));
    if (time == QTime(0, 0))
        return date.startOfDay(); // some zones skip midnight itself
    QDateTime dt(date, time);
    if (dt.isValid())
        return dt;
    // Inside a spring-forward gap: read the wall clock with the offset in force
    // before the gap, which moves it forward by the gap's length.
    const int before = QDateTime(date.addDays(-1), QTime(12, 0)).offsetFromUtc();
    return QDateTime(date, time, QTimeZone(before)).toLocalTime();
}

// A wall-clock time read, and the instant it names (which the local time
// would ask the C library for again).
struct WallClock {
    QDateTime local;
    qint64 utcMs = 0;
};

struct WallClockMemo {
    QByteArray tz;
    bool tzSet = false;
    quint64 generation = 0;
    QHash<QPair<qint64, int>, WallClock> read;
};

// Each reading of a local time asks the C library (or the zone database),
// which checks the zone file on disk every time; a list of thousands of dated
// records asks for the same days again and again. What was read stays for as
// long as the zone is the one it was read in: the same TZ, and no change
// LocalZone has seen since (the book's zone included).
const WallClock &wallClock(const QDate &date, const QTime &time) {
    constexpr qsizetype kMemoLimit = 4096;
    thread_local WallClockMemo memo;
    const char *tz = std::getenv("TZ");
    const quint64 generation = LocalZone::generation();
    if (memo.generation != generation || memo.tzSet != (tz != nullptr) || (tz && memo.tz != tz)) {
        memo.read.clear();
        memo.generation = generation;
        memo.tzSet = tz != nullptr;
        memo.tz = tz ? QByteArray(tz) : QByteArray();
    }
    const QPair<qint64, int> key(date.toJulianDay(), time.msecsSinceStartOfDay());
    if (const auto it = memo.read.constFind(key); it != memo.read.constEnd())
        return *it;
    if (memo.read.size() >= kMemoLimit)
        memo.read.clear();
    const QDateTime local = wallClockInstant(date, time);
    return *memo.read.insert(key, WallClock{local, local.toMSecsSinceEpoch()});
}

} // namespace

QDateTime localDateTime(const QDate &date, const QTime &time) { return wallClock(date, time).local; }

namespace {

// The instant a text with a zone names, in milliseconds since the epoch: a
// list of thousands of records reads one each, and QDateTime's own way
// there builds and converts two values for every one.
qint64 utcMSecsOf(const IsoParts &p) {
    constexpr qint64 kEpochJulianDay = 2440588;
    constexpr qint64 kMSecsPerDay = 86'400'000;
    return (p.date.toJulianDay() - kEpochJulianDay) * kMSecsPerDay + p.time.msecsSinceStartOfDay() -
           qint64(*p.offsetSecs) * 1000;
}

std::optional<QDateTime> instantOf(const std::optional<IsoParts> &p) {
    if (!p)
        return std::nullopt;
    if (p->offsetSecs)
        return QDateTime::fromMSecsSinceEpoch(utcMSecsOf(*p), Qt::UTC);
    return localDateTime(p->date, p->time);
}

std::optional<QDateTime> localOf(const std::optional<IsoParts> &p) {
    if (!p)
        return std::nullopt;
    if (p->offsetSecs)
        return LocalZone::atUtcMSecs(utcMSecsOf(*p));
    const WallClock &read = wallClock(p->date, p->time);
    if (!read.local.isValid())
        return read.local;
    return LocalZone::atUtcMSecs(read.utcMs);
}

} // namespace

namespace {

// The form the server writes every instant in: "0" for a digit, any other
// byte itself.
constexpr std::string_view kServerForm = "0000-00-00T00:00:00.000Z";

// Of its 8 bytes from `from`: the bytes that are digits (all bits set).
constexpr quint64 serverFormDigits(size_t from) {
    quint64 mask = 0;
    for (size_t i = 0; i < 8; ++i)
        if (kServerForm[from + i] == '0')
            mask |= quint64(0xFF) << (8 * i);
    return mask;
}

// Of its 8 bytes from `from`: the other bytes, as they must be.
constexpr quint64 serverFormMarks(size_t from) {
    quint64 marks = 0;
    for (size_t i = 0; i < 8; ++i)
        if (kServerForm[from + i] != '0')
            marks |= quint64(static_cast<unsigned char>(kServerForm[from + i])) << (8 * i);
    return marks;
}

// Whether 8 bytes (in memory order) have the form's marks and digits where
// its digits are: a digit is 0x30 to 0x39, so its high half is 3 and adding
// 6 keeps it 3 (no byte carries into the next while the first test holds).
template <size_t from>
bool hasServerForm(quint64 bytes) {
    constexpr quint64 kHigh = 0xF0F0F0F0F0F0F0F0;
    constexpr quint64 kThrees = 0x3030303030303030;
    constexpr quint64 kSixes = 0x0606060606060606;
    constexpr quint64 digits = serverFormDigits(from);
    constexpr quint64 marks = serverFormMarks(from);
    return (bytes & ~digits) == marks && (bytes & digits & kHigh) == (digits & kThrees) &&
           ((bytes + (digits & kSixes)) & digits & kHigh) == (digits & kThrees);
}

// The form the server writes every instant in, "2024-05-01T12:30:00.000Z",
// read straight to milliseconds since the epoch; nothing for any other text,
// which partsOf() reads (to the same instant where both read it). A list of
// thousands of records reads one such instant each, and building a QDate and
// a QTime for each costs more than the rest of its reading.
std::optional<qint64> serverFormUtcMSecs(std::string_view s) {
    static_assert(kServerForm.size() == 24 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    if (s.size() != kServerForm.size())
        return std::nullopt;
    quint64 words[3];
    std::memcpy(words, s.data(), sizeof(words));
    if (!hasServerForm<0>(words[0]) || !hasServerForm<8>(words[1]) || !hasServerForm<16>(words[2]))
        return std::nullopt;
    const auto d = [s](size_t i) { return int(s[i] - '0'); };
    const int year = d(0) * 1000 + d(1) * 100 + d(2) * 10 + d(3);
    const int month = d(5) * 10 + d(6);
    const int day = d(8) * 10 + d(9);
    const int hour = d(11) * 10 + d(12);
    const int minute = d(14) * 10 + d(15);
    const int second = d(17) * 10 + d(18);
    const int msec = d(20) * 100 + d(21) * 10 + d(22);
    // Year 0 is no year of the calendar QDate keeps: partsOf() refuses it.
    if (year == 0 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > kMonthDays[month - 1] + (month == 2 && leap))
        return std::nullopt;
    // Days since 1970-01-01 on the proleptic Gregorian calendar, as QDate
    // counts them: years taken from March, so a leap day ends its year.
    const int y = year - (month <= 2);
    const int era = y / 400; // y >= 0 here
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const qint64 days = qint64(era) * 146097 + dayOfEra - 719468;
    return days * 86'400'000 + ((hour * 60 + minute) * 60 + second) * qint64(1000) + msec;
}

} // namespace

std::optional<QDateTime> parseIsoInstant(QStringView text) { return instantOf(partsOf(text)); }
std::optional<QDateTime> parseIsoInstant(std::string_view utf8) {
    if (const std::optional<qint64> ms = serverFormUtcMSecs(utf8))
        return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    return instantOf(partsOf(utf8));
}
std::optional<QDateTime> parseIsoLocal(QStringView text) { return localOf(partsOf(text)); }
std::optional<QDateTime> parseIsoLocal(std::string_view utf8) {
    if (const std::optional<qint64> ms = serverFormUtcMSecs(utf8))
        return LocalZone::atUtcMSecs(*ms);
    return localOf(partsOf(utf8));
}

QString dayText(const QDate &date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString utcInstantText(const QDateTime &instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

std::optional<QDate> parseDayText(QStringView text) {
    if (text.size() < 10)
        return std::nullopt;
    const auto p = parseIsoParts(text.left(10));
    if (!p)
        return std::nullopt;
    return p->date;
}
