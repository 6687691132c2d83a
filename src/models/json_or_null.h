#pragma once

#include <QJsonValue>
#include <QString>

#include <cmath>
#include <optional>

// A field of a record's toJson: the value, or JSON null when there is none.
inline QJsonValue jsonOrNull(const std::optional<QString> &v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
// A number JSON cannot hold (NaN, infinity) is sent as null too.
inline QJsonValue jsonOrNull(const std::optional<double> &v) {
    return v && std::isfinite(*v) ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
