// The demo business's quotes, made through the same saving and moves as the
// routes: drafts of each kind, one sent, one approved and signed, one recorded
// with instalments (one paid, one overdue), saved payment rules and a few
// templates with pictures; and a few of the café's.

#include "core/api_router.h"
#include "core/db.h"
#include "quotes/quote_moves.h"
#include "quotes/quote_store.h"
#include "quotes/quote_templates.h"
#include "quotes/template_store.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTimeZone>

namespace standin {

using namespace quotes;

namespace {

// Builds one quote line under the keys that saveQuote's body takes, the same ones duplicate()
// fills in. "amount" is the cost of one unit and "price" what the customer pays for one; neither
// is multiplied by the quantity here. Labels go through fromUtf8 because they hold accented
// letters, which fromLatin1 would garble.
QJsonObject demoLine(const char *label, const char *kind, double cost, double price, int quantity) {
    return QJsonObject{{QStringLiteral("label"), QString::fromUtf8(label)},
                       {QStringLiteral("kind"), QString::fromLatin1(kind)},
                       {QStringLiteral("amount"), cost},
                       {QStringLiteral("price"), price},
                       {QStringLiteral("quantity"), quantity}};
}

// One share of a payment plan. Without a date the "dueDate" key is left out altogether, just as
// duplicate() does for a share that has none.
QJsonObject share(double percent, const char *note, const std::optional<QDate> &due = std::nullopt) {
    QJsonObject s{{QStringLiteral("percent"), percent}, {QStringLiteral("note"), QString::fromUtf8(note)}};
    if (due)
        s.insert(QStringLiteral("dueDate"), dayText(*due));
    return s;
}

// Works out the quote's main service amount as price times quantity over the "item" lines. Extras
// and expenses stay in the list but do not count here: tacos at 4.50 × 50 and coffee at 45 × 2
// give 315, and the delivery line beside them adds nothing.
double serviceOf(const QJsonArray &items) {
    double sum = 0;
    for (const QJsonValue &v : items)
        if (v[QStringLiteral("kind")].toString() == QLatin1String("item"))
            sum += v[QStringLiteral("price")].toDouble() * v[QStringLiteral("quantity")].toDouble();
    return sum;
}

// A plain picture without text: a tinted card with a few shapes.
UploadedFile picture(const QColor &tint, int seed) {
    QImage image(480, 360, QImage::Format_RGB32);
    // The background is a much lighter shade of the tint, so the shapes, drawn in the tint itself
    // or darker, stand out from it.
    image.fill(tint.lighter(170));
    {
        // The inner block ends the painter before the image is saved; a painter must be finished
        // with an image before its pixels are read elsewhere.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 5; ++i) {
            // Odd shapes take the plain tint; shapes 0, 2 and 4 are darkened by factors of 120,
            // 140 and 160.
            p.setBrush(i % 2 ? tint : tint.darker(120 + 10 * i));
            // The remainder keeps the size between 60 and 149. With seed 1 the first shape gets 60
            // + 37 = 97, so a radius of 48. There is no random source, so the same seed gives the
            // same picture on each run.
            const int size = 60 + ((seed * 37 + i * 53) % 90);
            // Centres step across from x = 60 to 420 and sit at a height of 120, 180 or 240. The
            // largest shapes can reach past the left or right edge, where the painter clips them.
            p.drawEllipse(QPoint(60 + i * 90, 120 + ((seed + i) % 3) * 60), size / 2, size / 2);
        }
    }
    // The PNG is written to memory, so no temporary file is needed; the buffer has to be open for
    // writing before save() can use it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return UploadedFile{QStringLiteral("demo.png"), QStringLiteral("image/png"), buffer.data()};
}

// The café's catering: a draft for an office breakfast, one sent (its
// customer asks about it), and one approved; in the café's English.
void seedCafeQuotes(ServerContext &ctx, const DemoSeed &demo) {
    const qint64 book = demo.usBookId;
    const Voice en{true};
    // The day is taken in a fixed zone and not in UTC: at 02:00 UTC it is still the evening before
    // in New York, and each date below is counted from this day.
    const QDate today = ctx.now().toTimeZone(QTimeZone("America/New_York")).date();
    // Takes the body by value, so the three keys are added to the lambda's own copy. Passing no
    // quote id makes saveQuote create a new quote, whose id comes back for the moves that follow.
    auto save = [&](QJsonObject body, const QJsonArray &items) {
        body.insert(QStringLiteral("items"), items);
        body.insert(QStringLiteral("serviceAmount"), serviceOf(items));
        body.insert(QStringLiteral("occurredAt"), dayText(today));
        return saveQuote(ctx, book, demo.userId, std::nullopt, JsonBody(body), en);
    };
    // Left as saved: its id is dropped and no move follows, so it stays a draft.
    save({{"name", QStringLiteral("Office breakfast · Lone Star Legal")},
          {"serviceLabel", QStringLiteral("Breakfast for 25")},
          {"serviceMarginPct", 35},
          {"customerName", QStringLiteral("Lone Star Legal")},
          {"eventDate", dayText(today.addDays(14))},
          {"eventLocation", QStringLiteral("600 Congress Ave, Austin")}},
         {demoLine("Breakfast tacos", "item", 2.5, 4.5, 50), demoLine("Coffee service", "item", 20, 45, 2),
          demoLine("Delivery", "expense", 25, 0, 1)});
    // The id is kept because sending needs it. The service amount is 19 × 30 = 570; the cake is an
    // extra with its own price and is not part of it.
    const qint64 sent = save({{"name", QStringLiteral("Catering · Emily Carter's baby shower")},
                              {"serviceLabel", QStringLiteral("Brunch for 30")},
                              {"customerName", QStringLiteral("Emily Carter")},
                              {"customerEmail", QStringLiteral("emily.carter@example.com")},
                              {"eventDate", dayText(today.addDays(18))},
                              {"eventLocation", QStringLiteral("1100 S Lamar Blvd, Austin")}},
                             {demoLine("Brunch buffet", "item", 11, 19, 30), demoLine("Cake", "extra", 40, 85, 1),
                              demoLine("Delivery", "expense", 25, 0, 1)});
    // This customer has an email address, so sending also leaves a message with the quote's link
    // in the mail drop.
    sendQuote(ctx, book, sent, en);
    // Sending has already made the link for the message, so this call finds that token and changes
    // nothing.
    publicToken(ctx, sent);
    // Service amount: 4.50 × 80 + 160 × 2 = 680. No email address is given, so sending it writes
    // no message.
    const qint64 approved = save({{"name", QStringLiteral("Coffee cart · Hill Country Catering")},
                                  {"serviceLabel", QStringLiteral("Coffee cart for 80 guests")},
                                  {"customerName", QStringLiteral("Hill Country Catering")},
                                  {"eventDate", dayText(today.addDays(7))},
                                  {"eventLocation", QStringLiteral("Zilker Park, Austin")}},
                                 {demoLine("Espresso drinks", "item", 1.8, 4.5, 80),
                                  demoLine("Barista", "item", 90, 160, 2)});
    sendQuote(ctx, book, approved, en);
    // Without a message to write, sendQuote makes no link, so this call is what creates the token.
    publicToken(ctx, approved);
    // Must come after sendQuote, since only a quote in status "sent" can be decided. It is not
    // recorded afterwards, so nothing of it reaches the ledger.
    decideQuote(ctx, approved, true, QStringLiteral("Megan Hill"), en);
}

// Seeds two books that may each be missing: an id of zero or less skips that book's quotes. The
// café goes first because the check on the Peruvian book leaves the function.
void seedQuotes(ServerContext &ctx, const DemoSeed &demo) {
    if (demo.usBookId > 0)
        seedCafeQuotes(ctx, demo);
    const qint64 book = demo.peruBookId;
    const qint64 user = demo.userId;
    if (book <= 0)
        return;
    const Voice es{false};
    const QDate today = ctx.now().toTimeZone(QTimeZone("America/Lima")).date();

    // Percentages and notes are paired by position, so both lists need the same length and order;
    // the percentages of each rule add up to 100.
    saveRule(ctx, book, QStringLiteral("30-40-30"), {30, 40, 30},
             {QStringLiteral("A la firma"), QStringLiteral("A mitad del trabajo"), QStringLiteral("Contra entrega")});
    saveRule(ctx, book, QStringLiteral("40-60"), {40, 60}, {QStringLiteral("Adelanto"), QStringLiteral("Al terminar")});

    // Unlike the café's helper, this one fills in the service amount and the date only where the
    // body has none. The wedding quote below relies on that to be dated 30 days back.
    auto save = [&](QJsonObject body, const QJsonArray &items) {
        body.insert(QStringLiteral("items"), items);
        if (!body.contains(QStringLiteral("serviceAmount")))
            body.insert(QStringLiteral("serviceAmount"), serviceOf(items));
        if (!body.contains(QStringLiteral("occurredAt")))
            body.insert(QStringLiteral("occurredAt"), dayText(today));
        return saveQuote(ctx, book, user, std::nullopt, JsonBody(body), es);
    };

    // A draft with a plan whose shares have no due dates. The item prices are their costs plus the
    // 40% margin: 18 × 1.4 = 25.20 and 60 × 1.4 = 84. The service amount is 25.20 × 50 + 84 × 3 =
    // 1512. Its customer has an email address, but nothing is mailed because it is not sent.
    save({{"name", QStringLiteral("Cumpleaños de Ana Torres")},
          {"serviceLabel", QStringLiteral("Buffet criollo para 50 personas")},
          {"serviceMarginPct", 40},
          {"customerName", QStringLiteral("Ana Torres")},
          {"customerEmail", QStringLiteral("ana.torres@example.com")},
          {"customerPhone", QStringLiteral("+51 987 654 321")},
          {"eventDate", dayText(today.addDays(21))},
          {"eventLocation", QStringLiteral("Av. José Larco 345, Miraflores")},
          {"paymentTermsLabel", QStringLiteral("50-50")},
          {"paymentInstalments", QJsonArray{share(50, "A la firma"), share(50, "Contra entrega")}}},
         {demoLine("Buffet criollo", "item", 18, 25.20, 50), demoLine("Mozos", "item", 60, 84, 3),
          demoLine("Torta de tres pisos", "extra", 90, 150, 1), demoLine("Movilidad", "expense", 80, 0, 1),
          demoLine("Hielo y descartables", "expense", 45, 0, 1)});

    // The one quote of kind "product", and the one that charges its expenses to the customer. Both
    // basket lines come to 1300, so the service amount is 2600; the freight line carries a cost of
    // 120 and no price.
    save({{"name", QStringLiteral("Canastas navideñas Textiles Lima")},
          {"serviceLabel", QStringLiteral("Canastas navideñas Textiles Lima")},
          {"kind", QStringLiteral("product")},
          {"chargeExpenses", true},
          {"customerName", QStringLiteral("Textiles Lima S.A.C.")},
          {"customerDocument", QStringLiteral("20512345678")},
          {"eventDate", dayText(today.addDays(30))},
          {"eventLocation", QStringLiteral("Av. Arequipa 2450, Lince")}},
         {demoLine("Canasta básica", "item", 45, 65, 20), demoLine("Canasta premium", "item", 90, 130, 10),
          demoLine("Flete", "expense", 120, 0, 1)});

    // The one quote that names its currency and rate. Its amounts are in dollars: 60 × 12 + 22.50
    // × 20 = 1170 for the service, again with prices at cost plus the margin, here 50%.
    save({{"name", QStringLiteral("Decoración boda Smith")},
          {"serviceLabel", QStringLiteral("Decoración floral")},
          {"currency", QStringLiteral("USD")},
          {"exchangeRate", 3.75},
          {"serviceMarginPct", 50},
          {"customerName", QStringLiteral("John Smith")},
          {"customerEmail", QStringLiteral("john.smith@example.com")},
          {"eventDate", dayText(today.addDays(45))},
          {"eventLocation", QStringLiteral("Hacienda Los Ficus, Pachacámac")}},
         {demoLine("Arreglos florales", "item", 40, 60, 12), demoLine("Centros de mesa", "item", 15, 22.50, 20),
          demoLine("Arco de flores", "extra", 150, 250, 1), demoLine("Transporte", "expense", 35, 0, 1)});

    // Service amount: 500 + 300 + 400 = 1200. It stops at "sent", so it is still waiting for the
    // customer's answer.
    const qint64 sent = save({{"name", QStringLiteral("Sonido y luces · Promoción San Andrés")},
                              {"serviceLabel", QStringLiteral("Sonido e iluminación")},
                              {"customerName", QStringLiteral("Colegio San Andrés")},
                              {"eventDate", dayText(today.addDays(12))},
                              {"eventLocation", QStringLiteral("Jr. de la Unión 850, Cercado de Lima")}},
                             {demoLine("Equipo de sonido", "item", 350, 500, 1),
                              demoLine("Luces robóticas", "item", 200, 300, 1), demoLine("DJ", "item", 250, 400, 1),
                              demoLine("Movilidad", "expense", 60, 0, 1)});
    sendQuote(ctx, book, sent, es);
    // No email address, so no link exists yet and this call makes it.
    publicToken(ctx, sent);

    // Approved but not recorded: the three shares and their dates are only a plan, because
    // instalments to collect are first written by postQuote. The second share falls due on the day
    // of the event.
    const qint64 approved = save({{"name", QStringLiteral("Almuerzo corporativo Minera Andina")},
                                  {"serviceLabel", QStringLiteral("Almuerzo ejecutivo para 40 personas")},
                                  {"customerName", QStringLiteral("Minera Andina S.A.")},
                                  {"customerDocument", QStringLiteral("20100047218")},
                                  {"eventDate", dayText(today.addDays(10))},
                                  {"eventLocation", QStringLiteral("Av. Javier Prado Este 4200, Surco")},
                                  {"paymentTermsLabel", QStringLiteral("30-40-30")},
                                  {"paymentInstalments", QJsonArray{share(30, "A la firma", today.addDays(3)),
                                                                    share(40, "A mitad del trabajo", today.addDays(10)),
                                                                    share(30, "Contra entrega", today.addDays(25))}}},
                                 {demoLine("Menú ejecutivo", "item", 22, 32, 40),
                                  demoLine("Bebidas", "extra", 4, 7, 40), demoLine("Movilidad", "expense", 70, 0, 1)});
    sendQuote(ctx, book, approved, es);
    publicToken(ctx, approved);
    decideQuote(ctx, approved, true, QStringLiteral("María Quispe"), es);

    // Dated 30 days back so that the plan can have days already gone by: shares due 20 and 5 days
    // ago and one 15 days ahead. collectWithReceipt later pays the first, which leaves the second
    // overdue and the third still to come.
    const qint64 posted = save({{"name", QStringLiteral("Catering matrimonio Rojas Díaz")},
                                {"serviceLabel", QStringLiteral("Buffet y bar para 120 invitados")},
                                {"occurredAt", dayText(today.addDays(-30))},
                                {"customerName", QStringLiteral("Lucía Rojas")},
                                {"customerPhone", QStringLiteral("+51 912 345 678")},
                                {"eventDate", dayText(today.addDays(15))},
                                {"eventLocation", QStringLiteral("Av. Alfredo Benavides 1555, Miraflores")},
                                {"paymentTermsLabel", QStringLiteral("30-40-30")},
                                {"paymentInstalments", QJsonArray{share(30, "A la firma", today.addDays(-20)),
                                                                  share(40, "A mitad del trabajo", today.addDays(-5)),
                                                                  share(30, "Contra entrega", today.addDays(15))}}},
                               {demoLine("Buffet", "item", 28, 40, 120), demoLine("Bar abierto", "item", 10, 15, 120),
                                demoLine("Torta de boda", "extra", 180, 300, 1),
                                demoLine("Movilidad", "expense", 150, 0, 1),
                                demoLine("Personal de apoyo", "expense", 600, 0, 1)});
    // These moves depend on their order: only a sent quote can be approved and only an approved
    // one recorded, and each step refuses a quote in another status.
    sendQuote(ctx, book, posted, es);
    publicToken(ctx, posted);
    decideQuote(ctx, posted, true, QStringLiteral("Lucía Rojas"), es);
    // Writes the two expense lines, 150 and 600, to the ledger and creates three instalments. No
    // income is written yet, since a plan of two or more shares brings its money in as it is
    // collected.
    postQuote(ctx, book, user, posted, es);

    // Labels here are lookup keys and repeat service and line labels of the quotes above, so a
    // label changed in one place must change in the other. The kind is the template's and not the
    // line's: both goods are "item" lines above but are looked up as "expense".
    const struct {
        const char *kind;
        const char *label;
        QColor tint;
    } pictured[] = {{"service", "Buffet y bar para 120 invitados", QColor(0xF7, 0x90, 0x09)},
                    {"service", "Sonido e iluminación", QColor(0x2E, 0x90, 0xFA)},
                    {"expense", "Arreglos florales", QColor(0xEE, 0x46, 0xBC)},
                    {"expense", "Canasta premium", QColor(0x12, 0xB7, 0x6A)}};
    int seed = 0;
    for (const auto &p : pictured) {
        const qint64 id = templateIdByKey(ctx.db(), book, QString::fromLatin1(p.kind),
                                          labelKey(QString::fromUtf8(p.label)));
        // A template that is not found is passed over without an error. The seed grows only when a
        // picture is set, starting at 1, so each picture gets its own arrangement of shapes.
        if (id > 0)
            setTemplateImage(ctx, book, user, id, picture(p.tint, ++seed));
    }
}

// The wedding's first instalment, collected with a boleta once the shop
// issues receipts, so the demo's payments show one with its receipt.
void collectWithReceipt(ServerContext &ctx, const DemoSeed &demo) {
    const qint64 book = demo.peruBookId;
    if (book <= 0)
        return;
    // Finds the quote by name because the two seeders share no state. The name must stay letter
    // for letter the one seedQuotes saves, or the function returns without collecting anything.
    const auto posted = store::quoteIdNamed(ctx.db(), book, QStringLiteral("Catering matrimonio Rojas Díaz"));
    if (!posted)
        return;
    const QDate today = ctx.now().toTimeZone(QTimeZone("America/Lima")).date();
    // Position 0 is the first instalment, and the payment is dated on its due day, 20 days ago.
    // Type "03" needs no customer document, while "01" would be refused without a RUC. A second
    // run on the same quote would be refused as already paid.
    payInstalment(ctx, book, demo.userId, *posted, 0,
                  JsonBody(QJsonObject{{"paidAt", dayText(today.addDays(-20))},
                                       {"paidWith", QStringLiteral("Transferencia")},
                                       {"documentType", QStringLiteral("03")}}),
                  Voice{false});
}

} // namespace

// Has to run before the area below, which looks up the wedding quote made here; in name order
// "quotes_demo" comes before "sunat_quotes_demo".
TARVIK_SERVER_AREA(quotes_demo) { area.onSeedDemo(seedQuotes); }
// After the shop's receipts are set up (areas seed in name order).
TARVIK_SERVER_AREA(sunat_quotes_demo) { area.onSeedDemo(collectWithReceipt); }

} // namespace standin
