/*
 * Turns the server's JSON about receipts, the invoice form and United States sales tax into plain
 * value structs, and writes one struct, the invoice line, back to JSON. Each reader starts from a
 * default-built struct and, where a field has a default, hands that value to the read as the
 * fallback, so the defaults are kept in the struct declarations alone. Nested objects and lists
 * are read through the reader of their own type, as a receipt does with its withdrawal and a
 * report with its lines. Nothing is shared between calls.
 */
#include "models/tax.h"

TaxVoid TaxVoid::fromJson(const JsonReader &r) {
    TaxVoid v;
    v.status = r.text("status", v.status);
    v.cdrCode = r.textOpt("cdrCode");
    v.cdrDescription = r.textOpt("cdrDescription");
    v.lastError = r.textOpt("lastError");
    // These four results are dropped because the struct has no field for them; the reads matter
    // only for what the reader itself checks.
    r.lenientInstant("requestedOn");
    r.textOpt("reason");
    r.wholeOpt("attempts");
    r.textOpt("cdrUrl");
    return v;
}

// SUNAT's description wins over the sending error, and its code is used only along with a
// description. With code "99", a description of spaces and the error "timeout", the answer is
// "timeout". The status isn't looked at, so a caller that cares must ask isRefused() or
// isUnresolved() itself.
std::optional<QString> TaxVoid::problem() const {
    const QString description = cdrDescription.value_or(QString()).trimmed();
    if (!description.isEmpty()) {
        if (cdrCode)
            return *cdrCode + QStringLiteral(" · ") + description;
        return description;
    }
    const QString error = lastError.value_or(QString()).trimmed();
    if (!error.isEmpty())
        return error;
    // None tells the caller there is nothing to show, also when the texts came but were blank.
    return std::nullopt;
}

TaxDocument TaxDocument::fromJson(const JsonReader &r) {
    TaxDocument d;
    d.id = r.requiredInteger("id");
    d.saleId = r.whole("saleId");
    d.type = r.text("type", d.type);
    d.number = r.text("number");
    d.status = r.text("status", d.status);
    d.issuedAt = r.requiredInstant("issuedAt");
    d.customerName = r.text("customerName");
    d.customerDoc = r.textOpt("customerDoc");
    d.total = r.cents("total");
    d.igv = r.cents("igv");
    d.currency = r.textOpt("currency");
    d.cdrCode = r.textOpt("cdrCode");
    d.cdrDescription = r.textOpt("cdrDescription");
    d.lastError = r.textOpt("lastError");
    d.attempts = r.whole("attempts");
    d.pdfUrl = r.textOpt("pdfUrl");
    d.xmlUrl = r.textOpt("xmlUrl");
    d.cdrUrl = r.textOpt("cdrUrl");
    d.publicUrl = r.textOpt("publicUrl");
    d.customerPhone = r.textOpt("customerPhone");
    d.customerEmail = r.textOpt("customerEmail");
    // Stays empty for a receipt nobody asked to withdraw, which is why voidPending() and
    // voidRefused() test it before looking inside.
    d.voidInfo = r.object<TaxVoid>("void");
    return d;
}

// Works on a copy, so the receipt it is called on keeps its old link and the two compare as
// different once the link changes.
TaxDocument TaxDocument::withPublicUrl(const QString &url) const {
    TaxDocument copy = *this;
    copy.publicUrl = url;
    return copy;
}

SunatIssuer SunatIssuer::fromJson(const JsonReader &r) {
    SunatIssuer s;
    s.ruc = r.text("ruc");
    s.razonSocial = r.text("razonSocial");
    s.nombreComercial = r.textOpt("nombreComercial");
    s.ubigeo = r.textOpt("ubigeo");
    s.direccion = r.textOpt("direccion");
    s.urbanizacion = r.textOpt("urbanizacion");
    s.distrito = r.textOpt("distrito");
    s.provincia = r.textOpt("provincia");
    s.departamento = r.textOpt("departamento");
    s.solUser = r.textOpt("solUser");
    s.serieFactura = r.text("serieFactura", s.serieFactura);
    s.serieBoleta = r.text("serieBoleta", s.serieBoleta);
    s.enabled = r.flag("enabled");
    s.production = r.flag("production");
    s.configured = r.flag("configured");
    s.hasSolPass = r.flag("hasSolPass");
    s.hasCertificate = r.flag("hasCertificate");
    s.certExpiresAt = r.strictInstant("certExpiresAt");
    return s;
}

