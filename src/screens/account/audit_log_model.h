#pragma once

#include "api/team_api.h"
#include "models/team.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The audit log's filters and the texts of its rows, apart from the widgets
// that show them.

// The four filters, in the order their chips show.
enum class AuditFilterKind { Action, Search, From, To };

struct AuditFilters {
    std::optional<QString> action; // one action code
    std::optional<QString> search;
    std::optional<QDate> from;
    std::optional<QDate> to;

    bool isEmpty() const { return !action && !search && !from && !to; }
    // A copy with the one filter cleared.
    AuditFilters without(AuditFilterKind kind) const;
    // The request for the page that starts at offset.
    AuditLogFilter request(qint64 offset) const;
    // One text per set filter, in chip order, with the filter it clears.
    QList<std::pair<AuditFilterKind, QString>> chips() const;

    friend bool operator==(const AuditFilters &, const AuditFilters &) = default;
};

namespace audit_log {

// "yyyy-MM-dd".
QString dayText(const QDate &day);
// The instant on the local wall clock, "yyyy-MM-dd HH:mm".
QString instantText(const QDateTime &instant);
// Who acted: "name  ·  e-mail" (nothing after the dot without an e-mail),
// else the e-mail, else "—".
QString actorText(const AuditLogEntry &entry);
// A debt action's one line (party, amount, what is still owed, the cash
// movements removed, the new day), in the active book's currency; empty
// for any other entry or when nothing is left to say.
QString debtSummary(const AuditLogEntry &entry);
// The context as JSON indented by two blanks per level; empty for an
// absent or empty context.
QString contextText(const std::optional<QJsonObject> &context);
// The count line: "Showing 20 of 340" once something is loaded, else "340 entries".
QString countText(int loaded, qint64 total);

} // namespace audit_log
