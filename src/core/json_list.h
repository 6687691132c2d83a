#pragma once

#include "core/json.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// A JSON object holding one long list (a book's 50,000 entries or quotes),
// read a piece at a time. Parsed whole, such a text makes the parser's
// buffers several times its own size, and a reused parser keeps them for
// good; here each piece of about a megabyte is parsed on its own, so the
// parser never grows past that. Every byte is still checked: the object
// without the list is parsed as a document, each piece of elements as one,
// and the separators between pieces are checked while the list is split.
class JsonListText {
public:
    // The list under `key`, a member of the top object, split into its
    // elements. Nothing when the text is not laid out so (no such list,
    // escapes in the top object's keys) or breaks before its end: a whole
    // parse then reads it, or says what is wrong with it.
    static std::optional<JsonListText> split(const QByteArray &bytes, std::string_view key);
    // The first `count` elements of that list in the text that has arrived
    // so far (all of them when it holds fewer); nothing until they are all
    // in, or when the text is not laid out so. Only each() reads a head; the
    // whole text is still checked by its own reading.
    static std::optional<JsonListText> head(const QByteArray &bytes, std::string_view key, qsizetype count);

    // The top object with the list read as empty, as a document of its own;
    // held only while it is read, as pieces parse best on the parser it
    // holds. Throws JsonReadError when it is not JSON.
    JsonDocument outside() const;
    qsizetype size() const { return qsizetype(m_elements.size()); }
    // Calls f with each element of [from, to) in order, pieces of about
    // kPieceBytes parsed at a time; a value lives until f returns. Throws
    // JsonReadError when a piece is not JSON.
    void each(qsizetype from, qsizetype to, const std::function<void(const JsonValue &)> &f) const;

    static constexpr qsizetype kPieceBytes = 1 << 20;

private:
    JsonListText() = default;

    QByteArray m_bytes;
    // Where each element begins and ends in m_bytes.
    std::vector<std::pair<qsizetype, qsizetype>> m_elements;
    qsizetype m_listBegin = 0, m_listEnd = 0; // the list's brackets, both included
};
