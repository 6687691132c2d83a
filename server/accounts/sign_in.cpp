// Signing up and in: password first, then a six-digit code from the mail drop.

#include "accounts/account_store.h"
#include "accounts/accounts.h"
#include "core/api_router.h"
#include "core/audit_record.h"
#include "core/db.h"
#include "core/otp_codes.h"
#include "core/security.h"

#include <QJsonDocument>

namespace standin {

namespace {

// The client sends these two values back with the code to verifyCode, or to resendCode for another
// one.
QJsonObject challengeJson(const QString &email, const QString &purpose) {
    return QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("purpose"), purpose}};
}

// First half of signing in: a right password earns only a code by mail. No session starts until
// verifyCode gets that code back.
void login(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const JsonBody body = rq.body();
    const QString email = body.text(QStringLiteral("email")).trimmed();
    const QString password = body.text(QStringLiteral("password"));
    const auto user = accounts::loginRow(ctx.db(), email);
    // Unknown addresses cost the same time as wrong passwords, so timing does not tell accounts apart.
    static const QString dummy = security::hashPassword(QStringLiteral("not a password"),
                                                        ctx.options().passwordIterations);
    // verifyPassword has to stay first: && stops at the first false, so testing user before it
    // would skip the hashing for unknown addresses. An unknown address still fails at the second
    // test, even if the password matched the dummy.
    const bool ok = security::verifyPassword(password, user ? user->text("password_hash") : dummy) && user &&
                    password.size() <= kMaxPasswordLength;
    if (!ok)
        throw ApiError(
            401, QStringLiteral("invalid_credentials"),
            Bilingual{QStringLiteral("Correo o contraseña incorrectos."), QStringLiteral("Wrong email or password.")});
    // The address goes on as the account stores it, not as it was typed, so the code and the reply
    // name the same one.
    ctx.codes().issue(user->text("email"), QStringLiteral("login"), user->integer("id"), 0, {}, user->text("locale"));
    rp.json(challengeJson(user->text("email"), QStringLiteral("login")));
}

void registerAccount(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const JsonBody body = rq.body();
    const QString email = checkedEmail(body.text(QStringLiteral("email")));
    const QString password = body.text(QStringLiteral("password"));
    checkPassword(password);
    // A long name is cut to its first 120 characters, not refused.
    const QString bookName = body.requiredText(QStringLiteral("issueToTrackName")).left(120);
    // Upper-cased and trimmed before the check, so " usd " is accepted as "USD". A body without a
    // currency gets "PEN".
    const QString currency = body.text(QStringLiteral("currency"), QStringLiteral("PEN")).trimmed().toUpper();
    if (!isCurrencyCode(currency))
        JsonBody::invalid(QStringLiteral("currency"));
    // The language chosen on the sign-up screen: the code's mail and the new account speak it.
    const QString locale = body.text(QStringLiteral("locale"), QStringLiteral("es"));
    if (locale != QLatin1String("es") && locale != QLatin1String("en"))
        JsonBody::invalid(QStringLiteral("locale"));
    // Only an account its owner has used blocks the sign-up. An invited one passes, to be claimed
    // when the code comes back.
    if (accounts::hasSignedInAccount(ctx.db(), email))
        refuseTakenEmail();
    // The account is made only once the code comes back; until then the form waits here, password already hashed.
    const QJsonObject pending{
        {QStringLiteral("issueToTrackName"), bookName},
        {QStringLiteral("currency"), currency},
        {QStringLiteral("firstName"), body.trimmedText(QStringLiteral("firstName"), kMaxNameLength)},
        {QStringLiteral("lastName"), body.trimmedText(QStringLiteral("lastName"), kMaxNameLength)},
        {QStringLiteral("phone"), body.trimmedText(QStringLiteral("phone"), kMaxPhoneLength)},
        {QStringLiteral("passwordHash"), security::hashPassword(password, ctx.options().passwordIterations)},
        {QStringLiteral("locale"), locale},
    };
    // The user id is 0 because no account exists yet; the form travels as the code's payload
    // instead.
    ctx.codes().issue(email, QStringLiteral("register"), 0, 0,
                      QString::fromUtf8(QJsonDocument(pending).toJson(QJsonDocument::Compact)), locale);
    rp.json(challengeJson(email, QStringLiteral("register")));
}

// Keeps the public routes to these two purposes, so an "account_delete" code can be neither resent
// nor turned into a session here.
bool isSignInPurpose(const QString &purpose) {
    return purpose == QLatin1String("login") || purpose == QLatin1String("register");
}

void resendCode(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    const QString email = body.text(QStringLiteral("email")).trimmed();
    const QString purpose = body.text(QStringLiteral("purpose"));
    if (!isSignInPurpose(purpose))
        throw ApiError(404, QStringLiteral("no_pending_code"));
    rq.ctx().codes().resend(email, purpose, {});
    rp.json(QJsonObject{{QStringLiteral("sent"), true}});
}

