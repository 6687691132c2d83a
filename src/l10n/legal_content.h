#pragma once

#include <QString>

enum class LegalDocumentType { Terms, Privacy, DataUsage };

// The origin of the legal pages, fixed when the app is built.
QString legalOrigin();

// "<origin>/legal/<en|es>/<page>.html"; every code but exactly "en" gives Spanish.
QString legalUrl(LegalDocumentType type, const QString &languageCode);
