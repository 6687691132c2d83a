// The team of a book: its members, the people the admin already shares
// another book with, and adding newcomers by invitation.
//
// An admin manages who works in the book, not other people's accounts: the
// names of a member may change, but the sign-in e-mail and the password belong
// to whoever holds the account. The one exception is an account its inviter
// made that has never been used, so a typo in the address can be mended; its
// owner proves the address by the e-mailed code when claiming it.

#include "core/api_router.h"
#include "core/audit_record.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/json_text.h"
#include "core/mail_drop.h"
#include "core/security.h"
#include "core/user_accounts.h"
#include "team/team_store.h"

#include <QJsonArray>

namespace standin {

namespace team {

QJsonValue photoUrlOf(const DbRow &r) {
    if (r.isNull("photo_file_id"))
        return QJsonValue(QJsonValue::Null);
    return userPhotoUrl(r.integer("id"), r.integer("photo_file_id"));
}

// A member as the team's answers show one, in QJsonObject's key order.
void writeMember(JsonText &out, const DbCursor &r) {
    out.beginObject();
    out.key("email").utf8(r.utf8(MemberColumn::Email));
    out.key("firstName");
    writeTextOrNull(out, r, MemberColumn::FirstName);
    out.key("id").integer(r.integer(MemberColumn::Id));
    out.key("isAdmin").boolean(r.integer(MemberColumn::IsAdmin) != 0);
    out.key("lastName");
    writeTextOrNull(out, r, MemberColumn::LastName);
    out.key("photoUrl");
    if (r.isNull(MemberColumn::PhotoFileId))
        out.null();
    else
        out.string(userPhotoUrl(r.integer(MemberColumn::Id), r.integer(MemberColumn::PhotoFileId)));
    out.endObject();
}

// The member's answer, once the change that makes it is stored.
JsonText memberAnswer(Db &db, qint64 bookId, qint64 userId) {
    JsonText out(512);
    eachMember(db, bookId, userId, [&](const DbCursor &r) { writeMember(out, r); });
    return out;
}

// The member of the active book named by the path; any other id, even one of
// a real account, is unknown here.
DbRow requireMember(const ApiRequest &rq, qint64 userId) {
    auto row = memberRow(rq.ctx().db(), rq.bookId(), userId);
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"), rq.tr("Ese miembro no existe", "That member does not exist"));
    return *row;
}

// The caller made this account by inviting it, nobody has signed in with it
// yet, and every book it is in is one the caller administers: correcting its
// address or temporary password reaches nobody else's account.
bool mayCorrectInvitation(Db &db, const DbRow &target, qint64 callerId) {
    if (target.isNull("invited_by") || target.integer("invited_by") != callerId || target.flag("has_signed_in"))
        return false;
    return onlyInBooksAdministeredBy(db, target.integer("id"), callerId);
}

[[noreturn]] void refuseCredentials(const ApiRequest &rq) {
    throw ApiError(403, QStringLiteral("not_your_account"),
                   rq.tr("Solo la persona dueña de la cuenta puede cambiar su correo y su contraseña.",
                         "Only the account's owner can change its email and password."));
}

// Kept while nothing it reads is written (a sign-in marks its account, so
// it counts); its first members leave while the rest are written.
void listMembers(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 book = rq.bookId();
    rp.jsonText(db.keptList(QStringLiteral("members %1").arg(book).toStdString(), [book](Db &db, JsonText &out) {
        out.beginObject();
        out.key("items").beginArray();
        eachMember(db, book, std::nullopt, [&](const DbCursor &r) { writeMember(out, r); });
        out.endArray();
        out.endObject();
    }));
}

void updateMember(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const JsonBody body = rq.body();
    const qint64 id = rq.idParam(1);
    JsonText answer = db.transaction([&] {
        const DbRow target = requireMember(rq, id);
        const bool own = id == rq.userId();
        const bool mayCorrect = own || mayCorrectInvitation(db, target, rq.userId());
        if (body.contains(QStringLiteral("email"))) {
            const QString email = checkedEmail(body.text(QStringLiteral("email")));
            // Sending the address back as it is changes nothing; any other
            // spelling, capitals included, is a change of the account.
            if (email != target.text("email")) {
                if (!mayCorrect)
                    refuseCredentials(rq);
                requireFreeEmail(rq, email, id);
                setUserField(db, id, UserField::Email, email);
            }
        }
        if (body.contains(QStringLiteral("password"))) {
            if (!mayCorrect)
                refuseCredentials(rq);
            const QString password = body.text(QStringLiteral("password"));
            checkPassword(password);
            setUserField(db, id, UserField::PasswordHash,
                         security::hashPassword(password, ctx.options().passwordIterations));
        }
        if (body.contains(QStringLiteral("firstName")))
            setUserField(db, id, UserField::FirstName, trimmedOrNull(body, QStringLiteral("firstName"), kMaxNameLength));
        if (body.contains(QStringLiteral("lastName")))
            setUserField(db, id, UserField::LastName, trimmedOrNull(body, QStringLiteral("lastName"), kMaxNameLength));
        // The names of what changed, never a value: a new password is only "password".
        QJsonArray fields;
        for (const char *key : {"email", "password", "firstName", "lastName"})
            if (body.contains(QString::fromLatin1(key)))
                fields.append(QString::fromLatin1(key));
        audit::record(rq, {.action = "member.updated",
                           .entityType = "user",
                           .entityId = id,
                           .context = {{QStringLiteral("email"), target.text("email")}, {QStringLiteral("fields"), fields}}});
        return memberAnswer(db, rq.bookId(), id);
    });
    rp.jsonText(std::move(answer));
}

void removeMember(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    const qint64 book = rq.bookId();
    db.transaction([&] {
        const DbRow target = requireMember(rq, id);
        if (id == rq.userId())
            throw ApiError(409, QStringLiteral("cannot_remove_self"),
                           rq.tr("No puedes quitarte a ti mismo", "You cannot remove yourself"));
        if (target.flag("is_admin") && adminCountOf(db, book) <= 1)
            throw ApiError(409, QStringLiteral("last_admin"),
                           rq.tr("El asunto a controlar necesita al menos un administrador",
                                 "The issue to track needs at least one admin"));
        // What the member recorded stays in the book, now in the caller's
        // name, as the removal dialog promises; other books are not touched.
        handOverRecords(db, book, id, rq.userId());
        removeMembership(db, book, id);
        audit::record(rq, {.action = "member.removed",
                           .entityType = "user",
                           .entityId = id,
                           .context = {{QStringLiteral("email"), target.text("email")},
                                       {QStringLiteral("wasAdmin"), target.flag("is_admin")}}});
    });
    rp.json(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("removed"), true}});
}

