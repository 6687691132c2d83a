#pragma once

#include "core/json.h"

#include <QByteArray>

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
