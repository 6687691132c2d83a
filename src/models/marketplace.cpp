/*
 * Reads the marketplace's shops, catalogues, orders, purchases, conversations and places from
 * JSON, and works out the labels, totals and map queries made from them. Each fromJson takes one
 * object through JsonReader, and its lists are built by the element type's own fromJson, so a
 * catalogue reads its items and these their variants. A CartLine goes the other way: it holds a
 * chosen item, perhaps with a variant, and toJson writes it out for an order. The helpers that
 * build text treat blank parts of a payment option or an address as missing.
 */
#include "models/marketplace.h"

#include "models/decimal_text.h"

namespace {

// Ranges are compared directly because QChar::isDigit also accepts the digits of other scripts.
bool isAsciiHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "#1A2B3C" or " 1a2b3c ": six hex digits after dropping every "#" and the blanks.
std::optional<quint32> hexColour(const JsonReader &r, std::string_view key) {
    // Taking out "#" before trimming also clears a blank that stood behind it, so "# 1a2b3c" still
    // ends with six characters. A short form such as "#abc" has three and gives no colour.
    const QString text = r.text(key).remove(QLatin1Char('#')).trimmed();
    if (text.size() != 6)
        return std::nullopt;
    // Digits only: toUInt alone would also take "0x12ab" or "+12abc".
    for (QChar c : text) {
        if (!isAsciiHexDigit(c))
            return std::nullopt;
    }
    // Six hex digits fill the low three bytes at most, so the conversion cannot overflow and the
    // top byte is free for full opacity: "#1A2B3C" becomes 0xFF1A2B3C, in alpha, red, green, blue
    // order.
    return 0xFF000000u | text.toUInt(nullptr, 16);
}

} // namespace

MarketplaceMatch MarketplaceMatch::fromJson(const JsonReader &r) {
    MarketplaceMatch m;
    m.name = r.text("name");
    m.price = r.cents("price");
    return m;
}

MarketplaceShop MarketplaceShop::fromJson(const JsonReader &r) {
    MarketplaceShop s;
    s.name = r.text("name");
    s.description = r.textOpt("description");
    s.area = r.textOpt("area");
    s.km = r.amount("km");
    s.lat = r.amountOpt("lat");
    s.lng = r.amountOpt("lng");
    s.url = r.text("url");
    s.delivers = r.flag("delivers");
    s.deliveryArea = r.textOpt("deliveryArea");
    s.products = r.whole("products");
    // Where a read is given the member itself as fallback, the struct's initial value is the
    // default, so a default is changed there and not here.
    s.currency = r.text("currency", s.currency);
    s.matches = r.list<MarketplaceMatch>("matches");
    s.colour = hexColour(r, "colour");
    s.initials = r.text("initials", s.initials);
    return s;
}

// The text after the last "/": "shops/abc" gives "abc". Without a slash the whole url comes back,
// and one that ends in a slash gives an empty token.
QString MarketplaceShop::token() const { return url.section(QLatin1Char('/'), -1); }

MarketplaceVariant MarketplaceVariant::fromJson(const JsonReader &r) {
    MarketplaceVariant v;
    v.id = r.whole("id");
    v.label = r.text("label");
    v.price = r.cents("price");
    v.stock = r.whole("stock");
    return v;
}

MarketplaceItem MarketplaceItem::fromJson(const JsonReader &r) {
    MarketplaceItem i;
    i.id = r.whole("id");
    i.name = r.text("name");
    i.price = r.cents("price");
    i.stock = r.whole("stock");
    i.imageUrl = r.textOpt("imageUrl");
    i.variants = r.list<MarketplaceVariant>("variants");
    r.textOpt("description");
    return i;
}

PaymentOption PaymentOption::fromJson(const JsonReader &r) {
    PaymentOption p;
    p.id = r.whole("id");
    p.kind = r.text("kind", p.kind);
    p.label = r.text("label");
    p.holder = r.textOpt("holder");
    p.bankName = r.textOpt("bankName");
    p.accountNumber = r.textOpt("accountNumber");
    p.cci = r.textOpt("cci");
    p.imageUrl = r.textOpt("imageUrl");
    return p;
}