void knownPeople(ApiRequest &rq, ApiReply &rp) {
    QJsonArray items;
    for (const DbRow &r : knownPeopleRows(rq.ctx().db(), rq.userId(), rq.bookId()))
        items.append(QJsonObject{
            {QStringLiteral("id"), r.integer("id")},
            {QStringLiteral("email"), r.text("email")},
            {QStringLiteral("firstName"), r.textOrNull("first_name")},
            {QStringLiteral("lastName"), r.textOrNull("last_name")},
            {QStringLiteral("photoUrl"), photoUrlOf(r)},
        });
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void join(ServerContext &ctx, qint64 bookId, qint64 userId, bool admin) {
    insertMembership(ctx.db(), bookId, userId, admin, ctx.nowText());
}

[[noreturn]] void refuseExistingMember(const ApiRequest &rq) {
    throw ApiError(409, QStringLiteral("already_member"),
                   rq.tr("Esta persona ya es miembro", "This person is already a member"));
}

// The account an admin makes for a newcomer, never signed in. Without a
// temporary password it has none anybody knows: its owner gets in by
// claiming the invitation. Inside the caller's transaction.
qint64 createInvitedAccount(ServerContext &ctx, const QString &email, const QString &password,
                            const QVariant &firstName, const QVariant &lastName, const QString &locale,
                            qint64 invitedBy) {
    const QString secret = password.isEmpty() ? security::newToken() : password;
    return insertInvitedUser(ctx.db(),
                             {.email = email,
                              .passwordHash = security::hashPassword(secret, ctx.options().passwordIterations),
                              .firstName = firstName,
                              .lastName = lastName,
                              .locale = locale,
                              .invitedBy = invitedBy},
                             ctx.nowText());
}

QString nameOf(const DbRow &user) {
    const QString name =
        (user.text("first_name").trimmed() + QLatin1Char(' ') + user.text("last_name").trimmed()).trimmed();
    return name.isEmpty() ? user.text("email") : name;
}

void sendInvitation(const ApiRequest &rq, const QString &email) {
    ServerContext &ctx = rq.ctx();
    const auto inviter = userNamesRow(ctx.db(), rq.userId());
    const QString bookName = bookFacts(ctx.db(), rq.bookId()).name;
    const QString by = inviter ? nameOf(*inviter) : QString();
    const QString subject = rq.tr("%1 te agregó a %2 en Tarvik", "%1 added you to %2 on Tarvik").arg(by, bookName);
    const QString text =
        rq.tr("Hola:\n\n%1 te agregó como miembro de “%2” en Tarvik.\n\n"
              "Para entrar, crea tu cuenta en Tarvik con este mismo correo (%3). Te enviaremos un código a este "
              "correo para confirmar que es tuyo; al confirmarlo elegirás tu propia contraseña y encontrarás "
              "“%2” entre tus asuntos a controlar.\n\n"
              "Si no esperabas esta invitación, puedes ignorar este correo.\n",
              "Hello,\n\n%1 added you as a member of “%2” on Tarvik.\n\n"
              "To get in, sign up for Tarvik with this same address (%3). We will send a code to this address to "
              "confirm it is yours; once confirmed you choose your own password and find “%2” among your issues "
              "to track.\n\n"
              "If you did not expect this invitation, you can ignore this email.\n")
            .arg(by, bookName, email);
    ctx.mail().send(email, subject, text);
}

void addMember(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const JsonBody body = rq.body();
    const bool admin = body.flag(QStringLiteral("makeAdmin"));
    const qint64 book = rq.bookId();
    bool invited = false;
    QString invitedEmail;
    JsonText answer = db.transaction([&] {
        qint64 userId = 0;
        if (body.has(QStringLiteral("userId"))) {
            userId = body.integer(QStringLiteral("userId"));
            if (memberRow(db, book, userId))
                refuseExistingMember(rq);
            // Only someone the caller already works with: an id picked at
            // random must not pull a stranger's account into the book.
            if (!isKnownPerson(db, rq.userId(), book, userId))
                throw ApiError(403, QStringLiteral("not_known_person"),
                               rq.tr("Solo puedes importar personas de tus otros asuntos a controlar",
                                     "You can only import people from your other issues to track"));
        } else {
            const QString email = checkedEmail(body.text(QStringLiteral("email")));
            if (const auto existing = userIdByEmail(db, email)) {
                // An account of its own: it joins the book, and nothing of it
                // (names, password) is touched by what the admin typed.
                userId = *existing;
                if (memberRow(db, book, userId))
                    refuseExistingMember(rq);
            } else {
                const QString password = body.text(QStringLiteral("password"));
                if (!password.isEmpty())
                    checkPassword(password);
                userId = createInvitedAccount(
                    ctx, email, password, trimmedOrNull(body, QStringLiteral("firstName"), kMaxNameLength),
                    trimmedOrNull(body, QStringLiteral("lastName"), kMaxNameLength), rq.caller().locale, rq.userId());
                invited = true;
                invitedEmail = email;
            }
        }
        join(ctx, book, userId, admin);
        const DbRow joined = *memberRow(db, book, userId);
        audit::record(rq, {.action = "member.added",
                           .entityType = "user",
                           .entityId = userId,
                           .context = {{QStringLiteral("email"), joined.text("email")},
                                       {QStringLiteral("admin"), admin},
                                       {QStringLiteral("invited"), invited}}});
        return memberAnswer(db, book, userId);
    });
    // Written once the account and its membership are stored, so no
    // invitation names a book its reader is not in.
    if (invited)
        sendInvitation(rq, invitedEmail);
    rp.jsonText(std::move(answer), 201);
}

// Two people the demo's shop added, waiting on their invitations: a
// cashier and a partner who manages the book with the owner.
void seedTeam(ServerContext &ctx, const DemoSeed &demo) {
    if (demo.peruBookId <= 0)
        return;
    const struct {
        const char *email, *firstName, *lastName;
        bool admin;
    } people[] = {{"marco.ccori@example.com", "Marco", "Ccori", false},
                  {"julia.ramos@example.com", "Julia", "Ramos", true}};
    ctx.db().transaction([&] {
        for (const auto &p : people) {
            const QString email = QString::fromLatin1(p.email);
            if (userIdByEmail(ctx.db(), email))
                continue;
            const qint64 userId = createInvitedAccount(ctx, email, QString(), QString::fromUtf8(p.firstName),
                                                       QString::fromUtf8(p.lastName), QStringLiteral("es"),
                                                       demo.userId);
            join(ctx, demo.peruBookId, userId, p.admin);
        }
    });
}

} // namespace team

TARVIK_SERVER_AREA(team) {
    area.onSeedDemo(team::seedTeam);
    ApiRouter &r = area.routes();
    r.get("/api/members", Access::Admin, team::listMembers);
    r.post("/api/members", Access::Admin, team::addMember);
    r.get("/api/members/known-people", Access::Admin, team::knownPeople);
    r.patch(R"(/api/members/(\d+))", Access::Admin, team::updateMember);
    r.del(R"(/api/members/(\d+))", Access::Admin, team::removeMember);
}

} // namespace standin
