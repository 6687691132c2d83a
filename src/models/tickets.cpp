/*
 * Reads ticket events, their products, single tickets, scan results and event drafts from JSON,
 * writes order lines back, and works out the figures derived from them. An event carries its
 * products, and its takings are computed from those, while the sold share uses the event's own
 * counts. A ticket settles its paid amount while being read, so that the amount owed is a plain
 * subtraction later. Drafts are read more loosely than stored events: they have no ids, and their
 * date may be only a weekday.
 */
#include "models/tickets.h"

#include "core/iso_time.h"
#include "models/decimal_text.h"
#include "models/draft_dates.h"

#include <QJsonArray>

#include <algorithm>

TicketEventProduct TicketEventProduct::fromJson(const JsonReader &r) {
    TicketEventProduct p;
    p.id = r.requiredInteger("id");
    p.name = r.text("name");
    p.price = r.cents("price");
    p.cost = r.cents("cost");
    p.kind = r.text("kind", p.kind);
    p.printed = r.whole("printed");
    p.parentId = r.wholeOpt("parentId");
    p.winningNumber = r.wholeOpt("winningNumber");
    p.winner = r.textOpt("winner");
    p.quantity = r.whole("quantity");
    p.sold = r.whole("sold");
    p.assigned = r.whole("assigned");
    // None means the server gave no figure, which isn't the same as 0 left.
    p.remaining = r.wholeOpt("remaining");
    r.textOpt("description");
    r.amountOpt("redeemed");
    r.amountOpt("pending");
    r.amountOpt("position");
    return p;
}

TicketEvent TicketEvent::fromJson(const JsonReader &r) {
    TicketEvent e;
    e.id = r.requiredInteger("id");
    e.name = r.text("name");
    e.kind = r.textOpt("kind");
    e.heldOn = r.lenientInstant("heldOn");
    e.heldAtText = r.textOpt("heldAtText");
    e.location = r.textOpt("location");
    e.organiser = r.textOpt("organiser");
    e.status = r.text("status", e.status);
    e.format = r.text("format", e.format);
    e.winningNumber = r.wholeOpt("winningNumber");
    e.winningHolder = r.textOpt("winningHolder");
    e.notes = r.textOpt("notes");
    e.onOffer = r.whole("onOffer");
    e.sold = r.whole("sold");
    e.redeemed = r.whole("redeemed");
    e.currency = r.text("currency", e.currency);
    e.products = r.list<TicketEventProduct>("products");
    e.howToPay = r.texts("howToPay");
    r.textOpt("description");
    r.lenientInstant("drawnAt");
    r.amountOpt("assigned");
    return e;
}

// Multiplies each product's price by its own sold count; the event's sold count and the prices of
// single tickets play no part. Three sold at 10.00 and two at 5.00 give 40.00.
Cents TicketEvent::raised() const {
    return Cents::sum(products, [](const TicketEventProduct &p) { return p.price * p.sold; });
}

std::optional<double> TicketEvent::soldFraction() const {
    // Guards the division below: with nothing on offer there is no share to speak of, so the
    // answer is none and not 0.
    if (onOffer <= 0)
        return std::nullopt;
    // The casts avoid whole-number division, which would turn 30 of 40 into 0 instead of 0.75. The
    // clamp holds 120 sold of 100 at 1.
    return std::clamp(double(sold) / double(onOffer), 0.0, 1.0);
}

// Gives 0 on the day itself and a negative count once it has passed. The event's date is taken in
// the zone that heldOn carries, so today should be a date of that same calendar.
std::optional<qint64> TicketEvent::daysAway(const QDate &today) const {
    if (!heldOn)
        return std::nullopt;
    // Counted in calendar days: dividing the time between two midnights by 24
    // hours would call tomorrow "today" across a 23-hour daylight-saving day.
    return today.daysTo(heldOn->date());
}

TicketExtra TicketExtra::fromJson(const JsonReader &r) {
    TicketExtra x;
    x.id = r.whole("id");
    x.name = r.text("name");
    r.amountOpt("price");
    r.amountOpt("qty");
    return x;
}

namespace {

// "paid" comes as a number or as text; what does not read as a finite number is 0.
Cents paidFrom(const JsonValue &v) {
    // A bool, a list or an object counts as nothing paid.
    if (!v.isNumber() && !v.isString())
        return {};
    // Numbers and texts are both brought to text first, so 5.5 and "5.5" go through the same
    // conversion to cents.
    return decimalCents(v.toTextForm()).value_or(Cents());
}

} // namespace

