// The assistant, offline: drafts of an entry from a sentence or a receipt,
// and category proposals for a trade. Receipts are read by the server's
// text reader (core/text_reader.h).

#include "core/api_router.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/movement_reader.h"
#include "core/query_terms.h"
#include "core/text_reader.h"
#include "ledger/ledger_store.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace standin {

using namespace ledger;

namespace {

// A sale files its takings and their cost under categories of their own, so
// an income told of never goes to the cost of sales, nor an expense to the
// sales. A category still unkeyed is known by either language's name, as the
// first sale will key it.
QString sideKeptFor(const CategoryName &c) {
    for (const AutoCategoryNames &names : autoCategories()) {
        const bool named = c.name.compare(QString::fromUtf8(names.es), Qt::CaseInsensitive) == 0 ||
                           c.name.compare(QString::fromUtf8(names.en), Qt::CaseInsensitive) == 0;
        // A keyed category is matched by its key alone, so it keeps its side after the user
        // renames it. The name counts only while the key is empty.
        if (c.autoKey.isEmpty() ? !named : c.autoKey != QLatin1String(names.key))
            continue;
        if (names.kind == AutoCategory::Sales)
            return QStringLiteral("income");
        if (names.kind == AutoCategory::CostOfSales)
            return QStringLiteral("expense");
        // The other automatic kinds are recognised but tied to neither side, so the search ends
        // here with an empty answer, the same as for a category of the user's own.
        return {};
    }
    return {};
}

// Gathers the facts of the book that both readers take, so a sentence and a receipt in one request
// are read against the same day, currency and categories.
ReaderContext readerContext(ServerContext &ctx, qint64 bookId) {
    const BookFacts book = bookFacts(ctx.db(), bookId);
    ReaderContext r;
    // Today is the book's day, not the server's: at 02:00 UTC on 5 March it is still 4 March for a
    // book five hours behind UTC.
    r.today = ctx.now().toTimeZone(book.zone).date();
    r.bookCurrency = book.currency.toUpper();
    // Dates in the US are written month first, so 03/04 is March 4 there and 3 April elsewhere.
    r.monthFirst = book.country == QLatin1String("US");
    for (const CategoryName &c : categoryNames(ctx.db(), bookId))
        r.categories.push_back({c.name, sideKeptFor(c)});
    return r;
}

// Fills the gaps of a guess so the answer has the same keys whatever was found: no kind becomes
// expense, no amount becomes 0, no day becomes null. A 0 amount therefore means not found, which
// the notes spell out. The notes are joined into one text.
QJsonObject draftJson(const MovementGuess &g, bool read, const QStringList &notes) {
    return QJsonObject{
        {QStringLiteral("kind"), g.kind.isEmpty() ? QStringLiteral("expense") : g.kind},
        {QStringLiteral("amount"), centsJson(g.cents.value_or(0))},
        {QStringLiteral("description"), g.description},
        {QStringLiteral("category"), g.category},
        {QStringLiteral("currency"), g.currency},
        {QStringLiteral("paidOn"), g.day ? QJsonValue(g.day->toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("read"), read},
        {QStringLiteral("notes"), notes.join(QLatin1Char(' '))}};
}

// Takes a sentence, a file or both, and answers with a draft; neither an entry nor the file is
// stored here. The sentence is read first even when a file came, because the side it tells steers
// the reading of the receipt and its other values fill what the receipt lacks.
void draftMovement(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    QString said;
    std::optional<UploadedFile> upload;
    if (rq.isMultipart()) {
        said = rq.field("said");
        upload = rq.file("photo");
    } else {
        // A file can only come in a multipart request; a JSON body carries the sentence alone.
        said = rq.body().text(QStringLiteral("said"));
    }
    said = said.trimmed();
    if (said.isEmpty() && !upload)
        throw ApiError(400, QStringLiteral("missing_field"), rq.tr("Cuéntame qué pasó.", "Tell me what happened."),
                       QStringLiteral("said"));
    const ReaderContext context = readerContext(ctx, rq.bookId());
    const std::optional<MovementGuess> spoken = said.isEmpty() ? std::nullopt
                                                               : std::optional(readSentence(said, context));

    // Without a file there must be a sentence, or the check above would have thrown, so spoken
    // holds a value in this branch. Anyone loosening that check has to guard the dereferences
    // here.
    if (!upload) {
        QStringList notes;
        if (!spoken->cents)
            notes << rq.tr("No encontré un monto en la frase.", "I found no amount in the sentence.");
        rp.json(draftJson(*spoken, false, notes));
        return;
    }

    // The checks run from cheap to costly: emptiness and size before the bytes are looked at, and
    // all of them before the text reader is started.
    if (upload->content.isEmpty())
        throw ApiError(400, QStringLiteral("file_missing"), rq.tr("El archivo está vacío.", "The file is empty."));
    if (upload->content.size() > ctx.options().maxUploadBytes)
        throw ApiError(413, QStringLiteral("file_too_large"),
                       rq.tr("El archivo es muy grande.", "The file is too large."));
    // The type is judged from the content, not from the name or type sent with the upload, and the
    // same result tells readText how to read it.
    const QByteArray type = FileStore::sniff(upload->content, FileKind::ImageOrPdf);
    if (type.isEmpty())
        throw ApiError(415, QStringLiteral("unsupported_file"),
                       rq.tr("Solo se leen fotos y PDF.", "Only pictures and PDF files can be read."));
    // Asked only now, so a sentence alone still works on a server without the reader, and an unfit
    // file gets its own error rather than this one.
    if (!textReaderReady())
        throw ApiError(503, QStringLiteral("assistant_unavailable"),
                       rq.tr("El lector de comprobantes no está instalado en el servidor.",
                             "The receipt reader is not installed on the server."));

    // Text that is blank is not an error: the guess starts empty, the sentence may still fill it,
    // and the draft goes out with read false and a note.
    const QString text = readText(upload->content, type);
    // The receipt is read on the side the user said, so its category fits it.
    MovementGuess g = text.trimmed().isEmpty() ? MovementGuess{}
                                               : readReceiptText(text, context, spoken ? spoken->kind : QString());
    if (spoken) {
        // What the user said fills the gaps, and names the side when the receipt cannot.
        if (!spoken->kind.isEmpty())
            g.kind = spoken->kind;
        // From here on the receipt wins and the sentence only fills gaps: a receipt read as 4590
        // cents keeps that though the sentence gave 5000. The side above goes the other way, as a
        // kind told in the sentence replaces the receipt's.
        if (!g.cents)
            g.cents = spoken->cents;
        if (g.currency.isEmpty())
            g.currency = spoken->currency;
        if (!g.day)
            g.day = spoken->day;
        if (g.category.isEmpty())
            g.category = spoken->category;
        if (g.description.isEmpty())
            g.description = spoken->description;
    }
    // The notes are made after the merge, so a total missing on the receipt but told in the
    // sentence brings no note. When no text was read at all, the single note stands in for the
    // three about missing parts.
    QStringList notes;
    if (text.trimmed().isEmpty())
        notes << rq.tr("No se pudo leer texto en el archivo.", "No text could be read from the file.");
    else {
        if (!g.cents)
            notes << rq.tr("No se encontró el total.", "No total was found.");
        if (!g.day)
            notes << rq.tr("No se encontró la fecha.", "No date was found.");
        if (g.description.isEmpty())
            notes << rq.tr("No se encontró el comercio.", "No merchant name was found.");
    }
    // The read flag speaks of the file's text only; it stays false even if the sentence filled
    // every field.
    rp.json(draftJson(g, !text.trimmed().isEmpty(), notes));
}

// ---- category proposals

struct Proposal {
    // The rows below are filled by position, Spanish before English for the name and then for the
    // purpose. The texts are UTF-8 and have to be decoded with fromUtf8.
    const char *es;
    const char *en;
    const char *esPurpose;
    const char *enPurpose;
};

// Keywords are compared whole with the folded words of the business type, which are split at
// anything outside a to z. So each must be a single word in plain lower-case letters, with one
// space between them; an accent or a hyphen would keep it from ever matching.
struct Trade {
    const char *keywords; // folded words of the trade in both languages
    std::vector<Proposal> proposals;
};

// Built on the first call and shared by later ones; the language makes that first build happen
// once even when two requests meet. The order of the trades matters, since draftCategories takes
// the first that matches, and the order within a trade is the order of offering.
const std::vector<Trade> &trades() {
    static const std::vector<Trade> list = {
        {"bodega abarrotes tienda minimarket market grocery groceries store kiosko",
         {{"Ventas del día", "Daily sales", "Lo que entra por caja cada día", "What the till takes each day"},
          {"Mercadería", "Stock purchases", "Compras a distribuidores para reponer", "Buying from suppliers to restock"},
          {"Bebidas", "Drinks", "Gaseosas, agua y cervezas", "Soft drinks, water and beer"},
          {"Limpieza", "Cleaning", "Productos y útiles de limpieza", "Cleaning products and supplies"},
          {"Recargas", "Top-ups", "Recargas de celular y pagos de servicios", "Phone top-ups and bill payments"},
          {"Mermas", "Shrinkage", "Productos vencidos o dañados", "Expired or damaged goods"}}},
        {"restaurante restaurant cafe cafeteria comida food polleria chifa cevicheria panaderia bakery pasteleria pizzeria",
         {{"Ventas en salón", "Dine-in sales", "Lo que se cobra en las mesas", "What the tables pay"},
          {"Delivery", "Delivery", "Pedidos para llevar y aplicaciones", "Take-away and app orders"},
          {"Insumos de cocina", "Kitchen supplies", "Carnes, verduras y abarrotes", "Meat, vegetables and dry goods"},
          {"Bebidas", "Drinks", "Bebidas para la carta", "Drinks for the menu"},
          {"Gas", "Cooking gas", "Balones de gas de la cocina", "Gas for the kitchen"},
          {"Empaques", "Packaging", "Táperes, bolsas y cubiertos", "Containers, bags and cutlery"},
          {"Propinas", "Tips", "Propinas que se reparten al personal", "Tips shared with the staff"}}},
        {"ferreteria hardware construccion materiales tools",
         {{"Ventas", "Sales", "Lo que se vende en mostrador", "Counter sales"},
          {"Herramientas", "Tools", "Compra de herramientas para vender", "Tools bought for resale"},
          {"Materiales de construcción", "Building materials", "Cemento, fierro, arena", "Cement, steel, sand"},
          {"Transporte de carga", "Freight", "Fletes de mercadería pesada", "Carrying heavy goods"},
          {"Devoluciones", "Returns", "Dinero devuelto a clientes", "Money given back to customers"}}},
        {"farmacia botica pharmacy drugstore",
         {{"Ventas", "Sales", "Lo que se vende en mostrador", "Counter sales"},
          {"Medicamentos", "Medicines", "Compra de medicamentos a laboratorios", "Medicines bought from suppliers"},
          {"Cuidado personal", "Personal care", "Higiene y cosméticos", "Hygiene and cosmetics"},
          {"Vencimientos", "Expired stock", "Productos que vencieron", "Products past their date"},
          {"Licencias", "Licences", "Permisos sanitarios y municipales", "Health and city permits"}}},
        {"taller mecanica mecanico repuestos moto motos auto autos garage mechanic parts",
         {{"Reparaciones", "Repairs", "Mano de obra cobrada", "Labour charged"},
          {"Venta de repuestos", "Parts sales", "Repuestos vendidos a clientes", "Parts sold to customers"},
          {"Compra de repuestos", "Parts purchases", "Repuestos comprados para stock", "Parts bought for stock"},
          {"Lubricantes", "Lubricants", "Aceites y grasas", "Oils and grease"},
          {"Herramientas", "Tools", "Herramientas del taller", "Workshop tools"}}},
        {"ropa boutique clothing fashion zapateria zapatos shoes textil confeccion",
         {{"Ventas", "Sales", "Prendas vendidas", "Garments sold"},
          {"Mercadería", "Stock purchases", "Prendas compradas para vender", "Garments bought for resale"},
          {"Confección", "Tailoring", "Costura y arreglos", "Sewing and alterations"},
          {"Empaques", "Packaging", "Bolsas y cajas", "Bags and boxes"},
          {"Devoluciones", "Returns", "Cambios y devoluciones", "Exchanges and refunds"}}},
        {"peluqueria salon barberia barber spa beauty belleza estetica unas nails",
         {{"Cortes", "Haircuts", "Servicios de corte y peinado", "Cuts and styling"},
          {"Tratamientos", "Treatments", "Tintes, alisados y faciales", "Colour, straightening and facials"},
          {"Venta de productos", "Product sales", "Champús y cremas vendidos", "Shampoos and creams sold"},
          {"Insumos", "Supplies", "Productos que se usan en el servicio", "Products used in the service"},
          {"Comisiones", "Commissions", "Pago por servicio a estilistas", "Per-service pay for stylists"}}},
        {"eventos evento events event tickets entradas fiesta fiestas concierto conciertos festival",
         {{"Entradas", "Tickets", "Venta de entradas", "Ticket sales"},
          {"Catering", "Catering", "Comida y bebida del evento", "Food and drink for the event"},
          {"Patrocinio", "Sponsorship", "Aportes de auspiciadores", "Money from sponsors"},
          {"Local", "Venue", "Alquiler del lugar", "Renting the place"},
          {"Sonido y luces", "Sound and lights", "Equipos y técnicos", "Equipment and crew"},
          {"Artistas", "Performers", "Pago a artistas", "Paying the performers"},
          {"Seguridad", "Security", "Personal de seguridad", "Security staff"}}},
    };
    return list;
}

// The general proposals, put after those of the trade. The ones near the end are the first to fall
// away when the count is small.
const std::vector<Proposal> &everyBusiness() {
    static const std::vector<Proposal> list = {
        {"Ventas", "Sales", "Todo lo que se vende", "Everything sold"},
        {"Compras", "Purchases", "Lo que se compra para el negocio", "What the business buys"},
        {"Alquiler", "Rent", "Alquiler del local", "Rent of the premises"},
        {"Sueldos", "Wages", "Pagos al personal", "Paying the staff"},
        {"Servicios", "Utilities", "Luz, agua, internet y teléfono", "Power, water, internet and phone"},
        {"Transporte", "Transport", "Pasajes, fletes y combustible", "Fares, freight and fuel"},
        {"Impuestos", "Taxes", "Tributos y arbitrios", "Taxes and local fees"},
        {"Publicidad", "Advertising", "Anuncios y redes sociales", "Ads and social media"},
        {"Mantenimiento", "Maintenance", "Arreglos del local y equipos", "Repairs to the place and equipment"},
        {"Comisiones bancarias", "Bank fees", "Comisiones de bancos y tarjetas", "Bank and card fees"},
        {"Otros ingresos", "Other income", "Ingresos fuera de las ventas", "Income other than sales"},
        {"Otros gastos", "Other expenses", "Gastos que no encajan en otra", "Expenses that fit nowhere else"},
    };
    return list;
}

// Builds a pool from the matching trade and the general list, then walks it in order, leaving out
// names the book already has, until the count is reached. The proposals are only answered, not
// saved as categories.
void draftCategories(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const JsonBody body = rq.body();
    // The count is a ceiling, not a promise. The general list has 12 proposals and the longest
    // trade 7, so the pool holds at most 19 and a request for 30 gets fewer.
    const qint64 count = body.integer(QStringLiteral("count"), 12);
    if (count < 1 || count > 30)
        JsonBody::invalid(QStringLiteral("count"));
    QString businessType = body.text(QStringLiteral("businessType")).trimmed();
    // A request that names no business type falls back on the one kept with the book. The length
    // limit further down applies to either.
    if (businessType.isEmpty())
        businessType = bookFacts(db, rq.bookId()).businessType.trimmed();
    if (businessType.isEmpty())
        throw ApiError(400, QStringLiteral("missing_field"),
                       rq.tr("Dime qué vende el negocio.", "Tell me what the business sells."),
                       QStringLiteral("businessType"));
    if (businessType.size() > 200)
        JsonBody::invalid(QStringLiteral("businessType"));

    // Splitting into whole words keeps a keyword from matching inside a longer word: "taller de
    // motos" gives taller, de and motos, and "automatico" does not count as auto.
    const QStringList words = fold(businessType).split(QRegularExpression(QStringLiteral("[^a-z]+")), Qt::SkipEmptyParts);
    std::vector<Proposal> pool;
    // The first trade sharing any word wins and the search stops, so "restaurante y eventos" gets
    // the restaurant's proposals and none of the events'.
    for (const Trade &t : trades()) {
        const QStringList keys = QString::fromLatin1(t.keywords).split(QLatin1Char(' '));
        if (std::any_of(words.begin(), words.end(), [&](const QString &w) { return keys.contains(w); })) {
            pool = t.proposals;
            break;
        }
    }
    // The general list is added whether or not a trade matched, so a business of an unknown kind
    // still gets proposals.
    pool.insert(pool.end(), everyBusiness().begin(), everyBusiness().end());

    const bool english = rq.caller().locale == QLatin1String("en");
    // Names already used are kept folded, so case or stray spaces do not let a proposal through as
    // new. It starts with the book's categories and grows with each proposal taken.
    QStringList have;
    for (const CategoryName &c : categoryNames(db, rq.bookId()))
        have << fold(c.name.simplified());
    QJsonArray items;
    for (const Proposal &p : pool) {
        // Measured on the items taken, not on the pool walked, so names left out do not use up the
        // count.
        if (items.size() >= count)
            break;
        const QString name = QString::fromUtf8(english ? p.en : p.es);
        if (have.contains(fold(name)))
            continue;
        // Keeps a name from being offered twice: a pharmacy gets its own "Ventas", about counter
        // sales, and the general "Ventas" later in the pool is passed over.
        have << fold(name);
        items.append(QJsonObject{{QStringLiteral("name"), name},
                                 {QStringLiteral("purpose"), QString::fromUtf8(english ? p.enPurpose : p.esPurpose)}});
    }
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

} // namespace

TARVIK_SERVER_AREA(ledger_assistant) {
    ApiRouter &r = area.routes();
    // Drafting a movement is open to members, while category proposals ask for an admin of the
    // book.
    r.post("/api/ai/movement", Access::Member, draftMovement);
    r.post("/api/ai/categories", Access::Admin, draftCategories);
}

} // namespace standin