InvoiceContext InvoiceContext::fromJson(const JsonReader &r) {
    InvoiceContext c;
    c.country = r.text("country", c.country);
    c.currency = r.text("currency", c.currency);
    // Without this key the list stays empty; the single currency above isn't added to it.
    if (auto items = r.arrayOpt("currencies")) {
        for (const JsonValue &item : *items) {
            // One item that isn't text fails the whole answer instead of being skipped: ["PEN", 5]
            // fails at the 5.
            if (!item.isString())
                JsonReader::fail("currencies", "a list of texts");
            c.currencies.append(item.toText());
        }
    }
    if (auto sunat = r.objectOpt("sunat")) {
        // Set only inside this branch, so that false (settings present, not ready) stays distinct
        // from none (no settings).
        c.ready = sunat->flag("ready");
        sunat->flagOpt("production");
        sunat->textOpt("serieFactura");
        sunat->textOpt("serieBoleta");
    }
    return c;
}

// The concept is trimmed just as isComplete() trims it to judge the line. That check isn't made
// here, so a blank concept or a zero price would be written as it is.
QJsonObject InvoiceLine::toJson() const {
    // The backend takes the price as text with two decimals.
    return QJsonObject{
        {QStringLiteral("concept"), conceptText.trimmed()},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("unitPrice"), unitPrice.fixedText()},
        {QStringLiteral("affectation"), affectation},
    };
}

SalesTaxRate SalesTaxRate::fromJson(const JsonReader &r) {
    SalesTaxRate s;
    s.state = r.text("state");
    s.rate = r.amount("rate");
    s.note = r.textOpt("note");
    return s;
}

SalesTaxSettings SalesTaxSettings::fromJson(const JsonReader &r) {
    SalesTaxSettings s;
    s.collecting = r.flag("collecting");
    s.homeState = r.textOpt("homeState");
    s.items = r.list<SalesTaxRate>("items");
    s.lookupAvailable = r.flag("lookupAvailable");
    s.lookupFreeStates = r.texts("lookupFreeStates");
    // The nested address is flattened into three fields of the settings, each of which may be
    // missing on its own.
    if (auto address = r.objectOpt("address")) {
        s.street = address->textOpt("street");
        s.city = address->textOpt("city");
        s.postalCode = address->textOpt("postalCode");
    }
    // The base rates are kept apart from the rates in items and never merged with them here.
    if (auto rates = r.objectOpt("baseRates")) {
        for (const auto &[state, rate] : rates->self().members()) {
            // A null rate is as wrong as a text here: every state needs a number.
            if (!rate.isNumber())
                JsonReader::fail("baseRates", "a number for every state");
            // Inserting replaces an earlier value, so a state given twice would keep the later
            // rate.
            s.baseRates.insert(state, rate.toNumber());
        }
    }
    return s;
}

SalesTaxLookupResult SalesTaxLookupResult::fromJson(const JsonReader &r) {
    SalesTaxLookupResult s;
    s.state = r.text("state");
    s.rate = r.amount("rate");
    // An answer that doesn't say counts as exact; only an explicit false marks a rate found by ZIP
    // code.
    s.exact = r.flag("exact", true);
    s.source = r.text("source");
    r.textOpt("breakdown");
    return s;
}

// The four amounts are taken as sent. Nothing checks that exempt and taxable sales add up to the
// gross.
SalesTaxLine SalesTaxLine::fromJson(const JsonReader &r) {
    SalesTaxLine l;
    l.state = r.text("state");
    l.grossSales = r.cents("grossSales");
    l.exemptSales = r.cents("exemptSales");
    l.taxableSales = r.cents("taxableSales");
    l.taxCollected = r.cents("taxCollected");
    r.amountOpt("certificateSales");
    r.wholeOpt("sales");
    return l;
}

SalesTaxReport SalesTaxReport::fromJson(const JsonReader &r) {
    SalesTaxReport s;
    s.items = r.list<SalesTaxLine>("items");
    // The totals are the server's own and aren't summed from the lines, so an answer with lines
    // but no totals leaves these three at their initial values.
    if (auto totals = r.objectOpt("totals")) {
        s.grossSales = totals->cents("grossSales");
        s.taxCollected = totals->cents("taxCollected");
        s.sales = totals->whole("sales");
    }
    return s;
}
