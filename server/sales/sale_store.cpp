// A sale from its lines to its record: checks, prices, taxes, stock, the
// customer, the ledger entries and the sale's own document number.

#include "sales/sale_store.h"

#include "core/api_router.h"
#include "core/catalogue.h"
#include "core/db.h"
#include "core/exchange_rates.h"
#include "core/linked_entries.h"
#include "core/voice.h"
#include "sales/sales_tax.h"

#include <QJsonArray>

#include <cmath>

namespace standin::sales {

namespace {

// Turns a request for a sale into stored rows, and undoes their effects when the sale is
// cancelled. recordSale() prices and checks the lines, links the buyer, works out tax and net,
// takes the next number, writes the sale and its items, moves stock, books the ledger entries and,
// in Peru, asks for a receipt. cancelSale() takes back the stock, the entries and the receipt but
// keeps the row, marked as cancelled. The readers build JSON, facts and tax listings from the
// stored columns without pricing anything again. saleBook() hands out part of these functions as a
// table of pointers.
constexpr qint64 kMaxQuantity = 1'000'000;
// A sale's lines, totals and cost are amounts like any other, and become
// ledger entries: each stays within the largest amount.
constexpr qint64 kMaxCents = kMaxAmountCents;

// index counts from 0 and the message from 1. Both languages travel in the error, since the
// pricing helpers that call this have no Voice, and key names the request field to blame.
[[noreturn]] void refuseLine(int index, const QString &key, const char *whyEs, const char *whyEn) {
    throw ApiError(400, QStringLiteral("invalid_field"),
                   Bilingual{QStringLiteral("Línea %1: %2").arg(index + 1).arg(QString::fromUtf8(whyEs)),
                             QStringLiteral("Line %1: %2").arg(index + 1).arg(QString::fromUtf8(whyEn))},
                   key);
}

// a × b for money, refused rather than wrapped around.
qint64 times(qint64 a, qint64 b, int line) {
    qint64 out = 0;
    // The first test catches a product that does not fit 64 bits, the other two one that fits but
    // is beyond the largest amount. Either way the quantity is blamed, also when the other factor
    // is a cost.
    if (__builtin_mul_overflow(a, b, &out) || out > kMaxCents || out < -kMaxCents)
        refuseLine(line, QStringLiteral("quantity"), "el monto es demasiado grande.", "the amount is too large.");
    return out;
}

// num / den rounded to a whole number, halves away from zero; den > 0.
qint64 roundedDivision(__int128 num, __int128 den) {
    // Division cuts towards zero and the remainder takes the sign of num. 5 / 2 gives 2 rest 1,
    // and 2 × 1 >= 2 moves it to 3; -5 / 2 gives -2 rest -1 and moves to -3; 7 / 3 gives 2 rest 1,
    // and 2 < 3 leaves it at 2. The 128 bits leave room for cents multiplied by a rate.
    __int128 q = num / den;
    const __int128 r = num % den;
    if (2 * (r < 0 ? -r : r) >= den)
        q += num < 0 ? -1 : 1;
    return qint64(q);
}

// Cents per smallest coin of the currency: amounts in pesos without decimals
// are rounded to whole pesos.
qint64 coinCents(const QString &currency) {
    // Callers divide by this and multiply back after rounding: 12345 cents of CLP become 123.45
    // pesos, then 123, then 12300 cents. With 1 the same steps round to the cent.
    return currency == QLatin1String("CLP") || currency == QLatin1String("COP") ? 100 : 1;
}

struct BookSide {
    QString country;
    QString currency;
    bool issuesReceipts = false;
};

// The texts a sale writes follow the request's language; the demo books,
// which have none, speak the book's.
Voice voiceFor(const SaleRequest &request, const BookSide &book) {
    // A request without a language gets English for a book in the United States and Spanish for
    // one in another country.
    return Voice{request.english.value_or(book.country == QLatin1String("US"))};
}

// Also the check that the book exists: recordSale() calls it first, so a wrong id ends there with
// a 404.
BookSide bookSide(Db &db, qint64 bookId) {
    const auto r = db.queryOne("SELECT country, currency, issues_receipts FROM issues_to_track WHERE id = ?", {bookId});
    if (!r)
        throw ApiError(404, QStringLiteral("not_found"));
    return BookSide{r->text("country"), r->text("currency"), r->flag("issues_receipts")};
}

// A checked line, ready for sale_items. quantity counts what the customer buys, packs or pieces,
// and units the pieces that leave the shelf: 3 packs of 12 are quantity 3 and units 36. A priced
// line without a product keeps product id 0, no units and no cost, and by that 0 cancelSale()
// knows that it took no stock.
struct PricedLine {
    qint64 productId = 0;
    std::optional<qint64> variantId;
    bool pack = false;
    qint64 quantity = 0;
    qint64 units = 0;
    QString name;
    qint64 unitPrice = 0;
    qint64 lineTotal = 0;
    qint64 cost = 0;
    bool taxable = true;
};

// The line as the cart shows it: "Water · Red · M · Box ×12".
PricedLine priceLine(Db &db, qint64 bookId, const SaleLineRequest &req, int index) {
    if (req.quantity < 1 || req.quantity > kMaxQuantity)
        refuseLine(index, QStringLiteral("quantity"), "la cantidad debe ser 1 o más.", "the quantity must be 1 or more.");
    const auto product = products::facts(db, bookId, req.productId);
    // A price fixed earlier sells what was offered then, even if the product is no longer offered.
    if (!product || !(req.unitCents ? product->exists : product->onSale))
        refuseLine(index, QStringLiteral("productId"), "el producto no está a la venta en este libro.",
                   "the product is not on sale in this book.");

    PricedLine line;
    line.productId = product->id;
    line.pack = req.pack;
    line.quantity = req.quantity;
    line.taxable = product->taxable;
    line.name = product->name;
    qint64 unitPrice = product->salePrice;
    if (req.variantId) {
        // The search stays within the product's own variants, so the id of another product's
        // variant is refused, not sold at a foreign price.
        const auto v = std::find_if(product->variants.begin(), product->variants.end(),
                                    [&](const products::VariantFacts &f) { return f.id == *req.variantId; });
        if (v == product->variants.end())
            refuseLine(index, QStringLiteral("variantId"), "la variante no es de ese producto.",
                       "the variant is not one of the product's.");
        line.variantId = v->id;
        line.name += QStringLiteral(" · ") + v->label();
        unitPrice = v->price;
    } else if (!product->variants.isEmpty()) {
        // Its stock lives in the variants: the line must say which one.
        refuseLine(index, QStringLiteral("variantId"), "el producto se vende por color y talla.",
                   "the product is sold by colour and size.");
    }
    qint64 unitsEach = 1;
    if (req.pack) {
        if (!product->packSize)
            refuseLine(index, QStringLiteral("pack"), "el producto no se vende en paquetes.",
                       "the product is not sold in packs.");
        unitsEach = *product->packSize;
        // From here on unitPrice is the price of a pack and no longer of a piece, which is why the
        // line total below multiplies it by quantity and not by units.
        unitPrice = product->packPrice ? *product->packPrice : times(product->salePrice, unitsEach, index);
        line.name += QStringLiteral(" · %1 ×%2")
                         .arg(product->packLabel.isEmpty() ? QStringLiteral("Pack") : product->packLabel)
                         .arg(unitsEach);
    }
    line.units = times(req.quantity, unitsEach, index);
    // A price in the request replaces the one found above, for packs too, where it is the price of
    // one pack. It may be 0, unlike the price of a free line.
    if (req.unitCents) {
        if (*req.unitCents < 0 || *req.unitCents > kMaxCents)
            refuseLine(index, QStringLiteral("unitPrice"), "el precio unitario está fuera de rango.",
                       "the unit price is out of range.");
        unitPrice = *req.unitCents;
    }
    line.unitPrice = unitPrice;
    line.lineTotal = times(unitPrice, req.quantity, index);
    // Cost goes by the piece: 3 packs of 12 at a cost of 80 cents each come to 36 × 80 = 2880,
    // whatever the packs sell for.
    line.cost = times(product->costPrice, line.units, index);
    return line;
}

QString documentLabel(const Voice &tr, qint64 number) {
    // Padded with zeros to six digits, so 7 becomes 000007, and longer numbers are shown in full.
    // The result is stored with the sale, so later readers show it in the language it was recorded
    // in.
    return tr("Nota de venta %1", "Sales receipt %1").arg(number, 6, 10, QLatin1Char('0'));
}

// The one place where a sale asks for its electronic receipt: every sale of a
// book that issues them gets one, a factura when it was asked for.
void askForReceipt(ServerContext &ctx, qint64 bookId, qint64 saleId, const BookSide &book) {
    // recordSale() comes here just for books in Peru, so this flag decides among those.
    if (!book.issuesReceipts)
        return;
    // The desk may come without an issue function; the sale then stands without a receipt.
    if (const ReceiptDesk d = receiptDesk(); d.issue)
        d.issue(ctx, bookId, saleId);
}

// The origin a sale's entries carry: a hand-made invoice's are "invoice".
QString originKind(const QString &source) {
    // writeEntries() files the entries under this kind and cancelSale() removes them by it. If the
    // two ever disagreed, a cancelled sale would leave its money in the ledger.
    return source == QLatin1String("invoice") ? QStringLiteral("invoice") : QStringLiteral("sale");
}

// Books the sale as income and what the goods cost as an expense. Both carry the same origin, kind
// and sale id, so they can be removed together. The total must already be in the book's currency,
// as nothing is converted here.
void writeEntries(ServerContext &ctx, qint64 bookId, qint64 saleId, const Voice &tr, const QString &label,
                  const QString &customer, qint64 total, qint64 cost, const QString &occurredAt, qint64 userId,
                  const QString &source) {
    Db &db = ctx.db();
    const ledger::EntryOrigin origin{originKind(source), saleId, label};
    const QString who = customer.isEmpty() ? QString() : QStringLiteral(" · ") + customer;
    ledger::LinkedEntry income;
    income.type = QStringLiteral("income");
    income.cents = total;
    income.description = label + who;
    income.fileUnder(ledger::AutoCategory::Sales, tr);
    income.occurredAt = occurredAt;
    income.createdBy = userId;
    ledger::writeLinkedEntry(db, bookId, origin, income, ctx.nowText());
    // No cost, no expense entry: this is the case for sales of priced lines, which have no
    // catalogue cost.
    if (cost > 0) {
        // The copy keeps the date and the creator; type, amount, text and category are replaced
        // one by one below, so a new field of the income passes to the expense unless it is set
        // here too.
        ledger::LinkedEntry expense = income;
        expense.type = QStringLiteral("expense");
        expense.cents = cost;
        expense.description = tr("Costo de %1", "Cost of %1").arg(label);
        expense.fileUnder(ledger::AutoCategory::CostOfSales, tr);
        ledger::writeLinkedEntry(db, bookId, origin, expense, ctx.nowText());
    }
}

std::optional<QString> code(const std::optional<QString> &value, const QStringList &allowed, const char *key) {
    // A missing value is accepted and stays missing, but an empty text counts as given and is
    // refused, since it is not in the list.
    if (!value)
        return std::nullopt;
    const QString v = value->trimmed();
    if (!allowed.contains(v))
        JsonBody::invalid(QString::fromLatin1(key));
    return v;
}

// saleJson() and salesPage() both select these columns and saleObject() reads them by name, so a
// field added there needs its column here.
const char *const kSaleColumns =
    "id, number, label, source, status, customer_id, customer_name, customer_ruc, customer_dni, currency, "
    "subtotal_cents, tax_cents, tax_rate, tax_state, total_cents, net_cents, igv_cents, affectation, document_type, "
    "cost_cents, occurred_at, archived_at";

QJsonValue orNull(const DbRow &r, std::string_view column) { return r.textOrNull(column); }

// Profit is net less cost, so tax does not count as earnings: a sale of 1180 cents with 180 of IGV
// and a cost of 600 gives 1000 - 600 = 400. total and grandTotal carry the same figure. The tax
// rate is stored as a whole number and becomes a percent when divided by kRateScale.
QJsonObject saleObject(const DbRow &r, const QJsonArray &items, const QJsonObject &receipt) {
    const qint64 total = r.integer("total_cents");
    const qint64 cost = r.integer("cost_cents");
    QJsonObject o{
        {QStringLiteral("id"), r.integer("id")},
        {QStringLiteral("status"), r.text("status")},
        {QStringLiteral("source"), r.text("source")},
        {QStringLiteral("occurredAt"), r.text("occurred_at")},
        {QStringLiteral("archivedAt"), orNull(r, "archived_at")},
        {QStringLiteral("currency"), r.text("currency")},
        {QStringLiteral("subtotal"), centsJson(r.integer("subtotal_cents"))},
        {QStringLiteral("total"), centsJson(total)},
        {QStringLiteral("grandTotal"), centsJson(total)},
        {QStringLiteral("taxTotal"), centsJson(r.integer("tax_cents"))},
        {QStringLiteral("taxState"), orNull(r, "tax_state")},
        {QStringLiteral("taxRate"), r.isNull("tax_rate") ? QJsonValue(QJsonValue::Null)
                                                         : QJsonValue(double(r.integer("tax_rate")) / double(kRateScale))},
        {QStringLiteral("igv"), centsJson(r.integer("igv_cents"))},
        {QStringLiteral("net"), centsJson(r.integer("net_cents"))},
        {QStringLiteral("affectation"), orNull(r, "affectation")},
        {QStringLiteral("documentType"), orNull(r, "document_type")},
        {QStringLiteral("costTotal"), centsJson(cost)},
        {QStringLiteral("profit"), centsJson(r.integer("net_cents") - cost)},
        {QStringLiteral("customerId"),
         r.isNull("customer_id") ? QJsonValue(QJsonValue::Null) : QJsonValue(r.integer("customer_id"))},
        {QStringLiteral("customerName"), orNull(r, "customer_name")},
        {QStringLiteral("customerRuc"), orNull(r, "customer_ruc")},
        {QStringLiteral("customerDni"), orNull(r, "customer_dni")},
        {QStringLiteral("document"),
         QJsonObject{{QStringLiteral("number"), r.integer("number")}, {QStringLiteral("label"), r.text("label")}}},
        {QStringLiteral("items"), items},
    };
    // Without a receipt the key is left out, so a client sees no empty object.
    if (!receipt.isEmpty())
        o.insert(QStringLiteral("receipt"), receipt);
    return o;
}

QJsonObject itemObject(const DbRow &r) {
    return QJsonObject{{QStringLiteral("name"), r.text("name")},
                       {QStringLiteral("unitPrice"), centsJson(r.integer("unit_price_cents"))},
                       {QStringLiteral("quantity"), r.integer("quantity")},
                       {QStringLiteral("lineTotal"), centsJson(r.integer("line_total_cents"))}};
}

PricedLine priceFreeLine(const FreeLine &free, int index) {
    if (free.quantity < 1 || free.quantity > kMaxQuantity)
        refuseLine(index, QStringLiteral("quantity"), "la cantidad debe ser 1 o más.", "the quantity must be 1 or more.");
    // A free line has no catalogue price to fall back on, so it must bring its own, and 0 is
    // refused.
    if (free.unitCents <= 0 || free.unitCents > kMaxCents)
        refuseLine(index, QStringLiteral("unitPrice"), "el precio unitario debe ser mayor que 0.",
                   "the unit price must be above 0.");
    if (free.name.trimmed().isEmpty())
        refuseLine(index, QStringLiteral("concept"), "la línea necesita un concepto.", "the line needs a concept.");
    PricedLine line;
    line.quantity = free.quantity;
    line.name = free.name.trimmed();
    line.unitPrice = free.unitCents;
    line.lineTotal = times(free.unitCents, free.quantity, index);
    // Keeps the line out of the sales tax base. Its IGV, if it has any, follows from its
    // affectation in freeLinesNet().
    line.taxable = false;
    return line;
}

// Peru's IGV inside free lines, line by line as the invoice form previews it:
// on a taxed line each unit's price less its IGV, to the cent, times the
// quantity; an untaxed line is all net.
qint64 freeLinesNet(const QList<FreeLine> &lines, qint64 coin) {
    qint64 net = 0;
    for (const FreeLine &l : lines)
        net += l.affectation == QLatin1String("10")
                   ? roundedDivision(__int128(l.unitCents) * 100, __int128(118) * coin) * coin * l.quantity
                   : l.unitCents * l.quantity;
    return net;
}

// Sales and items hold copies, so that a record stays as it was sold. When a customer is deleted,
// customer_id becomes null but name and documents remain; product_id is no foreign key, so an item
// can outlast its product, and 0 can stand for none. Deleting a book takes its sales along, and
// deleting a sale takes its items. A number is unique within its book, not across books.
const char *const kSalesSchema = R"(
CREATE TABLE IF NOT EXISTS sales (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    number INTEGER NOT NULL,
    label TEXT NOT NULL,
    source TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'completed',
    customer_id INTEGER REFERENCES customers(id) ON DELETE SET NULL,
    customer_name TEXT,
    customer_ruc TEXT,
    customer_dni TEXT,
    currency TEXT NOT NULL,
    subtotal_cents INTEGER NOT NULL,
    taxable_cents INTEGER NOT NULL DEFAULT 0,
    exempt_cents INTEGER NOT NULL DEFAULT 0,
    tax_cents INTEGER NOT NULL DEFAULT 0,
    tax_rate INTEGER,
    tax_state TEXT,
    tax_exempt INTEGER NOT NULL DEFAULT 0,
    total_cents INTEGER NOT NULL,
    net_cents INTEGER NOT NULL,
    igv_cents INTEGER NOT NULL DEFAULT 0,
    affectation TEXT,
    document_type TEXT,
    cost_cents INTEGER NOT NULL DEFAULT 0,
    occurred_at TEXT NOT NULL,
    archived_at TEXT,
    cancelled_at TEXT,
    created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL,
    UNIQUE (issue_to_track_id, number)
);
CREATE INDEX IF NOT EXISTS sales_book_time ON sales (issue_to_track_id, occurred_at);
CREATE TABLE IF NOT EXISTS sale_items (
    id INTEGER PRIMARY KEY,
    sale_id INTEGER NOT NULL REFERENCES sales(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    variant_id INTEGER,
    pack INTEGER NOT NULL DEFAULT 0,
    quantity INTEGER NOT NULL,
    units INTEGER NOT NULL,
    name TEXT NOT NULL,
    unit_price_cents INTEGER NOT NULL,
    line_total_cents INTEGER NOT NULL,
    cost_cents INTEGER NOT NULL,
    taxable INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sale_items_sale ON sale_items (sale_id, position);
)";

// The unique pair allows a book one rate per state.
const char *const kSalesTaxSchema = R"(
CREATE TABLE IF NOT EXISTS sales_tax_rates (
    id INTEGER PRIMARY KEY,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    state TEXT NOT NULL,
    rate INTEGER NOT NULL,
    note TEXT,
    updated_at TEXT NOT NULL,
    UNIQUE (issue_to_track_id, state)
);
)";

} // namespace

// The backfill follows the rule recordSale() uses. A sale with a rate, a subtotal of 1000 and 700
// taxable gets 300 exempt; one without a rate, or with an exempt buyer, gets the full 1000.
AreaSchema schema() {
    return {.tables = std::string(kSalesSchema) + kSalesTaxSchema,
            .keptIds = {"sales"},
            // What was sold free of sales tax, kept as charged; sales recorded
            // before it was kept get it from what they stored.
            .addedColumns = {{"sales", "exempt_cents", "INTEGER NOT NULL DEFAULT 0",
                              "UPDATE sales SET exempt_cents = CASE WHEN tax_rate IS NOT NULL AND tax_exempt = 0 "
                              "THEN subtotal_cents - taxable_cents ELSE subtotal_cents END"}}};
}

namespace store {
qint64 recordSale(ServerContext &ctx, qint64 bookId, const SaleRequest &request) {
    Db &db = ctx.db();
    // All steps share one transaction, since a sale without its stock move or its ledger entries
    // would leave the book's counts and money out of step.
    return db.transaction([&] {
        const BookSide book = bookSide(db, bookId);
        const Voice tr = voiceFor(request, book);
        const bool free = !request.freeLines.isEmpty();
        // With catalogue lines alone this compares false with true, and with priced lines alone
        // true with false, so both pass. When both lists are empty or both are filled the two
        // sides are equal, and the sale is refused.
        if (request.lines.isEmpty() == !free)
            throw ApiError(400, QStringLiteral("missing_field"),
                           tr("Una venta lleva líneas del catálogo o líneas con precio, no ambas.",
                              "A sale needs lines of the catalogue or priced lines, not both."),
                           QStringLiteral("items"));
        // A sale of priced lines may be in another currency: its income is booked at the table's rate.
        const QString currency = free && !request.currency.isEmpty() ? request.currency : book.currency;
        // Stays empty when the currencies are the same, which the booking step reads as nothing to
        // convert. A currency without a rate is refused here, before anything is written.
        std::optional<ExchangeRate> toBook;
        if (currency != book.currency && !(toBook = exchangeRate(currency, book.currency)))
            JsonBody::invalid(QStringLiteral("currency"));
        const bool peru = book.country == QLatin1String("PE");
        // The allowed codes are checked for books of all countries, but are stored just for those
        // in Peru.
        const auto affectation = code(request.affectation, {"10", "20", "30", "40"}, "affectation");
        const auto documentType = code(request.documentType, {"01", "03"}, "documentType");

        std::vector<PricedLine> lines;
        qint64 subtotal = 0;
        qint64 taxable = 0;
        qint64 cost = 0;
        // One of the two lists is empty by now, so the sum of the sizes is the length of the other
        // and i is a valid index into it.
        for (int i = 0; i < request.lines.size() + request.freeLines.size(); ++i) {
            lines.push_back(free ? priceFreeLine(request.freeLines.at(i), i)
                                 : priceLine(db, bookId, request.lines.at(i), i));
            const PricedLine &l = lines.back();
            // The running sums are tested after each line, so the error names the line that took
            // the sale over the limit, even if that line is within it by itself.
            if (__builtin_add_overflow(subtotal, l.lineTotal, &subtotal) || subtotal > kMaxCents ||
                __builtin_add_overflow(cost, l.cost, &cost) || cost > kMaxCents)
                refuseLine(i, QStringLiteral("quantity"), "el monto es demasiado grande.", "the amount is too large.");
            if (l.taxable)
                taxable += l.lineTotal;
        }

        // The buyer is linked before the sale is written, because the factura check, the tax
        // exemption and the sale's own customer columns all read the result.
        const auto buyer = customers::linkBuyer(ctx, bookId, request.buyer);
        // A factura is made out to a company's RUC: the one given, else the customer's.
        if (peru && documentType == QLatin1String("01") && !(buyer && buyer->ruc && customers::isRuc(*buyer->ruc)))
            throw ApiError(400, QStringLiteral("invalid_field"),
                           tr("Una factura necesita el RUC del cliente: 11 dígitos.",
                              "A factura needs the customer's RUC: 11 digits."),
                           QStringLiteral("customerRuc"));
        const qint64 coin = coinCents(currency);

        // United States: the home state's rate on the taxable lines, unless the buyer is exempt there. A hand-made
        // invoice shows no sales tax, so it records none.
        qint64 tax = 0;
        // Without a rate the sale stores null for rate and state, which readers tell apart from a
        // rate of 0.
        std::optional<StateRate> rate = free || !request.addSalesTax ? std::nullopt : homeRate(db, bookId);
        const bool exempt = rate && buyer && buyer->id &&
                            customers::exemptFromSalesTax(ctx, bookId, *buyer->id, rate->state);
        // The state stays on the sale with a rate of 0, so the record still shows where the buyer
        // was exempt.
        if (exempt)
            rate->rate = 0;
        // The rate is a percent times kRateScale, hence the division by 100 × kRateScale. At 8.25
        // % a base of 1000 cents gives 82.5, rounded to 83. coin divides before the rounding and
        // multiplies after it, so the tax comes out in whole coins of the currency.
        if (rate)
            tax = roundedDivision(__int128(taxable) * rate->rate, __int128(100) * kRateScale * coin) * coin;
        const qint64 total = subtotal + tax;
        // The subtotal was held to the limit line by line, but the tax comes on top and can still
        // take the total over it.
        if (total > kMaxCents)
            throw ApiError(400, QStringLiteral("invalid_field"),
                           tr("El total de la venta con su impuesto es demasiado grande.",
                              "The sale's total with its tax is too large."),
                           QStringLiteral("items"));

        // What was sold free of tax: the untaxed lines, or all of it where no rate applied.
        const qint64 exemptCents = rate && !exempt ? subtotal - taxable : subtotal;

        // Peru: with affectation "10" the prices hold IGV at 18 %.
        qint64 net = subtotal;
        // Stays 0 outside Peru and, for catalogue lines, with another affectation than "10"; the
        // net is then the subtotal.
        qint64 igv = 0;
        // The sale has one affectation column while priced lines carry one each, so the first
        // line's is stored for the whole sale. The list cannot be empty here, as free is true.
        const auto saleAffectation = free ? std::optional<QString>(request.freeLines.first().affectation) : affectation;
        // Each priced line has its own affectation, so the net is added up by line. IGV is what
        // remains of the total, 3000 - 2541 = 459 for three units at 1000 cents, and so net and
        // IGV add up to the total whatever the rounding did.
        if (peru && free) {
            net = freeLinesNet(request.freeLines, coin);
            igv = total - net;
        } else if (peru && affectation == QLatin1String("10")) {
            // Catalogue lines share one affectation, so the total is divided once: 3000 cents give
            // 2542 net and 458 of IGV.
            net = roundedDivision(__int128(total) * 100, __int128(118) * coin) * coin;
            igv = total - net;
        }

        // A cancelled sale keeps its row and its number, so counting goes on from the highest
        // number given. The table's unique pair of book and number refuses a second sale with the
        // same one.
        const qint64 number = db.scalar("SELECT MAX(number) FROM sales WHERE issue_to_track_id = ?", {bookId}) + 1;
        const QString label = documentLabel(tr, number);
        // The moment the request names, else now. It is stored as text, and the readers sort and
        // filter by that text, so it must be written in one format.
        const QString occurredAt = isoInstant(request.occurredAt.value_or(ctx.now()));
        // A missing value becomes null, which the readers tell apart from an empty text.
        auto text = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };
        // The values follow the column list by position, except status, which stands in the
        // statement itself; a new column must be added at the same place in both. Name and
        // documents are copied from the buyer. A RUC that passes isRuc() is stored as
        // documentDigits() gives it, and another one is stored as it came.
        const qint64 saleId = db.insert(
            "INSERT INTO sales (issue_to_track_id, number, label, source, status, customer_id, customer_name, customer_ruc, "
            "customer_dni, currency, subtotal_cents, taxable_cents, exempt_cents, tax_cents, tax_rate, tax_state, "
            "tax_exempt, total_cents, net_cents, igv_cents, affectation, document_type, cost_cents, occurred_at, "
            "created_by, created_at) "
            "VALUES (?, ?, ?, ?, 'completed', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {bookId,
             number,
             label,
             request.source,
             buyer && buyer->id ? QVariant(*buyer->id) : QVariant(),
             buyer ? QVariant(buyer->name) : QVariant(),
             buyer ? text(buyer->ruc && customers::isRuc(*buyer->ruc)
                              ? std::optional<QString>(customers::documentDigits(*buyer->ruc))
                              : buyer->ruc)
                   : QVariant(),
             buyer ? text(buyer->dni) : QVariant(),
             currency,
             subtotal,
             taxable,
             exemptCents,
             tax,
             rate ? QVariant(rate->rate) : QVariant(),
             rate ? QVariant(rate->state) : QVariant(),
             exempt,
             total,
             net,
             igv,
             peru ? text(saleAffectation) : QVariant(),
             peru ? text(documentType) : QVariant(),
             cost,
             occurredAt,
             request.userId > 0 ? QVariant(request.userId) : QVariant(),
             ctx.nowText()});

        // position is the index in the request, and the readers sort by it to show the lines in
        // the order they were sold. Each line is written with its price, cost and units, so a
        // later change to the product does not alter the sale.
        for (size_t i = 0; i < lines.size(); ++i) {
            const PricedLine &l = lines[i];
            db.exec("INSERT INTO sale_items (sale_id, position, product_id, variant_id, pack, quantity, units, name, "
                    "unit_price_cents, line_total_cents, cost_cents, taxable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {saleId, qint64(i), l.productId, l.variantId ? QVariant(*l.variantId) : QVariant(), l.pack,
                     l.quantity, l.units, l.name, l.unitPrice, l.lineTotal, l.cost, l.taxable});
            // A count may go below 0, as the backend's may: the counter keeps its cart within the stock it read.
            if (!free)
                products::moveStock(db, bookId, l.productId, l.variantId, -l.units);
        }

