#pragma once

#include "api/result.h"
#include "models/team.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class ApiService;
class QObject;

// Only the given values are sent; an empty password is not.
struct MemberChanges {
    std::optional<QString> email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> password;
};

struct AuditLogFilter {
    qint64 offset = 0;
    std::optional<QString> action;
    std::optional<QString> search;
    std::optional<QDate> from;
    std::optional<QDate> to;
};

// The calls on the book's team, and the platform console and activity log of
// super administrators. Book-scoped: every call carries the session headers
// and the server answers for the active book. Reads marked "cached" answer
// from the answer cache when the network fails.
class TeamApi {
public:
    explicit TeamApi(ApiService &api) : m_api(api) {}

    // Team of the active book
    CallHandle listMembers(QObject *ctx, Callback<QList<Member>> cb); // cached
    // The same, `first` shown the first members of a long team (those who
    // joined first) before the whole is in (ApiService::sendList).
    CallHandle listMembers(QObject *ctx, std::function<void(QList<Member>)> first, Callback<QList<Member>> cb); // cached
    // An empty password when the address already has an account.
    CallHandle createMember(const QString &email, const QString &password, const QString &firstName,
                            const QString &lastName, bool makeAdmin, QObject *ctx, Callback<Member> cb);
    CallHandle importMember(qint64 userId, bool makeAdmin, QObject *ctx, Callback<Member> cb);
    CallHandle updateMember(qint64 id, const MemberChanges &changes, QObject *ctx, Callback<Member> cb);
    CallHandle deleteMember(qint64 id, QObject *ctx, Callback<void> cb);
    CallHandle listKnownPeople(QObject *ctx, Callback<QList<KnownPerson>> cb); // cached
    // Platform console and activity log (super administrators)
    CallHandle fetchPlatformAdmins(QObject *ctx, Callback<QList<PlatformAdminAccount>> cb);          // cached
    CallHandle fetchPlatformTotals(QObject *ctx, Callback<PlatformTotals> cb);                       // cached
    CallHandle listAuditLogs(const AuditLogFilter &filter, QObject *ctx, Callback<AuditLogPage> cb); // cached
    CallHandle listAuditLogActions(QObject *ctx, Callback<QStringList> cb);                          // cached

private:
    ApiService &m_api;
};
