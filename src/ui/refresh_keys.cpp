/*
 * Ties two key combinations to one callback; the shortcuts are children of the page and are
 * deleted with it.
 */
#include "ui/refresh_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void addRefreshKeys(QWidget *page, std::function<void()> refresh) {
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(keys, page);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, page, refresh);
    }
}
