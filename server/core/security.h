#pragma once

#include <QByteArray>
#include <QString>

namespace standin {

// Secrets of the stand-in server. Random values come from OpenSSL's CSPRNG;
// passwords are kept as "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>";
// bearer tokens and e-mailed codes are kept only as SHA-256 digests.
namespace security {

QByteArray randomBytes(int count);
// 256 random bits, base64url without padding.
QString newToken();
// A random file-system-safe name: 32 hex digits.
QString randomName();
// Six decimal digits, uniformly drawn (leading zeros kept).
QString sixDigitCode();
QString sha256Hex(const QByteArray &data);
QString hashPassword(const QString &password, int iterations);
bool verifyPassword(const QString &password, const QString &stored);
// Compares in time independent of where the inputs differ.
bool sameText(const QString &a, const QString &b);

} // namespace security

} // namespace standin