        // The ledger is in the book's currency, rounded once.
        const qint64 booked = toBook ? qint64(std::llround(double(total) * toBook->rate)) : total;
        // booked is converted from the total: 10000 cents at a rate of 3.75 become 37500. The cost
        // needs no such step, because another currency is possible only with priced lines, and
        // their cost is 0.
        writeEntries(ctx, bookId, saleId, tr, label, buyer ? buyer->name : QString(), booked, cost, occurredAt,
                     request.userId, request.source);
        // The desk is given ids alone, so this comes after the sale and its items are in the
        // tables.
        if (peru)
            askForReceipt(ctx, bookId, saleId, book);
        return saleId;
    });
}
} // namespace store

namespace store {
void cancelSale(ServerContext &ctx, qint64 bookId, qint64 saleId) {
    Db &db = ctx.db();
    db.transaction([&] {
        const auto sale = db.queryOne("SELECT status, source FROM sales WHERE id = ? AND issue_to_track_id = ?",
                                      {saleId, bookId});
        if (!sale)
            throw ApiError(404, QStringLiteral("not_found"));
        // Refused before anything is moved, or a second cancelling would put the same goods back
        // on the shelf twice.
        if (sale->text("status") == QLatin1String("cancelled"))
            throw ApiError(409, QStringLiteral("already_cancelled"),
                           Bilingual{QStringLiteral("La venta ya estaba anulada."),
                                     QStringLiteral("The sale was already cancelled.")});
        // Priced lines (a hand-made invoice's) took nothing from the shelves.
        for (const DbRow &item : db.query(
                 "SELECT product_id, variant_id, units FROM sale_items WHERE sale_id = ? AND product_id > 0", {saleId})) {
            const qint64 product = item.integer("product_id");
            const std::optional<qint64> variant = item.isNull("variant_id")
                                                      ? std::nullopt
                                                      : std::optional<qint64>(item.integer("variant_id"));
            // Units sold before the product was split into colours and sizes belong to no combination now,
            // and a combination removed since has no count left: neither can take them back.
            if (!variant) {
                // Looked up just for items without a variant: if the product has variants today,
                // the units have no count to return to and the item is passed over.
                const auto facts = products::facts(db, bookId, product);
                if (facts && !facts->variants.isEmpty())
                    continue;
            }
            // units and not quantity, since stock counts pieces: 3 packs of 12 bring back 36. The
            // sign is the opposite of the move recordSale() made.
            products::moveStock(db, bookId, product, variant, item.integer("units"), products::StockMiss::Skip);
        }
        // Kind and sale id must be the ones writeEntries() used; the kind comes from the stored
        // source, so it is the same however long ago the sale was made.
        ledger::removeLinkedEntries(db, bookId, originKind(sale->text("source")), saleId);
        // The desk is asked before the sale is marked, so if it throws, the line that sets the
        // status is not reached.
        if (const ReceiptDesk d = receiptDesk(); d.withdraw)
            d.withdraw(ctx, bookId, saleId);
        db.exec("UPDATE sales SET status = 'cancelled', cancelled_at = ? WHERE id = ?", {ctx.nowText(), saleId});
    });
}
} // namespace store

