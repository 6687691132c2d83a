#include "screens/books/issue_to_track_delete_sheet.h"

#include "l10n/locale_controller.h"
#include "ui/navigator.h"

#include <QVBoxLayout>

namespace {
// The sheet's result travels as a map of the server's keys.
QVariantMap countsMap(const DeletedCounts &c) {
    return {{QStringLiteral("transactions"), c.transactions}, {QStringLiteral("sales"), c.sales},
            {QStringLiteral("tickets"), c.tickets}, {QStringLiteral("files"), c.files}};
}

std::optional<DeletedCounts> countsFrom(const QVariant &result) {
    if (result.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = result.toMap();
    return DeletedCounts{m.value(QStringLiteral("transactions")).toLongLong(), m.value(QStringLiteral("sales")).toLongLong(),
                         m.value(QStringLiteral("tickets")).toLongLong(), m.value(QStringLiteral("files")).toLongLong()};
}
}  // namespace

IssueToTrackDeleteSheet::IssueToTrackDeleteSheet(const QString &name, QWidget *parent) : QWidget(parent), m_name(name) {
    setObjectName(QStringLiteral("deleteBookSheet"));
    new QVBoxLayout(this);
}

void IssueToTrackDeleteSheet::show(QWidget *from, const QString &name, QObject *context,
                                   std::function<void(std::optional<DeletedCounts>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    options.dismissible = false;
    navigator->showSheet(new IssueToTrackDeleteSheet(name), context,
                         [done = std::move(done)](const QVariant &result) {
                             if (done)
                                 done(countsFrom(result));
                         },
                         options);
}

void IssueToTrackDeleteSheet::confirmDelete(QWidget *settingsScreen, const QString &name) {
    show(settingsScreen, name, settingsScreen, [](std::optional<DeletedCounts>) {});
}

QString IssueToTrackDeleteSheet::summaryText(const DeletedCounts &counts) {
    return tr2(QStringLiteral("Eliminado: %1 movimientos y %2 tickets."), QStringLiteral("Deleted: %1 movements and %2 tickets."))
        .arg(counts.transactions)
        .arg(counts.tickets);
}
