#include "books/book_store.h"

#include "core/api_error.h"
#include "core/area_hooks.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/server_context.h"

#include <QJsonDocument>
#include <QStringList>

namespace standin {

namespace {

const char *const kBooksTable = R"(
CREATE TABLE IF NOT EXISTS issues_to_track (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    currency TEXT NOT NULL DEFAULT 'PEN',
    kind TEXT NOT NULL DEFAULT 'personal',
    business_name TEXT,
    business_type TEXT,
    has_business INTEGER NOT NULL DEFAULT 0,
    tax_id TEXT,
    owner_name TEXT,
    owner_dni TEXT,
    location TEXT,
    issues_receipts INTEGER NOT NULL DEFAULT 0,
    timezone TEXT NOT NULL DEFAULT 'America/Lima',
    logo_file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    country TEXT NOT NULL DEFAULT 'PE',
    sales_tax_state TEXT,
    sales_tax_street TEXT,
    sales_tax_city TEXT,
    sales_tax_postal_code TEXT,
    collects_sales_tax INTEGER NOT NULL DEFAULT 0,
    sales_tax_states TEXT NOT NULL DEFAULT '[]',
    latitude REAL,
    longitude REAL,
    delivers INTEGER NOT NULL DEFAULT 0,
    listed INTEGER NOT NULL DEFAULT 0,
    listing_blurb TEXT,
    delivery_area TEXT,
    delivery_note TEXT,
    theme_color TEXT NOT NULL DEFAULT 'green',
    created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL
);
)";

// The listing's state is read, not stored: it follows the price list and the
// location as they are now, by the marketplace's rule (core/area_hooks.h).
std::string bookColumns() {
    const ListingSql listing = listingSql();
    return "b.id, b.name, b.currency, b.kind, b.business_name, b.business_type, b.has_business, b.tax_id, b.owner_name, "
           "b.owner_dni, b.location, b.issues_receipts, b.timezone, b.logo_file_id, b.country, b.sales_tax_state, "
           "b.collects_sales_tax, b.sales_tax_states, b.latitude, b.longitude, b.delivers, b.listed, b.listing_blurb, "
           "b.delivery_area, b.delivery_note, " +
           listing.live + " AS listing_live, " + listing.problem +
           " AS listing_problem, b.theme_color, m.is_admin, m.favourite";
}

QJsonObject bookFromRow(const DbRow &r) {
    QJsonArray states = QJsonDocument::fromJson(r.text("sales_tax_states").toUtf8()).array();
    return QJsonObject{
        {QStringLiteral("id"), r.integer("id")},
        {QStringLiteral("name"), r.text("name")},
        {QStringLiteral("currency"), r.text("currency")},
        {QStringLiteral("kind"), r.text("kind")},
        {QStringLiteral("favourite"), r.flag("favourite")},
        {QStringLiteral("businessName"), r.textOrNull("business_name")},
        {QStringLiteral("businessType"), r.textOrNull("business_type")},
        {QStringLiteral("hasBusiness"), r.flag("has_business")},
        {QStringLiteral("taxId"), r.textOrNull("tax_id")},
        {QStringLiteral("ownerName"), r.textOrNull("owner_name")},
        {QStringLiteral("ownerDni"), r.textOrNull("owner_dni")},
        {QStringLiteral("location"), r.textOrNull("location")},
        {QStringLiteral("issuesReceipts"), r.flag("issues_receipts")},
        {QStringLiteral("timezone"), r.text("timezone")},
        {QStringLiteral("hasLogo"), !r.isNull("logo_file_id")},
        {QStringLiteral("country"), r.text("country")},
        {QStringLiteral("salesTaxState"), r.textOrNull("sales_tax_state")},
        {QStringLiteral("collectsSalesTax"), r.flag("collects_sales_tax")},
        {QStringLiteral("salesTaxStates"), states},
        {QStringLiteral("latitude"), r.realOrNull("latitude")},
        {QStringLiteral("longitude"), r.realOrNull("longitude")},
        {QStringLiteral("delivers"), r.flag("delivers")},
        {QStringLiteral("listed"), r.flag("listed")},
        {QStringLiteral("listingBlurb"), r.textOrNull("listing_blurb")},
        {QStringLiteral("deliveryArea"), r.textOrNull("delivery_area")},
        {QStringLiteral("deliveryNote"), r.textOrNull("delivery_note")},
        {QStringLiteral("listingLive"), r.flag("listing_live")},
        {QStringLiteral("listingProblem"), r.textOrNull("listing_problem")},
        {QStringLiteral("themeColor"), r.text("theme_color")},
        {QStringLiteral("isAdmin"), r.flag("is_admin")},
    };
}

} // namespace

