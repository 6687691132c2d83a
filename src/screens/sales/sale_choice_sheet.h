#pragma once

#include "ui/theme.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// One tile of the counter's choice sheets: a unit or a pack, or one variant.
struct SaleChoice {
    QString title;
    QString subtitle;
    ColorRole subtitleRole = ColorRole::Muted;
    bool enabled = true;
    QString objectName;
};

// The counter's short question before a line is added: the product's name in
// bold, an optional grey question, and one tile per choice; a disabled tile is
// drawn faint and takes no clicks. Closes with the clicked tile's index, or -1.
class SaleChoiceSheet : public QWidget {
    Q_OBJECT
public:
    SaleChoiceSheet(const QString &title, const QString &question, const QList<SaleChoice> &choices,
                    QWidget *parent = nullptr);

    static void ask(QWidget *from, const QString &title, const QString &question, const QList<SaleChoice> &choices,
                    QObject *context, std::function<void(int index)> done);
};
