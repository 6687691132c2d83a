/*
 * Builds the calls for the active book's members, the platform console and the activity log, and
 * reads their answers into records. Each method puts together a path with its body or query and
 * gives ApiService a reader that fixes the accepted status. Reads go through cachedGet and changes
 * do not. A change hands back the one member it touched, or nothing for a delete, so a list
 * already on screen has to be updated or fetched again by the caller.
 */
#include "api/team_api.h"

#include "api/api_service.h"
#include "api/endpoint_helpers.h"
#include "api/list_answer.h"
#include "core/iso_time.h"

#include <QJsonObject>

namespace {
// Creating and importing both answer 201 with the member at the top level of the body. An update
// answers 200 and therefore has its own reader.
Member readCreatedMember(const ApiAnswer &a) { return Member::fromJson(a.expect(201)); }
// Shared by both listMembers overloads, so their final lists are read alike.
QList<Member> readMembers(const ApiAnswer &a) { return recordsOfAnswer<Member>(a, 200, "items"); }
} // namespace

// ---- Members of the active book ------------------------------------------------------

CallHandle TeamApi::listMembers(QObject *ctx, Callback<QList<Member>> cb) {
    return m_api.sendList<QList<Member>>(ApiRequest::cachedGet(QStringLiteral("/api/members")), ctx, std::move(cb),
                                         readMembers);
}

// Sends the same request as the overload above, with `first` added for the leading records of
// "items". `cb` still receives the whole list, so a screen filled from `first` must replace its
// rows then, not append to them.
CallHandle TeamApi::listMembers(QObject *ctx, std::function<void(QList<Member>)> first, Callback<QList<Member>> cb) {
    return m_api.sendList<QList<Member>>(ApiRequest::cachedGet(QStringLiteral("/api/members")), ctx,
                                         ListHead<Member>{"items", kListHead, std::move(first)}, std::move(cb),
                                         readMembers);
}

CallHandle TeamApi::createMember(const QString &email, const QString &password, const QString &firstName,
                                 const QString &lastName, bool makeAdmin, QObject *ctx, Callback<Member> cb) {
    const QJsonObject body{
        {QStringLiteral("email"), email},         {QStringLiteral("password"), password},
        {QStringLiteral("firstName"), firstName}, {QStringLiteral("lastName"), lastName},
        {QStringLiteral("makeAdmin"), makeAdmin},
    };
    return m_api.send<Member>(ApiRequest::post(QStringLiteral("/api/members"), body), ctx, std::move(cb),
                              readCreatedMember);
}

CallHandle TeamApi::importMember(qint64 userId, bool makeAdmin, QObject *ctx, Callback<Member> cb) {
    // Posts to the same path as createMember. The body tells the two apart: a userId here, an
    // email with a password and names there.
    const QJsonObject body{{QStringLiteral("userId"), userId}, {QStringLiteral("makeAdmin"), makeAdmin}};
    return m_api.send<Member>(ApiRequest::post(QStringLiteral("/api/members"), body), ctx, std::move(cb),
                              readCreatedMember);
}

CallHandle TeamApi::updateMember(qint64 id, const MemberChanges &c, QObject *ctx, Callback<Member> cb) {
    // Only fields that are set go into the body, so the rest are not mentioned to the server. With
    // nothing set, the patch is still sent, with an empty object.
    QJsonObject body;
    if (c.email)
        body.insert(QStringLiteral("email"), *c.email);
    // An empty password counts as unchanged, unlike the other fields, which are sent even when
    // empty. It is not trimmed, so a password of spaces is sent.
    if (c.password && !c.password->isEmpty())
        body.insert(QStringLiteral("password"), *c.password);
    if (c.firstName)
        body.insert(QStringLiteral("firstName"), *c.firstName);
    if (c.lastName)
        body.insert(QStringLiteral("lastName"), *c.lastName);
    return m_api.send<Member>(ApiRequest::patch(QStringLiteral("/api/members/%1").arg(id), body), ctx, std::move(cb),
                              [](const ApiAnswer &a) { return Member::fromJson(a.expect(200)); });
}

