/*
 * Covers the sales side: cart lines, finished sales with their receipts, customers and the payment
 * standing of a payer. A SaleLine prices and names itself from its product, variant and pack
 * choice, then sends only ids, the pack mark and the quantity, not the price. Sale::fromJson reads
 * the answer, taking its receipt and item lines through their own readers. Customer adds the tax
 * exemption test and the document labels for a country.
 */
#include "models/sales.h"

#include "models/decimal_text.h"
#include "models/label_dot.h"

// Product 7 gives "p7", its saved variant 12 gives "v12", and that variant as a pack "v12-pack".
// The letter keeps product and variant ids apart when their numbers match. Quantity plays no part,
// so the key holds while it changes.
QString SaleLine::key() const {
    QString k = variant && variant->id ? QStringLiteral("v%1").arg(*variant->id) : QStringLiteral("p%1").arg(product.id);
    if (asPack)
        k += QStringLiteral("-pack");
    return k;
}

Cents SaleLine::lineTotal() const {
    Cents unit = product.salePrice;
    // The pack choice comes first, so a pack ignores the variant's price. With a sale price of
    // 2.50, packs of 6 and no packTotal, one pack costs 15.00 and a quantity of 2 gives 30.00. A
    // missing pack size counts as 1.
    if (asPack)
        unit = product.packTotal ? *product.packTotal : product.salePrice * product.packSize.value_or(1);
    else if (variant)
        unit = variant->salePrice;
    return unit * quantity;
}

QString SaleLine::label() const {
    QString text = product.name;
    if (variant)
        text += kLabelDot + variant->label();
    // Adds, for example, "Pack ×6" after the name and variant; the product's own pack label
    // replaces "Pack" when it has one.
    if (asPack)
        text += kLabelDot + product.packLabel.value_or(QStringLiteral("Pack")) + QStringLiteral(" \u00d7") +
                QString::number(product.packSize.value_or(1));
    return text;
}

QJsonObject SaleLine::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("productId"), product.id);
    // A variant not yet saved has no id to send, so the line then names only its product.
    if (variant && variant->id)
        o.insert(QStringLiteral("variantId"), *variant->id);
    if (asPack)
        o.insert(QStringLiteral("pack"), true);
    o.insert(QStringLiteral("quantity"), quantity);
    return o;
}

SaleReceipt SaleReceipt::fromJson(const JsonReader &r) {
    SaleReceipt s;
    s.id = r.requiredInteger("id");
    s.number = r.text("number");
    s.type = r.text("type", s.type);
    s.status = r.text("status", s.status);
    r.textOpt("cdrDescription");
    return s;
}

// A path without a host, built from the receipt's id and not its printed number.
QString SaleReceipt::pdfUrl() const { return QStringLiteral("/api/sunat/documents/%1/pdf").arg(id); }

SaleItemLine SaleItemLine::fromJson(const JsonReader &r) {
    SaleItemLine l;
    l.name = r.text("name");
    r.amountOpt("unitPrice");
    l.quantity = r.whole("quantity");
    r.amountOpt("lineTotal");
    return l;
}

Sale Sale::fromJson(const JsonReader &r) {
    Sale s;
    s.id = r.requiredInteger("id");
    s.receipt = r.object<SaleReceipt>("receipt");
    s.total = r.cents("total");
    s.taxTotal = r.cents("taxTotal");
    s.taxState = r.textOpt("taxState");
    // The document is optional: without it number and label stay none, as they have no other
    // source.
    const std::optional<JsonReader> document = r.objectOpt("document");
    if (document)
        s.number = document->wholeOpt("number");
    s.documentType = r.textOpt("documentType");
    // The sale's own documentType wins; the document's type only fills a gap.
    if (!s.documentType && document)
        s.documentType = document->textOpt("type");
    if (document)
        s.label = document->textOpt("label");
    s.status = r.text("status", s.status);
    s.archivedAt = r.strictInstant("archivedAt");
    s.currency = r.textOpt("currency");
    s.igv = r.cents("igv");
    s.net = r.cents("net");
    s.customerName = r.textOpt("customerName");
    s.occurredAt = r.requiredInstant("occurredAt");
    s.items = r.list<SaleItemLine>("items");
    r.amountOpt("taxRate");
    r.amountOpt("grandTotal");
    r.amountOpt("costTotal");
    r.amountOpt("profit");
    r.textOpt("customerRuc");
    r.textOpt("customerDni");
    return s;
}

