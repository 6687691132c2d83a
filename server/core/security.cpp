/*
 * Makes random tokens, names and codes, and hashes and compares secrets. The random values, salts
 * included, come from randomBytes(), which throws rather than return weak bytes. hashPassword()
 * and verifyPassword() share pbkdf2() and one text form with four parts split by "$", so a change
 * to that form must be made in both.
 */
#include "core/security.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QCryptographicHash>
#include <QStringList>

#include <stdexcept>

namespace standin {

namespace security {
namespace {
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray pw = password.toUtf8();
    QByteArray out(kHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}
} // namespace

QByteArray randomBytes(int count) {
    // The buffer starts uninitialized, so a failed fill must throw and never reach the return.
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("no secure random source");
    return out;
}

QString newToken() {
    // 32 bytes become 43 characters that fit in an address without escaping.
    return QString::fromLatin1(randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomName() { return QString::fromLatin1(randomBytes(16).toHex()); }

QString sixDigitCode() {
    // Rejection sampling keeps every code equally likely.
    for (;;) {
        const QByteArray b = randomBytes(4);
        quint32 v = 0;
        for (char c : b)
            v = (v << 8) | quint8(c);
        // Four bytes reach 4294967295. Without this limit the leftover 967296 values would make
        // the codes from 000000 to 967295 a little more likely.
        constexpr quint32 kLimit = 4294000000u; // a multiple of 1,000,000
        // Zeros fill the code to six digits: 1000042 gives "000042".
        if (v < kLimit)
            return QStringLiteral("%1").arg(v % 1000000u, 6, 10, QLatin1Char('0'));
    }
}

QString sha256Hex(const QByteArray &data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString hashPassword(const QString &password, int iterations) {
    const QByteArray salt = randomBytes(kSaltBytes);
    // The iteration count and salt travel with the hash, so stored passwords still verify after
    // the default count changes. Base64 has no "$", so the split stays exact.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(pbkdf2(password, salt, iterations).toBase64()));
}

bool verifyPassword(const QString &password, const QString &stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A malformed count is a plain refusal, and pbkdf2() gets at least one iteration.
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = pbkdf2(password, salt, iterations);
    // Sizes are compared first because CRYPTO_memcmp reads the same length from both sides; its
    // time does not show where they differ.
    return expected.size() == actual.size() &&
           CRYPTO_memcmp(expected.constData(), actual.constData(), size_t(actual.size())) == 0;
}

// Compares exact UTF-8 bytes, so case and accents count.
bool sameText(const QString &a, const QString &b) {
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

} // namespace security

} // namespace standin
