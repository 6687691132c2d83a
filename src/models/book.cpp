/*
 * Converts a book between JSON and IssueToTrack, and a movement's type between its API word and
 * TxnType. fromJson() fills a default-built book key by key, and toJson() writes the same set of
 * keys, passing optionals through jsonOrNull(). Nothing ties the two lists together: a new field
 * must be added to the struct and to both methods, or it is lost on a round trip and operator==
 * then reports a difference.
 */
#include "models/book.h"
#include "models/json_or_null.h"
#include "models/txn_type.h"

#include <QJsonArray>

// Only the exact word "income" counts as income; no text, "Income" or an unknown word all become
// an expense. A caller that needs another default must supply it first, as
// DebtMovement::fromJson() does by passing "income" for a missing type.
TxnType txnTypeFromApi(const std::optional<QString> &text) {
    return text && *text == u"income" ? TxnType::Income : TxnType::Expense;
}

// Unknown words do not survive a round trip: "refund" is read as an expense and written back as
// "expense".
QString txnTypeToApi(TxnType type) {
    return type == TxnType::Income ? QStringLiteral("income") : QStringLiteral("expense");
}

IssueToTrack IssueToTrack::fromJson(const JsonReader &r) {
    IssueToTrack b;
    // The id and the name are read as required and have no fallback here, unlike the currency or
    // the kind below.
    b.id = r.requiredInteger("id");
    b.name = r.requiredText("name");
    // b.currency still holds its initial "PEN" when it is passed as the fallback; kind, timezone,
    // country and themeColor work the same way.
    b.currency = r.text("currency", b.currency);
    b.kind = r.text("kind", b.kind);
    b.favourite = r.flag("favourite");
    b.businessName = r.textOpt("businessName");
    b.businessType = r.textOpt("businessType");
    b.hasBusiness = r.flag("hasBusiness");
    b.taxId = r.textOpt("taxId");
    b.ownerName = r.textOpt("ownerName");
    b.ownerDni = r.textOpt("ownerDni");
    b.location = r.textOpt("location");
    b.issuesReceipts = r.flag("issuesReceipts");
    b.timezone = r.text("timezone", b.timezone);
    b.hasLogo = r.flag("hasLogo");
    b.country = r.text("country", b.country);
    b.salesTaxState = r.textOpt("salesTaxState");
    b.collectsSalesTax = r.flag("collectsSalesTax");
    b.salesTaxStates = r.texts("salesTaxStates");
    b.latitude = r.amountOpt("latitude");
    b.longitude = r.amountOpt("longitude");
    b.delivers = r.flag("delivers");
    b.listed = r.flag("listed");
    b.listingBlurb = r.textOpt("listingBlurb");
    b.deliveryArea = r.textOpt("deliveryArea");
    b.deliveryNote = r.textOpt("deliveryNote");
    b.listingLive = r.flag("listingLive");
    b.listingProblem = r.textOpt("listingProblem");
    b.themeColor = r.text("themeColor", b.themeColor);
    b.isAdmin = r.flag("isAdmin");
    return b;
}

QJsonObject IssueToTrack::toJson() const {
    // QJsonObject sorts its keys, so the order of this list does not affect the result.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("currency"), currency},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("favourite"), favourite},
        {QStringLiteral("businessName"), jsonOrNull(businessName)},
        {QStringLiteral("businessType"), jsonOrNull(businessType)},
        {QStringLiteral("hasBusiness"), hasBusiness},
        {QStringLiteral("taxId"), jsonOrNull(taxId)},
        {QStringLiteral("ownerName"), jsonOrNull(ownerName)},
        {QStringLiteral("ownerDni"), jsonOrNull(ownerDni)},
        {QStringLiteral("location"), jsonOrNull(location)},
        {QStringLiteral("timezone"), timezone},
        {QStringLiteral("country"), country},
        {QStringLiteral("salesTaxState"), jsonOrNull(salesTaxState)},
        {QStringLiteral("collectsSalesTax"), collectsSalesTax},
        {QStringLiteral("salesTaxStates"), QJsonArray::fromStringList(salesTaxStates)},
        {QStringLiteral("latitude"), jsonOrNull(latitude)},
        {QStringLiteral("longitude"), jsonOrNull(longitude)},
        {QStringLiteral("delivers"), delivers},
        {QStringLiteral("listed"), listed},
        {QStringLiteral("listingBlurb"), jsonOrNull(listingBlurb)},
        {QStringLiteral("deliveryArea"), jsonOrNull(deliveryArea)},
        {QStringLiteral("deliveryNote"), jsonOrNull(deliveryNote)},
        {QStringLiteral("listingLive"), listingLive},
        {QStringLiteral("listingProblem"), jsonOrNull(listingProblem)},
        {QStringLiteral("issuesReceipts"), issuesReceipts},
        {QStringLiteral("hasLogo"), hasLogo},
        {QStringLiteral("themeColor"), themeColor},
        {QStringLiteral("isAdmin"), isAdmin},
    };
}
