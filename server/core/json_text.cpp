#include "core/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QVariant>

#include <cassert>
#include <cmath>

namespace standin {

namespace {

// Printable ASCII without quote and backslash is copied as is by every JSON
// writer; anything else goes through Qt's own escaping so the bytes match.
bool plainAscii(std::string_view s) {
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f || u == '"' || u == '\\')
            return false;
    }
    return true;
}

bool plainAscii(QStringView s) {
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x7f || u == '"' || u == '\\')
            return false;
    }
    return true;
}

void appendQtEscaped(std::string &out, const QString &text) {
    const QByteArray one = QJsonDocument(QJsonArray{QJsonValue(text)}).toJson(QJsonDocument::Compact);
    out.append(one.constData() + 2, size_t(one.size() - 4));  // inside [" and "]
}

}  // namespace

void JsonText::separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty())
        return;
    Level &level = m_levels.back();
    assert(!level.object && "a value inside an object needs its key first");
    if (!level.empty)
        m_out += ',';
    level.empty = false;
}

void JsonText::beginObject() {
    separate();
    m_out += '{';
    m_levels.push_back({true, true, {}});
}

void JsonText::endObject() {
    assert(!m_levels.empty() && m_levels.back().object && !m_afterKey);
    m_levels.pop_back();
    m_out += '}';
}

void JsonText::beginArray() {
    separate();
    m_out += '[';
    m_levels.push_back({false, true, {}});
}

void JsonText::endArray() {
    assert(!m_levels.empty() && !m_levels.back().object);
    m_levels.pop_back();
    m_out += ']';
}

JsonText &JsonText::key(std::string_view name) {
    assert(!m_levels.empty() && m_levels.back().object && !m_afterKey);
    Level &level = m_levels.back();
    assert((level.empty || level.lastKey < name) && "keys must come in QJsonObject's sorted order");
    if (!level.empty)
        m_out += ',';
    level.empty = false;
    level.lastKey = name;
    m_out += '"';
    m_out.append(name);
    m_out += "\":";
    m_afterKey = true;
    return *this;
}

void JsonText::string(QStringView text) {
    separate();
    m_out += '"';
    if (plainAscii(text)) {
        for (const QChar c : text)
            m_out += char(c.unicode());
    } else {
        appendQtEscaped(m_out, text.toString());
    }
    m_out += '"';
}

void JsonText::utf8(std::string_view text) {
    separate();
    m_out += '"';
    if (plainAscii(text))
        m_out.append(text);
    else
        appendQtEscaped(m_out, QString::fromUtf8(text.data(), qsizetype(text.size())));
    m_out += '"';
}

void JsonText::integer(qint64 value) {
    separate();
    m_out += std::to_string(value);
}

void JsonText::number(double value) {
    separate();
    if (!std::isfinite(value)) {
        m_out += "null";
        return;
    }
    // QJsonValue keeps a whole double it can hold exactly as an integer and
    // writes it without an exponent; ask it which of the two this one is.
    const QVariant kept = QJsonValue(value).toVariant();
    if (kept.typeId() == QMetaType::LongLong)
        m_out += std::to_string(kept.toLongLong());
    else
        m_out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest).toStdString();
}

void JsonText::null() {
    separate();
    m_out += "null";
}

void JsonText::boolean(bool value) {
    separate();
    m_out += value ? "true" : "false";
}

}  // namespace standin
