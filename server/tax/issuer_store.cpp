// The issuer settings' rows: every statement on the sunat_issuers table.

#include "tax/issuer_store.h"

#include "core/db.h"
#include "core/server_context.h"

namespace standin::sunat {

namespace {

// The book's id is the primary key, so a book has at most one issuer, deleted along with it. Apart
// from updated_at, the NOT NULL columns have defaults, which lets writeIssuer insert a row from
// just the id and the time.
const char *const kIssuerSchema = R"(
CREATE TABLE IF NOT EXISTS sunat_issuers (
    issue_to_track_id INTEGER PRIMARY KEY REFERENCES issues_to_track(id) ON DELETE CASCADE,
    ruc TEXT NOT NULL DEFAULT '',
    razon_social TEXT NOT NULL DEFAULT '',
    nombre_comercial TEXT NOT NULL DEFAULT '',
    ubigeo TEXT NOT NULL DEFAULT '',
    direccion TEXT NOT NULL DEFAULT '',
    urbanizacion TEXT NOT NULL DEFAULT '',
    distrito TEXT NOT NULL DEFAULT '',
    provincia TEXT NOT NULL DEFAULT '',
    departamento TEXT NOT NULL DEFAULT '',
    sol_user TEXT NOT NULL DEFAULT '',
    sol_pass_hash TEXT NOT NULL DEFAULT '',
    serie_factura TEXT NOT NULL DEFAULT 'F001',
    serie_boleta TEXT NOT NULL DEFAULT 'B001',
    enabled INTEGER NOT NULL DEFAULT 0,
    production INTEGER NOT NULL DEFAULT 0,
    cert_expires_at TEXT,
    cert_subject TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL
);
)";

// Both issuerOf and writeIssuer walk this table, so a plain text setting added here is read and
// written alike, provided the schema has its column. The password hash, the flags and the
// certificate's data are not in it and are handled by hand in both.
const IssuerField kIssuerFields[] = {
    {"ruc", "ruc", &Issuer::ruc},
    {"razonSocial", "razon_social", &Issuer::razonSocial},
    {"nombreComercial", "nombre_comercial", &Issuer::nombreComercial},
    {"ubigeo", "ubigeo", &Issuer::ubigeo},
    {"direccion", "direccion", &Issuer::direccion},
    {"urbanizacion", "urbanizacion", &Issuer::urbanizacion},
    {"distrito", "distrito", &Issuer::distrito},
    {"provincia", "provincia", &Issuer::provincia},
    {"departamento", "departamento", &Issuer::departamento},
    {"solUser", "sol_user", &Issuer::solUser},
    {"serieFactura", "serie_factura", &Issuer::serieFactura},
    {"serieBoleta", "serie_boleta", &Issuer::serieBoleta},
};

} // namespace

AreaSchema schema() { return {.tables = kIssuerSchema}; }

// The span points at a static array, so it stays valid for as long as the program runs.
std::span<const IssuerField> issuerFields() { return kIssuerFields; }

// No value means the book has no row yet; invoiceContext then falls back on a default Issuer.
std::optional<Issuer> issuerOf(Db &db, qint64 bookId) {
    const auto r = db.queryOne("SELECT * FROM sunat_issuers WHERE issue_to_track_id = ?", {bookId});
    if (!r)
        return std::nullopt;
    Issuer i;
    for (const IssuerField &f : kIssuerFields)
        i.*(f.member) = r->text(f.column);
    i.solPassHash = r->text("sol_pass_hash");
    i.enabled = r->flag("enabled");
    i.production = r->flag("production");
    // A NULL expiry leaves certExpiresAt unset, matching what writeIssuer stores for an unset one.
    if (!r->isNull("cert_expires_at"))
        i.certExpiresAt = QDateTime::fromString(r->text("cert_expires_at"), Qt::ISODateWithMs);
    i.certSubject = r->text("cert_subject");
    return i;
}

// Every setting is overwritten, empty ones included, so a caller changing one field should start
// from what issuerOf returned.
void writeIssuer(Db &db, qint64 bookId, const Issuer &i, const QString &nowText) {
    // This only makes sure a row exists for the updates below; an existing row keeps its values
    // here.
    db.exec("INSERT INTO sunat_issuers (issue_to_track_id, updated_at) VALUES (?, ?) "
            "ON CONFLICT (issue_to_track_id) DO NOTHING",
            {bookId, nowText});
    // A column name cannot be a bound parameter, so it is joined into the statement from the fixed
    // table above, while the value is bound.
    for (const IssuerField &f : kIssuerFields)
        db.exec(std::string("UPDATE sunat_issuers SET ") + f.column + " = ? WHERE issue_to_track_id = ?",
                {i.*(f.member), bookId});
    // updated_at is set again because the insert above does nothing when the row was already
    // there.
    db.exec("UPDATE sunat_issuers SET sol_pass_hash = ?, enabled = ?, production = ?, cert_expires_at = ?, "
            "cert_subject = ?, updated_at = ? WHERE issue_to_track_id = ?",
            {i.solPassHash, i.enabled, i.production,
             i.certExpiresAt ? QVariant(isoInstant(*i.certExpiresAt)) : QVariant(), i.certSubject, nowText, bookId});
}

// This flag is on the book's own row, apart from the issuer's enabled column, and writeIssuer does
// not touch it.
void setBookIssues(Db &db, qint64 bookId, bool issues) {
    db.exec("UPDATE issues_to_track SET issues_receipts = ? WHERE id = ?", {issues, bookId});
}

bool isPeruvianBook(Db &db, qint64 bookId) {
    // A missing book counts 0, the same answer as a book of another country.
    return db.scalar("SELECT COUNT(*) FROM issues_to_track WHERE id = ? AND country = 'PE'", {bookId}) != 0;
}

} // namespace standin::sunat
