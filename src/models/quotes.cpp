/*
 * Reads quotes, their lines, payment plans and the assistant's proposals from server JSON, and
 * writes lines and plan shares back. Budget::fromJson is the centre: it pulls in its items, its
 * planned shares and the instalments to collect through their own fromJson. Amounts such as margin
 * and outstanding are taken as sent, never worked out from the lines. Several keys are read with
 * their result dropped, since the types here have no field for them.
 */
#include "models/quotes.h"

#include "core/iso_time.h"

#include <QJsonValue>

// A missing kind keeps the "expense" default, because the field's own initial value is passed as
// the fallback. A missing quantity counts as one unit.
BudgetItem BudgetItem::fromJson(const JsonReader &r) {
    BudgetItem i;
    i.label = r.sharedText("label");
    i.kind = r.sharedText("kind", i.kind);
    i.amount = r.cents("amount");
    i.price = r.cents("price");
    i.quantity = r.whole("quantity", 1);
    return i;
}

QJsonObject BudgetItem::toJson() const {
    return QJsonObject{
        {QStringLiteral("label"), label},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("amount"), amount.toJson()},
        {QStringLiteral("price"), price.toJson()},
        {QStringLiteral("quantity"), quantity},
    };
}

PaymentInstalment PaymentInstalment::copyWith(std::optional<QDateTime> dueDate) const {
    PaymentInstalment p = *this;
    // The parameter hides the field of the same name, so this tests the argument. Calling with
    // none therefore gives a plain copy.
    if (dueDate)
        p.dueDate = std::move(dueDate);
    return p;
}

PaymentInstalment PaymentInstalment::fromJson(const JsonReader &r) {
    PaymentInstalment p;
    r.textOpt("dueDate");
    p.percent = r.amount("percent");
    p.note = r.sharedTextOpt("note");
    p.dueDate = r.lenientInstant("dueDate");
    return p;
}

// The two optional fields differ when unset: note is sent as an explicit null, while dueDate
// leaves its key out.
QJsonObject PaymentInstalment::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("percent"), percent);
    o.insert(QStringLiteral("note"), note ? QJsonValue(*note) : QJsonValue(QJsonValue::Null));
    // date() gives the day in the value's own zone. A due date of 23:00 on the 5th at UTC-5 is
    // sent as the 5th, although it is already the 6th in UTC.
    if (dueDate)
        o.insert(QStringLiteral("dueDate"), dayText(dueDate->date()));
    return o;
}

// isPaid looks at paidAt alone, so that key decides whether the instalment counts as paid;
// paidWith has no say. The overdue mark is the server's and is not compared with dueDate here.
QuoteInstalment QuoteInstalment::fromJson(const JsonReader &r) {
    QuoteInstalment q;
    q.position = r.whole("position");
    r.amountOpt("percent");
    q.amount = r.cents("amount");
    q.note = r.sharedTextOpt("note");
    q.dueDate = r.lenientInstant("dueDate");
    q.paidAt = r.lenientInstant("paidAt");
    q.paidWith = r.sharedTextOpt("paidWith");
    q.overdue = r.flag("overdue");
    r.wholeOpt("saleId");
    q.receiptNumber = r.textOpt("receiptNumber");
    q.documentId = r.wholeOpt("documentId");
    return q;
}

