#include "accounts/demo_account.h"

#include "accounts/accounts.h"
#include "core/db.h"
#include "core/security.h"
#include "ledger/ledger_store.h"

namespace standin {

namespace {

struct DemoEntry {
    int daysAgo;
    const char *type;
    qint64 cents;
    const char *description;
    const char *category;
};

void addEntries(ServerContext &ctx, qint64 bookId, qint64 userId, std::initializer_list<DemoEntry> entries) {
    const QDateTime now = ctx.now();
    for (const DemoEntry &e : entries) {
        const QDateTime at = now.addDays(-e.daysAgo).addSecs(-3600 * (e.daysAgo % 7));
        ledger::LinkedEntry entry;
        entry.type = QString::fromLatin1(e.type);
        entry.cents = e.cents;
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
    if (db.scalar("SELECT COUNT(*) FROM users WHERE email = ?", {email}) > 0)
        return {};
    DemoSeed seed;
    const QString hash = security::hashPassword(password, ctx.options().passwordIterations);
    db.transaction([&] {
        seed.userId = db.insert("INSERT INTO users (email, password_hash, first_name, last_name, locale, created_at) "
                                "VALUES (?, ?, 'Ana', 'Demo', 'es', ?)",
                                {email, hash, ctx.nowText()});

        NewBook home;
        home.name = QStringLiteral("Casa");
        seed.personalBookId = createBook(ctx, seed.userId, home);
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
        db.exec("UPDATE issues_to_track SET business_name = ?, business_type = 'Bodega', has_business = 1, "
                "tax_id = ?, owner_name = 'Ana Demo', owner_dni = '45678912', location = ?, "
                "latitude = -12.0867, longitude = -77.0347 WHERE id = ?",
                {QString::fromUtf8(peru.legalName), QString::fromLatin1(peru.ruc),
                 QStringLiteral("%1, %2").arg(QString::fromUtf8(peru.street), QString::fromUtf8(peru.province)),
                 seed.peruBookId});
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
        cafe.currency = QStringLiteral("USD");
        cafe.kind = QStringLiteral("company");
        cafe.country = QStringLiteral("US");
        cafe.timezone = QStringLiteral("America/New_York");
        cafe.themeColor = QStringLiteral("purple");
        seed.usBookId = createBook(ctx, seed.userId, cafe);
        // The shop's address for sales tax is the place it stands, ZIP code
        // included, so the rate lookup reads the state from it.
        db.exec("UPDATE issues_to_track SET business_name = ?, business_type = 'Cafe', has_business = 1, "
                "location = ?, sales_tax_state = ?, collects_sales_tax = 1, sales_tax_states = ?, "
                "sales_tax_street = ?, sales_tax_city = ?, sales_tax_postal_code = ?, "
                "latitude = 30.2672, longitude = -97.7431 WHERE id = ?",
                {QString::fromUtf8(us.legalName),
                 QStringLiteral("%1, %2, %3").arg(QString::fromUtf8(us.street), QString::fromUtf8(us.city),
                                                  QString::fromLatin1(us.state)),
                 QString::fromLatin1(us.state), QStringLiteral("[\"%1\"]").arg(QString::fromLatin1(us.state)),
                 QString::fromUtf8(us.street), QString::fromUtf8(us.city), QString::fromLatin1(us.postalCode),
                 seed.usBookId});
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