namespace store {
// Gives a condition to place in another query. The expression is pasted in as SQL text, not bound
// as a value, and it must not refer to a table called s, because inside the subquery that name
// means sales.
std::string cancelledSql(const std::string &saleIdExpr) {
    return "EXISTS (SELECT 1 FROM sales s WHERE s.id = " + saleIdExpr + " AND s.status = 'cancelled')";
}
} // namespace store

namespace store {
QJsonObject saleJson(ServerContext &ctx, qint64 bookId, qint64 saleId) {
    Db &db = ctx.db();
    // The book's id is part of the condition, so a sale of another book gives a 404 before its
    // items or its receipt are read.
    const auto row = db.queryOne(
        std::string("SELECT ") + kSaleColumns + " FROM sales WHERE id = ? AND issue_to_track_id = ?", {saleId, bookId});
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    QJsonArray items;
    for (const DbRow &item : db.query("SELECT name, unit_price_cents, quantity, line_total_cents FROM sale_items "
                                      "WHERE sale_id = ? ORDER BY position",
                                      {saleId}))
        items.append(itemObject(item));
    const ReceiptDesk d = receiptDesk();
    // A desk without a receipt function gives an empty object, which saleObject() leaves out.
    return saleObject(*row, items, d.receipt ? d.receipt(ctx, bookId, saleId) : QJsonObject());
}
} // namespace store