QStringList Customer::defaultDocumentLabels() { return {QStringLiteral("Documento"), QStringLiteral("ID fiscal")}; }

// Codes match exactly, in capitals: "PE" gives DNI and RUC, while "pe" gets the default pair.
QStringList Customer::documentLabelsIn(const QString &country) {
    if (country == u"PE")
        return {QStringLiteral("DNI"), QStringLiteral("RUC")};
    if (country == u"US")
        return {QStringLiteral("ID"), QStringLiteral("EIN")};
    return defaultDocumentLabels();
}

// An exemption with no state holds everywhere. One for "TX" passes for "TX" and fails for "FL",
// and an expired one fails in both.
bool Customer::exemptIn(const QString &state) const {
    return taxExempt && !exemptionExpired && (!exemptionState || *exemptionState == state);
}

Customer Customer::fromJson(const JsonReader &r) {
    Customer c;
    c.id = r.requiredInteger("id");
    c.name = r.text("name");
    c.firstName = r.textOpt("firstName");
    c.lastName = r.textOpt("lastName");
    c.ruc = r.textOpt("ruc");
    c.dni = r.textOpt("dni");
    c.email = r.textOpt("email");
    c.phone = r.textOpt("phone");
    c.address = r.textOpt("address");
    c.birthDate = r.lenientInstant("birthDate");
    c.taxExempt = r.flag("taxExempt");
    c.exemptionReason = r.textOpt("exemptionReason");
    c.exemptionNumber = r.textOpt("exemptionNumber");
    c.exemptionState = r.textOpt("exemptionState");
    c.exemptionExpiresAt = r.lenientInstant("exemptionExpiresAt");
    c.exemptionFileName = r.textOpt("exemptionFileName");
    c.hasExemptionFile = r.flag("hasExemptionFile");
    c.isCompany = r.flag("isCompany");
    c.isCustomer = r.flag("isCustomer", true);
    c.legalName = r.textOpt("legalName");
    // The editor puts these on its fields, so a non-text label is refused here
    // rather than when the editor opens.
    if (const auto labels = r.arrayOpt("documentLabels"); labels && !labels->isEmpty()) {
        // Clearing first makes the sent labels replace the ones already there instead of following
        // them. A missing or empty list never gets here, so those stay.
        c.documentLabels.clear();
        for (const JsonValue &label : *labels) {
            if (!label.isString())
                JsonReader::fail("documentLabels", "a list of texts");
            c.documentLabels.append(label.toText());
        }
    }
    c.lendingBlocked = r.flag("lendingBlocked");
    c.blockedNote = r.textOpt("blockedNote");
    c.exemptionExpired = r.flagOpt("exemptionExpired").value_or(false);
    if (!r.textOpt("documentId"))
        r.textOpt("dni");
    if (!r.textOpt("taxId"))
        r.textOpt("ruc");
    return c;
}

PayerStanding PayerStanding::fromJson(const JsonReader &r) {
    PayerStanding p;
    p.rating = r.text("rating", p.rating);
    p.name = r.textOpt("name");
    p.phone = r.textOpt("phone");
    p.total = r.integer("total");
    r.integerOpt("open");
    p.settled = r.integer("settled");
    p.late = r.integer("late");
    p.lost = r.integer("lost");
    // The amount is checked but not stored. Both 12.5 and "12.50" pass, while true or "abc" is
    // refused. The type test comes first, so only a text or a number is turned into text and
    // parsed.
    if (const auto lost = r.value("lostAmount")) {
        if (!(lost->isString() || lost->isNumber()) || !decimalFromText(lost->toTextForm()))
            JsonReader::fail("lostAmount", "a number");
    }
    p.lendingBlocked = r.flag("lendingBlocked");
    r.textOpt("blockedNote");
    return p;
}
