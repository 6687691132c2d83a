/*
 * Shows messages as bottom-placed toasts on the host that Toast::hostFor() finds for a widget;
 * without a host nothing happens.
 */
#include "ui/snack_bar.h"

#include "ui/toast.h"

#include <QPointer>

void SnackBar::show(QWidget *context, const QString &message, int durationMs) {
    QWidget *host = Toast::hostFor(context);
    if (!host)
        return;
    // Only the host's own bottom toasts are told to leave; those placed elsewhere stay.
    for (Toast *old : host->findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old->placement() == Toast::Placement::Bottom)
            old->leave();
    }
    new Toast(message, false, durationMs, Toast::Placement::Bottom, host);
}

void SnackBar::showNext(QWidget *context, const QString &message, int durationMs) {
    QWidget *host = Toast::hostFor(context);
    if (!host)
        return;
    Toast *showing = nullptr;
    for (Toast *t : host->findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly)) {
        // A bar already on its way out does not count as showing, so the new message need not wait
        // for it.
        if (t->placement() == Toast::Placement::Bottom && !t->isLeaving())
            showing = t;
    }
    if (!showing)
        return show(context, message, durationMs);
    // Queued: the bar is gone from the screen, and a context closed meanwhile hears nothing.
    QObject::connect(
        showing, &QObject::destroyed, context,
        [context = QPointer<QWidget>(context), message, durationMs] {
            if (context)
                show(context, message, durationMs);
        },
        Qt::QueuedConnection);
}