// Returns the book's sales, either the archived ones or the others, the latest first, with no
// limit on their number. Three queries share where and params, so each must hold where exactly
// once, with the book's placeholder before the source's.
QJsonObject salesPage(ServerContext &ctx, qint64 bookId, const std::optional<QString> &source, bool archived) {
    Db &db = ctx.db();
    const QString sourceWhere = source ? QStringLiteral(" AND source = ?") : QString();
    QVariantList params{bookId};
    if (source)
        params << *source;
    const QString where = QStringLiteral("issue_to_track_id = ?") + sourceWhere;

    // The items of the whole page come from one query and are grouped by sale id, which saves a
    // query for each sale. Its inner select repeats the filter of the list below; if the two drift
    // apart, sales would appear with no items.
    QHash<qint64, QJsonArray> items;
    for (const DbRow &item : db.query(QStringLiteral("SELECT sale_id, name, unit_price_cents, quantity, line_total_cents "
                                                     "FROM sale_items WHERE sale_id IN (SELECT id FROM sales WHERE %1 AND "
                                                     "archived_at IS %2 NULL) ORDER BY sale_id, position")
                                          .arg(where, archived ? QStringLiteral("NOT") : QString())
                                          .toStdString(),
                                      params))
        items[item.integer("sale_id")].append(itemObject(item));

    const ReceiptDesk d = receiptDesk();
    QJsonArray list;
    // archived puts NOT, or nothing, between IS and NULL. Sales of the same moment are ordered by
    // id, so that the list keeps a steady order.
    for (const DbRow &r :
         db.query(QStringLiteral("SELECT %1 FROM sales WHERE %2 AND archived_at IS %3 NULL "
                                 "ORDER BY occurred_at DESC, id DESC")
                      .arg(QLatin1String(kSaleColumns), where, archived ? QStringLiteral("NOT") : QString())
                      .toStdString(),
                  params)) {
        const qint64 id = r.integer("id");
        list.append(saleObject(r, items.value(id), d.receipt ? d.receipt(ctx, bookId, id) : QJsonObject()));
    }
    // Counted whichever list was asked for, so the page of current sales also tells how many are
    // archived, within the same source.
    const qint64 archivedCount = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM sales WHERE %1 AND archived_at IS NOT NULL").arg(where).toStdString(),
        params);
    return QJsonObject{{QStringLiteral("items"), list}, {QStringLiteral("archived"), archivedCount}};
}

