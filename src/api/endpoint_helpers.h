#pragma once

#include "api/api_request.h"
#include "core/json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Small pieces that several areas' <area>_api.cpp files share.
namespace endpoint {

// A path segment that came from outside (a scanned barcode, a name), encoded
// as a URL component: letters, digits and - _ . ! ~ * ' ( ) stay, everything
// else becomes %XX of its UTF-8 bytes. An empty segment, "." and ".." would
// name another resource and throw std::invalid_argument.
QString segment(const QString &text);

// The picture upload shared by products, payment methods and quote
// templates: one file part "image", named by the path's last segment.
ApiRequest imageUpload(const QString &path, const QString &filePath);

// The key's list of records; absent or null fails too.
template <typename T>
QList<T> strictList(const JsonReader &r, std::string_view key) {
    if (!r.has(key))
        JsonReader::fail(key, "a list");
    return r.list<T>(key);
}

inline QJsonValue orNull(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
inline QJsonValue orNull(const std::optional<double> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
inline QJsonValue orNull(const std::optional<Cents> &v) { return v ? v->toJson() : QJsonValue(QJsonValue::Null); }

// What a client key (IdempotencyKey) is minted for: the request as it is
// sent, its path and its whole body. The server keeps the key with the
// request it came with and refuses it with any other, so a key is held
// only while every sent value stays the same.
QByteArray requestContent(const QString &path, const QJsonObject &body);

} // namespace endpoint
