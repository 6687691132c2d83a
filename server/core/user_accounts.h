#pragma once

// Accounts as every area uses them: the rules each form that sets an
// account's address, password or names follows (sign-up, profile, a book's
// team), with the messages in both languages (the sign-up has no account's
// language: there they go as their codes alone), the photo's address,
// and the few writes another area makes to an account (the team mending an
// invitation, the demo's shops making their owners). The accounts area keeps
// the users and hands its keeper over here at start-up; the others call here
// rather than include it.

#include "core/book_keeping.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace standin {

class ApiRequest;
class Db;
class JsonBody;
class ServerContext;

struct NewUser {
    QString email;
    QString passwordHash; // security::hashPassword's form
    QString firstName;    // empty: none
    QString lastName;
    QString phone;
    QString locale = QStringLiteral("es");
};

// The columns of an account its owner or a book's admin may write.
enum class UserField { Email, PasswordHash, FirstName, LastName, Phone, Locale, PhotoFile };

// Where the account's photo is fetched: the file id in the address changes
// with every new photo, so image caches fetch it again.
QString userPhotoUrl(qint64 userId, qint64 photoFileId);

bool isValidEmail(const QString &email);

inline constexpr int kMinPasswordLength = 6;
inline constexpr int kMaxPasswordLength = 1024;
// The address trimmed; 400 "invalid_email" when it is not one.
QString checkedEmail(const QString &text);
// 400 "weak_password" unless it has 6 to 1024 characters.
void checkPassword(const QString &password);
// 409 "email_taken" when an account other than exceptUserId has the address.
void requireFreeEmail(const ApiRequest &rq, const QString &email, qint64 exceptUserId);
[[noreturn]] void refuseTakenEmail();
// A person's names and phone, as an account keeps them.
inline constexpr int kMaxNameLength = 80;
inline constexpr int kMaxPhoneLength = 40;
// The body's text under key, trimmed; null when blank; 400 "invalid_field"
// past maxLength.
QVariant trimmedOrNull(const JsonBody &body, const QString &key, int maxLength);

namespace accounts {

// What the accounts area hands over; each member does what the function of
// the same name below says.
struct Keeper {
    std::function<bool(Db &, const QString &email)> hasAccount;
    std::function<bool(Db &, const QString &email, qint64 exceptUserId)> hasAccountBesides;
    std::function<qint64(ServerContext &, const NewUser &, const NewBook &)> createUser;
    std::function<void(Db &, qint64 userId, UserField, const QVariant &)> setUserField;
};
void setKeeper(Keeper keeper);

} // namespace accounts

// An account has the address, signed in or only invited.
bool hasAccount(Db &db, const QString &email);
// Creates the account with its first book; 409 "email_taken" when the e-mail
// has an account. One transaction.
qint64 createUser(ServerContext &ctx, const NewUser &user, const NewBook &firstBook);
void setUserField(Db &db, qint64 userId, UserField field, const QVariant &value);

} // namespace standin