void setArchived(ServerContext &ctx, qint64 bookId, qint64 saleId, bool archived) {
    Db &db = ctx.db();
    db.transaction([&] {
        // The updates below go by the sale's id alone, so this is where a sale of another book is
        // turned away.
        if (db.scalar("SELECT COUNT(*) FROM sales WHERE id = ? AND issue_to_track_id = ?", {saleId, bookId}) == 0)
            throw ApiError(404, QStringLiteral("not_found"));
        // The receipt is looked at only when archiving; bringing a sale back has no such
        // condition.
        if (archived) {
            const ReceiptDesk d = receiptDesk();
            // A desk without a receipt function, or a sale without a receipt, gives an empty
            // status, which does not hold up the archiving.
            const QString status = d.receipt ? d.receipt(ctx, bookId, saleId).value(QStringLiteral("status")).toString()
                                             : QString();
            if (status == QLatin1String("pending") || status == QLatin1String("sent") ||
                (d.unfinished && d.unfinished(ctx, bookId, saleId)))
                throw ApiError(409, QStringLiteral("document_unfinished"),
                               Bilingual{QStringLiteral("El comprobante sigue en trámite con SUNAT."),
                                         QStringLiteral("The receipt is still with the tax authority.")});
            // COALESCE keeps the first date: archiving a sale that is already archived changes
            // nothing.
            db.exec("UPDATE sales SET archived_at = COALESCE(archived_at, ?) WHERE id = ?", {ctx.nowText(), saleId});
        } else {
            db.exec("UPDATE sales SET archived_at = NULL WHERE id = ?", {saleId});
        }
    });
}

