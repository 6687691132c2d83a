#pragma once

#include "models/debts.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TextField;

// More time: 1, 2, 3, 7 or 15 days, another number of days, or a date
// (-1). Closes with the number, or nothing; a typed count it does not take is
// refused under its field, the typing kept.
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
