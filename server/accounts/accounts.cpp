#include "accounts/accounts.h"

#include "core/api_error.h"
#include "core/api_router.h"
#include "core/area_hooks.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/security.h"
#include "core/server_context.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace standin {

namespace {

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

bool isIdentifier(const QString &s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

} // namespace

QJsonObject userJson(Db &db, qint64 userId) {
    const auto u = db.queryOne(
        "SELECT id, email, first_name, last_name, phone, locale, is_super_admin, photo_file_id FROM users WHERE id = ?",
        {userId});
    if (!u)
        throw ApiError(404, QStringLiteral("not_found"));
    return QJsonObject{
        {QStringLiteral("id"), u->integer("id")},
        {QStringLiteral("email"), u->text("email")},
        {QStringLiteral("firstName"), u->textOrNull("first_name")},
        {QStringLiteral("lastName"), u->textOrNull("last_name")},
        {QStringLiteral("phone"), u->textOrNull("phone")},
        {QStringLiteral("locale"), u->text("locale")},
        {QStringLiteral("isSuperAdmin"), u->flag("is_super_admin")},
        // The file id in the address changes with every new photo, so image caches refetch it.
        {QStringLiteral("photoUrl"),
         u->isNull("photo_file_id")
             ? QJsonValue(QJsonValue::Null)
             : QJsonValue(
                   QStringLiteral("/api/users/%1/photo?v=%2").arg(u->integer("id")).arg(u->integer("photo_file_id")))},
        {QStringLiteral("issuesToTrack"), booksJson(db, userId)},
    };
}

QJsonObject bookJson(Db &db, qint64 bookId, qint64 userId) {
    const auto row = db.queryOne("SELECT " + bookColumns() +
                                     " FROM issues_to_track b JOIN memberships m ON m.issue_to_track_id = b.id "
                                     "WHERE b.id = ? AND m.user_id = ?",
                                 {bookId, userId});
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    return bookFromRow(*row);
}

QJsonArray booksJson(Db &db, qint64 userId) {
    QJsonArray list;
    for (const DbRow &r : db.query("SELECT " + bookColumns() +
                                       " FROM issues_to_track b JOIN memberships m ON m.issue_to_track_id = b.id "
                                       "WHERE m.user_id = ? ORDER BY m.id",
                                   {userId}))
        list.append(bookFromRow(r));
    return list;
}

qint64 createUser(ServerContext &ctx, const NewUser &user, const NewBook &firstBook) {
    Db &db = ctx.db();
    return db.transaction([&] {
        if (db.scalar("SELECT COUNT(*) FROM users WHERE email = ?", {user.email}) > 0)
            refuseTakenEmail(Voice{user.locale == QLatin1String("en")});
        auto orNull = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
        const qint64 userId = db.insert(
            "INSERT INTO users (email, password_hash, first_name, last_name, phone, locale, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {user.email, user.passwordHash, orNull(user.firstName), orNull(user.lastName), orNull(user.phone),
             user.locale, ctx.nowText()});
        createBook(ctx, userId, firstBook);
        return userId;
    });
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

        const auto tables = db.query(
            "SELECT m.name AS name FROM sqlite_master m WHERE m.type = 'table' AND m.name <> 'issues_to_track' "
            "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = 'issue_to_track_id')");
        for (const DbRow &t : tables) {
            const QString table = t.text("name");
            if (!isIdentifier(table))
                continue;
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

void deleteAccount(ServerContext &ctx, qint64 userId) {
    Db &db = ctx.db();
    QStringList storedNames;
    db.transaction([&] {
        // A book the account administers goes whole, whoever else is in it, as
        // its own deletion would: nobody is handed what its admin erased. So
        // does one it alone was in.
        QList<qint64> books;
        for (const DbRow &m : db.query("SELECT m.issue_to_track_id AS book FROM memberships m WHERE m.user_id = ? AND "
                                       "(m.is_admin = 1 OR NOT EXISTS (SELECT 1 FROM memberships o WHERE "
                                       "o.issue_to_track_id = m.issue_to_track_id AND o.user_id <> m.user_id))",
                                       {userId}))
            books << m.integer("book");
        for (qint64 book : books)
            deleteBook(ctx, book);
        // Where it was a plain member the book keeps its entries, with no author.
        db.exec("DELETE FROM memberships WHERE user_id = ?", {userId});
        const auto photo = db.queryOne(
            "SELECT f.id, f.stored_name FROM users u JOIN files f ON f.id = u.photo_file_id WHERE u.id = ?", {userId});
        if (photo) {
            storedNames << photo->text("stored_name");
            db.exec("UPDATE users SET photo_file_id = NULL WHERE id = ?", {userId});
            db.exec("DELETE FROM files WHERE id = ?", {photo->integer("id")});
        }
        for (const auto &hook : ctx.accountDeleteHooks())
            storedNames << hook(userId);
        db.exec("DELETE FROM users WHERE id = ?", {userId});
    });
    ctx.files().removeFromDisk(storedNames);
}

QString startSession(ServerContext &ctx, qint64 userId) {
    const QString token = security::newToken();
    const qint64 now = ctx.nowMs();
    ctx.db().exec("DELETE FROM sessions WHERE expires_ms <= ?", {now});
    ctx.db().exec(
        "INSERT INTO sessions (token_hash, user_id, created_ms, expires_ms) VALUES (?, ?, ?, ?)",
        {security::sha256Hex(token.toUtf8()), userId, now, now + qint64(ctx.options().sessionDays) * 24 * 3600 * 1000});
    return token;
}

bool isValidEmail(const QString &email) {
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    return email.size() <= 254 && re.match(email).hasMatch();
}

QString checkedEmail(const ApiRequest &rq, const QString &text) {
    const QString email = text.trimmed();
    if (!isValidEmail(email))
        throw ApiError(400, QStringLiteral("invalid_email"), rq.tr("Ingresa un correo válido", "Enter a valid email"),
                       QStringLiteral("email"));
    return email;
}

void checkPassword(const ApiRequest &rq, const QString &password) {
    if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength)
        throw ApiError(400, QStringLiteral("weak_password"), rq.tr("Al menos 6 caracteres", "At least 6 characters"),
                       QStringLiteral("password"));
}

void requireFreeEmail(const ApiRequest &rq, const QString &email, qint64 exceptUserId) {
    if (rq.ctx().db().scalar("SELECT COUNT(*) FROM users WHERE email = ? AND id <> ?", {email, exceptUserId}) > 0)
        refuseTakenEmail(voiceOf(rq));
}

void refuseTakenEmail(const Voice &say) {
    throw ApiError(409, QStringLiteral("email_taken"),
                   say("Este correo ya está registrado", "This email is already registered"), QStringLiteral("email"));
}

QVariant trimmedOrNull(const JsonBody &body, const QString &key, int maxLength) {
    const QString v = body.trimmedText(key, maxLength);
    return v.isEmpty() ? QVariant() : QVariant(v);
}

bool isCurrencyCode(const QString &code) {
    static const QRegularExpression re(QStringLiteral("^[A-Z]{3}$"));
    return re.match(code).hasMatch();
}

} // namespace standin