Budget Budget::fromJson(const JsonReader &r) {
    Budget b;
    b.id = r.requiredInteger("id");
    b.currency = r.sharedText("currency", b.currency);
    // Without a rate the quote counts as being in the book's own currency, so its amounts convert
    // one to one.
    b.exchangeRate = r.amount("exchangeRate", 1);
    // The plain quoteTotal is asked for here only when the converted total is absent. Neither
    // value is kept.
    if (!r.amountOpt("quoteTotalInActivityCurrency"))
        r.amountOpt("quoteTotal");
    b.name = r.requiredText("name");
    b.serviceLabel = r.sharedText("serviceLabel");
    b.kind = r.sharedText("kind", b.kind);
    b.chargeExpenses = r.flag("chargeExpenses");
    b.serviceAmount = r.cents("serviceAmount");
    b.expenseTotal = r.cents("expenseTotal");
    b.margin = r.cents("margin");
    b.status = r.sharedText("status", b.status);
    r.textOpt("publicUrl");
    b.signerName = r.sharedTextOpt("signerName");
    r.strictInstant("sentAt");
    r.strictInstant("approvedAt");
    b.archivedAt = r.strictInstant("archivedAt");
    b.customerId = r.integerOpt("customerId");
    // A customer's details repeat on each of their quotes.
    b.customerName = r.sharedTextOpt("customerName");
    b.customerFirstName = r.sharedTextOpt("customerFirstName");
    b.customerLastName = r.sharedTextOpt("customerLastName");
    b.customerEmail = r.sharedTextOpt("customerEmail");
    b.customerPhone = r.sharedTextOpt("customerPhone");
    b.customerDocument = r.sharedTextOpt("customerDocument");
    b.customerAddress = r.sharedTextOpt("customerAddress");
    b.eventDate = r.zoneKeptInstant("eventDate");
    b.eventLocation = r.sharedTextOpt("eventLocation");
    b.paymentTermsLabel = r.sharedTextOpt("paymentTermsLabel");
    // Two separate lists: paymentInstalments holds the plan as percentages, instalments the
    // amounts to collect with their payment state. Changing one here does not update the other.
    b.paymentInstalments = r.list<PaymentInstalment>("paymentInstalments");
    b.instalments = r.list<QuoteInstalment>("instalments");
    b.paidTotal = r.cents("paidTotal");
    b.outstanding = r.cents("outstanding");
    b.issuesReceipts = r.flag("issuesReceipts");
    // Older answers carry no onBooks mark; a posting time means it was booked.
    b.onBooks = r.flagOpt("onBooks").value_or(r.has("postedAt"));
    b.unreadMessages = r.whole("unreadMessages");
    b.messageCount = r.whole("messageCount");
    // Unlike the optional dates above, this one has no empty state in Budget, hence the required
    // read.
    b.occurredAt = r.requiredInstant("occurredAt");
    r.strictInstant("postedAt");
    b.items = r.list<BudgetItem>("items");
    b.serviceMarginPct = r.amountOpt("serviceMarginPct");
    r.amountOpt("serviceTotal");
    r.amountOpt("extrasTotal");
    r.amountOpt("quoteTotal");
    return b;
}

PaymentTerm PaymentTerm::fromJson(const JsonReader &r) {
    PaymentTerm t;
    t.id = r.wholeOpt("id");
    t.label = r.text("label");
    t.instalments = r.list<PaymentInstalment>("instalments");
    return t;
}

// Same keys and defaults as BudgetItem, so a proposed line without kind or quantity is one
// "expense".
BudgetDraftLine BudgetDraftLine::fromJson(const JsonReader &r) {
    BudgetDraftLine l;
    l.label = r.text("label");
    l.kind = r.text("kind", l.kind);
    l.amount = r.cents("amount");
    l.price = r.cents("price");
    l.quantity = r.whole("quantity", 1);
    return l;
}

BudgetDraft BudgetDraft::fromJson(const JsonReader &r) {
    BudgetDraft d;
    d.name = r.text("name");
    d.serviceLabel = r.text("serviceLabel");
    d.serviceAmount = r.cents("serviceAmount");
    d.customerName = r.text("customerName");
    d.eventLocation = r.text("eventLocation");
    d.items = r.list<BudgetDraftLine>("items");
    d.notes = r.text("notes");
    return d;
}

// A missing marginPct stays none, which differs from a margin of 0.
ServiceSuggestion ServiceSuggestion::fromJson(const JsonReader &r) {
    ServiceSuggestion s;
    s.id = r.wholeOpt("id");
    s.label = r.text("label");
    s.amount = r.cents("amount");
    s.marginPct = r.amountOpt("marginPct");
    s.imageUrl = r.textOpt("imageUrl");
    return s;
}