namespace books {

AreaSchema schema() {
    // The app keeps a book's id (the active book): one deleted must never
    // name a new book, in a database made before too.
    return {.tables = kBooksTable, .keptIds = {"issues_to_track"}};
}

} // namespace books

QJsonObject bookJson(Db &db, qint64 bookId, qint64 userId) {
    const auto row = db.queryOne("SELECT " + bookColumns() +
                                     " FROM issues_to_track b JOIN memberships m ON m.issue_to_track_id = b.id "
                                     "WHERE b.id = ? AND m.user_id = ?",
                                 {bookId, userId});
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    return bookFromRow(*row);
}

namespace books::store {

QJsonArray booksJson(Db &db, qint64 userId) {
    QJsonArray list;
    for (const DbRow &r : db.query("SELECT " + bookColumns() +
                                       " FROM issues_to_track b JOIN memberships m ON m.issue_to_track_id = b.id "
                                       "WHERE m.user_id = ? ORDER BY m.id",
                                   {userId}))
        list.append(bookFromRow(r));
    return list;
}

qint64 createBook(ServerContext &ctx, qint64 ownerUserId, const NewBook &book) {
    return ctx.db().transaction([&] {
        const QString now = ctx.nowText();
        const qint64 id = ctx.db().insert(
            "INSERT INTO issues_to_track (name, currency, kind, country, timezone, theme_color, created_by, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {book.name, book.currency, book.kind, book.country, book.timezone, book.themeColor, ownerUserId, now});
        ctx.db().exec("INSERT INTO memberships (user_id, issue_to_track_id, is_admin, favourite, created_at) "
                      "VALUES (?, ?, 1, 0, ?)",
                      {ownerUserId, id, now});
        return id;
    });
}

QJsonObject deleteBook(ServerContext &ctx, qint64 bookId) {
    Db &db = ctx.db();
    QStringList storedNames;
    QJsonObject counts{{QStringLiteral("transactions"), 0},
                       {QStringLiteral("sales"), 0},
                       {QStringLiteral("tickets"), 0},
                       {QStringLiteral("files"), 0}};
    db.transaction([&] {
        // Rows of different areas point at each other; checking those links at
        // commit lets the clean-up below go table by table in any order.
        db.exec("PRAGMA defer_foreign_keys = ON");
        for (const auto &hook : ctx.bookDeleteHooks())
            hook(bookId, counts);

        for (const DbRow &f : db.query("SELECT stored_name FROM files WHERE issue_to_track_id = ?", {bookId}))
            storedNames << f.text("stored_name");
        const auto logo = db.queryOne(
            "SELECT f.stored_name FROM issues_to_track b JOIN files f ON f.id = b.logo_file_id WHERE b.id = ?", {bookId});
        if (logo && !storedNames.contains(logo->text("stored_name")))
            storedNames << logo->text("stored_name");
        counts.insert(QStringLiteral("files"), counts.value(QStringLiteral("files")).toInteger() + storedNames.size());

        // The books' own table has no book column: it goes last, below.
        for (const QString &table : db.tablesWith({QStringLiteral("issue_to_track_id")})) {
            const std::string where = " WHERE issue_to_track_id = ?";
            if (table == QLatin1String("transactions") || table == QLatin1String("sales") ||
                table == QLatin1String("tickets")) {
                const qint64 n = db.scalar("SELECT COUNT(*) FROM \"" + table.toStdString() + "\"" + where, {bookId});
                counts.insert(table, counts.value(table).toInteger() + n);
            }
            db.exec("DELETE FROM \"" + table.toStdString() + "\"" + where, {bookId});
        }
        db.exec("DELETE FROM files WHERE id = (SELECT logo_file_id FROM issues_to_track WHERE id = ?)", {bookId});
        db.exec("DELETE FROM issues_to_track WHERE id = ?", {bookId});
    });
    ctx.files().removeFromDisk(storedNames);
    return counts;
}

} // namespace books::store

void setBookColumns(Db &db, qint64 bookId, const QList<std::pair<const char *, QVariant>> &columns) {
    for (const auto &[column, value] : columns)
        db.exec(std::string("UPDATE issues_to_track SET ") + column + " = ? WHERE id = ?", {value, bookId});
}

bool setFavourite(Db &db, qint64 userId, qint64 bookId, bool favourite) {
    return db.exec("UPDATE memberships SET favourite = ? WHERE user_id = ? AND issue_to_track_id = ?",
                   {favourite, userId, bookId}) > 0;
}

std::optional<BookFacts> readBookFacts(Db &db, qint64 bookId) {
    const auto row = db.queryOne("SELECT id, name, business_name, business_type, currency, country, timezone "
                                 "FROM issues_to_track WHERE id = ?",
                                 {bookId});
    if (!row)
        return std::nullopt;
    BookFacts b;
    b.id = row->integer("id");
    b.name = row->text("name");
    b.businessName = row->text("business_name");
    b.businessType = row->text("business_type");
    b.currency = row->text("currency");
    b.country = row->text("country");
    b.zone = QTimeZone(row->text("timezone").toUtf8());
    if (!b.zone.isValid())
        b.zone = QTimeZone::utc();
    return b;
}

qint64 bookCountOf(Db &db, qint64 userId) {
    return db.scalar("SELECT COUNT(*) FROM memberships WHERE user_id = ?", {userId});
}

std::optional<qint64> logoFileOf(Db &db, qint64 bookId) {
    const auto row = db.queryOne("SELECT logo_file_id FROM issues_to_track WHERE id = ?", {bookId});
    if (!row || row->isNull("logo_file_id"))
        return std::nullopt;
    return row->integer("logo_file_id");
}

void setLogo(ServerContext &ctx, qint64 bookId, qint64 fileId) {
    const std::optional<qint64> old = logoFileOf(ctx.db(), bookId);
    ctx.db().exec("UPDATE issues_to_track SET logo_file_id = ? WHERE id = ?",
                  {fileId > 0 ? QVariant(fileId) : QVariant(), bookId});
    if (old)
        ctx.files().remove(*old);
}

namespace books {
namespace {

void fillDemoShop(Db &db, qint64 bookId, const QString &legalName, const QString &ruc, const QString &location) {
    db.exec("UPDATE issues_to_track SET business_name = ?, business_type = 'Bodega', has_business = 1, "
            "tax_id = ?, owner_name = 'Ana Demo', owner_dni = '45678912', location = ?, "
            "latitude = -12.0867, longitude = -77.0347 WHERE id = ?",
            {legalName, ruc, location, bookId});
}

void fillDemoCafe(Db &db, qint64 bookId, const DemoCafe &cafe) {
    db.exec("UPDATE issues_to_track SET business_name = ?, business_type = 'Cafe', has_business = 1, "
            "location = ?, sales_tax_state = ?, collects_sales_tax = 1, sales_tax_states = ?, "
            "sales_tax_street = ?, sales_tax_city = ?, sales_tax_postal_code = ?, "
            "latitude = 30.2672, longitude = -97.7431 WHERE id = ?",
            {cafe.legalName, QStringLiteral("%1, %2, %3").arg(cafe.street, cafe.city, cafe.state), cafe.state,
             QStringLiteral("[\"%1\"]").arg(cafe.state), cafe.street, cafe.city, cafe.postalCode, bookId});
}

void listDemoShop(Db &db, qint64 bookId, const DemoListing &l) {
    db.exec("UPDATE issues_to_track SET location = COALESCE(location, ?), latitude = ?, longitude = ?, listed = 1, "
            "listing_blurb = ?, delivers = ?, delivery_area = ?, delivery_note = ? WHERE id = ?",
            {l.location, l.latitude, l.longitude, l.blurb, l.delivers, l.deliveryArea, l.deliveryNote, bookId});
}

qint64 firstBookOf(Db &db, qint64 userId) {
    return db.scalar("SELECT issue_to_track_id FROM memberships WHERE user_id = ?", {userId});
}

} // namespace

Keeper bookKeeper() {
    return {.booksJson = &store::booksJson,
            .createBook = &store::createBook,
            .deleteBook = &store::deleteBook,
            .firstBookOf = &firstBookOf,
            .fillDemoShop = &fillDemoShop,
            .fillDemoCafe = &fillDemoCafe,
            .listDemoShop = &listDemoShop};
}

} // namespace books

PlatformTotals platformTotals(Db &db) {
    return {.books = db.scalar("SELECT COUNT(*) FROM issues_to_track"),
            .accounts = db.scalar("SELECT COUNT(*) FROM users"),
            .memberships = db.scalar("SELECT COUNT(*) FROM memberships"),
            .admins = db.scalar("SELECT COUNT(DISTINCT user_id) FROM memberships WHERE is_admin = 1")};
}

std::vector<DbRow> administeredBookRows(Db &db) {
    return db.query("SELECT m.user_id, b.id, b.name, b.kind, b.theme_color, b.currency, b.business_name, "
                    "(SELECT COUNT(*) FROM memberships x WHERE x.issue_to_track_id = b.id) AS member_count "
                    "FROM memberships m JOIN issues_to_track b ON b.id = m.issue_to_track_id "
                    "WHERE m.is_admin = 1 ORDER BY m.user_id, b.id");
}

std::vector<DbRow> adminAccountRows(Db &db) {
    return db.query("SELECT u.id, u.email, u.first_name, u.last_name, u.created_at FROM users u "
                    "WHERE EXISTS (SELECT 1 FROM memberships m WHERE m.user_id = u.id AND m.is_admin = 1) "
                    "ORDER BY u.created_at DESC, u.id DESC");
}

} // namespace standin
