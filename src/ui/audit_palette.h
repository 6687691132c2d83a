#pragma once

#include <QColor>
#include <QString>

// The look of one family of the audit log's actions: an icon and its colour
// on a square of a lighter colour. The families' colours are fixed, apart
// from sign-in and books, which take the active palette's.
struct AuditPalette {
    QString icon;
    QColor foreground;
    QColor background;
};

// The first family whose prefix the action code starts with ("auth.",
// "transaction.", "member.", "category.", "activity.", "profile.",
// "account.", "report.", "audit_log."), case counting; the grey default for
// any other code, the debts' included.
AuditPalette auditPaletteFor(const QString &action);
