/*
 * Picks the icon and the two colours of an audit action by the prefix of its name. The table is
 * built anew for each lookup, and an action that matches no row gets a neutral grey entry.
 */
#include "ui/audit_palette.h"

#include "ui/theme.h"

#include <QList>

namespace {

// The prefix keeps its final dot, so "member.added" matches "member." while "membership.added"
// does not.
struct AuditFamily {
    const char *prefix;
    const char *icon;
    QColor foreground;
    QColor background;
};

// Read on every call: the palette's own families follow a switch of book.
QList<AuditFamily> auditFamilies() {
    const QColor grey = themeColor(ColorRole::Muted);
    const QColor greyTint = themeColor(ColorRole::FieldFill);
    const QColor red = themeColor(ColorRole::Danger);
    const QColor redTint = themeColor(ColorRole::DangerTint);
    // No prefix here begins another, so the order of the rows does not affect the result.
    return {
        {"auth.", "login", AppColors::indigo(), AppColors::brandTint()},
        {"transaction.", "receipt_long", QColor(0x2563EB), QColor(0xE0EAF8)},
        {"member.", "groups", QColor(0x7C3AED), QColor(0xEDE5FF)},
        {"category.", "category", QColor(0xF59E0B), QColor(0xFEF3CD)},
        {"activity.", "track_changes", AppColors::indigo(), AppColors::brandTint()},
        {"profile.", "person", QColor(0x0EA5E9), QColor(0xE0F2FE)},
        {"account.", "delete_forever", red, redTint},
        {"report.", "picture_as_pdf", red, redTint},
        {"audit_log.", "visibility", grey, greyTint},
    };
}

} // namespace

AuditPalette auditPaletteFor(const QString &action) {
    for (const AuditFamily &f : auditFamilies())
        if (action.startsWith(QLatin1String(f.prefix)))
            return {QString::fromLatin1(f.icon), f.foreground, f.background};
    // An empty action ends here too, as does one in other letter case, since the match is
    // case-sensitive.
    return {QStringLiteral("circle_notifications"), themeColor(ColorRole::Muted), themeColor(ColorRole::FieldFill)};
}
