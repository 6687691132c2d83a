#include "accounts/accounts.h"

#include "core/api_error.h"
#include "core/api_router.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/security.h"
#include "core/server_context.h"

#include <QRegularExpression>
#include <QStringList>

namespace standin {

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
        {QStringLiteral("photoUrl"), u->isNull("photo_file_id")
                                         ? QJsonValue(QJsonValue::Null)
                                         : QJsonValue(userPhotoUrl(u->integer("id"), u->integer("photo_file_id")))},
        {QStringLiteral("issuesToTrack"), booksJson(db, userId)},
    };
}

QString userPhotoUrl(qint64 userId, qint64 photoFileId) {
    return QStringLiteral("/api/users/%1/photo?v=%2").arg(userId).arg(photoFileId);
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

} // namespace standin
