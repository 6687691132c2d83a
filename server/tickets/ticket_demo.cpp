// The demo business's ticketed events, made through the same saving as the
// routes: a meal with plates and extras, a raffle with its numbers made, an
// admission night, and a meal already over; and two of the café's.

#include "core/api_router.h"
#include "core/db.h"
#include "core/demo_businesses.h"
#include "tickets/ticket_order_store.h"
#include "tickets/ticket_orders.h"
#include "tickets/ticket_store.h"

#include <QDate>
#include <QTimeZone>

namespace standin {

using namespace tickets;

namespace {

// Fills the demo books with events, tickets and sales. seedTickets, registered at the end, calls
// one seeder for each demo book that exists. A seeder makes its events through demoEvent, which
// saves the event, then its products in the order listed, and prints sheets of tickets; the ids it
// returns are then used for sales, door checks and a seller's hand-over. Products must exist
// before they are sold, and a plate before its extras. Dates are counted from today, so the demo
// keeps events both ahead and past.
struct DemoProduct {
    const char *name;
    const char *kind;
    qint64 priceCents;
    qint64 costCents;
    qint64 quantity;
    int parent; // index of the plate among those listed before, -1 for none
};

// products holds the saved ids in the order the products were listed, which is how the seeders
// pick them out.
struct DemoEvent {
    qint64 id = 0;
    std::vector<qint64> products;
};

// The book an event is held by, who organises it, and the language its
// tickets are written in.
struct Host {
    qint64 book = 0;
    // A bare pointer that is not copied: the text has to outlive the Host.
    const char *organiser;
    Voice voice;
};

DemoEvent demoEvent(ServerContext &ctx, const DemoSeed &demo, const Host &host, const char *name, const char *kind,
                    const QDate &day, const char *hours, const char *place, const char *status,
                    std::initializer_list<DemoProduct> products) {
    // Names, places and the organiser are read as UTF-8 for their accents. The kind, hours and
    // status are read as Latin-1, so those literals have to stay plain ASCII.
    EventInput in;
    in.name = QString::fromUtf8(name);
    in.kind = QString::fromLatin1(kind);
    in.heldOn = day.toString(Qt::ISODate);
    in.heldAtText = QString::fromLatin1(hours);
    in.location = QString::fromUtf8(place);
    in.organiser = QString::fromUtf8(host.organiser);
    in.status = QString::fromLatin1(status);
    const qint64 book = host.book;
    // Saved before its products, which need its id.
    const qint64 id = saveEvent(ctx, book, demo.userId, std::nullopt, in);
    std::vector<qint64> ids;
    for (const DemoProduct &p : products) {
        ProductInput pi;
        pi.name = QString::fromUtf8(p.name);
        pi.kind = QString::fromLatin1(p.kind);
        pi.priceCents = p.priceCents;
        pi.costCents = p.costCents;
        pi.quantity = p.quantity;
        // parent counts within this list, so a plate has to come before its extras; at() throws if
        // it does not. "Papas extra" has parent 0 and gets the id of "Pollada".
        if (p.parent >= 0)
            pi.parentId = ids.at(size_t(p.parent));
        ids.push_back(saveProduct(ctx, nullptr, book, id, std::nullopt, pi));
        // Only plates with a set quantity get their tickets made ahead: Pollada with 120 does,
        // Pachamanca with 0 does not, and neither does the extra Papas despite its 40.
        if (pi.kind == QLatin1String("plato") && pi.quantity > 0)
            printSheet(ctx, book, id, ids.back());
    }
    return {id, ids};
}

// A counter sale, as the route records it.
std::vector<qint64> demoTicketSale(ServerContext &ctx, const DemoSeed &demo, const Host &host, qint64 eventId,
                                   std::vector<OrderLine> lines, const char *name, const char *phone,
                                   std::optional<qint64> paidCents = std::nullopt) {
    // Without paidCents no amount is passed on; the calls that give one are the part-paid sales.
    // The ticket ids are returned so a caller can redeem them.
    SaleOrder order;
    order.lines = std::move(lines);
    order.name = QString::fromUtf8(name);
    order.phone = QString::fromLatin1(phone);
    order.paidCents = paidCents;
    order.userId = demo.userId;
    const qint64 sale = sellTickets(ctx, host.voice, host.book, eventId, order);
    return ticketsOfSale(ctx.db(), sale);
}

// Declared ahead because seedTickets, just below, calls both.
void seedShopEvents(ServerContext &ctx, const DemoSeed &demo);
void seedCafeEvents(ServerContext &ctx, const DemoSeed &demo);

void seedTickets(ServerContext &ctx, const DemoSeed &demo) {
    // Either book may be absent; an id of 0 skips its events and leaves the other's alone.
    if (demo.peruBookId > 0)
        seedShopEvents(ctx, demo);
    if (demo.usBookId > 0)
        seedCafeEvents(ctx, demo);
}

void seedShopEvents(ServerContext &ctx, const DemoSeed &demo) {
    const Host shop{demo.peruBookId, "Comité de padres", Voice{false}};
    const char *phone = "987 654 321";
    // The shop's own date, not the server's, so the days counted below fall right for its book.
    const QDate today = ctx.now().toTimeZone(QTimeZone("America/Lima")).date();
    // Gaseosa has no parent, so it can go with either plate and is sold with both below. Papas
    // belongs to Pollada alone. Prices and costs are in cents: 2500 is 25.00.
    const DemoEvent meal = demoEvent(ctx, demo, shop, "Pollada pro fondos", "comida", today.addDays(5), "12:00-16:00", "Local comunal de Surco",
              "active",
              {{"Pollada", "plato", 2500, 1200, 120, -1},
               {"Pachamanca", "plato", 3000, 1500, 0, -1},
               {"Gaseosa", "extra", 500, 200, 0, -1},
               {"Papas extra", "extra", 400, 150, 40, 0}});
    // The prize is a "plato" like a dish: demoEvent prints its 100 numbers only for that kind, and
    // the draw accepts nothing else.
    const DemoEvent raffle = demoEvent(ctx, demo, shop, "Rifa de una bicicleta", "rifa", today.addDays(20), "18:00",
                                       "Colegio San Martín", "active", {{"Bicicleta montañera", "plato", 1000, 0, 100, -1}});
    // Still a draft, so nothing is sold, yet its 200 and 50 tickets are printed like the others.
    demoEvent(ctx, demo, shop, "Fiesta de aniversario", "entrada", today.addDays(2), "21:00-23:30", "Club Regatas", "draft",
              {{"Entrada general", "plato", 3500, 0, 200, -1}, {"Entrada VIP", "plato", 6000, 0, 50, -1}});
    demoEvent(ctx, demo, shop, "Anticuchada de julio", "comida", today.addDays(-30), "17:00-21:00", "Parroquia del barrio",
              "done", {{"Anticuchos", "plato", 1500, 700, 0, -1}});

    // The meal sold some plates with their extras, one part-paid, and handed
    // some over at the door; a seller took a book of plates away.
    const qint64 pollada = meal.products[0], pachamanca = meal.products[1], gaseosa = meal.products[2],
                 papas = meal.products[3];
    // The ids are kept because these are the tickets let in at the door below.
    const std::vector<qint64> first =
        demoTicketSale(ctx, demo, shop, meal.id, {{pollada, 2, {{gaseosa, 2, {}}, {papas, 1, {}}}}}, "Rosa Quispe", phone);
    // Part-paid: the three plates alone come to 9000 cents, and 4000 are paid.
    demoTicketSale(ctx, demo, shop, meal.id, {{pachamanca, 3, {{gaseosa, 1, {}}}}}, "Marco Flores", phone, 4000);
    demoTicketSale(ctx, demo, shop, meal.id, {{pollada, 1, {}}}, "Lucía Ramos", phone);
    const QString now = ctx.nowText();
    // The same conditional update the door check uses, here with one time for the whole group.
    for (qint64 ticket : first)
        redeemIssued(ctx.db(), ticket, now);
    HandOver book;
    // Ten of the meal's plates go to a seller; this is a hand-over, with no buyer or sale.
    book.lines = {{pollada, 10, {}}};
    book.sellerName = QStringLiteral("Nilda Tavemo");
    book.sellerPhone = QStringLiteral("999 888 777");
    book.paysTo = QStringLiteral("Yape 999 888 777 · Nilda Tavemo");
    assignTickets(ctx, shop.voice, shop.book, meal.id, book);

    // The raffle's board: some numbers sold, the rest free.
    const qint64 bike = raffle.products[0];
    demoTicketSale(ctx, demo, shop, raffle.id, {{bike, 3, {}}}, "Carmen Huamán", phone);
    // Two numbers at 1000 cents make 2000, so half is still owed. With the sales around it, 10 of
    // the 100 numbers are sold.
    demoTicketSale(ctx, demo, shop, raffle.id, {{bike, 2, {}}}, "José Vega", phone, 1000);
    demoTicketSale(ctx, demo, shop, raffle.id, {{bike, 5, {}}}, "Ana Torres", phone);
}

// The café holds a tasting night with seats sold at the counter, and a
// raffle for its regulars.
void seedCafeEvents(ServerContext &ctx, const DemoSeed &demo) {
    const Host cafe{demo.usBookId, demo::kCafe.tradeName, Voice{true}};
    const char *phone = "512 555 0199";
    const QDate today = ctx.now().toTimeZone(QTimeZone("America/New_York")).date();
    // Kept in a named variable because demoEvent receives only a pointer into it; a temporary
    // would be gone before the second event used it.
    const QByteArray place = QByteArray(demo::kCafe.street) + ", " + demo::kCafe.city;
    // Forty seats are printed, and the two sales below take 2 and 4, leaving 34 free.
    const DemoEvent tasting = demoEvent(ctx, demo, cafe, "Coffee tasting night", "entrada", today.addDays(9),
                                        "19:00-21:00", place.constData(), "active",
                                        {{"Tasting seat", "plato", 1800, 600, 40, -1}});
    const DemoEvent raffle = demoEvent(ctx, demo, cafe, "Espresso machine raffle", "rifa", today.addDays(25), "18:00",
                                       place.constData(), "active",
                                       {{"Raffle number", "plato", 500, 0, 100, -1}});
    demoTicketSale(ctx, demo, cafe, tasting.id, {{tasting.products[0], 2, {}}}, "Emily Carter", phone);
    demoTicketSale(ctx, demo, cafe, tasting.id, {{tasting.products[0], 4, {}}}, "Hill Country Catering", phone);
    demoTicketSale(ctx, demo, cafe, raffle.id, {{raffle.products[0], 3, {}}}, "Daniel Brooks", phone);
}

} // namespace

TARVIK_SERVER_AREA(tickets_demo) { area.onSeedDemo(seedTickets); }

} // namespace standin
