/*
 * Builds the book's records from JSON, each type's fromJson picking its keys through JsonReader,
 * with nested records read by their own fromJson. Identity, money and time that an entry cannot do
 * without use the required reads, while other fields are optional or have a fallback. Values that
 * come from the assistant or from an e-mail are filtered further: a date or amount that cannot be
 * read is left empty instead of being guessed. Two results depend on Clock::now() as well as on
 * the JSON: a draft's payment day and a document's arrival time.
 */
#include "models/ledger.h"

#include "core/clock.h"
#include "core/iso_time.h"
#include "models/decimal_text.h"

#include <QRegularExpression>

Category Category::fromJson(const JsonReader &r) {
    Category c;
    c.id = r.requiredInteger("id");
    c.name = r.requiredText("name");
    c.income = r.cents("income");
    c.expense = r.cents("expense");
    c.balance = r.cents("balance");
    return c;
}

TransactionOrigin TransactionOrigin::fromJson(const JsonReader &r) {
    TransactionOrigin o;
    // The member's own initial value is the fallback, so an origin without a kind stays "manual".
    o.kind = r.sharedText("kind", o.kind);
    o.id = r.wholeOpt("id");
    if (auto label = r.textOpt("label"); label && !label->trimmed().isEmpty())
        o.label = label;
    return o;
}

// Read in the order the server writes the keys (by name), which the reader
// finds each at its first look.
Transaction Transaction::fromJson(const JsonReader &r) {
    Transaction t;
    t.amount = r.requiredCents("amount");
    t.attachmentName = r.textOpt("attachmentName");
    // A book has few categories and people and many entries.
    t.attachmentType = r.sharedTextOpt("attachmentType");
    t.category = r.sharedTextOpt("category");
    t.categoryId = r.wholeOpt("categoryId");
    t.description = r.textOpt("description");
    t.id = r.requiredInteger("id");
    t.occurredAt = r.requiredInstant("occurredAt");
    t.origin = r.object<TransactionOrigin>("origin");
    t.photoUrl = r.textOpt("photoUrl");
    t.registeredBy = r.sharedTextOpt("registeredBy");
    r.integerOpt("registeredById");
    t.type = txnTypeFromApi(r.requiredSharedText("type"));
    return t;
}

Summary Summary::fromJson(const JsonReader &r) {
    Summary s;
    s.income = r.requiredCents("income");
    s.expense = r.requiredCents("expense");
    // The fallbacks for balance and profit use the two totals just read, so income and expense
    // must come first: 500.00 in and 320.00 out give 180.00.
    s.balance = r.cents("balance", s.income - s.expense);
    s.profit = r.cents("profit", s.income - s.expense);
    s.owedToUs = r.cents("owedToUs");
    s.owedByUs = r.cents("owedByUs");
    return s;
}

Alert Alert::fromJson(const JsonReader &r) {
    Alert a;
    a.kind = r.text("kind");
    a.count = r.whole("count");
    a.names = r.texts("names");
    return a;
}

CategoryDraft CategoryDraft::fromJson(const JsonReader &r) {
    CategoryDraft d;
    d.name = r.text("name");
    d.purpose = r.text("purpose");
    return d;
}

namespace {

constexpr qint64 kPaidOnAheadSecs = 2 * 24 * 3600;
// Days of exactly 24 hours: counted back across a 29 February, the limit falls one calendar date
// later than the same date a year before.
constexpr qint64 kPaidOnBackSecs = 365 * 24 * 3600;

// The assistant sometimes invents a year; a day far from today is dropped
// rather than silently filed in the wrong year.
std::optional<QDate> plausiblePaidOn(const JsonReader &r) {
    const auto v = r.value("paidOn");
    const QString text = v && v->isString() ? v->toText().trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    // Two readings of one text: the parts keep the date as written and whether it had an offset,
    // the instant is what can be compared with now. Both must succeed.
    const auto parts = parseIsoParts(text);
    const auto instant = parseIsoInstant(text);
    if (!parts || !instant)
        return std::nullopt;
    const QDateTime now = Clock::now();
    // The window is measured from the present instant, not from midnight, and its ends are
    // included: at noon on 10 March, noon on 12 March still passes and one second later does not.
    if (*instant > now.addSecs(kPaidOnAheadSecs) || *instant < now.addSecs(-kPaidOnBackSecs))
        return std::nullopt;
    // The day as written; with a zone, the UTC day, never shifted to local time.
    return parts->offsetSecs ? instant->toUTC().date() : parts->date;
}

} // namespace

MovementDraft MovementDraft::fromJson(const JsonReader &r) {
    MovementDraft d;
    d.kind = r.text("kind", d.kind);
    d.amount = r.cents("amount");
    d.description = r.trimmed("description");
    d.category = r.trimmed("category");
    // A value that is not a string leaves the currency empty; " usd " becomes "USD".
    if (const auto c = r.value("currency"); c && c->isString())
        d.currency = c->toText().trimmed().toUpper();
    d.paidOn = plausiblePaidOn(r);
    d.read = r.exactTrue("read");
    r.textOpt("notes");
    return d;
}

namespace {

// The text of a string value; other values carry no instant.
std::optional<QDateTime> looseInstant(const JsonReader &r, std::string_view key) {
    const auto v = r.value(key);
    if (!v || !v->isString())
        return std::nullopt;
    return parseIsoInstant(v->toText());
}

} // namespace

InboxDocument InboxDocument::fromJson(const JsonReader &r) {
    InboxDocument d;
    d.id = r.requiredInteger("id");
    d.status = r.text("status", d.status);
    d.sender = r.trimmed("sender");
    d.subject = r.trimmed("subject");
    d.fileUrl = r.textOpt("fileUrl");
    d.fileName = r.textOpt("fileName");
    d.kind = r.textOpt("kind");
    // A string or a number is accepted, and its text form must be a plain decimal. "€12.50" holds
    // a character outside ASCII, so the amount stays without a value, which is not the same as
    // zero.
    if (const auto a = r.value("amount"); a && (a->isString() || a->isNumber()))
        d.amount = decimalCents(a->toTextForm());
    d.currency = r.textOpt("currency");
    d.description = r.textOpt("description");
    // Unlike the payment day of a MovementDraft, this one has no limit on how far from today it
    // may lie.
    d.paidOn = looseInstant(r, "paidOn");
    d.notes = r.textOpt("notes");
    // Without a readable arrival time the moment of reading stands in, so two readings of the same
    // JSON may compare unequal.
    d.receivedAt = looseInstant(r, "receivedAt").value_or(Clock::now());
    r.textOpt("category");
    r.integerOpt("transactionId");
    return d;
}

QString InboxDocument::sentBy() const {
    // Static, so the pattern is compiled once. The group needs at least one character: "Shop <>"
    // does not match and is returned whole.
    static const QRegularExpression bracketed(QStringLiteral("<([^>]+)>"));
    const QRegularExpressionMatch m = bracketed.match(sender);
    return (m.hasMatch() ? m.captured(1) : sender).trimmed();
}

Inbox Inbox::fromJson(const JsonReader &r) {
    Inbox in;
    in.address = r.textOpt("address");
    const auto domain = r.textOpt("domain");
    in.hasDomain = domain && !domain->isEmpty();
    in.documents = r.list<InboxDocument>("documents");
    return in;
}

// Returns copies in list order, so changing one leaves the inbox as it was.
QList<InboxDocument> Inbox::pending() const {
    QList<InboxDocument> out;
    for (const InboxDocument &d : documents)
        if (d.status == u"pending")
            out.append(d);
    return out;
}
