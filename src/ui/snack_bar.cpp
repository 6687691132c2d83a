#include "ui/snack_bar.h"

#include "ui/toast.h"

void SnackBar::show(QWidget *context, const QString &message, int durationMs) {
    QWidget *host = Toast::hostFor(context);
    if (!host)
        return;
    for (Toast *old : host->findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old->placement() == Toast::Placement::Bottom)
            old->leave();
    }
    new Toast(message, false, durationMs, Toast::Placement::Bottom, host);
}