Ticket Ticket::fromJson(const JsonReader &r) {
    Ticket t;
    t.id = r.requiredInteger("id");
    t.number = r.whole("number");
    t.code = r.text("code");
    t.status = r.sharedText("status", t.status);
    t.price = r.cents("price");
    // Without a figure the ticket counts as paid: an unpaid amount is never assumed.
    const auto paid = r.value("paid");
    // Needs the price read above. At a price of 20.00, a missing figure gives 20.00 paid and
    // nothing owed, while "5.50" leaves 14.50 owed. A figure that is present but unreadable counts
    // as 0, so the full price is owed.
    t.paid = paid ? paidFrom(*paid) : t.price;
    t.productId = r.whole("productId");
    // The tickets of one purchase, product or seller repeat these.
    t.productName = r.sharedText("productName");
    t.what = r.sharedTextOpt("what");
    t.holderName = r.sharedTextOpt("holderName");
    t.holderPhone = r.sharedTextOpt("holderPhone");
    t.sellerName = r.sharedTextOpt("sellerName");
    t.sellerPaysTo = r.sharedTextOpt("sellerPaysTo");
    t.saleId = r.wholeOpt("saleId");
    t.soldBy = r.sharedTextOpt("soldBy");
    t.redeemedAt = r.lenientInstant("redeemedAt");
    t.qrUrl = r.textOpt("qrUrl");
    t.imageUrl = r.textOpt("imageUrl");
    // The extras are read and then dropped, as is the sale time below; the ticket keeps neither.
    r.list<TicketExtra>("extras");
    r.lenientInstant("soldAt");
    return t;
}

// An overpaid ticket owes zero, never a negative amount.
Cents Ticket::owed() const { return price > paid ? price - paid : Cents(); }

QJsonObject TicketOrderLine::toJson() const {
    QJsonObject o{
        {QStringLiteral("productId"), productId},
        {QStringLiteral("quantity"), quantity},
    };
    // The key is left out when there are no extras. Each extra is itself an order line, written by
    // this same method.
    if (!extras.isEmpty()) {
        QJsonArray list;
        for (const TicketOrderLine &x : extras)
            list.append(x.toJson());
        o.insert(QStringLiteral("extras"), list);
    }
    return o;
}

TicketScan TicketScan::fromJson(const JsonReader &r) {
    TicketScan s;
    s.ok = r.exactTrue("ok");
    s.reason = r.textOpt("reason");
    // The ticket is filled in whatever ok says, so a refused scan can still show which ticket it
    // was. Anything other than an object leaves it none.
    if (auto t = r.value("ticket"); t && t->isObject())
        s.ticket = Ticket::fromJson(t->toObject());
    return s;
}

TicketProductDraft TicketProductDraft::fromJson(const JsonReader &r) {
    TicketProductDraft p;
    p.name = r.trimmed("name");
    p.kind = r.text("kind", p.kind);
    p.price = r.cents("price");
    p.cost = r.cents("cost");
    p.quantity = r.whole("quantity");
    // A text here, unlike the numeric parentId of a stored product, because draft products have no
    // ids to point to.
    p.parent = r.trimmed("parent");
    return p;
}

TicketEventDraft TicketEventDraft::fromJson(const JsonReader &r) {
    TicketEventDraft d;
    d.kind = r.text("kind", d.kind);
    d.name = r.text("name");
    d.heldOn = parseIsoInstant(r.trimmed("heldOn"));
    // Lowercased so that the weekday lookup in resolvedDate() gets one spelling, whether "Friday"
    // or "FRIDAY" came in.
    d.weekday = r.trimmed("weekday").toLower();
    d.from = r.trimmed("from");
    d.to = r.trimmed("to");
    d.location = r.trimmed("location");
    d.organiser = r.trimmed("organiser");
    d.notes = r.trimmed("notes");
    d.products = r.list<TicketProductDraft>("products");
    return d;
}

// An explicit date wins, and the weekday is used only without one. The from and to texts aren't
// applied to the result.
std::optional<QDateTime> TicketEventDraft::resolvedDate() const {
    if (heldOn)
        return heldOn;
    return nextWeekdayStart(weekday);
}
