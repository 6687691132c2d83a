#pragma once

#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class Button;
class QAbstractButton;

// The hour sheet: the 24 hours six to a row, each with its 12-hour reading,
// on the hour or the half hour as the ":00" / ":30" chips say. Closes with
// the picked time.
class HourSheet : public QWidget {
    Q_OBJECT
public:
    HourSheet(const QString &title, const std::optional<QTime> &value, const std::optional<QTime> &after,
              QWidget *parent = nullptr);

    static void pick(QWidget *from, const QString &title, const std::optional<QTime> &value,
                     const std::optional<QTime> &after, QObject *context, std::function<void(std::optional<QTime>)> done);

    // 0 or 30: the chip chosen; 30 only when the value's minute is 30.
    int minute() const { return m_minute; }
    void setMinute(int minute);
    // Strictly after `after`, counted in minutes of the day.
    static bool allowed(int hour, int minute, const std::optional<QTime> &after);
    // "12 am", "1 pm": the hour's 12-hour reading.
    static QString meridiem(int hour);

private:
    void render();

    std::optional<QTime> m_value;
    std::optional<QTime> m_after;
    int m_minute = 0;
    Button *m_zero = nullptr;
    Button *m_half = nullptr;
    QList<QAbstractButton *> m_tiles;
};
