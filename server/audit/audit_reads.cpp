// What a super administrator reads of the audit log: its pages with their
// filters, and its action codes. The platform's totals and admin accounts are
// the books area's (books/platform.cpp).

#include "audit/audit_trail.h"

#include "audit/audit_store.h"
#include "core/api_router.h"
#include "core/db.h"
#include "core/json_text.h"
#include "core/query_terms.h"

#include <QJsonArray>
#include <QRegularExpression>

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

void listAuditLogs(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 limit = std::min(wholeQuery(rq, "limit", 1).value_or(kAuditPageMax), kAuditPageMax);
    const qint64 offset = wholeQuery(rq, "offset", 0).value_or(0);
    const AuditFilter f = auditFilterOf(rq);

    JsonText out(64 * 1024);
    db.transaction([&] {
        const qint64 total = audit::logRowCount(db, f.where, f.params);
        out.beginObject();
        out.key("items").beginArray();
        QVariantList params = f.params;
        params << limit << offset;
        audit::eachLogRow(db, f.where, params, [&](const DbCursor &row) {
            out.beginObject();
            out.key("action").utf8(row.utf8(0));
            out.key("context");
            if (row.isNull(1))
                out.null();
            else
                out.value(QJsonDocument::fromJson(QByteArray(row.utf8(1).data(), qsizetype(row.utf8(1).size()))).object());
            out.key("createdAt").utf8(row.utf8(2));
            out.key("entityId");
            writeIntegerOrNull(out, row, 3);
            out.key("entityType");
            writeTextOrNull(out, row, 4);
            out.key("id").integer(row.integer(5));
            out.key("ipAddress");
            writeTextOrNull(out, row, 6);
            out.key("issueToTrackId");
            writeIntegerOrNull(out, row, 7);
            out.key("issueToTrackName");
            writeTextOrNull(out, row, 8);
            out.key("userEmail");
            writeTextOrNull(out, row, 9);
            out.key("userId");
            writeIntegerOrNull(out, row, 10);
            out.key("userName");
            writeTextOrNull(out, row, 11);
            out.endObject();
        });
        out.endArray();
        out.key("limit").integer(limit);
        out.key("offset").integer(offset);
        out.key("total").integer(total);
        out.endObject();
        // Looking at the log is on the log too, once per look (its first page).
        if (offset == 0)
            audit::writeEvent(rq, {.action = "audit_log.viewed", .context = f.asContext, .bookId = 0});
    });
    rp.jsonText(std::move(out));
}

void listAuditLogActions(ApiRequest &rq, ApiReply &rp) {
    QJsonArray items;
    audit::eachActionCode(rq.ctx().db(), [&](const QString &code) { items.append(code); });
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

} // namespace

TARVIK_SERVER_AREA(audit_reads) {
    ApiRouter &r = area.routes();
    r.get("/api/audit-logs", Access::SuperAdmin, listAuditLogs);
    r.get("/api/audit-logs/actions", Access::SuperAdmin, listAuditLogActions);
}

} // namespace standin
