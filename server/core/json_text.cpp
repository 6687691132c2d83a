#include "core/json_text.h"

#include "core/money_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QRandomGenerator>
#include <QVariant>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace standin {

namespace {

// A long answer's text (tens of megabytes for a book's whole list) is
// written into memory touched for the first time, a fault at every page:
// on a virtual machine that was a third of writing it. Room this large is
// taken in whole large pages, asked for before anything is copied into it,
// so the kernel faults it in 2 MB at a time. Null when there is no memory.
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kLargePagesFrom = 2 * kLargePage;
char *largeRoom(size_t &bytes) {
    bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    char *room = static_cast<char *>(std::aligned_alloc(kLargePage, bytes));
#ifdef MADV_HUGEPAGE
    if (room)
        (void)madvise(room, bytes, MADV_HUGEPAGE); // advice only: no harm if refused
#endif
    return room;
}

// The bytes of a string every JSON writer copies as they are: printable ASCII
// but quote and backslash, and well-formed UTF-8 past ASCII. Anything else
// (control characters, broken or overlong sequences, surrogates, a byte order
// mark, which Qt's reading of UTF-8 drops at the start) goes through Qt's own
// escaping so the bytes match.
bool plainUtf8(std::string_view s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *const end = p + s.size();
    auto tail = [&](int n) {
        for (int i = 1; i <= n; ++i)
            if (p + i >= end || (p[i] & 0xc0) != 0x80)
                return false;
        return true;
    };
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\')
                return false;
            ++p;
        } else if (c >= 0xc2 && c <= 0xdf) {
            if (!tail(1))
                return false;
            p += 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            if (!tail(2) || (c == 0xe0 && p[1] < 0xa0) || (c == 0xed && p[1] >= 0xa0) ||
                (c == 0xef && p[1] == 0xbb && p[2] == 0xbf))
                return false;
            p += 3;
        } else if (c >= 0xf0 && c <= 0xf4) {
            if (!tail(3) || (c == 0xf0 && p[1] < 0x90) || (c == 0xf4 && p[1] >= 0x90))
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

// The UTF-8 length of text every JSON writer copies as it is (as plainUtf8
// above, from UTF-16: a lone surrogate is escaped), or -1 for other text.
qsizetype plainUtf8Size(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            if (u < 0x20 || u == '"' || u == '\\')
                return -1;
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(u)) {
            if (i + 1 == text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return -1;
            ++i;
            bytes += 4;
        } else if (QChar::isLowSurrogate(u) || u == 0xfeff) {
            return -1;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// The string as Qt writes it, quotes included.
QByteArray qtEscaped(const QString &text) {
    const QByteArray one = QJsonDocument(QJsonArray{QJsonValue(text)}).toJson(QJsonDocument::Compact);
    return one.mid(1, one.size() - 2); // inside [ and ]
}

// 2^53: every whole double below it in size is an exact integer, which
// QJsonValue keeps and writes as one.
constexpr double kExactWhole = 9007199254740992.0;

// What marks a text value made by centsJson(): random for each run of the
// server, so no text a user stored can pass for an amount.
const QString &moneyTag() {
    static const QString tag = [] {
        QString t = QChar(u'\0') + QStringLiteral("cents:");
        for (int i = 0; i < 4; ++i)
            t += QString::number(QRandomGenerator::system()->generate(), 16);
        return t + QLatin1Char(':');
    }();
    return tag;
}

// The cents a centsJson() text holds, or nothing for any other text.
std::optional<qint64> taggedCents(const QString &text) {
    if (!text.startsWith(moneyTag()))
        return std::nullopt;
    bool ok = false;
    const qint64 cents = QStringView(text).mid(moneyTag().size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(cents) : std::nullopt;
}

} // namespace

void JsonText::reserve(size_t bytes) {
    if (m_capacity >= bytes)
        return;
    if (bytes >= kLargePagesFrom) {
        char *room = largeRoom(bytes);
        if (!room)
            throw std::bad_alloc();
        if (m_used)
            std::memcpy(room, m_out.get(), m_used);
        m_out.reset(room);
        m_capacity = bytes;
        return;
    }
    char *bytesNow = static_cast<char *>(std::realloc(m_out.get(), bytes));
    if (!bytesNow)
        throw std::bad_alloc();
    (void)m_out.release(); // moved (or kept) by realloc, now held as bytesNow
    m_out.reset(bytesNow);
    m_capacity = bytes;
}

void JsonText::grow(size_t n) {
    if (!m_takePiece || m_used == 0) {
        reserve(std::max(m_used + n, m_capacity * 2 + 256));
        return;
    }
    const size_t next = std::min(m_capacity * 2, m_mostPiece);
    handOverPiece();
    reserve(std::max(n, next));
}

void JsonText::writeInPieces(std::function<void(JsonText &&piece)> take, size_t most) {
    m_takePiece = std::move(take);
    m_mostPiece = most;
}

void JsonText::endPieces() {
    if (m_takePiece && m_used > 0)
        handOverPiece();
    m_takePiece = nullptr;
}

void JsonText::handOverPiece() {
    JsonText piece;
    piece.m_out = std::move(m_out);
    piece.m_capacity = std::exchange(m_capacity, 0);
    piece.m_used = std::exchange(m_used, 0);
    m_takePiece(std::move(piece));
}

JsonText &JsonText::operator=(JsonText &&other) noexcept {
    m_out = std::move(other.m_out);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_used = std::exchange(other.m_used, 0);
    m_levels = std::move(other.m_levels);
    other.m_levels.clear();
    m_afterKey = std::exchange(other.m_afterKey, false);
    m_moneyForObjects = std::exchange(other.m_moneyForObjects, false);
    m_takePiece = std::exchange(other.m_takePiece, nullptr);
    m_mostPiece = std::exchange(other.m_mostPiece, 0);
    return *this;
}

std::string JsonText::take() {
    std::string text = m_used ? std::string(m_out.get(), m_used) : std::string();
    m_out.reset();
    m_capacity = 0;
    m_used = 0;
    return text;
}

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
        put(',');
    level.empty = false;
}

void JsonText::beginObject() {
    separate();
    put('{');
    m_levels.push_back({true, true, {}});
}

void JsonText::endObject() {
    assert(!m_levels.empty() && m_levels.back().object && !m_afterKey);
    m_levels.pop_back();
    put('}');
}

void JsonText::beginArray() {
    separate();
    put('[');
    m_levels.push_back({false, true, {}});
}

void JsonText::endArray() {
    assert(!m_levels.empty() && !m_levels.back().object);
    m_levels.pop_back();
    put(']');
}

JsonText &JsonText::key(std::string_view name) {
    assert(!m_levels.empty() && m_levels.back().object && !m_afterKey);
    Level &level = m_levels.back();
    assert((level.empty || level.lastKey < name) && "keys must come in QJsonObject's sorted order");
    char *p = room(name.size() + 4);
    if (!level.empty)
        *p++ = ',';
    level.empty = false;
    level.lastKey = name;
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    m_used = size_t(p - m_out.get());
    m_afterKey = true;
    return *this;
}

void JsonText::string(QStringView text) {
    separate();
    putString(text);
}

void JsonText::putString(QStringView text) {
    const qsizetype bytes = plainUtf8Size(text);
    if (bytes < 0) {
        putBytes(qtEscaped(text.toString()));
        return;
    }
    char *p = room(size_t(bytes) + 2);
    *p++ = '"';
    if (bytes == text.size()) {
        for (const QChar c : text)
            *p++ = char(c.unicode());
    } else {
        const QByteArray utf8 = text.toUtf8();
        std::memcpy(p, utf8.constData(), size_t(utf8.size()));
        p += utf8.size();
    }
    *p++ = '"';
    m_used = size_t(p - m_out.get());
}

void JsonText::utf8(std::string_view text) {
    separate();
    if (!plainUtf8(text)) {
        putBytes(qtEscaped(QString::fromUtf8(text.data(), qsizetype(text.size()))));
        return;
    }
    char *p = room(text.size() + 2);
    *p++ = '"';
    std::memcpy(p, text.data(), text.size());
    p += text.size();
    *p++ = '"';
    m_used = size_t(p - m_out.get());
}

void JsonText::putInteger(qint64 value) {
    char *p = room(20);
    m_used = size_t(std::to_chars(p, p + 20, value).ptr - m_out.get());
}

void JsonText::putBytes(const QByteArray &bytes) { put(std::string_view(bytes.constData(), size_t(bytes.size()))); }

void JsonText::integer(qint64 value) {
    separate();
    putInteger(value);
}

void JsonText::number(double value) {
    separate();
    if (!std::isfinite(value)) {
        put("null");
        return;
    }
    if (value == std::trunc(value) && std::fabs(value) < kExactWhole) {
        putInteger(qint64(value));
        return;
    }
    // Past 2^53 QJsonValue keeps some whole doubles as integers and writes
    // others with an exponent; ask it which of the two this one is.
    const QVariant kept = QJsonValue(value).toVariant();
    if (kept.typeId() == QMetaType::LongLong)
        putInteger(kept.toLongLong());
    else
        putBytes(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

void JsonText::cents(qint64 value) {
    if (m_moneyForObjects) {
        string(moneyTag() + QString::number(value));
        return;
    }
    separate();
    putBytes(centsText(value));
}

void JsonText::value(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: null(); return;
    case QJsonValue::Bool: boolean(value.toBool()); return;
    case QJsonValue::Double: {
        const QVariant kept = value.toVariant();
        if (kept.typeId() == QMetaType::LongLong)
            integer(kept.toLongLong());
        else
            number(value.toDouble());
        return;
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        if (const auto amount = taggedCents(text); amount && !m_moneyForObjects) {
            cents(*amount);
            return;
        }
        string(text);
        return;
    }
    case QJsonValue::Array:
        beginArray();
        for (const QJsonValue &item : value.toArray())
            this->value(item);
        endArray();
        return;
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Keys of any text, in the object's own order: not key()'s plain names.
            Level &level = m_levels.back();
            if (!level.empty)
                put(',');
            level.empty = false;
            level.lastKey = {};
            putString(it.key());
            put(':');
            m_afterKey = true;
            this->value(it.value());
        }
        endObject();
        return;
    }
    }
}

QJsonValue centsJson(qint64 cents) { return QJsonValue(moneyTag() + QString::number(cents)); }

std::optional<qint64> centsFromJson(const QJsonValue &value) {
    return value.isString() ? taggedCents(value.toString()) : std::nullopt;
}

QByteArray jsonBytes(const QJsonObject &object) {
    JsonText out;
    out.value(object);
    const std::string text = out.take();
    return QByteArray(text.data(), qsizetype(text.size()));
}

void JsonText::null() {
    separate();
    put("null");
}

void JsonText::boolean(bool value) {
    separate();
    put(value ? "true" : "false");
}

void JsonText::raw(std::string_view json) {
    separate();
    put(json);
}

} // namespace standin
