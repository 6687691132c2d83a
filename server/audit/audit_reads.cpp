// What a super administrator reads of the whole platform: the audit log with
// its filters and action codes, the platform's totals and its admin accounts.

#include "audit/audit_trail.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/json_text.h"
#include "core/query_terms.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <map>

namespace standin {

namespace {

constexpr qint64 kAuditPageMax = 100;

// A query value that must be a whole number of at least `least`, or absent.
std::optional<qint64> wholeQuery(const ApiRequest &rq, const char *key, qint64 least) {
    if (!rq.hasQuery(key))
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^\\d{1,15}$"));
    const QString text = rq.query(key).trimmed();
    if (!digits.match(text).hasMatch() || text.toLongLong() < least)
        JsonBody::invalid(QString::fromLatin1(key));
    return text.toLongLong();
}

// LIKE's own characters in the user's text match themselves.
QString likeLiteral(const QString &text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

struct AuditFilter {
    QString where; // " AND ..." conditions
    QVariantList params;
    QJsonObject asContext; // the filters as the viewing is recorded
};

AuditFilter auditFilterOf(const ApiRequest &rq) {
    AuditFilter f;
    const QString action = rq.formQuery("action");
    if (!action.isEmpty()) {
        f.where += QStringLiteral(" AND action = ?");
        f.params << action;
        f.asContext.insert(QStringLiteral("action"), action);
    }
    const auto from = queryDay(rq.query("from"), QStringLiteral("from"));
    const auto to = queryDay(rq.query("to"), QStringLiteral("to"));
    // Whole days of the server's own zone: the stand-in runs beside the app,
    // so the days mean the calendar days the user picked.
    const DayWindow w = dayWindow(from, to, rq.ctx().options().timeZone);
    if (!w.fromUtc.isEmpty()) {
        f.where += QStringLiteral(" AND created_at >= ?");
        f.params << w.fromUtc;
        f.asContext.insert(QStringLiteral("from"), from->toString(Qt::ISODate));
    }
    if (!w.toUtc.isEmpty()) {
        f.where += QStringLiteral(" AND created_at < ?");
        f.params << w.toUtc;
        f.asContext.insert(QStringLiteral("to"), to->toString(Qt::ISODate));
    }
    const QString search = rq.formQuery("search").trimmed().left(200);
    if (!search.isEmpty()) {
        f.where += QStringLiteral(" AND search_text LIKE ? ESCAPE '\\'");
        f.params << QStringLiteral("%") + likeLiteral(fold(search)) + QStringLiteral("%");
        f.asContext.insert(QStringLiteral("search"), search);
    }
    return f;
}

void writeOptionalInteger(JsonText &out, const DbCursor &row, int column) {
    if (row.isNull(column))
        out.null();
    else
        out.integer(row.integer(column));
}

void writeOptionalText(JsonText &out, const DbCursor &row, int column) {
    if (row.isNull(column))
        out.null();
    else
        out.utf8(row.utf8(column));
}

void listAuditLogs(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 limit = std::min(wholeQuery(rq, "limit", 1).value_or(kAuditPageMax), kAuditPageMax);
    const qint64 offset = wholeQuery(rq, "offset", 0).value_or(0);
    const AuditFilter f = auditFilterOf(rq);

    JsonText out(64 * 1024);
    db.transaction([&] {
        const qint64 total =
            f.where.isEmpty() ? db.scalar("SELECT rows FROM audit_log_size")
                              : db.scalar("SELECT COUNT(*) FROM audit_log WHERE 1 = 1" + f.where.toStdString(), f.params);
        out.beginObject();
        out.key("items").beginArray();
        QVariantList params = f.params;
        params << limit << offset;
        db.each("SELECT action, context, created_at, entity_id, entity_type, id, ip_address, book_id, book_name, "
                "user_email, user_id, user_name FROM audit_log WHERE 1 = 1" +
                    f.where.toStdString() + " ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?",
                params, [&](const DbCursor &row) {
                    out.beginObject();
                    out.key("action").utf8(row.utf8(0));
                    out.key("context");
                    if (row.isNull(1))
                        out.null();
                    else
                        out.value(QJsonDocument::fromJson(QByteArray(row.utf8(1).data(), qsizetype(row.utf8(1).size())))
                                      .object());
                    out.key("createdAt").utf8(row.utf8(2));
                    out.key("entityId");
                    writeOptionalInteger(out, row, 3);
                    out.key("entityType");
                    writeOptionalText(out, row, 4);
                    out.key("id").integer(row.integer(5));
                    out.key("ipAddress");
                    writeOptionalText(out, row, 6);
                    out.key("issueToTrackId");
                    writeOptionalInteger(out, row, 7);
                    out.key("issueToTrackName");
                    writeOptionalText(out, row, 8);
                    out.key("userEmail");
                    writeOptionalText(out, row, 9);
                    out.key("userId");
                    writeOptionalInteger(out, row, 10);
                    out.key("userName");
                    writeOptionalText(out, row, 11);
                    out.endObject();
                });
        out.endArray();
        out.key("limit").integer(limit);
        out.key("offset").integer(offset);
        out.key("total").integer(total);
        out.endObject();
        // Looking at the log is on the log too, once per look (its first page).
        if (offset == 0)
            audit::record(rq, {.action = "audit_log.viewed", .context = f.asContext, .bookId = 0});
    });
    rp.jsonText(std::move(out));
}

void listAuditLogActions(ApiRequest &rq, ApiReply &rp) {
    QJsonArray items;
    // Hops from one code to the next along the action index, so a log of a
    // million rows costs a few look-ups per code rather than a pass over all.
    rq.ctx().db().each("WITH RECURSIVE codes(action) AS (SELECT MIN(action) FROM audit_log UNION ALL "
                       "SELECT (SELECT MIN(action) FROM audit_log WHERE action > codes.action) FROM codes "
                       "WHERE codes.action IS NOT NULL) SELECT action FROM codes WHERE action IS NOT NULL",
                       {}, [&](const DbCursor &row) { items.append(row.text(0)); });
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void platformOverview(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    QJsonObject totals;
    db.transaction([&] {
        totals = QJsonObject{
            {QStringLiteral("activities"), db.scalar("SELECT COUNT(*) FROM issues_to_track")},
            {QStringLiteral("userAccounts"), db.scalar("SELECT COUNT(*) FROM users")},
            {QStringLiteral("memberships"), db.scalar("SELECT COUNT(*) FROM memberships")},
            {QStringLiteral("adminAccounts"),
             db.scalar("SELECT COUNT(DISTINCT user_id) FROM memberships WHERE is_admin = 1")},
        };
    });
    rp.json(QJsonObject{{QStringLiteral("totals"), totals}});
}

void platformAdmins(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    QJsonArray items;
    db.transaction([&] {
        std::map<qint64, QJsonArray> booksOf;
        for (const DbRow &b : db.query(
                 "SELECT m.user_id, b.id, b.name, b.kind, b.theme_color, b.currency, b.business_name, "
                 "(SELECT COUNT(*) FROM memberships x WHERE x.issue_to_track_id = b.id) AS member_count "
                 "FROM memberships m JOIN issues_to_track b ON b.id = m.issue_to_track_id "
                 "WHERE m.is_admin = 1 ORDER BY m.user_id, b.id"))
            booksOf[b.integer("user_id")].append(QJsonObject{
                {QStringLiteral("id"), b.integer("id")},
                {QStringLiteral("name"), b.text("name")},
                {QStringLiteral("kind"), b.text("kind")},
                {QStringLiteral("themeColor"), b.text("theme_color")},
                {QStringLiteral("currency"), b.text("currency")},
                {QStringLiteral("businessName"), b.textOrNull("business_name")},
                {QStringLiteral("memberCount"), b.integer("member_count")},
            });
        for (const DbRow &u : db.query("SELECT u.id, u.email, u.first_name, u.last_name, u.created_at FROM users u "
                                       "WHERE EXISTS (SELECT 1 FROM memberships m WHERE m.user_id = u.id AND m.is_admin = 1) "
                                       "ORDER BY u.created_at DESC, u.id DESC")) {
            const QString name =
                (u.text("first_name").trimmed() + QLatin1Char(' ') + u.text("last_name").trimmed()).trimmed();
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

TARVIK_SERVER_AREA(audit_reads) {
    ApiRouter &r = area.routes();
    r.get("/api/audit-logs", Access::SuperAdmin, listAuditLogs);
    r.get("/api/audit-logs/actions", Access::SuperAdmin, listAuditLogActions);
    r.get("/api/platform/overview", Access::SuperAdmin, platformOverview);
    r.get("/api/platform/admins", Access::SuperAdmin, platformAdmins);
}

} // namespace standin
