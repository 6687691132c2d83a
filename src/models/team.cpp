/*
 * Reads the people of a book's team, the figures of the platform console and the pages of the
 * activity log from the server's JSON. Readers build on one another: a page reads its entries and
 * an account reads its books. An entry's context has no fixed shape, so it is converted whole into
 * Qt's JSON types instead of being read field by field. Both kinds of person get their display
 * name from one helper, which keeps the naming the same.
 */
#include "models/team.h"

#include <QJsonArray>

namespace {

// Copies a value of any shape by calling itself for each item of a list or object, so nesting is
// kept to its full depth.
QJsonValue toQJson(const JsonValue &v) {
    switch (v.type()) {
    case JsonValue::Type::Null: return QJsonValue(QJsonValue::Null);
    case JsonValue::Type::Bool: return v.toBool();
    // Kept apart from Double so that a large id isn't forced through a double, which holds whole
    // numbers exactly only up to 2^53.
    case JsonValue::Type::Integer: return v.toInteger();
    case JsonValue::Type::Double: return v.toNumber();
    case JsonValue::Type::String: return v.toText();
    case JsonValue::Type::Array: {
        QJsonArray out;
        for (const JsonValue &item : v.toArray())
            out.append(toQJson(item));
        return out;
    }
    case JsonValue::Type::Object: {
        QJsonObject out;
        for (const auto &[key, item] : v.members())
            out.insert(key, toQJson(item));
        return out;
    }
    }
    // Reached only by a type that no case names; it gives a JSON null.
    return {};
}

} // namespace

Member Member::fromJson(const JsonReader &r) {
    Member m;
    m.id = r.requiredInteger("id");
    m.email = r.requiredText("email");
    m.firstName = r.textOpt("firstName");
    m.lastName = r.textOpt("lastName");
    m.isAdmin = r.flag("isAdmin");
    return m;
}

KnownPerson KnownPerson::fromJson(const JsonReader &r) {
    KnownPerson p;
    p.id = r.requiredInteger("id");
    p.email = r.requiredText("email");
    p.firstName = r.textOpt("firstName");
    p.lastName = r.textOpt("lastName");
    r.textOpt("photoUrl");
    return p;
}

namespace {
// Members and known people are both people of a team, named alike.
std::optional<QString> teamDisplayName(const std::optional<QString> &firstName, const std::optional<QString> &lastName) {
    const QString first = firstName.value_or(QString()).trimmed();
    const QString last = lastName.value_or(QString()).trimmed();
    // Both parts are tested after trimming, so a name made of spaces counts as missing.
    if (first.isEmpty() && last.isEmpty())
        return std::nullopt;
    // The outer trim removes the joining space when one part is blank: "Ana" and nothing give "Ana
    // ", then "Ana".
    return (first + QLatin1Char(' ') + last).trimmed();
}
} // namespace

std::optional<QString> Member::displayName() const { return teamDisplayName(firstName, lastName); }

std::optional<QString> KnownPerson::displayName() const { return teamDisplayName(firstName, lastName); }

PlatformAdminActivity PlatformAdminActivity::fromJson(const JsonReader &r) {
    PlatformAdminActivity a;
    a.id = r.whole("id");
    a.name = r.text("name");
    a.kind = r.text("kind", a.kind);
    a.themeColor = r.text("themeColor");
    a.currency = r.text("currency", a.currency);
    a.businessName = r.textOpt("businessName");
    a.memberCount = r.whole("memberCount");
    return a;
}

PlatformAdminAccount PlatformAdminAccount::fromJson(const JsonReader &r) {
    PlatformAdminAccount a;
    a.id = r.whole("id");
    a.email = r.text("email");
    a.name = r.textOpt("name");
    a.createdAt = r.lenientInstant("createdAt");
    a.activities = r.list<PlatformAdminActivity>("activities");
    return a;
}

// Adds up the counts of the account's books, so someone who belongs to two of them counts twice.
// Books with 3 and 5 members give 8; no books give 0.
qint64 PlatformAdminAccount::memberCount() const {
    qint64 sum = 0;
    for (const PlatformAdminActivity &a : activities)
        sum += a.memberCount;
    return sum;
}

PlatformTotals PlatformTotals::fromJson(const JsonReader &r) {
    PlatformTotals t;
    t.activities = r.whole("activities");
    t.userAccounts = r.whole("userAccounts");
    t.memberships = r.whole("memberships");
    t.adminAccounts = r.whole("adminAccounts");
    return t;
}

AuditLogEntry AuditLogEntry::fromJson(const JsonReader &r) {
    AuditLogEntry e;
    e.id = r.requiredInteger("id");
    e.userEmail = r.textOpt("userEmail");
    e.userName = r.textOpt("userName");
    e.issueToTrackName = r.textOpt("issueToTrackName");
    e.action = r.requiredText("action");
    // Without a context the field stays none, which differs from a context that came as an empty
    // object.
    if (auto context = r.objectOpt("context"))
        e.context = toQJson(context->self()).toObject();
    e.ipAddress = r.textOpt("ipAddress");
    const auto createdAt = r.zoneKeptInstant("createdAt");
    // The failure must not return, since the next step reads the value without testing it again.
    if (!createdAt)
        JsonReader::fail("createdAt", "an instant (required)");
    e.createdAt = *createdAt;
    // These four are read and dropped; the entry has no fields for them.
    r.integerOpt("userId");
    r.integerOpt("issueToTrackId");
    r.textOpt("entityType");
    r.integerOpt("entityId");
    return e;
}

AuditLogPage AuditLogPage::fromJson(const JsonReader &r) {
    AuditLogPage p;
    // Tested separately so that a missing list is an error here and can't pass for a page without
    // entries.
    if (!r.arrayOpt("items"))
        JsonReader::fail("items", "a list (required)");
    p.items = r.list<AuditLogEntry>("items");
    // Must follow the reading of the items, whose count is the fallback: 20 entries and no total
    // give 20.
    p.total = r.integer("total", p.items.size());
    r.integerOpt("limit");
    r.integerOpt("offset");
    return p;
}
