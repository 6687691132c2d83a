#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QDateTime>

// Parses JSON text and reads it as one record.
template <typename T>
T read(const QByteArray &json) {
    const JsonDocument doc = JsonDocument::parse(json);
    return T::fromJson(doc.root().toObject());
}

// Whether reading the text as the record fails with a read error.
template <typename T>
bool readFails(const QByteArray &json) {
    try {
        read<T>(json);
        return false;
    } catch (const JsonReadError &) {
        return true;
    }
}

// Whether an instant reads on the device's local clock: its date, time and
// offset are those the C library gives for the same instant.
inline bool onLocalClock(const QDateTime &instant) {
    const QDateTime local = instant.toLocalTime();
    return instant.date() == local.date() && instant.time() == local.time()
           && instant.offsetFromUtc() == local.offsetFromUtc();
}