// The bank comes first, then the holder. Blank parts are dropped before joining, so a lone holder
// has no stray separator, and with neither the result is empty.
QString PaymentOption::subtitle() const {
    QStringList parts;
    for (const auto &part : {bankName, holder}) {
        const QString t = part.value_or(QString()).trimmed();
        if (!t.isEmpty())
            parts.append(t);
    }
    return parts.join(QStringLiteral(" · "));
}

// A returned number has at least one visible character and no blanks around it, so callers need
// only test whether there is one.
std::optional<QString> PaymentOption::number() const {
    const QString t = accountNumber.value_or(QString()).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

MarketplaceCatalog MarketplaceCatalog::fromJson(const JsonReader &r) {
    MarketplaceCatalog c;
    c.name = r.text("name");
    c.currency = r.text("currency", c.currency);
    c.delivers = r.flag("delivers");
    c.deliveryArea = r.textOpt("deliveryArea");
    c.deliveryNote = r.textOpt("deliveryNote");
    c.token = r.text("token");
    c.items = r.list<MarketplaceItem>("items");
    c.payments = r.list<PaymentOption>("payments");
    r.textOpt("description");
    r.textOpt("area");
    r.textOpt("url");
    return c;
}

// A variant's price replaces the item's and is not added to it: an item at 20.00 with a variant at
// 25.00 and quantity 3 costs 75.00.
Cents CartLine::total() const { return (variant ? variant->price : item.price) * quantity; }

QString CartLine::label() const {
    if (variant)
        return item.name + QStringLiteral(" · ") + variant->label;
    return item.name;
}

// The line it is called on stays unchanged; the copy keeps the same item and variant, and stores
// the new quantity as given.
CartLine CartLine::withQuantity(int newQuantity) const {
    CartLine copy = *this;
    copy.quantity = newQuantity;
    return copy;
}

// Only ids and the quantity are written, no name or price, so whoever receives the line has to
// find the price by id. Without a variant the key is left out rather than sent as null.
QJsonObject CartLine::toJson() const {
    QJsonObject o{{QStringLiteral("productId"), item.id}};
    if (variant)
        o.insert(QStringLiteral("variantId"), variant->id);
    o.insert(QStringLiteral("quantity"), quantity);
    return o;
}

CustomerOrderLine CustomerOrderLine::fromJson(const JsonReader &r) {
    CustomerOrderLine l;
    l.name = r.sharedText("name");
    l.variant = r.sharedTextOpt("variant");
    l.quantity = r.whole("quantity");
    l.lineTotal = r.cents("lineTotal");
    // A line that does not carry the flag counts as one whose product still exists.
    l.productExists = r.flag("productExists", true);
    r.amountOpt("unitPrice");
    return l;
}

CustomerOrder CustomerOrder::fromJson(const JsonReader &r) {
    CustomerOrder o;
    o.id = r.requiredInteger("id");
    // A customer's name and phone repeat on each of their orders.
    o.status = r.sharedText("status", o.status);
    o.customerName = r.sharedText("customerName");
    o.customerPhone = r.sharedTextOpt("customerPhone");
    o.note = r.textOpt("note");
    o.paidWith = r.sharedTextOpt("paidWith");
    o.voucherUrl = r.textOpt("voucherUrl");
    o.voucherName = r.textOpt("voucherName");
    o.total = r.cents("total");
    o.receiptUrl = r.textOpt("receiptUrl");
    o.saleId = r.wholeOpt("saleId");
    o.saleCancelled = r.flag("saleCancelled");
    o.createdAt = r.requiredInstant("createdAt");
    o.deliveredAt = r.strictInstant("deliveredAt");
    o.fulfilment = r.sharedText("fulfilment", o.fulfilment);
    o.deliveryAddress = r.sharedTextOpt("deliveryAddress");
    // Kept optional, so that an order without a position is not taken for one at 0, 0; mapQuery
    // tests both coordinates.
    o.deliveryLat = r.amountOpt("deliveryLat");
    o.deliveryLng = r.amountOpt("deliveryLng");
    o.unreadMessages = r.whole("unreadMessages");
    o.messageCount = r.whole("messageCount");
    o.archivedAt = r.strictInstant("archivedAt");
    o.items = r.list<CustomerOrderLine>("items");
    r.strictInstant("answeredAt");
    return o;
}

// Coordinates win over the address, but only as a pair: with a latitude alone the address is used.
// -12.05 and -77 give "-12.05,-77.0", with a decimal point in any locale, so the comma can only be
// the separator. The address is trimmed just for the test and returned as it was sent.
std::optional<QString> CustomerOrder::mapQuery() const {
    if (deliveryLat && deliveryLng)
        return shortestDecimalText(*deliveryLat) + QLatin1Char(',') + shortestDecimalText(*deliveryLng);
    if (deliveryAddress && !deliveryAddress->trimmed().isEmpty())
        return deliveryAddress;
    return std::nullopt;
}

PurchaseLine PurchaseLine::fromJson(const JsonReader &r) {
    PurchaseLine l;
    l.name = r.text("name");
    l.variant = r.textOpt("variant");
    l.quantity = r.whole("quantity");
    r.amountOpt("unitPrice");
    return l;
}

// Follows the same pattern as CartLine::label, here with the variant's name as plain text.
QString PurchaseLine::label() const {
    if (variant)
        return name + QStringLiteral(" · ") + *variant;
    return name;
}

Purchase Purchase::fromJson(const JsonReader &r) {
    Purchase p;
    p.id = r.whole("id");
    p.status = r.text("status", p.status);
    p.shop = r.text("shop");
    p.currency = r.text("currency", p.currency);
    p.total = r.cents("total");
    p.fulfilment = r.text("fulfilment", p.fulfilment);
    p.archivedAt = r.strictInstant("archivedAt");
    p.deliveryAddress = r.textOpt("deliveryAddress");
    p.unread = r.whole("unread");
    p.items = r.list<PurchaseLine>("items");
    r.lenientInstant("placedAt");
    r.lenientInstant("answeredAt");
    r.lenientInstant("deliveredAt");
    r.textOpt("url");
    r.textOpt("voucherUrl");
    r.textOpt("voucherName");
    return p;
}

ChatMessage ChatMessage::fromJson(const JsonReader &r) {
    ChatMessage m;
    m.id = r.whole("id");
    m.fromCustomer = r.flag("fromCustomer");
    m.body = r.text("body");
    m.createdAt = r.requiredInstant("createdAt");
    m.readAt = r.strictInstant("readAt");
    m.attachmentUrl = r.textOpt("attachmentUrl");
    m.attachmentName = r.textOpt("attachmentName");
    m.attachmentType = r.textOpt("attachmentType");
    r.textOpt("author");
    return m;
}

Conversation Conversation::fromJson(const JsonReader &r) {
    Conversation c;
    c.kind = r.text("kind", c.kind);
    c.id = r.whole("id");
    c.title = r.text("title");
    c.subtitle = r.textOpt("subtitle");
    c.total = r.centsOpt("total");
    // Converted to the computer's time zone, which changes the date and hour shown but not the
    // instant. Without a readable time lastAt keeps its initial value.
    if (auto last = r.lenientInstant("lastAt"))
        c.lastAt = last->toLocalTime();
    c.unread = r.whole("unread");
    return c;
}

PlaceSuggestion PlaceSuggestion::fromJson(const JsonReader &r) {
    PlaceSuggestion p;
    p.id = r.text("id");
    p.text = r.text("text");
    p.main = r.textOpt("main");
    p.secondary = r.textOpt("secondary");
    return p;
}

// Each coordinate is read on its own, so one can be present without the other; check both before
// using them as a point.
PlaceDetail PlaceDetail::fromJson(const JsonReader &r) {
    PlaceDetail p;
    p.address = r.text("address");
    p.lat = r.amountOpt("lat");
    p.lng = r.amountOpt("lng");
    return p;
}
