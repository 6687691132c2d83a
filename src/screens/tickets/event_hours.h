#pragma once

#include <QString>
#include <QTime>

#include <optional>

// An event's hours in one text: the start alone ("18:00") or the start and
// the end joined by "-" ("18:00-22:30"), each a two-digit hour and minute.
struct EventHours {
    std::optional<QTime> start;
    std::optional<QTime> end;

    // Trimmed and split at every "-": the start from the first piece, the end
    // from the second; further pieces are ignored.
    static EventHours parse(const std::optional<QString> &text);
    // The stored text; an end without a start is dropped.
    QString store() const;
    // The hours for a list card in the app's language: "6:00 PM – 10:30 PM"
    // in English, "18:00 – 22:30" in Spanish, whatever the desktop's setting.
    // A text without a readable start is shown as written.
    static QString show(const std::optional<QString> &text);
    // "HH:MM": exactly two whole numbers split by ":", the hour 0..23 and the
    // minute 0..59 (" 9:05 " reads, "24:00", "18:60" and "7:30 pm" do not).
    static std::optional<QTime> time(const QString &text);
    // The form's reading of a time, always two-digit 24-hour: "09:30".
    static QString say(const std::optional<QTime> &time);

    friend bool operator==(const EventHours &, const EventHours &) = default;
};