// An account made by an invitation that nobody has used yet belongs to whoever
// proves the address: the code just came back from it, so the sign-up's
// password and names replace the invited ones, and the account keeps its id
// and the books it was added to.
qint64 claimInvitedUser(ServerContext &ctx, const QString &email, const QJsonObject &pending, const NewBook &book) {
    // Returns the claimed account's id, or 0 when there is no invited account and the caller has
    // to create one. The lookup and the claim share a transaction.
    Db &db = ctx.db();
    // The return type is spelled out because the lambda returns both a plain 0 and a qint64, which
    // could not be deduced as one type.
    return db.transaction([&]() -> qint64 {
        const std::optional<qint64> invited = accounts::invitedAccountOf(db, email);
        if (!invited)
            return 0;
        const qint64 userId = *invited;
        // A key that is missing, or is not text, reads as an empty string and is stored as NULL,
        // just like a blank name in insertUser.
        auto orNull = [&pending](const char *key) {
            const QString v = pending.value(QLatin1String(key)).toString();
            return v.isEmpty() ? QVariant() : QVariant(v);
        };
        accounts::claimInvitedAccount(db, userId,
                                      {.passwordHash = pending.value(QStringLiteral("passwordHash")).toString(),
                                       .firstName = orNull("firstName"),
                                       .lastName = orNull("lastName"),
                                       .phone = orNull("phone"),
                                       .locale = pending.value(QStringLiteral("locale")).toString(QStringLiteral("es"))});
        // The book named at sign-up is added beside those the account was invited to.
        createBook(ctx, userId, book);
        return userId;
    });
}

qint64 createRegisteredUser(ServerContext &ctx, const QString &email, const QJsonObject &pending) {
    NewUser user;
    user.email = email;
    user.passwordHash = pending.value(QStringLiteral("passwordHash")).toString();
    user.firstName = pending.value(QStringLiteral("firstName")).toString();
    user.lastName = pending.value(QStringLiteral("lastName")).toString();
    user.phone = pending.value(QStringLiteral("phone")).toString();
    // "es" is used only when the payload has no locale text; registerAccount always writes one.
    user.locale = pending.value(QStringLiteral("locale")).toString(QStringLiteral("es"));
    NewBook book;
    book.name = pending.value(QStringLiteral("issueToTrackName")).toString();
    book.currency = pending.value(QStringLiteral("currency")).toString();
    // An id of 0 is false, so only a real claim returns here. The claim has to come before
    // createUser, which refuses an address that any account holds.
    if (const qint64 claimed = claimInvitedUser(ctx, email, pending, book))
        return claimed;
    return accounts::createUser(ctx, user, book);
}

// Second half of both ways in. The code names the pending challenge; from it comes either a new
// account or the id of an existing one, and then a session.
void verifyCode(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const JsonBody body = rq.body();
    const QString email = body.text(QStringLiteral("email")).trimmed();
    const QString purpose = body.text(QStringLiteral("purpose"));
    const QString code = body.text(QStringLiteral("code"));
    if (!isSignInPurpose(purpose))
        throw ApiError(400, QStringLiteral("bad_code"));
    const DbRow challenge = ctx.codes().consume(email, purpose, code);

    qint64 userId = 0;
    QString token;
    ctx.db().transaction([&] {
        if (purpose == QLatin1String("register")) {
            const QJsonObject pending = QJsonDocument::fromJson(challenge.text("payload").toUtf8()).object();
            // The address is the challenge's, the one the code was issued for, rather than the one
            // in this request.
            userId = createRegisteredUser(ctx, challenge.text("email"), pending);
        } else {
            userId = challenge.integer("user_id");
            // The account may have been deleted after the code was sent. The client then gets the
            // same "bad_code" as for a purpose it may not use.
            if (userId <= 0 || !accounts::accountExists(ctx.db(), userId))
                throw ApiError(400, QStringLiteral("bad_code"));
            // Its owner has used it: from now on only they change its address
            // and password.
            accounts::markSignedIn(ctx.db(), userId);
        }
        // Needs the id from either branch, and stays in the transaction so that a new account and
        // its first session are written together.
        token = startSession(ctx, userId);
        // The user is given explicitly, because this route is public and the request carries no
        // signed-in user.
        audit::record(rq, {.action = purpose == QLatin1String("register") ? "auth.registered" : "auth.login",
                           .entityType = "user",
                           .entityId = userId,
                           .userId = userId,
                           .bookId = 0});
    });
    // Read after the transaction, so the book just created at sign-up is already in the list.
    const QJsonObject user = userJson(ctx.db(), userId);
    const QJsonArray books = user.value(QStringLiteral("issuesToTrack")).toArray();
    // The first book becomes the active one. A user in no book, such as one whose only book was
    // deleted, gets null there.
    rp.json(QJsonObject{
        {QStringLiteral("token"), token},
        {QStringLiteral("user"), user},
        {QStringLiteral("activeIssueToTrackId"),
         books.isEmpty() ? QJsonValue(QJsonValue::Null) : books.first().toObject().value(QStringLiteral("id"))},
    });
}

void emailAvailable(ApiRequest &rq, ApiReply &rp) {
    const QString email = rq.query("email").trimmed();
    // An address that is not valid is answered as not available, without an error.
    bool available = false;
    if (isValidEmail(email)) {
        // An invited account nobody has used yet is free to sign up with: that is how it is claimed.
        const std::optional<qint64> owner = accounts::signedInAccountOf(rq.ctx().db(), email);
        bool ok = false;
        const qint64 except = rq.query("exceptUserId").toLongLong(&ok);
        // Say user 7 holds the address. Without exceptUserId, or with "abc", ok is false and the
        // answer is false; with exceptUserId=7 it is true, so a profile form can keep its own
        // address.
        available = !owner || (ok && *owner == except);
    }
    rp.json(QJsonObject{{QStringLiteral("available"), available}});
}

} // namespace

TARVIK_SERVER_AREA(sign_in) {
    // Each route is public, since they all serve someone who does not have a token yet.
    ApiRouter &r = area.routes();
    r.post("/api/login", Access::Public, login);
    r.post("/api/register", Access::Public, registerAccount);
    r.post("/api/resend-otp", Access::Public, resendCode);
    r.post("/api/verify-otp", Access::Public, verifyCode);
    r.get("/api/email/available", Access::Public, emailAvailable);
}

} // namespace standin
