// The issuer settings of a Peruvian book and the certificate they name.

#include "tax/sunat_issuer.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/ruc_check.h"
#include "core/security.h"
#include "tax/issuer_store.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <QRegularExpression>

#include <ctime>
#include <memory>

namespace standin::sunat {

namespace {

// Measured on the trimmed text in UTF-16 units, so 200 passes and 201 is refused.
constexpr int kMaxIssuerText = 200;

bool allDigits(const QString &text, int count) {
    // The length is compared first, so a text of another size fails at once: with a count of 6,
    // "150101" passes and "15010" does not.
    if (text.size() != count)
        return false;
    // The range is spelled out because QChar::isDigit would also accept digits of other scripts.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QJsonValue textOrNullOf(const QString &text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The key travels with the error as the name of the refused field. Being noreturn, it lets
// checkIssuer go on to the next test without an else.
[[noreturn]] void refuseIssuer(const QString &key, const QString &message) {
    throw ApiError(422, QStringLiteral("invalid_field"), message, key);
}

// A text in the caller's language.
struct IssuerVoice {
    bool english = false;
    QString tr(const char *es, const char *en) const { return QString::fromUtf8(english ? en : es); }
};

// Judges the form of the values, not their completeness: a blank RUC or ubigeo passes, so settings
// can be saved bit by bit, and Issuer::configured asks for them later. The first bad field throws,
// so one error is reported per call.
void checkIssuer(const Issuer &i, const IssuerVoice &rq) {
    if (!i.ruc.isEmpty() && !validRuc(i.ruc))
        refuseIssuer(QStringLiteral("ruc"), rq.tr(kRucRefusedEs, kRucRefusedEn));
    if (!i.ubigeo.isEmpty() && !allDigits(i.ubigeo, 6))
        refuseIssuer(QStringLiteral("ubigeo"), rq.tr("El ubigeo tiene 6 dígitos.", "The ubigeo has 6 digits."));
    // Static, so each pattern is built once. Only capitals match: "F001" and "FA12" pass, "F01"
    // and "f001" do not, which is why saveIssuer raises the series to upper case first.
    static const QRegularExpression factura(QStringLiteral("^F[A-Z0-9]{3}$"));
    static const QRegularExpression boleta(QStringLiteral("^B[A-Z0-9]{3}$"));
    if (!factura.match(i.serieFactura).hasMatch())
        refuseIssuer(QStringLiteral("serieFactura"),
                     rq.tr("La serie de facturas es una F y tres letras o números, como F001.",
                           "The factura series is an F and three letters or digits, such as F001."));
    if (!boleta.match(i.serieBoleta).hasMatch())
        refuseIssuer(QStringLiteral("serieBoleta"),
                     rq.tr("La serie de boletas es una B y tres letras o números, como B001.",
                           "The boleta series is a B and three letters or digits, such as B001."));
}

// ---- OpenSSL

struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
struct Pkcs12Free {
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};
struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The BIO reads the caller's memory in place and copies nothing, so the byte array must outlive
// it.
BioPtr readBio(const QByteArray &bytes) { return BioPtr(BIO_new_mem_buf(bytes.constData(), int(bytes.size()))); }

QByteArray bioBytes(BIO *bio) {
    char *data = nullptr;
    // The pointer leads into the BIO's own buffer. The QByteArray below copies from it, so the
    // result outlives the BIO.
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// A null certificate is accepted and gives nullopt, so readCertificate can pass on a failed parse
// without testing it first.
std::optional<CertificateFacts> factsOf(X509 *cert) {
    std::tm tm{};
    if (!cert || ASN1_TIME_to_tm(X509_get0_notAfter(cert), &tm) != 1)
        return std::nullopt;
    CertificateFacts facts;
    // The certificate's time is in GMT, so timegm is needed here: mktime would shift the expiry by
    // the server's time zone.
    facts.expiresAt = QDateTime::fromSecsSinceEpoch(qint64(timegm(&tm)), Qt::UTC);
    char name[256] = {};
    // A certificate without a common name returns -1. The subject then stays empty and the expiry
    // is still reported.
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, name, sizeof name) > 0)
        facts.subject = QString::fromUtf8(name);
    return facts;
}

} // namespace

bool Issuer::configured(const QDateTime &now) const {
    // The trade name, the district fields and the enabled switch are not asked for; callers test
    // enabled themselves. The expiry must lie strictly after now: a certificate that ends at
    // 12:00:00 no longer counts at 12:00:00.
    return validRuc(ruc) && !razonSocial.isEmpty() && !direccion.isEmpty() && allDigits(ubigeo, 6) &&
           !solUser.isEmpty() && !solPassHash.isEmpty() && certExpiresAt && *certExpiresAt > now;
}

// The password hash leaves only as the hasSolPass flag. "configured" is worked out for the given
// moment, so it can turn false between two reads with nothing written.
QJsonObject issuerJson(const Issuer &i, const QDateTime &now) {
    return QJsonObject{
        {QStringLiteral("ruc"), i.ruc},
        {QStringLiteral("razonSocial"), i.razonSocial},
        {QStringLiteral("nombreComercial"), textOrNullOf(i.nombreComercial)},
        {QStringLiteral("ubigeo"), textOrNullOf(i.ubigeo)},
        {QStringLiteral("direccion"), textOrNullOf(i.direccion)},
        {QStringLiteral("urbanizacion"), textOrNullOf(i.urbanizacion)},
        {QStringLiteral("distrito"), textOrNullOf(i.distrito)},
        {QStringLiteral("provincia"), textOrNullOf(i.provincia)},
        {QStringLiteral("departamento"), textOrNullOf(i.departamento)},
        {QStringLiteral("solUser"), textOrNullOf(i.solUser)},
        {QStringLiteral("serieFactura"), i.serieFactura},
        {QStringLiteral("serieBoleta"), i.serieBoleta},
        {QStringLiteral("enabled"), i.enabled},
        {QStringLiteral("production"), i.production},
        {QStringLiteral("configured"), i.configured(now)},
        {QStringLiteral("hasSolPass"), !i.solPassHash.isEmpty()},
        {QStringLiteral("hasCertificate"), i.hasCertificate()},
        {QStringLiteral("certExpiresAt"),
         i.certExpiresAt ? QJsonValue(isoInstant(*i.certExpiresAt)) : QJsonValue(QJsonValue::Null)},
    };
}

// Worked out from the clock at each call, so it turns false when the certificate expires even if
// no setting was saved since. A book with no stored issuer is not ready.
bool ready(ServerContext &ctx, qint64 bookId) {
    Db &db = ctx.db();
    if (!isPeruvianBook(db, bookId))
        return false;
    const auto issuer = issuerOf(db, bookId);
    return issuer && issuer->enabled && issuer->configured(ctx.now());
}

// Works in two passes: the texts are read and measured into a scratch issuer before the
// transaction opens, then the fields the body names are laid over the stored issuer inside it.
Issuer saveIssuer(ServerContext &ctx, qint64 bookId, const JsonBody &body, bool english) {
    const IssuerVoice rq{english};
    Issuer next;
    for (const IssuerField &f : issuerFields()) {
        const QString key = QString::fromLatin1(f.key);
        // An absent key and a null both leave the scratch field alone, but the second pass skips
        // only the absent one. A null therefore clears a stored text such as the address.
        if (!body.contains(key) || body.value(key).isNull())
            continue;
        if (!body.value(key).isString())
            JsonBody::invalid(key);
        QString value = body.text(key).trimmed();
        if (value.size() > kMaxIssuerText)
            refuseIssuer(key, rq.tr("Ese dato es demasiado largo.", "That value is too long."));
        if (f.member == &Issuer::serieFactura || f.member == &Issuer::serieBoleta)
            value = value.toUpper();
        next.*(f.member) = value;
    }
    const auto production = body.optFlag(QStringLiteral("production"));
    const auto enabled = body.optFlag(QStringLiteral("enabled"));
    const auto solPass = body.optText(QStringLiteral("solPass"));

    Db &db = ctx.db();
    // Reading, merging and writing share one transaction, so a save running alongside cannot slip
    // in between and be overwritten with old values.
    return db.transaction([&] {
        Issuer i = issuerOf(db, bookId).value_or(Issuer{});
        for (const IssuerField &f : issuerFields()) {
            const QString key = QString::fromLatin1(f.key);
            if (!body.contains(key))
                continue;
            // A blank series keeps the one in use: a receipt always has a series.
            const bool series = f.member == &Issuer::serieFactura || f.member == &Issuer::serieBoleta;
            if (!series || !(next.*(f.member)).isEmpty())
                i.*(f.member) = next.*(f.member);
        }
        // The merged issuer is checked, not just the fields sent, and before anything is written.
        checkIssuer(i, rq);
        if (production)
            i.production = *production;
        // A blank password keeps the stored hash, so a form can be sent back without retyping it.
        if (solPass && !solPass->trimmed().isEmpty())
            i.solPassHash = security::hashPassword(solPass->trimmed(), ctx.options().passwordIterations);
        if (enabled) {
            // Tested after the merge, so one request may fill in the last missing field and enable
            // the issuer. The certificate must already be there through storeCertificate.
            // Switching off needs no complete settings.
            if (*enabled && !i.configured(ctx.now()))
                throw ApiError(422, QStringLiteral("not_configured"),
                               rq.tr("Completa el domicilio, la clave SOL y el certificado antes de activarlo.",
                                     "Fill in the address, the clave SOL and the certificate first."),
                               QStringLiteral("enabled"));
            i.enabled = *enabled;
        }
        writeIssuer(db, bookId, i, ctx.nowText());
        // Set on every save, not only when enabled is sent: clearing the address of an enabled
        // issuer leaves enabled true but passes false here.
        setBookIssues(db, bookId, i.enabled && i.configured(ctx.now()));
        return i;
    });
}

std::optional<CertificateFacts> readCertificate(const QByteArray &bytes, const QString &password) {
    if (bytes.isEmpty())
        return std::nullopt;
    // PEM is recognised by its marker anywhere in the bytes, and the password plays no part.
    // Anything else is tried as PKCS#12.
    if (bytes.contains("-----BEGIN CERTIFICATE-----")) {
        BioPtr bio = readBio(bytes);
        X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        return factsOf(cert.get());
    }
    BioPtr bio = readBio(bytes);
    std::unique_ptr<PKCS12, Pkcs12Free> p12(d2i_PKCS12_bio(bio.get(), nullptr));
    if (!p12)
        return std::nullopt;
    // A copy of its own, so that its bytes can be overwritten after the parse.
    QByteArray pass = password.toUtf8();
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    // The parse hands over ownership of both the key and the certificate, so both are released
    // here whatever the result. A wrong password ends in a result other than 1.
    const int parsed = PKCS12_parse(p12.get(), pass.constData(), &key, &cert, nullptr);
    // Only the certificate's facts are kept: the key and the password go at once.
    OPENSSL_cleanse(pass.data(), size_t(pass.size()));
    EVP_PKEY_free(key);
    X509Ptr owned(cert);
    if (parsed != 1)
        return std::nullopt;
    return factsOf(owned.get());
}

// Works for a book with no issuer yet by starting from the defaults. For an enabled, otherwise
// complete issuer, a renewed certificate turns issuing back on without a call to saveIssuer.
Issuer storeCertificate(ServerContext &ctx, qint64 bookId, const CertificateFacts &facts) {
    Db &db = ctx.db();
    return db.transaction([&] {
        Issuer i = issuerOf(db, bookId).value_or(Issuer{});
        i.certExpiresAt = facts.expiresAt;
        i.certSubject = facts.subject;
        writeIssuer(db, bookId, i, ctx.nowText());
        setBookIssues(db, bookId, i.enabled && i.configured(ctx.now()));
        return i;
    });
}

MadeCertificate makeCertificate(const QString &commonName, const QDateTime &notAfter, const QString &password) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    X509Ptr cert(X509_new());
    if (!key || !cert)
        return {};
    // X.509 versions count from zero, so 2 means version 3.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial below 2^63: a first byte of 0xFF becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    const time_t end = time_t(notAfter.toSecsSinceEpoch());
    // The start is counted back 365 days from the end, not from today, so a past notAfter gives an
    // already expired certificate.
    ASN1_TIME_set(X509_getm_notBefore(cert.get()), end - 365 * 24 * 3600);
    ASN1_TIME_set(X509_getm_notAfter(cert.get()), end);
    X509_set_pubkey(cert.get(), key.get());
    // This name belongs to the certificate and must not be freed.
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1,
                               -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(cert.get(), name);
    // The signature covers the fields set above, so any change to them must come before it.
    X509_sign(cert.get(), key.get(), EVP_sha256());

    MadeCertificate made;
    BioPtr pem(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(pem.get(), cert.get());
    made.pem = bioBytes(pem.get());
    const QByteArray pass = password.toUtf8();
    std::unique_ptr<PKCS12, Pkcs12Free> p12(
        PKCS12_create(pass.constData(), cn.constData(), key.get(), cert.get(), nullptr, 0, 0, 0, 0, 0));
    BioPtr der(BIO_new(BIO_s_mem()));
    // If packing fails, pkcs12 stays empty while pem is still returned.
    if (p12 && i2d_PKCS12_bio(der.get(), p12.get()) == 1)
        made.pkcs12 = bioBytes(der.get());
    return made;
}

} // namespace standin::sunat
