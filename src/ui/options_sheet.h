#pragma once

#include "ui/theme.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

struct SheetOption {
    QString iconName;
    QString title;
    QString subtitle;
    QString objectName;
    bool danger = false; // drawn in red (sign out, delete)
    bool chevron = false;
    // The icon's colour on its pale companion; the brand's when unset. A
    // danger row is red whatever this says.
    std::optional<ColorRole> tone = std::nullopt;
    // A thin line above the row, closing the group before it.
    bool lineAbove = false;
    // A caption above the row that starts a group of its own ("PRICE LIST").
    QString group = {};
};

// A menu with a small heading and one row per option (in groups under their
// captions when the options name them); the picked option's
// index goes to done, -1 when it is dismissed. from is the control that opened
// it, which it drops down from on a wide window.
class OptionsSheet : public QWidget {
    Q_OBJECT
public:
    static void pick(QWidget *from, const QString &heading, const QList<SheetOption> &options, QObject *context,
                     std::function<void(int index)> done);

private:
    OptionsSheet(const QString &heading, const QList<SheetOption> &options);
};
