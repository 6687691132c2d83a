#pragma once

#include "models/debts.h"
#include "ui/theme.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TextField;
class TickBox;

// The small sheets and the dialog that the debt sheet's actions ask through.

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

// More time: 1, 2, 3, 7 or 15 days, another number of days, or a date
// (-1). Closes with the number, or nothing.
class GiveTimeSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPickDate = -1;

    explicit GiveTimeSheet(const std::optional<DebtInstalment> &instalment, QWidget *parent = nullptr);

    static void ask(QWidget *from, const std::optional<DebtInstalment> &instalment, QObject *context,
                    std::function<void(std::optional<int> days)> done);

    // A typed count, trimmed, as a whole number from 1 to 365; nothing otherwise.
    static std::optional<int> readDays(const QString &text);

private:
    void submitTyped();

    TextField *m_days;
};

// Writing a debt off: the question and, for a debt with a contact, whether
// to give that contact no more credit (ticked at first).
struct WriteOffAnswer {
    bool blockCredit = false;
};

class WriteOffDialog : public QWidget {
    Q_OBJECT
public:
    WriteOffDialog(const QString &partyName, bool withContact, QWidget *parent = nullptr);

    // done gets the answer on "Write it off", nothing on Cancel or dismissal.
    static void ask(QWidget *from, const QString &partyName, bool withContact, QObject *context,
                    std::function<void(std::optional<WriteOffAnswer>)> done);

private:
    TickBox *m_block = nullptr;
};
