#pragma once

// A Peruvian book as an issuer of electronic receipts: who it is to SUNAT, its
// fiscal address, its SOL user, its certificate and its series, and whether it
// can issue now. Neither the SOL password nor the certificate's key or password
// is kept: only a hash of the first and the certificate's facts.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace standin {

class JsonBody;
class Db;
class ServerContext;

namespace sunat {

struct Issuer {
    QString ruc;
    QString razonSocial;
    QString nombreComercial, ubigeo, direccion, urbanizacion, distrito, provincia, departamento, solUser; // empty: none
    QString solPassHash;
    QString serieFactura = QStringLiteral("F001");
    QString serieBoleta = QStringLiteral("B001");
    bool enabled = false;
    bool production = false;
    std::optional<QDateTime> certExpiresAt; // set once a certificate was read
    QString certSubject;

    bool hasCertificate() const { return certExpiresAt.has_value(); }
    // Everything a filing needs is there and the certificate still holds at `now`.
    bool configured(const QDateTime &now) const;
};

// The stored issuer: tax/issuer_store.h.
// The issuer as the app reads it (`SunatIssuer`); never a password.
QJsonObject issuerJson(const Issuer &issuer, const QDateTime &now);

// A Peruvian book whose issuer is enabled and configured: its sales get receipts.
bool ready(ServerContext &ctx, qint64 bookId);

// PUT /api/sunat: the settings given in the body over the stored ones. A given
// field must be well formed; "enabled": true is refused while not configured.
// 422 with a readable message otherwise. Returns the stored issuer.
Issuer saveIssuer(ServerContext &ctx, qint64 bookId, const JsonBody &body, bool english);

// What is kept of a certificate once it was read.
struct CertificateFacts {
    QDateTime expiresAt;
    QString subject;
};
// A PKCS#12 file (.pfx, .p12) opened with its password, or a PEM certificate.
// nullopt when the bytes hold no certificate or the password does not open them.
std::optional<CertificateFacts> readCertificate(const QByteArray &bytes, const QString &password);
// Stores the facts of an uploaded certificate; returns the issuer.
Issuer storeCertificate(ServerContext &ctx, qint64 bookId, const CertificateFacts &facts);

// A self-signed certificate with a new key, as a PKCS#12 file under the
// password and as PEM: for the demo book, and for tests that upload one.
struct MadeCertificate {
    QByteArray pkcs12;
    QByteArray pem;
};
MadeCertificate makeCertificate(const QString &commonName, const QDateTime &notAfter, const QString &password);

} // namespace sunat
} // namespace standin
