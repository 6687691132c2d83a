/*
 * Builds the user object that answers carry, creates and deletes accounts, and starts sessions,
 * leaving the SQL to the account store and the books to their own functions. Creation and deletion
 * each gather their steps in one transaction, as a user and their books have to appear and go
 * together. Deletion collects the names of stored files along the way and removes them from disk
 * after the rows.
 */
#include "accounts/accounts.h"

#include "accounts/account_store.h"
#include "core/api_error.h"
#include "core/api_router.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/security.h"
#include "core/server_context.h"

#include <QStringList>

namespace standin {

QJsonObject userJson(Db &db, qint64 userId) {
    // The books are read separately below, by booksJson. verifyCode takes the first of them as the
    // active book, so their order matters to the client.
    const auto u = accounts::userRow(db, userId);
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

qint64 accounts::createUser(ServerContext &ctx, const NewUser &user, const NewBook &firstBook) {
    Db &db = ctx.db();
    return db.transaction([&] {
        // Checked inside the transaction that inserts. It counts invited accounts too, which is
        // why createRegisteredUser tries the claim first: otherwise an invited address would be
        // refused here.
        if (accounts::hasAccount(db, user.email))
            refuseTakenEmail();
        const qint64 userId = accounts::insertUser(db, user, ctx.nowText());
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
        for (qint64 book : accounts::booksLeavingWith(db, userId))
            deleteBook(ctx, book);
        // Where it was a plain member the book keeps its entries, with no author.
        accounts::removeMemberships(db, userId);
        if (const auto photo = accounts::photoFileRow(db, userId)) {
            storedNames << photo->text("stored_name");
            accounts::dropPhoto(db, userId, photo->integer("id"));
        }
        // Other areas clean up their own data here, while the user row still exists for them to
        // look at, and hand back names of stored files.
        for (const auto &hook : ctx.accountDeleteHooks())
            storedNames << hook(userId);
        // Comes last of the rows, after everything above that refers to the user.
        accounts::deleteUserRow(db, userId);
    });
    // Files go after the row work, so an exception in the block above leaves them on disk.
    ctx.files().removeFromDisk(storedNames);
}

QString startSession(ServerContext &ctx, qint64 userId) {
    const QString token = security::newToken();
    const qint64 now = ctx.nowMs();
    accounts::pruneSessions(ctx.db(), now);
    // The cast makes the whole product 64 bits wide. Thirty days are 2,592,000,000 ms, more than
    // the 2,147,483,647 a 32-bit int can hold.
    accounts::insertSession(ctx.db(), security::sha256Hex(token.toUtf8()), userId, now,
                            now + qint64(ctx.options().sessionDays) * 24 * 3600 * 1000);
    // The token itself is stored nowhere here, so this return is the one chance to give it to the
    // client.
    return token;
}

} // namespace standin
