/*
 * Turns filters into requests and chip texts, and log entries into the strings the cards show,
 * without touching a widget. AuditFilters works on values: without() and request() return new
 * objects and leave the original alone. The audit_log functions keep no state and answer missing
 * data with an empty text, a dash or a zero instead of failing. Texts passed through tr2 depend on
 * the language at the time of the call, so they have to be built again after a switch.
 */
#include "screens/account/audit_log_model.h"

#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

#include <QJsonDocument>
#include <QRegularExpression>

AuditFilters AuditFilters::without(AuditFilterKind kind) const {
    AuditFilters f = *this;
    switch (kind) {
    case AuditFilterKind::Action: f.action.reset(); break;
    case AuditFilterKind::Search: f.search.reset(); break;
    case AuditFilterKind::From: f.from.reset(); break;
    case AuditFilterKind::To: f.to.reset(); break;
    }
    return f;
}

// Copies the four filters as they are, unset ones included; other fields of the request keep their
// defaults.
AuditLogFilter AuditFilters::request(qint64 offset) const {
    AuditLogFilter r;
    r.offset = offset;
    r.action = action;
    r.search = search;
    r.from = from;
    r.to = to;
    return r;
}

// The order of the checks is the order of the chips, and the length of the result doubles as the
// number of set filters. With an action and a first day set, it returns two pairs, Action then
// From.
QList<std::pair<AuditFilterKind, QString>> AuditFilters::chips() const {
    QList<std::pair<AuditFilterKind, QString>> out;
    if (action)
        out.append({AuditFilterKind::Action, tr2("Acción: %1", "Action: %1").arg(*action)});
    if (search)
        out.append({AuditFilterKind::Search, QStringLiteral("\"%1\"").arg(*search)});
    if (from)
        out.append({AuditFilterKind::From, tr2("Desde: %1", "From: %1").arg(audit_log::dayText(*from))});
    if (to)
        out.append({AuditFilterKind::To, tr2("Hasta: %1", "To: %1").arg(audit_log::dayText(*to))});
    return out;
}

namespace audit_log {

namespace {

// A context value as a number: its text form read as a decimal, so a JSON
// number and a numeric text both count; 0 when absent or unreadable.
double auditNumber(const QJsonObject &context, const QString &key) {
    const QJsonValue v = context.value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return 0;
}

QString auditStillOwedText(const QJsonObject &context) {
    return tr2("falta", "still owed") + u' ' + money(auditNumber(context, QStringLiteral("outstanding")));
}

} // namespace

QString dayText(const QDate &day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// The log spans every book and its days are the server's, the computer's own
// (the stand-in runs beside the app): its times are on the computer's clock.
QString instantText(const QDateTime &instant) {
    return instant.isValid() ? instant.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QString actorText(const AuditLogEntry &entry) {
    const QString email = entry.userEmail.value_or(QString());
    // Trimmed before the test, so a name of blanks falls through to the e-mail.
    const QString name = entry.userName.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name + QStringLiteral("  ·  ") + email;
    return email.isEmpty() ? QStringLiteral("—") : email;
}

// Collects the parts that apply to the action and joins them at the end, so no separator is left
// hanging. A "debt.deleted" entry with party "Ana", totalDue 50, movementsRemoved 2 and
// outstanding 20 gives the name, the amount 50, "2 cash movements removed" and 20 as still owed.
QString debtSummary(const AuditLogEntry &entry) {
    if (!entry.context || !entry.action.startsWith(QLatin1String("debt.")))
        return {};
    const QJsonObject &c = *entry.context;
    const QString &action = entry.action;
    QStringList parts;
    const QString party = c.value(QStringLiteral("party")).toString().trimmed();
    if (!party.isEmpty())
        parts << party;
    if (action == u"debt.created" || action == u"debt.paid")
        parts << money(auditNumber(c, QStringLiteral("amount")));
    else if (action == u"debt.deleted")
        parts << money(auditNumber(c, c.contains(QStringLiteral("totalDue")) ? QStringLiteral("totalDue")
                                                                              : QStringLiteral("amount")));
    // Added for a payment even at zero, which tells the reader that the debt is settled; a
    // deletion mentions the rest just when it is above zero.
    if (action == u"debt.paid")
        parts << auditStillOwedText(c);
    if (action == u"debt.deleted") {
        const QJsonValue moved = c.value(QStringLiteral("movementsRemoved"));
        const double n = moved.toDouble();
        // Accepts whole positive JSON numbers alone: 2.5 becomes 2 when cast and no longer
        // matches, and a missing value or a text fails isDouble().
        if (moved.isDouble() && n == double(qint64(n)) && n > 0)
            parts << AppLocalizations::current().plural(
                qint64(n), tr2("1 movimiento de caja borrado", "1 cash movement removed"),
                tr2("%1 movimientos de caja borrados", "%1 cash movements removed").arg(qint64(n)));
        if (c.contains(QStringLiteral("outstanding")) && auditNumber(c, QStringLiteral("outstanding")) > 0)
            parts << auditStillOwedText(c);
    }
    // The day is passed on as the server wrote it, not parsed or reformatted.
    if (action == u"debt.extended" && c.value(QStringLiteral("until")).isString())
        parts << c.value(QStringLiteral("until")).toString();
    return parts.join(QStringLiteral(" · "));
}

QString contextText(const std::optional<QJsonObject> &context) {
    if (!context || context->isEmpty())
        return {};
    // Qt indents by four blanks a level; the log reads better at two.
    const QString indented = QString::fromUtf8(QJsonDocument(*context).toJson(QJsonDocument::Indented)).trimmed();
    // Splitting at line breaks is harmless to the values, because JSON writes a break inside a
    // string as an escape.
    QStringList lines = indented.split(u'\n');
    for (QString &line : lines) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == u' ')
            ++blanks;
        // Halves the leading blanks alone, so 8 at the second level become 4 and blanks within a
        // value stay.
        line.remove(0, blanks / 2);
    }
    return lines.join(u'\n');
}

QString countText(int loaded, qint64 total) {
    // Before the first page arrives loaded is 0, and the short form avoids "Showing 0 of 0".
    if (loaded > 0)
        return tr2("Mostrando %1 de %2", "Showing %1 of %2").arg(loaded).arg(total);
    return tr2("%1 registros", "%1 entries").arg(total);
}

} // namespace audit_log
