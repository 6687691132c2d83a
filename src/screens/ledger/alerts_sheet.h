#pragma once

#include "models/ledger.h"

#include <QList>
#include <QWidget>

#include <functional>

// What waits on the user in the active book, one row per kind of work; a row
// leads to the screen where that work is done.
class AlertsSheet : public QWidget {
    Q_OBJECT
public:
    // done gets the tapped row's alert kind, or "" when dismissed.
    static void show(QWidget *from, const QList<Alert> &alerts, QObject *context,
                     std::function<void(const QString &kind)> done);
    explicit AlertsSheet(const QList<Alert> &alerts, QWidget *parent = nullptr);

    // "1 order waiting for an answer" / "4 products out of stock"; an unknown
    // kind is its own title.
    static QString titleFor(const Alert &alert);
    static QString iconFor(const QString &kind);
};
