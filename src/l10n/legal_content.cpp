/*
 * Joins an origin fixed at build time, a language folder and a file name into a legal page's
 * address.
 */
#include "l10n/legal_content.h"

#ifndef TARVIK_LEGAL_ORIGIN
#define TARVIK_LEGAL_ORIGIN "https://tarvik.app"
#endif

QString legalOrigin() {
    QString origin = QStringLiteral(TARVIK_LEGAL_ORIGIN);
    // legalUrl() adds its own slash, so an origin ending in one would give "//legal/".
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QString legalUrl(LegalDocumentType type, const QString &languageCode) {
    const QString language = languageCode == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("es");
    QString file;
    // A type without a case would leave the file name empty.
    switch (type) {
    case LegalDocumentType::Terms: file = QStringLiteral("terms.html"); break;
    case LegalDocumentType::Privacy: file = QStringLiteral("privacy.html"); break;
    case LegalDocumentType::DataUsage: file = QStringLiteral("data-usage.html"); break;
    }
    return legalOrigin() + QStringLiteral("/legal/") + language + QLatin1Char('/') + file;
}
