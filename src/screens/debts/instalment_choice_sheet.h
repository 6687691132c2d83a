#pragma once

#include "models/debts.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// One instalment's choices: pay it ("one"), pay every instalment up to it
// ("ahead") when an earlier one comes first, or give it more time ("time")
// when it is due by the book's wall clock (bookNow). Closes with the choice,
// or nothing.
class InstalmentChoiceSheet : public QWidget {
    Q_OBJECT
public:
    InstalmentChoiceSheet(const Debt &debt, const DebtInstalment &instalment, const QString &bookCurrency,
                          const QDateTime &bookNow, QWidget *parent = nullptr);

    static void ask(QWidget *from, const Debt &debt, const DebtInstalment &instalment, const QString &bookCurrency,
                    const QDateTime &bookNow, QObject *context, std::function<void(std::optional<QString> choice)> done);

    // The tapped instalment comes first when the next unpaid one is not before it.
    static bool isFirst(const Debt &debt, const DebtInstalment &instalment);

private:
    void addChoice(const QString &icon, const QString &title, const QString &value, const QString &amount,
                   const QString &note, bool primary, ColorRole role);
};
