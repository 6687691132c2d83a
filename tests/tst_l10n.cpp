// Language switching, plural texts, dates, the legal links and the words of the shown texts.
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/local_zone.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "l10n/legal_content.h"
#include "l10n/locale_controller.h"
#include "l10n/qt_texts.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace {
struct Literal {
    QString file;
    int line = 0;
    QString text;
};

// The string literals of a C++ source, adjacent ones joined as the compiler
// joins them; comments and character literals skipped. Escapes are kept as
// written, which is enough to read words.
QList<Literal> literalsOf(const QString &file, const QString &code) {
    QList<Literal> out;
    bool joinNext = false;
    int line = 1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'\n') {
            ++line;
            continue;
        }
        if (c.isSpace())
            continue;
        if (c == u'/' && i + 1 < code.size() && code[i + 1] == u'/') {
            while (i < code.size() && code[i] != u'\n')
                ++i;
            --i;
            continue;
        }
        if (c == u'/' && i + 1 < code.size() && code[i + 1] == u'*') {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            line += int(code.mid(i, (end < 0 ? code.size() : end) - i).count(u'\n'));
            i = end < 0 ? code.size() : end + 1;
            continue;
        }
        if (c == u'\'' && i > 0 && code[i - 1].isDigit())
            continue; // a digit separator: 60'000
        if (c == u'\'') {
            for (++i; i < code.size() && code[i] != u'\''; ++i)
                if (code[i] == u'\\')
                    ++i;
            joinNext = false;
            continue;
        }
        if (c == u'"') {
            const int startLine = line;
            QString text;
            for (++i; i < code.size() && code[i] != u'"'; ++i) {
                if (code[i] == u'\\')
                    text += code[i++];
                if (i < code.size())
                    text += code[i];
            }
            if (joinNext && !out.isEmpty())
                out.last().text += text;
            else
                out.append({file, startLine, text});
            joinNext = true;
            continue;
        }
        // A literal's own wrapper (QStringLiteral, u"", tr2's comma) ends the joining
        // only when something other than a closing bracket comes between.
        if (c != u')')
            joinNext = false;
    }
    return out;
}

QList<Literal> shownTexts() {
    QList<Literal> out;
    QDirIterator it(QStringLiteral(TARVIK_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    // Keys, object names and icon names are not shown.
    static const QRegularExpression name(QStringLiteral("^[a-z][A-Za-z0-9_]*$"));
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (Literal &l : literalsOf(path, QString::fromUtf8(f.readAll())))
            if (!name.match(l.text).hasMatch())
                out.append(std::move(l));
    }
    return out;
}
} // namespace