namespace store {
std::optional<SaleFacts> saleFacts(Db &db, qint64 bookId, qint64 saleId) {
    const auto s = db.queryOne("SELECT customer_id, customer_name, customer_ruc, customer_dni, currency, total_cents, "
                               "igv_cents, affectation, document_type, occurred_at FROM sales "
                               "WHERE id = ? AND issue_to_track_id = ?",
                               {saleId, bookId});
    if (!s)
        return std::nullopt;
    // Turns a null column into an empty optional, so a customer without a RUC is not taken for one
    // whose RUC is an empty text.
    auto text = [&](std::string_view column) {
        return s->isNull(column) ? std::nullopt : std::optional<QString>(s->text(column));
    };
    SaleFacts f;
    if (!s->isNull("customer_id"))
        f.customerId = s->integer("customer_id");
    f.customerName = s->text("customer_name");
    f.customerRuc = text("customer_ruc");
    f.customerDni = text("customer_dni");
    f.currency = s->text("currency");
    f.totalCents = s->integer("total_cents");
    f.igvCents = s->integer("igv_cents");
    f.affectation = text("affectation");
    f.documentType = text("document_type");
    f.occurredAt = QDateTime::fromString(s->text("occurred_at"), Qt::ISODateWithMs);
    // Safe to read by sale id alone, since the row above was found in this book.
    f.lines = saleLines(db, saleId);
    return f;
}
} // namespace store

