/*
 * Shapes the path segments, image uploads and client key content that the endpoint classes share.
 */
#include "api/endpoint_helpers.h"

#include <QJsonDocument>
#include <QUrl>

#include <stdexcept>

namespace endpoint {

QString segment(const QString &text) {
    // Percent-encoding leaves dots as they are, so these must be refused beforehand; a slash is
    // encoded, "a/b" becoming "a%2Fb".
    if (text.isEmpty() || text == u"." || text == u"..")
        throw std::invalid_argument("a path segment may not be empty, \".\" or \"..\"");
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

ApiRequest imageUpload(const QString &path, const QString &filePath) {
    return ApiRequest::upload(path, {}, {UploadFile{QStringLiteral("image"), filePath}});
}

QByteArray requestContent(const QString &path, const QJsonObject &body) {
    return QJsonDocument(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("body"), body}})
        .toJson(QJsonDocument::Compact);
}

} // namespace endpoint
