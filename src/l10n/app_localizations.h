#pragma once

#include <QString>

#include <memory>

// A text in both languages, for a table written before a language is chosen.
struct Worded {
    const char16_t *es;
    const char16_t *en;
    QString in(bool spanish) const { return QString::fromUtf16(spanish ? es : en); }
};

// What a form says under an address it cannot take, under one another
// account has, and under a password too short to keep; the backend's
// refusals of the same read the same (api/error_text.cpp).
inline constexpr Worded kUnreadableEmail{u"Ingresa un correo válido", u"Enter a valid email"};
inline constexpr Worded kTakenEmail{u"Este correo ya está registrado", u"This email is already registered"};
inline constexpr Worded kShortPassword{u"Al menos 6 caracteres", u"At least 6 characters"};

// The texts that belong to the localisation object itself, and the plural
// rules. Most texts live beside their use through tr2(); this object is for
// the shared ones and for code that needs an explicit language.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    // The object of the current language (English for anything but "es").
    static const AppLocalizations &current();

    QString localeName() const { return m_localeName; }
    bool isSpanish() const { return m_localeName == QLatin1String("es"); }
    QString text(const QString &es, const QString &en) const { return isSpanish() ? es : en; }

    // What a snack bar says when the desktop opens nothing: a PDF the app
    // fetched, a web page.
    QString pdfNotOpened() const {
        return text(QStringLiteral("No se pudo abrir el PDF."), QStringLiteral("Could not open the PDF."));
    }
    QString pageNotOpened() const {
        return text(QStringLiteral("No se pudo abrir la página."), QStringLiteral("Could not open the page."));
    }

    // What a money field that must hold an amount says when it holds none.
    QString amountMissing() const {
        return text(QStringLiteral("Ingresa un monto"), QStringLiteral("Enter an amount"));
    }

    // What a money field says under text that is no amount (core/typed_money.h).
    QString unreadableAmount() const {
        return text(QStringLiteral("No es un monto válido (ej. 1250.50)"),
                    QStringLiteral("Not a valid amount (e.g. 1250.50)"));
    }

    // What an e-mail or a phone field says under text that is no address or
    // no number to call.
    QString unreadableEmail() const { return kUnreadableEmail.in(isSpanish()); }
    QString unreadablePhone() const {
        return text(QStringLiteral("Ingresa un número válido con código de país"),
                    QStringLiteral("Enter a valid phone number with country code"));
    }
    QString takenEmail() const { return kTakenEmail.in(isSpanish()); }
    QString shortPassword() const { return kShortPassword.in(isSpanish()); }
    // A phone field's example for a book of that country (its code, "PE",
    // "US"): a number as that country writes one, with its calling code;
    // where the app knows no country's shape, how to write one.
    QString phoneExample(const QString &country) const;

    // Spanish and English share the rule: "one" for exactly 1, "other" otherwise.
    QString plural(qint64 count, const QString &one, const QString &other) const;

    virtual QString currency() const = 0;
    // A currency's name in this language, from the currency table (PEN's for
    // a code the table does not hold).
    QString currencyName(const QString &code) const;
    virtual QString payerHistory(int paid, int late, int lost) const = 0;

protected:
    explicit AppLocalizations(QString localeName) : m_localeName(std::move(localeName)) {}

private:
    QString m_localeName;
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLocalizationsEn() : AppLocalizations(QStringLiteral("en")) {}
    QString currency() const override;
    QString payerHistory(int paid, int late, int lost) const override;
};

class AppLocalizationsEs final : public AppLocalizations {
public:
    AppLocalizationsEs() : AppLocalizations(QStringLiteral("es")) {}
    QString currency() const override;
    QString payerHistory(int paid, int late, int lost) const override;
};

// "en" or "es"; any other code is a programming error and throws
// std::invalid_argument naming it.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &languageCode);
