// What a super administrator reads of the whole platform: its totals and the
// accounts that administer a book, with their books.

#include "books/book_store.h"
#include "core/api_router.h"
#include "core/db.h"

#include <QJsonArray>

#include <map>

namespace standin {

namespace {

void platformOverview(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    QJsonObject totals;
    // The totals are filled inside the transaction and sent after it, so the database is not held
    // while the answer is written.
    db.transaction([&] {
        const PlatformTotals t = platformTotals(db);
        totals = QJsonObject{
            {QStringLiteral("activities"), t.books},
            {QStringLiteral("userAccounts"), t.accounts},
            {QStringLiteral("memberships"), t.memberships},
            {QStringLiteral("adminAccounts"), t.admins},
        };
    });
    rp.json(QJsonObject{{QStringLiteral("totals"), totals}});
}

void platformAdmins(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    QJsonArray items;
    // Both queries run in one transaction, so the accounts and their books describe the same
    // moment.
    db.transaction([&] {
        // Books grouped by the account that administers them. Appending keeps the query's order
        // within each account.
        std::map<qint64, QJsonArray> booksOf;
        for (const DbRow &b : administeredBookRows(db))
            booksOf[b.integer("user_id")].append(QJsonObject{
                {QStringLiteral("id"), b.integer("id")},
                {QStringLiteral("name"), b.text("name")},
                {QStringLiteral("kind"), b.text("kind")},
                {QStringLiteral("themeColor"), b.text("theme_color")},
                {QStringLiteral("currency"), b.text("currency")},
                {QStringLiteral("businessName"), b.textOrNull("business_name")},
                {QStringLiteral("memberCount"), b.integer("member_count")},
            });
        for (const DbRow &u : adminAccountRows(db)) {
            // The outer trim drops the joining space when one part is blank: "Ana" and "" give
            // "Ana". With both blank the name is empty and goes out as null.
            const QString name =
                (u.text("first_name").trimmed() + QLatin1Char(' ') + u.text("last_name").trimmed()).trimmed();
            // Looking up booksOf with [] gives an account without an entry an empty array, so
            // "activities" is present in each item.
            items.append(QJsonObject{
                {QStringLiteral("id"), u.integer("id")},
                {QStringLiteral("email"), u.text("email")},
                {QStringLiteral("name"), name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name)},
                {QStringLiteral("createdAt"), u.textOrNull("created_at")},
                {QStringLiteral("activities"), booksOf[u.integer("id")]},
            });
        }
    });
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

} // namespace

// Both routes need a super administrator and no chosen book, since what they read spans the books.
TARVIK_SERVER_AREA(platform) {
    ApiRouter &r = area.routes();
    r.get("/api/platform/overview", Access::SuperAdmin, platformOverview);
    r.get("/api/platform/admins", Access::SuperAdmin, platformAdmins);
}

} // namespace standin
