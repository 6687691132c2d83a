// Books ("issues to track"): the list, creating, starring, settings, logo and deletion.

#include "books/book_store.h"
#include "core/api_router.h"
#include "core/audit_record.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/otp_codes.h"
#include "core/palettes.h"
#include "core/ruc_check.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>

namespace standin {

namespace {

// The match is a search, so a pattern meant to cover the whole value carries its own ^ and $, as
// those in kSettings do.
bool matches(const char *pattern, const QString &text) {
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

void listBooks(ApiRequest &rq, ApiReply &rp) {
    rp.json(QJsonObject{{QStringLiteral("items"), books::store::booksJson(rq.ctx().db(), rq.userId())}});
}

// The reply is read back through bookJson once the transaction is over, so the creator gets the
// same shape as from the other book routes.
void createBookRoute(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    NewBook book;
    // A longer name is cut to 120 characters here, whereas settingValue refuses one that long when
    // the book is renamed.
    book.name = body.requiredText(QStringLiteral("name")).left(120);
    // Trimmed and upper-cased before the check, so " usd " is taken as "USD"; an absent or null
    // currency becomes PEN.
    book.currency = body.text(QStringLiteral("currency"), QStringLiteral("PEN")).trimmed().toUpper();
    if (!isCurrencyCode(book.currency))
        JsonBody::invalid(QStringLiteral("currency"));
    book.kind = body.text(QStringLiteral("kind"), QStringLiteral("personal"));
    if (book.kind != QLatin1String("personal") && book.kind != QLatin1String("company"))
        JsonBody::invalid(QStringLiteral("kind"));
    const qint64 id = rq.ctx().db().transaction([&] {
        const qint64 made = books::store::createBook(rq.ctx(), rq.userId(), book);
        // The new id is passed as the audit row's book because a Signed route may run with no book
        // header, or with that of another book.
        audit::record(rq, {.action = "activity.created",
                           .entityType = "issue_to_track",
                           .entityId = made,
                           .context = {{QStringLiteral("name"), book.name},
                                       {QStringLiteral("currency"), book.currency},
                                       {QStringLiteral("kind"), book.kind}},
                           .bookId = made});
        return made;
    });
    rp.json(bookJson(rq.ctx().db(), id, rq.userId()), 201);
}

// The book comes from the path and not from the header, so authorize() has not checked membership
// of it: setFavourite's false does that, and answers 404.
void starBook(ApiRequest &rq, ApiReply &rp) {
    const qint64 bookId = rq.idParam(1);
    const bool favourite = rq.body().requiredFlag(QStringLiteral("favourite"));
    if (!setFavourite(rq.ctx().db(), rq.userId(), bookId, favourite))
        throw ApiError(404, QStringLiteral("not_found"));
    rp.json(bookJson(rq.ctx().db(), bookId, rq.userId()));
}

// One settings key: its column and how its value is checked before it is bound.
struct Setting {
    // The name in the request body; updateBook also lists it in the audit row.
    const char *key;
    const char *column;
    enum Kind { Text, Flag, Coordinate } kind;
    const char *pattern = nullptr; // for texts; null: any text up to maxLength
    // Compared with the trimmed text, in UTF-16 units.
    int maxLength = 200;
    // Whether null (or, for a text, a blank) clears the column. A flag refuses null whatever this
    // says.
    bool nullable = true;
};

// updateBook walks this table and not the body, so a key without a row here is ignored, and
// columns and audit fields follow the order of these rows.
const Setting kSettings[] = {
    {"businessType", "business_type", Setting::Text, nullptr, 80},
    {"hasBusiness", "has_business", Setting::Flag},
    {"name", "name", Setting::Text, nullptr, 120, false},
    {"currency", "currency", Setting::Text, "^[A-Z]{3}$", 3, false},
    {"themeColor", "theme_color", Setting::Text, nullptr, 20, false},
    {"timezone", "timezone", Setting::Text, nullptr, 64, false},
    {"kind", "kind", Setting::Text, "^(personal|company)$", 20, false},
    {"country", "country", Setting::Text, "^[A-Z]{2}$", 2, false},
    {"collectsSalesTax", "collects_sales_tax", Setting::Flag},
    {"salesTaxState", "sales_tax_state", Setting::Text, "^[A-Z]{2}$", 2},
    {"salesTaxStreet", "sales_tax_street", Setting::Text, nullptr, 200},
    {"salesTaxCity", "sales_tax_city", Setting::Text, nullptr, 100},
    {"salesTaxPostalCode", "sales_tax_postal_code", Setting::Text, nullptr, 20},
    {"latitude", "latitude", Setting::Coordinate},
    {"longitude", "longitude", Setting::Coordinate},
    {"listed", "listed", Setting::Flag},
    {"listingBlurb", "listing_blurb", Setting::Text, nullptr, 500},
    {"delivers", "delivers", Setting::Flag},
    {"deliveryArea", "delivery_area", Setting::Text, nullptr, 200},
    {"deliveryNote", "delivery_note", Setting::Text, nullptr, 500},
    {"businessName", "business_name", Setting::Text, nullptr, 200},
    {"taxId", "tax_id", Setting::Text, nullptr, 30},
    {"ownerName", "owner_name", Setting::Text, nullptr, 200},
    {"ownerDni", "owner_dni", Setting::Text, nullptr, 30},
    {"location", "location", Setting::Text, nullptr, 300},
};

// Returns the value to bind, or an empty QVariant to clear the column; throws 400 naming the key
// otherwise. updateBook calls it just for keys the body contains.
QVariant settingValue(const Setting &s, const JsonBody &body) {
    const QString key = QString::fromLatin1(s.key);
    // The key is in the body, so has() being false means it was sent as null.
    if (!body.has(key)) {
        if (!s.nullable || s.kind == Setting::Flag)
            JsonBody::invalid(key);
        return QVariant();
    }
    switch (s.kind) {
    // Past the has() check above, optFlag either holds a value or has thrown, so the dereference
    // is sound; the same goes for optNumber below.
    case Setting::Flag: return QVariant(*body.optFlag(key));
    case Setting::Coordinate: {
        const double v = *body.optNumber(key);
        // 95 is refused as a latitude but taken as a longitude; both limits themselves are
        // accepted.
        const double limit = key == QLatin1String("latitude") ? 90.0 : 180.0;
        if (v < -limit || v > limit)
            JsonBody::invalid(key);
        return QVariant(v);
    }
    case Setting::Text: break;
    }
    QString v = body.text(key).trimmed();
    // Done before the pattern is tried, so "pe" becomes "PE" and passes ^[A-Z]{2}$.
    if (key == QLatin1String("currency") || key == QLatin1String("country") || key == QLatin1String("salesTaxState"))
        v = v.toUpper();
    // A blank text counts as null. For a column that cannot be null, invalid() throws, and the
    // QVariant after the comma just gives both branches one type.
    if (v.isEmpty())
        return s.nullable ? QVariant() : (JsonBody::invalid(key), QVariant());
    if (v.size() > s.maxLength || (s.pattern && !matches(s.pattern, v)))
        JsonBody::invalid(key);
    // These two depend on lists a pattern cannot express: the palette names, and the time zones Qt
    // knows on this machine.
    if (key == QLatin1String("themeColor") && !paletteNames().contains(v))
        JsonBody::invalid(key);
    if (key == QLatin1String("timezone") && !QTimeZone(v.toUtf8()).isValid())
        JsonBody::invalid(key);
    return v;
}

// A Peruvian company's tax id is its RUC, checked as its e-invoicing issuer's
// is: the receipts go out under that one and the quote pages show this one.
// Checked when the id, the kind or the country takes another value, so that a
// setting elsewhere on the book is never refused for an id stored before: the
// settings screen sends all three, unchanged, with every save.
void checkCompanyRuc(ApiRequest &rq, const QList<std::pair<const Setting *, QVariant>> &changes) {
    // The stored values are read first and the changes laid over them, so the check sees the book
    // as it would be after the save, whichever of the three were sent.
    const auto row = rq.ctx().db().queryOne("SELECT kind, country, tax_id FROM issues_to_track WHERE id = ?",
                                            {rq.bookId()});
    if (!row)
        return;
    QString kind = row->text("kind");
    QString country = row->text("country");
    QString taxId = row->text("tax_id");
    bool changed = false;
    for (const auto &[setting, value] : changes) {
        const QLatin1String key(setting->key);
        // Points at the local copy this change would overwrite, or at nothing for a setting that
        // has no part in the check.
        QString *stored = key == QLatin1String("kind")      ? &kind
                          : key == QLatin1String("country") ? &country
                          : key == QLatin1String("taxId")   ? &taxId
                                                            : nullptr;
        // A cleared value turns into an empty text here, so removing the tax id leaves taxId empty
        // and passes the check below.
        if (!stored || *stored == value.toString())
            continue;
        *stored = value.toString();
        changed = true;
    }
    // Sending just the country, from "US" to "PE", on a company sets changed and so tests the tax
    // id already stored.
    if (changed && kind == QLatin1String("company") && country == QLatin1String("PE") && !taxId.isEmpty() &&
        !validRuc(taxId))
        throw ApiError(422, QStringLiteral("invalid_field"), rq.tr(kRucRefusedEs, kRucRefusedEn),
                       QStringLiteral("taxId"));
}

// Values are read and checked first, then written with one audit row in a single transaction; the
// answer is the book as it stands afterwards.
void updateBook(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const JsonBody body = rq.body();
    // Tests presence and not has(), so two nulls pass and clear the location, while one coordinate
    // alone is refused.
    if (body.contains(QStringLiteral("latitude")) != body.contains(QStringLiteral("longitude")))
        throw ApiError(400, QStringLiteral("invalid_field"),
                       rq.tr("La ubicación necesita latitud y longitud.", "A location needs both latitude and longitude."),
                       QStringLiteral("latitude"));
    // Check every value before writing any, so a bad key changes nothing.
    QList<std::pair<const Setting *, QVariant>> changes;
    // An absent key leaves its column alone; a key sent as null is a change like any other.
    for (const Setting &s : kSettings)
        if (body.contains(QString::fromLatin1(s.key)))
            changes.append({&s, settingValue(s, body)});
    checkCompanyRuc(rq, changes);

    Db &db = ctx.db();
    db.transaction([&] {
        QJsonArray fields;
        QList<std::pair<const char *, QVariant>> columns;
        for (const auto &[setting, value] : changes) {
            columns.append({setting->column, value});
            fields.append(QString::fromLatin1(setting->key));
        }
        setBookColumns(db, rq.bookId(), columns);
        // A body with no known key leaves no audit row. The row lists which settings were sent,
        // not their values.
        if (!fields.isEmpty())
            audit::record(rq, {.action = "activity.updated",
                               .entityType = "issue_to_track",
                               .entityId = rq.bookId(),
                               .context = {{QStringLiteral("fields"), fields}}});
    });
    rp.json(bookJson(db, rq.bookId(), rq.userId()));
}

// Counts the caller's memberships, whether or not they administer those books. The book at hand is
// one of them, since these routes need its admin, so a count of 2 leaves one after the deletion.
void refuseLastBook(ApiRequest &rq) {
    if (bookCountOf(rq.ctx().db(), rq.userId()) <= 1)
        throw ApiError(409, QStringLiteral("last_issue_to_track"));
}

// The code is tied to the caller's address, the purpose "book_delete" and this book;
// deleteBookRoute must consume it with the same three. The reply says which address it was issued
// for.
void requestBookDeleteCode(ApiRequest &rq, ApiReply &rp) {
    refuseLastBook(rq);
    rq.ctx().codes().issue(rq.caller().email, QStringLiteral("book_delete"), rq.userId(), rq.bookId(), {},
                           rq.caller().locale);
    rp.json(QJsonObject{{QStringLiteral("email"), rq.caller().email}});
}

void deleteBookRoute(ApiRequest &rq, ApiReply &rp) {
    // Asked again, because the caller may have lost another membership since the code was issued.
    refuseLastBook(rq);
    const QString code = rq.body().text(QStringLiteral("code"));
    // Consumed before the transaction opens, so the code check is not part of the deletion's own
    // writes.
    rq.ctx().codes().consume(rq.caller().email, QStringLiteral("book_delete"), code, rq.bookId());
    // Written first, while the book can still be named; the row outlives it.
    const QJsonObject counts = rq.ctx().db().transaction([&] {
        audit::record(rq, {.action = "activity.deleted", .entityType = "issue_to_track", .entityId = rq.bookId()});
        return books::store::deleteBook(rq.ctx(), rq.bookId());
    });
    rp.json(counts);
}

void uploadLogo(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const auto upload = rq.file("logo");
    if (!upload)
        throw ApiError(400, QStringLiteral("file_missing"), rq.tr("Falta el logo.", "The logo is missing."),
                       QStringLiteral("logo"));
    // Stored ahead of the transaction because setLogo needs the file's id; the transaction covers
    // the switch of logos and its audit row.
    const StoredFile stored = ctx.files().store(*upload, FileKind::Image, ctx.options().maxImageBytes, rq.bookId(),
                                                rq.userId());
    ctx.db().transaction([&] {
        setLogo(ctx, rq.bookId(), stored.id);
        audit::record(rq, {.action = "activity.logo_updated", .entityType = "issue_to_track", .entityId = rq.bookId()});
    });
    rp.json(bookJson(ctx.db(), rq.bookId(), rq.userId()));
}

// The audit row is written even when the book had no logo to remove.
void deleteLogo(ApiRequest &rq, ApiReply &rp) {
    rq.ctx().db().transaction([&] {
        setLogo(rq.ctx(), rq.bookId(), 0);
        audit::record(rq, {.action = "activity.logo_removed", .entityType = "issue_to_track", .entityId = rq.bookId()});
    });
    rp.json(bookJson(rq.ctx().db(), rq.bookId(), rq.userId()));
}

void logo(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const std::optional<qint64> fileId = logoFileOf(ctx.db(), rq.bookId());
    // A book without a logo and a logo id whose file is not found end in the same 404.
    const auto file = fileId ? ctx.files().find(*fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

} // namespace

TARVIK_SERVER_AREA(books) {
    area.schema(books::schema());
    // These two hand core its way into the books, so other areas reach them through core without
    // including this area.
    setBookFactsReader(&readBookFacts);
    books::setKeeper(books::bookKeeper());
    ApiRouter &r = area.routes();
    // The plural paths are Signed and need no chosen book; the singular ones act on the book named
    // by the request's header, which authorize() checks for membership or admin rights.
    r.get("/api/issues-to-track", Access::Signed, listBooks);
    r.post("/api/issues-to-track", Access::Signed, createBookRoute);
    r.post(R"(/api/issues-to-track/(\d+)/favourite)", Access::Signed, starBook);
    r.patch("/api/issue-to-track", Access::Admin, updateBook);
    r.post("/api/issue-to-track/delete-code", Access::Admin, requestBookDeleteCode);
    r.del("/api/issue-to-track", Access::Admin, deleteBookRoute);
    // Lets the token and the book id travel in the address, for a reader that cannot set headers,
    // such as an image element.
    r.get("/api/issue-to-track/logo", Access::Member, logo, RouteOptions{.tokenInQuery = true});
    r.post("/api/issue-to-track/logo", Access::Admin, uploadLogo);
    r.del("/api/issue-to-track/logo", Access::Admin, deleteLogo);
}

} // namespace standin
