#include "core/json_list.h"

#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

qsizetype skipJsonSpace(const char *p, qsizetype n, qsizetype i) {
    while (i < n && isJsonSpace(p[i]))
        ++i;
    return i;
}

// One past the closing quote of the string whose opening quote is at i; -1
// when the text ends first. A quote closes the string unless an odd number
// of backslashes stands right before it.
qsizetype stringEnd(const char *p, qsizetype n, qsizetype i) {
    for (qsizetype at = i + 1; at < n;) {
        const void *found = std::memchr(p + at, '"', size_t(n - at));
        if (!found)
            return -1;
        const qsizetype quote = static_cast<const char *>(found) - p;
        qsizetype slashes = 0;
        while (p[quote - 1 - slashes] == '\\') // the opening quote stops it at the latest
            ++slashes;
        if (slashes % 2 == 0)
            return quote + 1;
        at = quote + 1;
    }
    return -1;
}

// One past the end of the value that begins at i; -1 when the text ends or
// its brackets do not close first. Only the extent is found here: what lies
// inside is checked when the value is parsed.
qsizetype valueEnd(const char *p, qsizetype n, qsizetype i) {
    int depth = 0;
    while (i < n) {
        const char c = p[i];
        if (c == '"') {
            i = stringEnd(p, n, i);
            if (i < 0 || depth == 0)
                return i;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth <= 0)
                return depth == 0 ? i + 1 : -1;
        } else if (depth == 0) {
            while (i < n && !isJsonSpace(p[i]) && p[i] != ',' && p[i] != '}' && p[i] != ']')
                ++i;
            return i;
        }
        ++i;
    }
    return -1;
}

// Bit i of each mask stands for byte i of a 64-byte block of the text.
struct BlockMasks {
    quint64 quote = 0, backslash = 0, open = 0, close = 0, comma = 0;
};

BlockMasks masksOf(const char *block) {
    BlockMasks m;
#if defined(__SSE2__)
    const auto bits = [](__m128i eq) { return quint64(quint32(_mm_movemask_epi8(eq))); };
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * k));
        const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        const int shift = 16 * k;
        m.quote |= bits(is('"')) << shift;
        m.backslash |= bits(is('\\')) << shift;
        m.open |= bits(_mm_or_si128(is('{'), is('['))) << shift;
        m.close |= bits(_mm_or_si128(is('}'), is(']'))) << shift;
        m.comma |= bits(is(',')) << shift;
    }
#else
    for (int k = 0; k < 64; ++k) {
        const quint64 bit = quint64(1) << k;
        switch (block[k]) {
        case '"': m.quote |= bit; break;
        case '\\': m.backslash |= bit; break;
        case '{':
        case '[': m.open |= bit; break;
        case '}':
        case ']': m.close |= bit; break;
        case ',': m.comma |= bit; break;
        default: break;
        }
    }
#endif
    return m;
}

// The elements of the list whose opening bracket is at `open`, each without
// the spaces around it, `limit` of them at the most; the position of its
// closing bracket, kLimitReached once `limit` were found, or -1 when the text
// ends first or an element is empty. The text is read 64 bytes at a
// time: which bytes lie inside strings comes from the quotes no backslash
// escapes, and of the brackets and commas outside them, the commas at the
// list's own depth part its elements. Backslashes are rare: a block holding
// one is worked out byte by byte.
constexpr qsizetype kLimitReached = -2;

