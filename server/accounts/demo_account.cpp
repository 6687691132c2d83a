/*
 * Fills a new demo account with sample data: a user, a personal book, a Peruvian shop and a US
 * café, each book with entries dated back from today. The account comes first because each book
 * needs its user id, and each book comes before its details and entries because they need its id.
 * The ids are gathered in a DemoSeed for the caller. An address that already has an account is
 * left untouched, so seeding again changes nothing.
 */
#include "accounts/demo_account.h"

#include "accounts/account_store.h"
#include "accounts/accounts.h"
#include "core/db.h"
#include "core/linked_entries.h"
#include "core/security.h"

namespace standin {

namespace {

// Amounts are whole cents, so 12890 is 128.90. The sign is not in the amount: the type, "income"
// or "expense", gives the direction.
struct DemoEntry {
    int daysAgo;
    const char *type;
    qint64 cents;
    const char *description;
    const char *category;
};

void addEntries(ServerContext &ctx, qint64 bookId, qint64 userId, std::initializer_list<DemoEntry> entries) {
    // Read once, so all the entries of a call are counted back from the same instant.
    const QDateTime now = ctx.now();
    for (const DemoEntry &e : entries) {
        // Going back some hours too spreads the times of day. For daysAgo 9, 9 % 7 is 2, so the
        // entry falls 9 days and 2 hours ago; 0 gives this very moment and 7 exactly seven days.
        const QDateTime at = now.addDays(-e.daysAgo).addSecs(-3600 * (e.daysAgo % 7));
        ledger::LinkedEntry entry;
        entry.type = QString::fromLatin1(e.type);
        entry.cents = e.cents;
        // Descriptions and categories carry accents, as in "Mercadería", so they are read as
        // UTF-8; the plain ASCII type does not need it.
        entry.description = QString::fromUtf8(e.description);
        entry.category = QString::fromUtf8(e.category);
        entry.occurredAt = isoInstant(at);
        entry.createdBy = userId;
        // An entry of no record: as if typed in by hand.
        ledger::writeLinkedEntry(ctx.db(), bookId, {}, entry, ctx.nowText());
    }
}

} // namespace

DemoSeed seedDemoAccount(ServerContext &ctx, const QString &email, const QString &password) {
    Db &db = ctx.db();
    if (accounts::hasAccount(db, email))
        return {};
    DemoSeed seed;
    // Hashing is slow by design, so it is done before the transaction opens rather than while it
    // is held.
    const QString hash = security::hashPassword(password, ctx.options().passwordIterations);
    // One transaction for everything: a half-made account would count as existing, and the next
    // seeding would then pass it over.
    db.transaction([&] {
        seed.userId = accounts::insertDemoUser(db, email, hash, ctx.nowText());

        NewBook home;
        // Only the name is given; the currency, kind and the rest keep NewBook's defaults.
        home.name = QStringLiteral("Casa");
        seed.personalBookId = createBook(ctx, seed.userId, home);
        // Income adds up to 485000 and expenses to 151760, so the book shows 3,332.40 left over.
        addEntries(ctx, seed.personalBookId, seed.userId,
                   {{1, "income", 450000, "Sueldo de mayo", "Sueldo"},
                    {2, "expense", 12890, "Mercado semanal", "Comida"},
                    {4, "expense", 8950, "Luz del Sur", "Servicios"},
                    {6, "expense", 3500, "Taxi al trabajo", "Transporte"},
                    {9, "expense", 120000, "Alquiler", "Vivienda"},
                    {12, "income", 35000, "Venta de bicicleta", "Otros"},
                    {15, "expense", 6420, "Cena familiar", "Comida"}});

        const demo::PeruvianShop &peru = demo::kShop;
        NewBook shop;
        shop.name = QString::fromUtf8(peru.tradeName);
        shop.kind = QStringLiteral("company");
        shop.themeColor = QStringLiteral("blue");
        seed.peruBookId = createBook(ctx, seed.userId, shop);
        // The two-argument form of arg fills both places in one pass, so a "%2" inside the street
        // would not be taken for a placeholder.
        fillDemoShop(db, seed.peruBookId, QString::fromUtf8(peru.legalName), QString::fromLatin1(peru.ruc),
                     QStringLiteral("%1, %2").arg(QString::fromUtf8(peru.street), QString::fromUtf8(peru.province)));
        // The two entries with daysAgo 1 get the same time, one hour past a full day ago.
        addEntries(ctx, seed.peruBookId, seed.userId,
                   {{0, "income", 38550, "Ventas del día", "Ventas"},
                    {1, "income", 41230, "Ventas del día", "Ventas"},
                    {1, "expense", 95000, "Compra a distribuidora", "Mercadería"},
                    {3, "expense", 18000, "Recibo de agua y luz", "Servicios"},
                    {5, "expense", 150000, "Alquiler del local", "Alquiler"},
                    {8, "income", 52075, "Ventas del fin de semana", "Ventas"}});

        const demo::UsCafe &us = demo::kCafe;
        NewBook cafe;
        cafe.name = QString::fromUtf8(us.tradeName);
        // The café sets currency, country and time zone itself, which the two books above leave to
        // the defaults.
        cafe.currency = QStringLiteral("USD");
        cafe.kind = QStringLiteral("company");
        cafe.country = QStringLiteral("US");
        cafe.timezone = QStringLiteral("America/New_York");
        cafe.themeColor = QStringLiteral("purple");
        seed.usBookId = createBook(ctx, seed.userId, cafe);
        fillDemoCafe(db, seed.usBookId,
                     {.legalName = QString::fromUtf8(us.legalName),
                      .street = QString::fromUtf8(us.street),
                      .city = QString::fromUtf8(us.city),
                      .state = QString::fromLatin1(us.state),
                      .postalCode = QString::fromLatin1(us.postalCode)});
        addEntries(ctx, seed.usBookId, seed.userId,
                   {{0, "income", 128640, "Daily sales", "Sales"},
                    {1, "income", 113275, "Daily sales", "Sales"},
                    {2, "expense", 42310, "Coffee beans", "Supplies"},
                    {4, "expense", 9999, "Internet and phone", "Utilities"},
                    {7, "expense", 250000, "Rent", "Rent"}});
    });
    return seed;
}

} // namespace standin
