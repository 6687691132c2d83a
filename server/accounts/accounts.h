#pragma once

#include "core/user_accounts.h"

#include <QJsonObject>
#include <QString>

namespace standin {

class Db;
class ServerContext;

// Users and sessions: the records every area answers with or checks. An
// account's books are the books area's (core/book_keeping.h); what other
// areas use of an account is core's (core/user_accounts.h).

// The user object of the sign-in, /api/me and profile answers, books included.
QJsonObject userJson(Db &db, qint64 userId);

// Deletes the account with every book it administers, whoever else is in
// them; a book where it was a plain member keeps its entries, without their
// author. Nobody is made admin in its place.
void deleteAccount(ServerContext &ctx, qint64 userId);

// A new bearer token for the user; only its digest is stored.
QString startSession(ServerContext &ctx, qint64 userId);

namespace accounts {
// Answers core's createUser (core/user_accounts.h).
qint64 createUser(ServerContext &ctx, const NewUser &user, const NewBook &firstBook);
} // namespace accounts

} // namespace standin