class TestL10n : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { LocaleController::instance().setCode(QStringLiteral("es")); }

    // Spanish at start; only a real change tells the listeners, once.
    void switching() {
        auto &controller = LocaleController::instance();
        QCOMPARE(controller.code(), QStringLiteral("es"));
        QSignalSpy spy(&controller, &LocaleController::changed);
        controller.setCode(QStringLiteral("es"));
        QCOMPARE(spy.count(), 0);
        controller.setCode(QStringLiteral("en"));
        controller.setCode(QStringLiteral("en"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(tr2(QStringLiteral("Hola"), QStringLiteral("Hi")), QStringLiteral("Hi"));
        QCOMPARE(AppLocalizations::current().currency(), QStringLiteral("Currency"));
        controller.setCode(QStringLiteral("es"));
        QCOMPARE(tr2(QStringLiteral("Hola"), QStringLiteral("Hi")), QStringLiteral("Hola"));
        QCOMPARE(AppLocalizations::current().currency(), QStringLiteral("Moneda"));
    }

    // A language the app does not speak is kept but shows English.
    void unsupportedCodeShowsEnglish() {
        LocaleController::instance().setCode(QStringLiteral("fr"));
        QCOMPARE(LocaleController::instance().code(), QStringLiteral("fr"));
        QCOMPARE(tr2(QStringLiteral("Sí"), QStringLiteral("Yes")), QStringLiteral("Yes"));
        QCOMPARE(AppLocalizations::current().localeName(), QStringLiteral("en"));
    }

    // onLanguageChange runs at once and after each change, and stops with its owner.
    void languageListeners() {
        int runs = 0;
        {
            QObject owner;
            onLanguageChange(&owner, [&runs] { ++runs; });
            QCOMPARE(runs, 1);
            LocaleController::instance().setCode(QStringLiteral("en"));
            QCOMPARE(runs, 2);
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(runs, 2);
    }

    // Only "en" and "es" have a localisation object.
    void lookup() {
        QCOMPARE(lookupAppLocalizations(QStringLiteral("en"))->localeName(), QStringLiteral("en"));
        QCOMPARE(lookupAppLocalizations(QStringLiteral("es"))->localeName(), QStringLiteral("es"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, lookupAppLocalizations(QStringLiteral("fr")));
    }

    // Three phrases with their own plural forms, zero special only in the first.
    void payerHistory_data() {
        QTest::addColumn<int>("paid");
        QTest::addColumn<int>("late");
        QTest::addColumn<int>("lost");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("es");
        QTest::newRow("zeros") << 0 << 0 << 0 << "No debts closed · 0 late · 0 written off"
                               << "Sin deudas cerradas · 0 con demora · 0 perdidas";
        QTest::newRow("ones") << 1 << 1 << 1 << "1 debt paid · 1 late · 1 written off"
                              << "1 deuda pagada · 1 con demora · 1 perdida";
        QTest::newRow("many") << 12 << 3 << 2 << "12 debts paid · 3 late · 2 written off"
                              << "12 deudas pagadas · 3 con demora · 2 perdidas";
    }
    void payerHistory() {
        QFETCH(int, paid);
        QFETCH(int, late);
        QFETCH(int, lost);
        QFETCH(QString, en);
        QFETCH(QString, es);
        QCOMPARE(AppLocalizationsEn().payerHistory(paid, late, lost), en);
        QCOMPARE(AppLocalizationsEs().payerHistory(paid, late, lost), es);
    }

    // Each date form in both languages, on a wall-clock time that reads the same in every zone.
    void dateTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("expected");
        const QDateTime afternoon(QDate(2025, 1, 5), QTime(15, 5));
        const QDateTime morning(QDate(2025, 9, 25), QTime(9, 5));
        QTest::newRow("medium en") << "en" << "date" << afternoon << "Jan 5, 2025";
        QTest::newRow("medium es") << "es" << "date" << afternoon << "5 ene 2025";
        QTest::newRow("medium es, September") << "es" << "date" << morning << "25 sept 2025";
        QTest::newRow("date and time en") << "en" << "dateTime" << afternoon << "Jan 5, 2025 3:05 PM";
        QTest::newRow("date and time es") << "es" << "dateTime" << afternoon << "5 ene 2025 15:05";
        QTest::newRow("date and time es, morning") << "es" << "dateTime" << morning << "25 sept 2025 9:05";
        QTest::newRow("long en") << "en" << "long" << afternoon << "Sunday, January 5, 2025";
        QTest::newRow("long es") << "es" << "long" << afternoon << "domingo, 5 de enero de 2025";
        QTest::newRow("weekday en") << "en" << "weekday" << afternoon << "Sunday, Jan 5";
        QTest::newRow("weekday es") << "es" << "weekday" << afternoon << "domingo, ene 5";
        QTest::newRow("weekday and time en") << "en" << "weekdayTime" << afternoon << "Sunday, Jan 5, 2025 · 3:05 PM";
        QTest::newRow("weekday and time es") << "es" << "weekdayTime" << afternoon
                                             << QStringLiteral("domingo, ene 5, 2025 · 3:05 p.\u00A0m.");
        QTest::newRow("clock es, English form") << "es" << "clock" << afternoon << "3:05 PM";
        QTest::newRow("clock en, morning") << "en" << "clock" << morning << "9:05 AM";
        QTest::newRow("24-hour en") << "en" << "hourMinute" << afternoon << "15:05";
        QTest::newRow("24-hour es, morning") << "es" << "hourMinute" << morning << "09:05";
        QTest::newRow("short time en") << "en" << "time" << afternoon << "3:05 PM";
        QTest::newRow("short time es") << "es" << "time" << afternoon << "15:05";
        QTest::newRow("month and day en") << "en" << "monthDay" << afternoon << "Jan 5";
        QTest::newRow("month and day es") << "es" << "monthDay" << afternoon << "5 ene";
        QTest::newRow("weekday name en") << "en" << "weekdayName" << morning << "Thursday";
        QTest::newRow("weekday name es") << "es" << "weekdayName" << morning << "jueves";
        QTest::newRow("invalid") << "es" << "dateTime" << QDateTime() << "";
        QTest::newRow("invalid month and day") << "en" << "monthDay" << QDateTime() << "";
    }
    void dateTexts() {
        QFETCH(QString, language);
        QFETCH(QString, form);
        QFETCH(QDateTime, at);
        QFETCH(QString, expected);
        LocaleController::instance().setCode(language);
        const QHash<QString, QString> texts{
            {QStringLiteral("date"), DateText::date(at.date())},
            {QStringLiteral("dateTime"), DateText::dateTime(at)},
            {QStringLiteral("long"), DateText::longDate(at.date())},
            {QStringLiteral("weekday"), DateText::weekdayDate(at.date())},
            {QStringLiteral("weekdayTime"), DateText::weekdayDateTime(at)},
            {QStringLiteral("clock"), DateText::clockTime(at)},
            {QStringLiteral("hourMinute"), DateText::hourMinute(at)},
            {QStringLiteral("time"), DateText::time(at)},
            {QStringLiteral("monthDay"), DateText::monthDay(at.date())},
            {QStringLiteral("weekdayName"), DateText::weekday(at.date())},
        };
        QCOMPARE(texts.value(form), expected);
        QCOMPARE(DateText::locale().language(), language == u"es" ? QLocale::Spanish : QLocale::English);
    }

    // An instant is shown on the local wall clock of the zone in force (this suite runs
    // under several zones): near midnight and across daylight-saving changes, its day and
    // time are those of the C library's own local time.
    void instantsOnTheLocalClock() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        for (const char *text : {"2025-01-06T02:30:00Z", "2025-01-05T23:30:00Z", "2025-03-09T06:59:00Z",
                                 "2025-03-09T07:01:00Z", "2025-04-06T02:59:00Z", "2025-04-06T03:01:00Z",
                                 "2025-09-07T04:01:00Z", "2025-11-02T05:59:00Z", "2025-11-02T06:01:00Z"}) {
            const QDateTime instant = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
            const QDateTime wall = instant.toLocalTime();
            QCOMPARE(DateText::date(instant), DateText::date(wall.date()));
            QCOMPARE(DateText::clockTime(instant), QLocale::c().toString(wall.time(), QStringLiteral("h:mm AP")));
            QCOMPARE(DateText::dateTime(instant), DateText::date(wall.date()) + u' ' +
                                                      QLocale::c().toString(wall.time(), QStringLiteral("h:mm AP")));
        }
        // And one zone named, so an instant shown in UTC cannot pass: 02:30 UTC is the
        // evening before in Lima.
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", "America/Lima");
        LocalZone::instance().check();
        const QDateTime lateUtc = QDateTime::fromString(QStringLiteral("2025-01-06T02:30:00Z"), Qt::ISODate);
        const QString shown = DateText::weekdayDateTime(lateUtc);
        if (wasSet)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        LocalZone::instance().check();
        QCOMPARE(shown, QStringLiteral("Sunday, Jan 5, 2025 · 9:30 PM"));
    }

    // A book's record is dated on the book's clock, whatever the device's zone (this suite
    // runs under several): once the book's zone is set, every form of an instant, a parsed
    // text, "now" and a wall-clock time read back agree that 03:30 UTC is still the evening
    // before in Lima. A time in a gap moves forward; an unknown zone gives the device's clock.
    void instantsOnABooksClock() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        const QDateTime instant = QDateTime::fromString(QStringLiteral("2026-03-11T03:30:00Z"), Qt::ISODate);
        const auto unset = qScopeGuard([] {
            LocalZone::setBookZone(QString());
            Clock::setFixed(std::nullopt);
        });
        LocalZone::setBookZone(QStringLiteral("America/Lima"));
        QCOMPARE(DateText::dateTime(instant), QStringLiteral("Mar 10, 2026 10:30 PM"));
        QCOMPARE(DateText::weekdayDateTime(instant), QStringLiteral("Tuesday, Mar 10, 2026 · 10:30 PM"));
        QCOMPARE(parseIsoLocal(u"2026-03-11T03:30:00Z")->date(), QDate(2026, 3, 10));
        QCOMPARE(parseIsoInstant(u"2026-03-10T22:30:00"), std::optional<QDateTime>(instant));
        QCOMPARE(localDateTime(QDate(2026, 3, 10), QTime(22, 30)), instant);
        Clock::setFixed(instant);
        QCOMPARE(Clock::todayDate(), QDate(2026, 3, 10));
        QCOMPARE(Clock::today(), QDateTime(QDate(2026, 3, 10), QTime(5, 0), Qt::UTC));
        QCOMPARE(Clock::todayIn(QStringLiteral("Asia/Tokyo")), QDate(2026, 3, 11));

        // Chicago springs forward at 2:00 on 8 March 2026: 2:30 reads as 3:30 daylight time.
        LocalZone::setBookZone(QStringLiteral("America/Chicago"));
        QCOMPARE(localDateTime(QDate(2026, 3, 8), QTime(2, 30)), QDateTime(QDate(2026, 3, 8), QTime(8, 30), Qt::UTC));
        QCOMPARE(DateText::dateTime(QDateTime(QDate(2026, 3, 1), QTime(3, 30), Qt::UTC)),
                 QStringLiteral("Feb 28, 2026 9:30 PM"));

        LocalZone::setBookZone(QStringLiteral("Nowhere/Atlantis"));
        const QDateTime wall = instant.toLocalTime();
        QCOMPARE(DateText::dateTime(instant),
                 DateText::date(wall.date()) + u' ' + QLocale::c().toString(wall.time(), QStringLiteral("h:mm AP")));
        QCOMPARE(Clock::todayDate(), wall.date());
    }

    // No shown text, in either language, names a phone, a touch or a gallery: the
    // app runs on a computer with a mouse and files. Every text is written at its
    // place of use, so the sources are the table of texts.
    void noPhoneWords_data() {
        QTest::addColumn<QString>("pattern");
        for (const char *word : {"tap", "taps", "tapped", "tapping", "tocar", "this phone", "your phone",
                                 "este teléfono", "del teléfono", "tu teléfono", "gallery", "galería", "hold",
                                 "mantén presionado", "mantén presionada", "long press", "swipe", "desliza"})
            QTest::newRow(word) << QStringLiteral("\\b%1\\b").arg(QString::fromUtf8(word));
        // "el día que toca" is "the day it is due", not a touch.
        QTest::newRow("toca, not 'que toca'") << QStringLiteral("(?<!\\bque )\\btoca\\b");
    }
    void noPhoneWords() {
        QFETCH(QString, pattern);
        static const QList<Literal> texts = shownTexts();
        // The reading itself works: a known text, joined over two lines, is there.
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const Literal &l) {
            return l.text == QStringLiteral("Cualquier cosa cuyo dinero quieras llevar aparte. No tiene que ser un negocio.");
        }));
        const QRegularExpression word(pattern, QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::UseUnicodePropertiesOption);
        QStringList found;
        for (const Literal &l : texts)
            if (word.match(l.text).hasMatch())
                found << QStringLiteral("%1:%2: %3").arg(l.file.section(u'/', -2)).arg(l.line).arg(l.text);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // Dates and times are written only by DateText, so one window never mixes two
    // forms of the same day: no other source holds a display pattern (names of months
    // or weekdays, a day/month order, a clock) or asks Qt or the system for its own
    // form. Machine stamps (ISO instants, file names) start with the year and pass.
    void noDateFormattedByHand_data() {
        QTest::addColumn<bool>("inLiterals");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("handMade"); // what the row must catch
        QTest::newRow("month or weekday names") << true << QStringLiteral("(^|[^A-Za-z])(MMM+|ddd+|EEE+)([^A-Za-z]|$)")
                                                << QStringLiteral("d 'de' MMMM");
        QTest::newRow("day and month by number")
            << true << QStringLiteral("(^|[^A-Za-z])(d{1,2}[-/.]M{1,2}|M{1,2}[-/.]d{1,2})([^A-Za-z]|$)") << QStringLiteral("dd/MM/yyyy");
        QTest::newRow("a clock") << true << QStringLiteral("(^|[^A-Za-z])(h{1,2}|H):mm") << QStringLiteral("h:mm AP");
        QTest::newRow("the locale's own forms")
            << false
            << QStringLiteral("\\b(Short|Long|Narrow)Format\\b|"
                              "\\b(monthName|dayName|toDateString|toTimeString|dateFormat|timeFormat|dateTimeFormat)\\(")
            << QStringLiteral("locale.toString(day, QLocale::ShortFormat)");
        QTest::newRow("Qt's or the system's forms") << false << QStringLiteral("Qt::(TextDate|RFC2822Date)|QLocale::system\\(")
                                                    << QStringLiteral("QLocale::system().toString(day)");
    }
    void noDateFormattedByHand() {
        QFETCH(bool, inLiterals);
        QFETCH(QString, pattern);
        QFETCH(QString, handMade);
        const QRegularExpression form(pattern);
        QVERIFY(form.match(handMade).hasMatch());
        const QString helper = QDir::cleanPath(QStringLiteral(TARVIK_SOURCE_DIR "/src/l10n/date_text.cpp"));
        QStringList found;
        int read = 0;
        QDirIterator it(QStringLiteral(TARVIK_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir::cleanPath(it.next());
            QFile f(path);
            if (path == helper || !f.open(QIODevice::ReadOnly))
                continue;
            const QString code = QString::fromUtf8(f.readAll());
            ++read;
            if (inLiterals) {
                for (const Literal &l : literalsOf(path, code))
                    if (!l.text.startsWith(QStringLiteral("yyyy")) && form.match(l.text).hasMatch())
                        found << QStringLiteral("%1:%2: %3").arg(path.section(u'/', -2)).arg(l.line).arg(l.text);
                continue;
            }
            const QStringList lines = code.split(u'\n');
            for (int i = 0; i < lines.size(); ++i)
                if (!lines[i].trimmed().startsWith(QStringLiteral("//")) && form.match(lines[i]).hasMatch())
                    found << QStringLiteral("%1:%2: %3").arg(path.section(u'/', -2)).arg(i + 1).arg(lines[i].trimmed());
        }
        QVERIFY(read > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // Qt's own texts (standard buttons, file dialogs) follow the app's language both ways.
    void qtTextsFollowLanguage() {
        QtTexts::follow();
        QtTexts::follow();
        QVERIFY(QtTexts::spanishLoaded());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));
        LocaleController::instance().setCode(QStringLiteral("en"));
        QVERIFY(!QtTexts::spanishLoaded());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));
    }

    // Currency names in the app's language; an unknown code names PEN.
    void currencyNames() {
        QCOMPARE(AppLocalizationsEs().currencyName(QStringLiteral("USD")), QStringLiteral("Dólar estadounidense"));
        QCOMPARE(AppLocalizationsEn().currencyName(QStringLiteral("USD")), QStringLiteral("US dollar"));
        QCOMPARE(AppLocalizationsEn().currencyName(QStringLiteral("XYZ")), QStringLiteral("Peruvian sol"));
    }

    // The legal pages in the user's language, Spanish for anything but exactly "en".
    void legalLinks_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tail");
        QTest::newRow("privacy en") << int(LegalDocumentType::Privacy) << "en" << "/legal/en/privacy.html";
        QTest::newRow("terms es") << int(LegalDocumentType::Terms) << "es" << "/legal/es/terms.html";
        QTest::newRow("data usage fr") << int(LegalDocumentType::DataUsage) << "fr" << "/legal/es/data-usage.html";
        QTest::newRow("upper-case EN") << int(LegalDocumentType::Terms) << "EN" << "/legal/es/terms.html";
    }
    void legalLinks() {
        QFETCH(int, type);
        QFETCH(QString, code);
        QFETCH(QString, tail);
        const QString url = legalUrl(LegalDocumentType(type), code);
        QCOMPARE(url, legalOrigin() + tail);
        QVERIFY(url.startsWith(QStringLiteral("https://")));
        QVERIFY(!legalOrigin().endsWith(QLatin1Char('/')));
    }
};

QTEST_GUILESS_MAIN(TestL10n)
#include "tst_l10n.moc"