CallHandle TeamApi::deleteMember(qint64 id, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(QStringLiteral("/api/members/%1").arg(id)), ctx, std::move(cb),
                            [](const ApiAnswer &a) {
                                // A 204 answer has no body, so nothing is read past the status.
                                a.expect({200, 204});
                            });
}

CallHandle TeamApi::listKnownPeople(QObject *ctx, Callback<QList<KnownPerson>> cb) {
    return m_api.send<QList<KnownPerson>>(
        ApiRequest::cachedGet(QStringLiteral("/api/members/known-people")), ctx, std::move(cb),
        [](const ApiAnswer &a) { return endpoint::strictList<KnownPerson>(a.expect(200), "items"); });
}

// ---- Platform console and activity log ---------------------------------------------------

CallHandle TeamApi::fetchPlatformAdmins(QObject *ctx, Callback<QList<PlatformAdminAccount>> cb) {
    return m_api.send<QList<PlatformAdminAccount>>(
        ApiRequest::cachedGet(QStringLiteral("/api/platform/admins")), ctx, std::move(cb),
        [](const ApiAnswer &a) { return endpoint::strictList<PlatformAdminAccount>(a.expect(200), "items"); });
}

CallHandle TeamApi::fetchPlatformTotals(QObject *ctx, Callback<PlatformTotals> cb) {
    // Only the "totals" object of the overview answer is read, and it has to be there.
    return m_api.send<PlatformTotals>(
        ApiRequest::cachedGet(QStringLiteral("/api/platform/overview")), ctx, std::move(cb),
        [](const ApiAnswer &a) { return PlatformTotals::fromJson(a.expect(200).requiredObject("totals")); });
}

// The page size is fixed at 100, so callers move on by raising the offset in steps of 100: 0, 100
// and 200 give the first three pages.
CallHandle TeamApi::listAuditLogs(const AuditLogFilter &f, QObject *ctx, Callback<AuditLogPage> cb) {
    // Each page and filter is its own cache entry, since the query is part of the key.
    ApiQuery query{{QStringLiteral("limit"), QStringLiteral("100")},
                   {QStringLiteral("offset"), QString::number(f.offset)}};
    if (f.action && !f.action->isEmpty())
        query.append({QStringLiteral("action"), *f.action});
    if (f.search) {
        // The trimmed text is both tested and sent: " login " searches for "login", and a search
        // of blanks adds no parameter, which gives the same query, and so the same cache entry, as
        // no search.
        if (const QString search = f.search->trimmed(); !search.isEmpty())
            query.append({QStringLiteral("search"), search});
    }
    // The two ends are independent: with only one set, the period stays open on the other side.
    if (f.from)
        query.append({QStringLiteral("from"), dayText(*f.from)});
    if (f.to)
        query.append({QStringLiteral("to"), dayText(*f.to)});
    return m_api.send<AuditLogPage>(ApiRequest::cachedGet(QStringLiteral("/api/audit-logs"), query), ctx, std::move(cb),
                                    [](const ApiAnswer &a) { return AuditLogPage::fromJson(a.expect(200)); });
}

CallHandle TeamApi::listAuditLogActions(QObject *ctx, Callback<QStringList> cb) {
    return m_api.send<QStringList>(ApiRequest::cachedGet(QStringLiteral("/api/audit-logs/actions")), ctx, std::move(cb),
                                   [](const ApiAnswer &a) {
                                       const auto items = a.expect(200).arrayOpt("items");
                                       // An answer without "items" is an error here, not an empty
                                       // list. fail has to leave by throwing, because the loop
                                       // below dereferences items.
                                       if (!items)
                                           JsonReader::fail("items", "a list");
                                       QStringList actions;
                                       for (const JsonValue &item : *items)
                                           actions.append(item.toText()); // throws unless a text
                                       return actions;
                                   });
}
