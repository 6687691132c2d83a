#pragma once

#include "books/book_store.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace standin {

class ApiRequest;
class Db;
class JsonBody;
class ServerContext;
struct Voice;

// Users and sessions: the records every area answers with or checks. An
// account's books are the books area's (books/book_store.h).

// The user object of the sign-in, /api/me and profile answers, books included.
QJsonObject userJson(Db &db, qint64 userId);
// Where the account's photo is fetched: the file id in the address changes
// with every new photo, so image caches fetch it again.
QString userPhotoUrl(qint64 userId, qint64 photoFileId);

struct NewUser {
    QString email;
    QString passwordHash; // security::hashPassword's form
    QString firstName;    // empty: none
    QString lastName;
    QString phone;
    QString locale = QStringLiteral("es");
};
// Creates the account with its first book; 409 "email_taken" when the e-mail
// has an account. One transaction.
qint64 createUser(ServerContext &ctx, const NewUser &user, const NewBook &firstBook);

// Deletes the account with every book it administers, whoever else is in
// them; a book where it was a plain member keeps its entries, without their
// author. Nobody is made admin in its place.
void deleteAccount(ServerContext &ctx, qint64 userId);

// A new bearer token for the user; only its digest is stored.
QString startSession(ServerContext &ctx, qint64 userId);

bool isValidEmail(const QString &email);

// The rules every form that sets an account's address, password or names
// follows (sign-up, profile, a book's team), with the messages in the
// request's language.
inline constexpr int kMinPasswordLength = 6;
inline constexpr int kMaxPasswordLength = 1024;
// The address trimmed; 400 "invalid_email" when it is not one.
QString checkedEmail(const ApiRequest &rq, const QString &text);
// 400 "weak_password" unless it has 6 to 1024 characters.
void checkPassword(const ApiRequest &rq, const QString &password);
// 409 "email_taken" when an account other than exceptUserId has the address.
void requireFreeEmail(const ApiRequest &rq, const QString &email, qint64 exceptUserId);
[[noreturn]] void refuseTakenEmail(const Voice &say);
// A person's names and phone, as an account keeps them.
inline constexpr int kMaxNameLength = 80;
inline constexpr int kMaxPhoneLength = 40;
// The body's text under key, trimmed; null when blank; 400 "invalid_field"
// past maxLength.
QVariant trimmedOrNull(const JsonBody &body, const QString &key, int maxLength);

} // namespace standin