// Takes no book, so the caller must have found the sale in its book first, as saleFacts() does.
// For a pack the quantity and the unit price are those of packs, so that quantity times price
// gives the line's total.
QList<SaleFacts::Line> saleLines(Db &db, qint64 saleId) {
    QList<SaleFacts::Line> lines;
    for (const DbRow &l : db.query("SELECT name, quantity, unit_price_cents, line_total_cents FROM sale_items "
                                   "WHERE sale_id = ? ORDER BY position",
                                   {saleId}))
        lines.append(
            {l.text("name"), l.integer("quantity"), l.integer("unit_price_cents"), l.integer("line_total_cents")});
    return lines;
}

// Name, tax id and location of the business come from the book as it is today, while customer and
// amounts are the ones stored with the sale.
std::optional<DbRow> saleDocumentRow(Db &db, qint64 bookId, qint64 saleId) {
    return db.queryOne(
        "SELECT s.label, s.status, s.customer_name, s.customer_ruc, s.customer_dni, s.currency, s.subtotal_cents, "
        "s.tax_cents, s.tax_state, s.tax_rate, s.net_cents, s.igv_cents, s.total_cents, s.occurred_at, "
        "b.business_name, b.tax_id, b.location FROM sales s JOIN issues_to_track b ON b.id = s.issue_to_track_id "
        "WHERE s.id = ? AND s.issue_to_track_id = ?",
        {saleId, bookId});
}

