// Demo marketplace: the demo's Peruvian shop is listed, and a few shops of
// other demo accounts around it publish their price lists, so that the
// nearby shops show something on the first run. Everything goes through the
// stores the routes use; the books' listing settings are set as the demo
// account's own books are.

#include "core/api_router.h"
#include "core/catalogue.h"
#include "core/db.h"
#include "core/payment_methods.h"
#include "core/security.h"
#include "core/user_accounts.h"

namespace standin::marketplace {

namespace {

// Prices are whole cents, so 500 stands for S/ 5.00. In demoShops() a product with variants keeps
// its own stock at 0 and leaves the quantities to the variants.
struct DemoShopProduct {
    const char *name;
    qint64 saleCents;
    qint64 costCents;
    qint64 stock;
    // The empty default lets a plain product be written with four values, and seedShop skips
    // saveVariants when the list is empty.
    std::vector<products::VariantInput> variants = {};
};

// An aggregate that demoShops() fills by position. Many neighbouring fields share the type const
// char *, so swapping two of them, or two values in the list, still compiles and puts text in the
// wrong place.
struct DemoShop {
    const char *email;
    const char *firstName;
    const char *lastName;
    const char *phone;
    const char *bookName;
    const char *themeColor;
    const char *location;
    double lat;
    double lng;
    const char *blurb;
    bool delivers;
    const char *deliveryArea;
    const char *deliveryNote;
    payment_methods::PaymentMethodInput payment;
    std::vector<DemoShopProduct> products;
};

// Without ownCents the variant carries no price of its own. In "Torta de chocolate" (4500 cents),
// "Entera" leaves it out while "Media" sets 2400 and "Porción" 800. An empty colour or size means
// the variant doesn't differ in that respect.
products::VariantInput demoVariant(const char *colour, const char *size, qint64 stock,
                                   std::optional<qint64> ownCents = std::nullopt) {
    products::VariantInput v;
    v.colour = QString::fromUtf8(colour);
    v.size = QString::fromUtf8(size);
    v.stockQty = stock;
    v.ownCents = ownCents;
    return v;
}

payment_methods::PaymentMethodInput wallet(const char *label, const char *phone, const char *holder) {
    payment_methods::PaymentMethodInput m;
    m.kind = QStringLiteral("qr");
    m.label = QString::fromUtf8(label);
    m.phone = QString::fromUtf8(phone);
    m.holder = QString::fromUtf8(holder);
    return m;
}

// The account number and cci stay text, because as integers they would lose their dashes and
// leading zeros, as in "01112300020045678912". All five parameters have the same type, so only
// their order tells them apart.
payment_methods::PaymentMethodInput bankAccount(const char *label, const char *bank, const char *number,
                                                const char *cci, const char *holder) {
    payment_methods::PaymentMethodInput m;
    m.kind = QStringLiteral("bank");
    m.label = QString::fromUtf8(label);
    m.bankName = QString::fromUtf8(bank);
    m.accountNumber = QString::fromUtf8(number);
    m.cci = QString::fromUtf8(cci);
    m.holder = QString::fromUtf8(holder);
    return m;
}

// Around the demo shop on Av. Arequipa (Lince): three within the first 5 km
// of a search, one farther out for a wider one.
std::vector<DemoShop> demoShops() {
    // Distances are measured from the point seedShops gives the demo's own shop, -12.0867,
    // -77.0347. "Panadería La Espiga" is 0.0026° of latitude and 0.0035° of longitude away, about
    // 0.5 km, and "Bazar Barranco" is 0.0623° south, about 7 km, so it falls outside a 5 km
    // radius. Moving that point or a shop means checking these again.
    return {
        {"rosa.quispe@example.com",
         "Rosa",
         "Quispe",
         "987 654 321",
         "Panadería La Espiga",
         "yellow",
         "Jr. Risso 310, Lince",
         -12.0893,
         -77.0312,
         "Pan del día, tortas y bocaditos",
         true,
         "Lince y Jesús María",
         "Delivery S/ 5 dentro de Lince",
         wallet("Yape", "987 654 321", "Rosa Quispe"),
         {{"Pan francés (bolsa de 10)", 500, 280, 40},
          {"Pan de yema", 60, 30, 120},
          {"Torta de chocolate",
           4500,
           2600,
           0,
           {demoVariant("", "Entera", 3), demoVariant("", "Media", 4, 2400), demoVariant("", "Porción", 0, 800)}},
          {"Empanada de carne", 650, 320, 18}}},
        {"luis.huaman@example.com",
         "Luis",
         "Huamán",
         "912 345 678",
         "Frutería Don Lucho",
         "green",
         "Mercado de Lince, puesto 42",
         -12.0826,
         -77.0391,
         "Fruta fresca y jugos al paso",
         false,
         "",
         "",
         wallet("Plin", "912 345 678", "Luis Huamán"),
         {{"Palta fuerte (kg)", 900, 600, 25},
          {"Mango Kent (kg)", 650, 400, 30},
          {"Jugo surtido", 700, 300, 0, {demoVariant("", "Mediano", 20), demoVariant("", "Grande", 15, 900)}},
          {"Plátano de seda (mano)", 400, 250, 0}}},
        {"carmen.torres@example.com",
         "Carmen",
         "Torres",
         "955 111 222",
         "Ferretería El Tornillo",
         "red",
         "Av. Petit Thouars 2650, Lince",
         -12.0951,
         -77.0283,
         "Herramientas, pintura y electricidad",
         true,
         "Lince, San Isidro y Jesús María",
         "El motorizado cobra aparte, entre S/ 6 y S/ 10",
         bankAccount("BBVA soles", "BBVA", "0011-0123-0200456789", "01112300020045678912", "Ferretería El Tornillo"),
         {{"Martillo de uña 16 oz", 2800, 1700, 6},
          {"Foco LED 9 W", 550, 300, 60},
          {"Pintura látex (galón)",
           3900,
           2500,
           0,
           {demoVariant("Blanco", "", 8), demoVariant("Marfil", "", 3), demoVariant("Celeste", "", 0)}}}},
        {"jorge.salas@example.com",
         "Jorge",
         "Salas",
         "999 888 777",
         "Bazar Barranco",
         "purple",
         "Jr. Grau 155, Barranco",
         -12.1490,
         -77.0215,
         "Regalos, útiles y cosas para la casa",
         true,
         "Barranco y Chorrillos",
         "",
         wallet("Yape", "999 888 777", "Jorge Salas"),
         {{"Cuaderno A4 cuadriculado", 650, 350, 50}, {"Taza de cerámica", 1800, 900, 12}}},
    };
}

void listShop(Db &db, qint64 bookId, const char *location, double lat, double lng, const char *blurb, bool delivers,
              const char *deliveryArea, const char *deliveryNote) {
    // Turns an empty literal into a null QVariant, so a detail left out is passed as absent and
    // not as blank text, like the delivery note of "Bazar Barranco". It reads the first character,
    // so the pointer itself must not be null.
    auto orNull = [](const char *text) { return *text ? QVariant(QString::fromUtf8(text)) : QVariant(); };
    listDemoShop(db, bookId,
                 {.location = orNull(location),
                  .latitude = lat,
                  .longitude = lng,
                  .blurb = orNull(blurb),
                  .delivers = delivers,
                  .deliveryArea = orNull(deliveryArea),
                  .deliveryNote = orNull(deliveryNote)});
}

// Builds one shop in order of dependency: the account with its book, the listing, the products
// with their variants, the payment method, and the published catalogue. Each later step needs the
// book id, and variants also need the product's id.
void seedShop(ServerContext &ctx, const DemoShop &shop) {
    NewUser user;
    user.email = QString::fromLatin1(shop.email);
    // The random name is hashed and not kept, so the account has no password written down anywhere
    // in the demo data.
    user.passwordHash = security::hashPassword(security::randomName(), ctx.options().passwordIterations);
    user.firstName = QString::fromUtf8(shop.firstName);
    user.lastName = QString::fromUtf8(shop.lastName);
    user.phone = QString::fromUtf8(shop.phone);
    NewBook book;
    book.name = QString::fromUtf8(shop.bookName);
    book.kind = QStringLiteral("company");
    book.themeColor = QString::fromLatin1(shop.themeColor);
    Db &db = ctx.db();
    // The account's email marks the whole shop as seeded, so running the seed again doesn't
    // duplicate its book or products. It also means that changes made to demoShops() don't reach a
    // shop whose account already exists.
    if (hasAccount(db, user.email))
        return;
    const qint64 userId = createUser(ctx, user, book);
    // createUser hands back the user's id only, so the book created along with the account is
    // looked up as the user's first one.
    const qint64 bookId = firstBookOf(db, userId);
    listShop(db, bookId, shop.location, shop.lat, shop.lng, shop.blurb, shop.delivers, shop.deliveryArea,
             shop.deliveryNote);
    for (const DemoShopProduct &p : shop.products) {
        products::ProductInput in;
        in.name = QString::fromUtf8(p.name);
        in.saleCents = p.saleCents;
        in.costCents = p.costCents;
        in.stockQty = p.stock;
        const qint64 id = products::createProduct(ctx, bookId, in);
        // Saved after createProduct because the variants attach to the id it returns. "Jugo
        // surtido", for example, is created with stock 0 and then gets variants of 20 and 15.
        if (!p.variants.empty())
            products::saveVariants(db, bookId, id, p.variants);
    }
    payment_methods::createMethod(ctx, bookId, shop.payment);
    // Comes last, when the products, variants and payment method are all in place.
    products::publishCatalogue(ctx, bookId);
}

void seedShops(ServerContext &ctx, const DemoSeed &demo) {
    // The demo's own book already exists, so it is only listed and published, without the account
    // check seedShop makes. Its empty location is passed as null, while the coordinates still
    // place it on the map.
    listShop(ctx.db(), demo.peruBookId, "", -12.0867, -77.0347, "Abarrotes, bebidas y limpieza", true,
             "Lince y San Isidro", "Delivery gratis desde S/ 30");
    products::publishCatalogue(ctx, demo.peruBookId);
    for (const DemoShop &shop : demoShops())
        seedShop(ctx, shop);
}

} // namespace

// After the products and payment methods of the demo's own shop are seeded.
TARVIK_SERVER_AREA(shops_demo) { area.onSeedDemo(seedShops); }

} // namespace standin::marketplace
