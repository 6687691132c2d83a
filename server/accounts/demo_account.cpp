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

        NewBook shop;
        shop.name = QStringLiteral("Bodega Santa Rosa");
        shop.kind = QStringLiteral("company");
        shop.themeColor = QStringLiteral("blue");
        seed.peruBookId = createBook(ctx, seed.userId, shop);
        db.exec("UPDATE issues_to_track SET business_name = 'Bodega Santa Rosa S.A.C.', business_type = 'Bodega', "
                "has_business = 1, tax_id = '20601234567', owner_name = 'Ana Demo', owner_dni = '45678912', "
                "location = 'Av. Arequipa 1234, Lima', latitude = -12.0867, longitude = -77.0347 WHERE id = ?",
                {seed.peruBookId});
        addEntries(ctx, seed.peruBookId, seed.userId,
                   {{0, "income", 38550, "Ventas del día", "Ventas"},
                    {1, "income", 41230, "Ventas del día", "Ventas"},
                    {1, "expense", 95000, "Compra a distribuidora", "Mercadería"},
                    {3, "expense", 18000, "Recibo de agua y luz", "Servicios"},
                    {5, "expense", 150000, "Alquiler del local", "Alquiler"},
                    {8, "income", 52075, "Ventas del fin de semana", "Ventas"}});

        NewBook cafe;
        cafe.name = QStringLiteral("Sunny Side Café");
        cafe.currency = QStringLiteral("USD");
        cafe.kind = QStringLiteral("company");
        cafe.country = QStringLiteral("US");
        cafe.timezone = QStringLiteral("America/New_York");
        cafe.themeColor = QStringLiteral("purple");
        seed.usBookId = createBook(ctx, seed.userId, cafe);
        db.exec("UPDATE issues_to_track SET business_name = 'Sunny Side Cafe LLC', business_type = 'Cafe', "
                "has_business = 1, location = '210 Congress Ave, Austin, TX', sales_tax_state = 'TX', "
                "collects_sales_tax = 1, sales_tax_states = '[\"TX\"]', latitude = 30.2672, longitude = -97.7431 "
                "WHERE id = ?",
                {seed.usBookId});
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