std::optional<QString> saleSource(Db &db, qint64 bookId, qint64 saleId) {
    const auto sale = db.queryOne("SELECT source FROM sales WHERE id = ? AND issue_to_track_id = ?", {saleId, bookId});
    // Nothing when the sale is not in the book, which differs from a sale whose source is an empty
    // text.
    return sale ? std::optional<QString>(sale->text("source")) : std::nullopt;
}

namespace store {
// The range takes in its start but not its end, so two periods that meet count a sale on the
// border once. Times are compared as text, so both bounds must be in the format in which
// occurred_at is stored. An empty bound leaves that side open.
std::vector<TaxedSale> taxedSales(Db &db, qint64 bookId, const QString &fromUtc, const QString &toUtc) {
    QString where = QStringLiteral("issue_to_track_id = ? AND status <> 'cancelled'");
    QVariantList params{bookId};
    // Each condition adds its placeholder and its value together, which keeps params in the order
    // of the question marks.
    if (!fromUtc.isEmpty()) {
        where += QStringLiteral(" AND occurred_at >= ?");
        params << fromUtc;
    }
    if (!toUtc.isEmpty()) {
        where += QStringLiteral(" AND occurred_at < ?");
        params << toUtc;
    }
    std::vector<TaxedSale> out;
    for (const DbRow &r : db.query(QStringLiteral("SELECT id, number, label, occurred_at, customer_name, tax_state, "
                                                  "tax_rate, subtotal_cents, exempt_cents, tax_cents FROM sales WHERE %1 "
                                                  "ORDER BY occurred_at, id")
                                       .arg(where)
                                       .toStdString(),
                                   params)) {
        TaxedSale s;
        s.id = r.integer("id");
        s.number = r.integer("number");
        s.label = r.text("label");
        s.occurredAt = r.text("occurred_at");
        s.customer = r.text("customer_name");
        s.state = r.text("tax_state");
        if (!r.isNull("tax_rate"))
            s.rate = r.integer("tax_rate");
        s.gross = r.integer("subtotal_cents");
        s.exempt = r.integer("exempt_cents");
        // Both figures are before tax: a gross of 1000 with 300 exempt leaves 700 taxable. For an
        // exempt buyer, or a sale without a rate, exempt equals gross and this is 0.
        s.taxable = s.gross - s.exempt;
        s.tax = r.integer("tax_cents");
        out.push_back(s);
    }
    return out;
}
} // namespace store

// Each entry must keep the signature of its store function. The paging, archiving and line readers
// are not in the table and are called by name.
SaleBook saleBook() {
    return {.recordSale = &store::recordSale,
            .cancelSale = &store::cancelSale,
            .cancelledSql = &store::cancelledSql,
            .saleJson = &store::saleJson,
            .saleFacts = &store::saleFacts,
            .taxedSales = &store::taxedSales};
}

} // namespace standin::sales
