/*
 * Holds the form rules for an account's address, password and short texts, and passes the account
 * reads and writes on to a keeper. The validators throw ApiError with both languages and the
 * field's name, so a form can mark the right input. The keeper sits in one slot shared by the
 * process; setKeeper must fill it before requireFreeEmail, hasAccount, createUser or setUserField
 * is called.
 */
#include "core/user_accounts.h"

#include "core/api_error.h"
#include "core/api_router.h"
#include "core/hook_slot.h"
#include "core/server_context.h"
#include "core/voice.h"

#include <QRegularExpression>

namespace standin {

namespace {

HookSlot<accounts::Keeper> &accountKeeperSlot() {
    static HookSlot<accounts::Keeper> slot;
    return slot;
}

} // namespace

void accounts::setKeeper(Keeper keeper) { accountKeeperSlot().set(std::move(keeper)); }

QString userPhotoUrl(qint64 userId, qint64 photoFileId) {
    // Photo 12 of user 7 gives /api/users/7/photo?v=12.
    return QStringLiteral("/api/users/%1/photo?v=%2").arg(userId).arg(photoFileId);
}

bool isValidEmail(const QString &email) {
    // One @ with something on both sides and no spaces; no dot is asked for, so ana@tienda passes.
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    return email.size() <= 254 && re.match(email).hasMatch();
}

QString checkedEmail(const QString &text) {
    const QString email = text.trimmed();
    if (!isValidEmail(email))
        throw ApiError(400, QStringLiteral("invalid_email"),
                       Bilingual{QStringLiteral("Ingresa un correo válido"), QStringLiteral("Enter a valid email")},
                       QStringLiteral("email"));
    return email;
}

void checkPassword(const QString &password) {
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength)
        throw ApiError(400, QStringLiteral("weak_password"),
                       Bilingual{QStringLiteral("Al menos 6 caracteres"), QStringLiteral("At least 6 characters")},
                       QStringLiteral("password"));
}

void requireFreeEmail(const ApiRequest &rq, const QString &email, qint64 exceptUserId) {
    if (accountKeeperSlot().get().hasAccountBesides(rq.ctx().db(), email, exceptUserId))
        refuseTakenEmail();
}

void refuseTakenEmail() {
    throw ApiError(
        409, QStringLiteral("email_taken"),
        Bilingual{QStringLiteral("Este correo ya está registrado"), QStringLiteral("This email is already registered")},
        QStringLiteral("email"));
}

QVariant trimmedOrNull(const JsonBody &body, const QString &key, int maxLength) {
    // A null QVariant is stored as SQL NULL, which keeps a blank field apart from a text.
    const QString v = body.trimmedText(key, maxLength);
    return v.isEmpty() ? QVariant() : QVariant(v);
}

bool hasAccount(Db &db, const QString &email) { return accountKeeperSlot().get().hasAccount(db, email); }

qint64 createUser(ServerContext &ctx, const NewUser &user, const NewBook &firstBook) {
    return accountKeeperSlot().get().createUser(ctx, user, firstBook);
}

void setUserField(Db &db, qint64 userId, UserField field, const QVariant &value) {
    accountKeeperSlot().get().setUserField(db, userId, field, value);
}

} // namespace standin