qsizetype splitElements(const char *p, qsizetype n, qsizetype open, std::vector<std::pair<qsizetype, qsizetype>> &out,
                        size_t limit) {
    int depth = 1;
    bool escapeCarry = false;
    quint64 inStringCarry = 0;
    qsizetype start = open + 1;
    auto element = [&](qsizetype end) {
        const qsizetype from = skipJsonSpace(p, end, start);
        while (end > from && isJsonSpace(p[end - 1]))
            --end;
        out.emplace_back(from, end);
        return end > from;
    };
    char tail[64];
    for (qsizetype at = open + 1; at < n; at += 64) {
        const char *block = p + at;
        if (n - at < 64) {
            std::memset(tail, ' ', sizeof tail);
            std::memcpy(tail, block, size_t(n - at));
            block = tail;
        }
        const BlockMasks m = masksOf(block);
        quint64 escaped = 0;
        if (m.backslash || escapeCarry) {
            for (int k = 0; k < 64; ++k) {
                if (escapeCarry) {
                    escaped |= quint64(1) << k;
                    escapeCarry = false;
                } else if (m.backslash >> k & 1) {
                    escapeCarry = true;
                }
            }
        }
        quint64 inString = m.quote & ~escaped;
        for (int shift = 1; shift < 64; shift *= 2)
            inString ^= inString << shift;
        inString ^= inStringCarry;
        inStringCarry = quint64(0) - (inString >> 63);
        for (quint64 marks = (m.open | m.close | m.comma) & ~inString; marks; marks &= marks - 1) {
            const qsizetype pos = at + std::countr_zero(marks);
            if (pos >= n)
                return -1;
            const char c = p[pos];
            if (c == ',') {
                if (depth == 1) {
                    if (!element(pos))
                        return -1;
                    if (out.size() == limit)
                        return kLimitReached;
                    start = pos + 1;
                }
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (--depth == 0) {
                // An empty list has no element; any other needs its last one.
                if (out.empty() && skipJsonSpace(p, pos, start) == pos)
                    return pos;
                return element(pos) ? pos : -1;
            }
        }
    }
    return -1;
}

// Bytes with room after them for the parser to read them where they lie.
QByteArray parseable(qsizetype size) {
    QByteArray bytes;
    bytes.reserve(size + JsonDocument::kSpareCapacity + 1);
    return bytes;
}

// Where the list under `key`, a member of the top object, opens: the
// position of its bracket; -1 when the text is not laid out so (no such list,
// escapes in the top object's keys) or ends before it.
qsizetype listOpening(const char *p, qsizetype n, std::string_view key) {
    qsizetype i = skipJsonSpace(p, n, 0);
    if (i >= n || p[i] != '{')
        return -1;
    for (i = skipJsonSpace(p, n, i + 1); i < n && p[i] == '"'; i = skipJsonSpace(p, n, i + 1)) {
        const qsizetype keyEnd = stringEnd(p, n, i);
        if (keyEnd < 0)
            return -1;
        const std::string_view name(p + i + 1, size_t(keyEnd - i - 2));
        // An escaped key might name the list all the same: the whole parse knows.
        if (name.find('\\') != std::string_view::npos)
            return -1;
        i = skipJsonSpace(p, n, keyEnd);
        if (i >= n || p[i] != ':')
            return -1;
        i = skipJsonSpace(p, n, i + 1);
        if (name == key)
            return i < n && p[i] == '[' ? i : -1;
        i = valueEnd(p, n, i);
        if (i < 0)
            return -1;
        i = skipJsonSpace(p, n, i);
        if (i >= n || p[i] != ',')
            return -1; // the object ends (or breaks) without the list
    }
    return -1;
}

} // namespace

std::optional<JsonListText> JsonListText::split(const QByteArray &bytes, std::string_view key) {
    const char *const p = bytes.constData();
    const qsizetype n = bytes.size();
    const qsizetype open = listOpening(p, n, key);
    if (open < 0)
        return std::nullopt;
    JsonListText list;
    list.m_bytes = bytes;
    list.m_listBegin = open;
    list.m_listEnd = splitElements(p, n, open, list.m_elements, std::numeric_limits<size_t>::max());
    // A list that closes with a brace breaks the text: the whole parse says so.
    if (list.m_listEnd < 0 || p[list.m_listEnd] != ']')
        return std::nullopt;
    return list;
}

std::optional<JsonListText> JsonListText::head(const QByteArray &bytes, std::string_view key, qsizetype count) {
    const char *const p = bytes.constData();
    const qsizetype n = bytes.size();
    const qsizetype open = listOpening(p, n, key);
    if (open < 0 || count < 1)
        return std::nullopt;
    JsonListText list;
    const qsizetype end = splitElements(p, n, open, list.m_elements, size_t(count));
    if (end == -1 || (end >= 0 && p[end] != ']'))
        return std::nullopt;
    // Only the head's own bytes: the text it came from is still growing.
    list.m_bytes = QByteArray(p, list.m_elements.empty() ? open + 1 : list.m_elements.back().second);
    list.m_listBegin = open;
    list.m_listEnd = -1;
    return list;
}

JsonDocument JsonListText::outside() const {
    QByteArray text = parseable(m_bytes.size() - (m_listEnd + 1 - m_listBegin) + 2);
    text.append(m_bytes.constData(), m_listBegin);
    text.append("[]");
    text.append(m_bytes.constData() + m_listEnd + 1, m_bytes.size() - m_listEnd - 1);
    // The document's values point into the parser, not into the text.
    return JsonDocument::parse(text);
}

void JsonListText::each(qsizetype from, qsizetype to, const std::function<void(const JsonValue &)> &f) const {
    to = std::min(to, size());
    QByteArray piece;
    for (qsizetype first = from; first < to;) {
        const qsizetype begin = m_elements[size_t(first)].first;
        qsizetype last = first;
        while (last + 1 < to && m_elements[size_t(last + 1)].second - begin <= kPieceBytes)
            ++last;
        const qsizetype end = m_elements[size_t(last)].second;
        if (piece.capacity() < end - begin + 2 + JsonDocument::kSpareCapacity + 1)
            piece = parseable(end - begin + 2);
        piece.resize(0);
        piece.append('[');
        piece.append(m_bytes.constData() + begin, end - begin);
        piece.append(']');
        const JsonDocument doc = JsonDocument::parse(piece);
        const QList<JsonValue> values = doc.root().toArray();
        if (values.size() != last + 1 - first)
            throw JsonReadError("malformed JSON: a list element is not one value");
        for (const JsonValue &v : values)
            f(v);
        first = last + 1;
    }
}
