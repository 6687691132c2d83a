#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One member of the active book's team.
struct Member {
    qint64 id = 0; // the user's id; equal to the session's for the signed-in user
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool isAdmin = false;

    static Member fromJson(const JsonReader &r);

    // "First Last" without stray spaces; none when both names are blank.
    std::optional<QString> displayName() const;

    friend bool operator==(const Member &, const Member &) = default;
};

// Someone the user already shares another book with, offered when adding members.
struct KnownPerson {
    qint64 id = 0;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;

    static KnownPerson fromJson(const JsonReader &r);

    // "First Last" without stray spaces; none when both names are blank.
    std::optional<QString> displayName() const;

    friend bool operator==(const KnownPerson &, const KnownPerson &) = default;
};

// A book administered by a platform admin account.
struct PlatformAdminActivity {
    qint64 id = 0;
    QString name;
    QString kind = QStringLiteral("personal");
    QString themeColor;
    QString currency = QStringLiteral("PEN");
    std::optional<QString> businessName;
    qint64 memberCount = 0;

    static PlatformAdminActivity fromJson(const JsonReader &r);

    bool isCompany() const { return kind == u"company"; }

    friend bool operator==(const PlatformAdminActivity &, const PlatformAdminActivity &) = default;
};

// A user account that administers at least one book, for the platform console.
struct PlatformAdminAccount {
    qint64 id = 0;
    QString email;
    std::optional<QString> name;
    std::optional<QDateTime> createdAt;
    QList<PlatformAdminActivity> activities;

    static PlatformAdminAccount fromJson(const JsonReader &r);

    qint64 memberCount() const;

    friend bool operator==(const PlatformAdminAccount &, const PlatformAdminAccount &) = default;
};

// Platform-wide counts.
struct PlatformTotals {
    qint64 activities = 0;
    qint64 userAccounts = 0;
    qint64 memberships = 0;
    qint64 adminAccounts = 0; // shown as the count of customers

    static PlatformTotals fromJson(const JsonReader &r);

    friend bool operator==(const PlatformTotals &, const PlatformTotals &) = default;
};

// One line of the activity log. `action` is "group.verb", such as "debt.paid".
struct AuditLogEntry {
    qint64 id = 0;
    std::optional<QString> userEmail;
    std::optional<QString> userName;
    std::optional<QString> issueToTrackName;
    QString action;
    std::optional<QJsonObject> context; // keys depend on the action
    std::optional<QString> ipAddress;
    QDateTime createdAt; // in the zone the server wrote

    static AuditLogEntry fromJson(const JsonReader &r);

    friend bool operator==(const AuditLogEntry &, const AuditLogEntry &) = default;
};

// One page of the activity log.
struct AuditLogPage {
    QList<AuditLogEntry> items;
    qint64 total = 0; // matches in all; the page's own count when not given

    static AuditLogPage fromJson(const JsonReader &r);

    friend bool operator==(const AuditLogPage &, const AuditLogPage &) = default;
};
