// The signed-in user: profile, photo, account deletion, and the small
// session reads (assistant switch, about card, version manifest).

#include "accounts/account_store.h"
#include "accounts/accounts.h"
#include "accounts/demo_account.h"
#include "core/api_router.h"
#include "core/audit_record.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/otp_codes.h"
#include "core/security.h"
#include "core/text_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace standin {

#ifndef TARVIK_SERVER_VERSION
// Stands in only when the build defines no version of its own. A build that does must pass a
// quoted string literal, because QStringLiteral below accepts nothing else.
#define TARVIK_SERVER_VERSION "1.0.0"
#endif

namespace {

// Reads the row again on each call rather than answering from the caller data, so a profile change
// shows at once. userJson answers 404 if the account is gone.
void me(ApiRequest &rq, ApiReply &rp) { rp.json(userJson(rq.ctx().db(), rq.userId())); }

// Changes just the fields the body names and answers with the whole user object. The checks and
// writes share one transaction, so a refusal late in the list, such as a bad locale, comes while
// an e-mail written earlier is still uncommitted.
void updateProfile(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const JsonBody body = rq.body();
    Db &db = ctx.db();
    db.transaction([&] {
        if (body.contains(QStringLiteral("email"))) {
            const QString email = checkedEmail(body.text(QStringLiteral("email")));
            requireFreeEmail(rq, email, rq.userId());
            accounts::setUserField(db, rq.userId(), UserField::Email, email);
        }
        if (body.has(QStringLiteral("password"))) {
            // Taken as typed, without trimming, as login and registerAccount also do; trimming in
            // one place alone would lock out a password that ends in a space.
            const QString password = body.text(QStringLiteral("password"));
            checkPassword(password);
            accounts::setUserField(db, rq.userId(), UserField::PasswordHash,
                                   security::hashPassword(password, ctx.options().passwordIterations));
        }
        if (body.contains(QStringLiteral("firstName")))
            accounts::setUserField(db, rq.userId(), UserField::FirstName,
                                   trimmedOrNull(body, QStringLiteral("firstName"), kMaxNameLength));
        if (body.contains(QStringLiteral("lastName")))
            accounts::setUserField(db, rq.userId(), UserField::LastName,
                                   trimmedOrNull(body, QStringLiteral("lastName"), kMaxNameLength));
        if (body.contains(QStringLiteral("phone")))
            accounts::setUserField(db, rq.userId(), UserField::Phone,
                                   trimmedOrNull(body, QStringLiteral("phone"), kMaxPhoneLength));
        if (body.has(QStringLiteral("locale"))) {
            const QString locale = body.text(QStringLiteral("locale"));
            // The match is exact and in lower case: "en" passes, while "EN" or "en-US" goes to
            // JsonBody::invalid.
            if (locale != QLatin1String("es") && locale != QLatin1String("en"))
                JsonBody::invalid(QStringLiteral("locale"));
            accounts::setUserField(db, rq.userId(), UserField::Locale, locale);
        }
        // The names of what changed, never a value: a new password is only "password".
        QJsonArray fields;
        // The names come out in this list's order, whatever the order in the request. A new
        // profile field has to be added here as well as above, or its change leaves no trace in
        // the record.
        for (const char *key : {"email", "password", "firstName", "lastName", "phone", "locale"})
            if (body.contains(QString::fromLatin1(key)))
                fields.append(QString::fromLatin1(key));
        audit::record(rq, {.action = "profile.updated",
                           .entityType = "user",
                           .entityId = rq.userId(),
                           .context = {{QStringLiteral("fields"), fields}},
                           .bookId = 0});
    });
    rp.json(userJson(db, rq.userId()));
}

// Shared by upload and removal. An id of 0 or less means no photo and stores NULL. The old file's
// id must be read before the column is overwritten, since nothing else here remembers it.
void replacePhoto(ServerContext &ctx, qint64 userId, qint64 newFileId) {
    const std::optional<qint64> old = accounts::photoFileOf(ctx.db(), userId);
    accounts::setUserField(ctx.db(), userId, UserField::PhotoFile, newFileId > 0 ? QVariant(newFileId) : QVariant());
    // Runs after the account points elsewhere, so the user row does not name a file that is
    // already removed. A first photo has no old one, and nothing is removed.
    if (old)
        ctx.files().remove(*old);
}

void uploadPhoto(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const auto upload = rq.file("photo");
    if (!upload)
        throw ApiError(400, QStringLiteral("file_missing"), rq.tr("Falta la foto.", "The photo is missing."),
                       QStringLiteral("photo"));
    // The file is stored first because replacePhoto needs its id. The size limit comes from the
    // options, and the kind asks for an image.
    const StoredFile stored = ctx.files().store(*upload, FileKind::Image, ctx.options().maxImageBytes, 0, rq.userId());
    ctx.db().transaction([&] {
        replacePhoto(ctx, rq.userId(), stored.id);
        audit::record(rq, {.action = "profile.photo_updated", .entityType = "user", .entityId = rq.userId(), .bookId = 0});
    });
    rp.json(userJson(ctx.db(), rq.userId()));
}

void deletePhoto(ApiRequest &rq, ApiReply &rp) {
    // Removing a photo that was never there goes the same way: the column is set to NULL again and
    // the record is still written.
    rq.ctx().db().transaction([&] {
        replacePhoto(rq.ctx(), rq.userId(), 0);
        audit::record(rq, {.action = "profile.photo_removed", .entityType = "user", .entityId = rq.userId(), .bookId = 0});
    });
    rp.json(userJson(rq.ctx().db(), rq.userId()));
}

// A photo is shown to its owner and to the people who share a book with them.
void userPhoto(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 userId = rq.idParam(1);
    // The cheap tests come first, and the membership query runs only when both fail. The first
    // test also matters by itself: a user with no book at all shares none, yet still sees their
    // own photo.
    const bool allowed = userId == rq.userId() || rq.caller().superAdmin ||
                         accounts::shareABook(ctx.db(), rq.userId(), userId);
    // Being refused, having no photo and having no such account all end as the same empty value
    // and the same 404, so the answer does not tell a stranger which it was.
    const std::optional<qint64> photo = allowed ? accounts::photoFileOf(ctx.db(), userId) : std::nullopt;
    if (!photo)
        throw ApiError(404, QStringLiteral("not_found"));
    const auto file = ctx.files().find(*photo);
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

void requestAccountDeleteCode(ApiRequest &rq, ApiReply &rp) {
    // The address comes from the signed-in caller and not from the body, so nobody can have the
    // code sent elsewhere. The user id kept with the code is what deleteOwnAccount compares later.
    rq.ctx().codes().issue(rq.caller().email, QStringLiteral("account_delete"), rq.userId(), 0, {}, rq.caller().locale);
    rp.json(QJsonObject{{QStringLiteral("email"), rq.caller().email}});
}

void deleteOwnAccount(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const QString code = rq.body().text(QStringLiteral("code"));
    // The purpose text must stay equal to the one in requestAccountDeleteCode, or no code would
    // ever match.
    const DbRow challenge = ctx.codes().consume(rq.caller().email, QStringLiteral("account_delete"), code);
    // The code must have been issued for this very account, not merely for the same address.
    if (challenge.integer("user_id") != rq.userId())
        throw ApiError(400, QStringLiteral("bad_code"));
    // Written first, while the account can still be named; the row outlives it.
    ctx.db().transaction([&] {
        audit::record(rq, {.action = "account.deleted", .entityType = "user", .entityId = rq.userId(), .bookId = 0});
        deleteAccount(ctx, rq.userId());
    });
    rp.json(QJsonObject{{QStringLiteral("deleted"), true}});
}

// An operator may replace these defaults with about.json / version.json in the data folder.
QJsonObject dataFileOr(const ServerContext &ctx, const char *name, const QJsonObject &fallback) {
    // Opened on each call, so an operator's edit is served without a restart. A file that cannot
    // be opened gives the fallback.
    QFile f(QDir(ctx.options().dataDir).filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly))
        return fallback;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    // The file replaces the fallback whole; the two are not merged. A version.json holding only
    // "latest" therefore answers without "minSupported", "updateUrl" and "notes". Broken JSON, or
    // an array at the top, gives the fallback.
    return doc.isObject() ? doc.object() : fallback;
}

// The manifest "/api/version" answers; the about card names its "latest" too, so
// the about page's notice and the update dialog never disagree.
QJsonObject versionManifest(const ServerContext &ctx) {
    const QJsonObject fallback{
        {QStringLiteral("latest"), QStringLiteral(TARVIK_SERVER_VERSION)},
        {QStringLiteral("minSupported"), QStringLiteral("0.0.0")},
        {QStringLiteral("updateUrl"), QStringLiteral("/")},
        {QStringLiteral("notes"), QJsonObject{}},
    };
    return dataFileOr(ctx, "version.json", fallback);
}

// The company card is the operator's about.json (else the name alone); its
// "version" always comes from the manifest, whatever about.json says.
void about(ApiRequest &rq, ApiReply &rp) {
    const QJsonObject fallback{
        {QStringLiteral("company"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Tarvik")}}},
    };
    QJsonObject card = dataFileOr(rq.ctx(), "about.json", fallback);
    const QJsonValue latest = versionManifest(rq.ctx()).value(QStringLiteral("latest"));
    // insert overwrites a "version" the card may already hold. A "latest" that is not text, such
    // as the number 2, becomes an empty string, so clients find a string there in either case.
    card.insert(QStringLiteral("version"),
                QJsonObject{{QStringLiteral("latest"), latest.isString() ? latest : QJsonValue(QString())}});
    rp.json(card);
}

// The demo shows the maker's whole card: written as an operator would write
// it, once, and never over a card the operator already keeps. It names no
// company, so the about page shows the maker's name the app was built with.
void seedMakerCard(ServerContext &ctx, const DemoSeed &) {
    const QString path = QDir(ctx.options().dataDir).filePath(QStringLiteral("about.json"));
    if (QFileInfo::exists(path))
        return;
    const QJsonObject company{
        {QStringLiteral("ruc"), QStringLiteral("20612345679")},
        {QStringLiteral("ceo"), QStringLiteral("Valeria Huamán Soto")},
        {QStringLiteral("phone"), QStringLiteral("+51 1 640 2200")},
        {QStringLiteral("email"), QStringLiteral("hola@tarvik.app")},
        {QStringLiteral("address"), QStringLiteral("Lima, Perú")},
        {QStringLiteral("website"), QStringLiteral("https://tarvik.app")},
    };
    // QSaveFile writes to a temporary file and puts it in place on commit, so a half-written
    // about.json is never left to be read. If opening fails no card exists, about answers with its
    // fallback, and a later seeding can try again.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("company"), company}}).toJson());
        file.commit();
    }
}

void version(ApiRequest &rq, ApiReply &rp) { rp.json(versionManifest(rq.ctx())); }

void aiStatus(ApiRequest &rq, ApiReply &rp) {
    // Either source is enough. When the option is on, the text reader is not asked at all.
    rp.json(QJsonObject{{QStringLiteral("enabled"), rq.ctx().options().aiEnabled || textReaderReady()}});
}

} // namespace

TARVIK_SERVER_AREA(account) {
    // Hands core the account functions as pointers, so other areas reach them without including
    // this area's headers. Designated initializers must follow the order in which the struct
    // declares its members.
    accounts::setKeeper({.hasAccount = &accounts::hasAccount,
                         .hasAccountBesides = &accounts::hasAccountBesides,
                         .createUser = &accounts::createUser,
                         .setUserField = &accounts::setUserField});
    area.makesDemoAccount(seedDemoAccount);
    // Runs seedMakerCard when the demo is seeded; it takes the DemoSeed that the hook passes but
    // uses none of its ids.
    area.onSeedDemo(seedMakerCard);
    ApiRouter &r = area.routes();
    // Handlers that use rq.userId() or rq.caller() need Access::Signed, since they take the user
    // from the request without checking again.
    r.get("/api/me", Access::Signed, me);
    r.patch("/api/profile", Access::Signed, updateProfile);
    r.post("/api/profile/photo", Access::Signed, uploadPhoto);
    r.del("/api/profile/photo", Access::Signed, deletePhoto);
    // The one capture group is what userPhoto reads as idParam(1). Only digits match, so
    // "/api/users/me/photo" does not reach it.
    r.get(R"(/api/users/(\d+)/photo)", Access::Signed, userPhoto);
    r.post("/api/account/delete-code", Access::Signed, requestAccountDeleteCode);
    r.del("/api/account", Access::Signed, deleteOwnAccount);
    // The card and the manifest are open to callers without a session; their handlers read nothing
    // about a user.
    r.get("/api/about", Access::Public, about);
    r.get("/api/version", Access::Public, version);
    r.get("/api/ai/status", Access::Signed, aiStatus);
}

} // namespace standin
