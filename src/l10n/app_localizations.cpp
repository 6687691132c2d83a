/*
 * Supplies the shared texts in English and Spanish, through one subclass for each language. The
 * base class picks between two wordings with text(), while payerHistory() is built separately in
 * each subclass from plural() and a common separator. current() returns a long-lived object for
 * the language in use, and lookupAppLocalizations() makes a new one for a language given by code.
 */
#include "l10n/app_localizations.h"

#include "core/money.h"
#include "l10n/locale_controller.h"

#include <stdexcept>

namespace {
const QString kJoin = QStringLiteral(" · ");
}

const AppLocalizations &AppLocalizations::current() {
    // Both objects are built on the first call and last until exit, so a returned reference stays
    // valid. The language is asked for on each call, so a reference kept across a language change
    // still speaks the old one.
    static const AppLocalizationsEn en;
    static const AppLocalizationsEs es;
    // The leading "::" picks the free function; the member of the same name needs an object, which
    // a static method has not got.
    if (::isSpanish())
        return es;
    return en;
}

QString AppLocalizations::plural(qint64 count, const QString &one, const QString &other) const {
    return count == 1 ? one : other;
}

QString AppLocalizations::phoneExample(const QString &country) const {
    // Codes are compared exactly, so "pe" in lower case gets the general hint at the end.
    if (country == u"PE")
        return QStringLiteral("+51 987 654 321");
    if (country == u"US")
        return QStringLiteral("+1 (212) 555-0123");
    return text(QStringLiteral("+ código de país y número"), QStringLiteral("+ country code and number"));
}

QString AppLocalizations::currencyName(const QString &code) const {
    const CurrencyInfo &row = currencyInfo(code);
    return text(row.name, row.nameEn);
}

QString AppLocalizationsEn::currency() const { return QStringLiteral("Currency"); }

QString AppLocalizationsEn::payerHistory(int paid, int late, int lost) const {
    // Only the first part has its own wording for zero; the others go through plural() and show
    // the number. Counts of 3, 1 and 0 give "3 debts paid · 1 late · 0 written off".
    const QString first = paid == 0 ? QStringLiteral("No debts closed")
                                    : plural(paid, QStringLiteral("1 debt paid"),
                                             QString::number(paid) + QStringLiteral(" debts paid"));
    const QString second = plural(late, QStringLiteral("1 late"), QString::number(late) + QStringLiteral(" late"));
    const QString third = plural(lost, QStringLiteral("1 written off"),
                                 QString::number(lost) + QStringLiteral(" written off"));
    return first + kJoin + second + kJoin + third;
}

QString AppLocalizationsEs::currency() const { return QStringLiteral("Moneda"); }

QString AppLocalizationsEs::payerHistory(int paid, int late, int lost) const {
    const QString first = paid == 0 ? QStringLiteral("Sin deudas cerradas")
                                    : plural(paid, QStringLiteral("1 deuda pagada"),
                                             QString::number(paid) + QStringLiteral(" deudas pagadas"));
    // "con demora" does not change with the count, unlike "perdida" and "perdidas" below.
    const QString second = plural(late, QStringLiteral("1 con demora"),
                                  QString::number(late) + QStringLiteral(" con demora"));
    const QString third = plural(lost, QStringLiteral("1 perdida"), QString::number(lost) + QStringLiteral(" perdidas"));
    return first + kJoin + second + kJoin + third;
}

// The match is exact, so a full locale name such as "es_PE" throws too; callers must pass the bare
// language code.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &languageCode) {
    if (languageCode == QLatin1String("en"))
        return std::make_unique<AppLocalizationsEn>();
    if (languageCode == QLatin1String("es"))
        return std::make_unique<AppLocalizationsEs>();
    throw std::invalid_argument("AppLocalizations: unsupported locale \"" + languageCode.toStdString() + "\"");
}
