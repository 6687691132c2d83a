#pragma once

// Writes JSON text straight into bytes, for answers too long to build as a
// QJsonObject first (a book's whole list of entries). The text is byte for
// byte what QJsonDocument's compact form would give for the same values, so
// the caller must write every object's keys in QJsonObject's order (sorted by
// code unit); debug builds check that.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

class JsonText {
public:
    explicit JsonText(size_t reserve = 0) { this->reserve(reserve); }
    // Moved whole, its buffer with it; the one moved from is left empty.
    JsonText(JsonText &&other) noexcept { *this = std::move(other); }
    JsonText &operator=(JsonText &&other) noexcept;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The next key of the current object; keys are plain ASCII names.
    JsonText &key(std::string_view name);

    void string(QStringView text);
    // UTF-8 text, as SQLite gives it.
    void utf8(std::string_view text);
    void integer(qint64 value);
    // As QJsonValue(double) writes it; infinities and NaN become null.
    void number(double value);
    // An amount of integer cents as its exact decimal number (12.50 is
    // written 12.50), never through a double.
    void cents(qint64 value);
    // A value built with Qt, as QJsonDocument's compact form writes it, but
    // for amounts made with centsJson(), written as cents() writes them.
    void value(const QJsonValue &value);
    // cents() writes centsJson()'s value as a text instead, for JSON read back
    // into a QJsonObject that is answered later (the amounts stay exact).
    void keepMoneyForObjects() { m_moneyForObjects = true; }
    bool keepsMoneyForObjects() const { return m_moneyForObjects; }
    void null();
    void boolean(bool value);
    // A whole value already written as JSON text (by another JsonText).
    void raw(std::string_view json);

    void reserve(size_t bytes);
    // From now on the text leaves in pieces as it is written: whenever its
    // room is full, the text so far goes to take() as a JsonText of its own
    // and the writing goes on in new room, twice the last up to `most`
    // bytes, so a long answer is sent while the rest is written. A piece may
    // end inside a value. endPieces() hands over the rest.
    void writeInPieces(std::function<void(JsonText &&piece)> take, size_t most);
    void endPieces();
    // The bytes of the text not yet handed over as a piece.
    size_t size() const { return m_used; }
    // The text written so far; valid until the next write.
    std::string_view view() const { return {m_out.get(), m_used}; }
    // The text, as an answer body is kept (a std::string): a copy. A long
    // answer is sent from where it lies instead (ApiReply::jsonText).
    std::string take();

private:
    void separate();
    // Room for n more bytes at the end of the text. A long list is millions
    // of small writes: each one is a bounds check and a copy into this room,
    // not a call into std::string.
    char *room(size_t n) {
        if (m_capacity - m_used < n)
            grow(n);
        return m_out.get() + m_used;
    }
    void grow(size_t n);
    void handOverPiece();
    void put(char c) {
        *room(1) = c;
        ++m_used;
    }
    void put(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        m_used += s.size();
    }
    void putBytes(const QByteArray &bytes);
    void putInteger(qint64 value);
    void putString(QStringView text);

    struct Level {
        bool object = false;
        bool empty = true;
        std::string_view lastKey;
    };
    struct Free {
        void operator()(char *bytes) const { std::free(bytes); }
    };
    // m_capacity bytes of writable room; the text is the first m_used. Grown
    // by realloc: a std::string would clear every byte of room it adds and
    // copy the text on each doubling, most of the time a long list took, where
    // realloc mostly moves pages and clears nothing. Past a few megabytes it
    // is taken in large pages instead (json_text.cpp).
    std::unique_ptr<char[], Free> m_out;
    size_t m_capacity = 0;
    size_t m_used = 0;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
    bool m_moneyForObjects = false;
    std::function<void(JsonText &&)> m_takePiece;
    size_t m_mostPiece = 0;
};

// An amount of integer cents for a QJsonObject answer: ApiReply::json (and
// the streams, through jsonBytes) write it as its exact decimal number. Read
// back as a plain QJsonValue it is not a number: use it only to answer.
QJsonValue centsJson(qint64 cents);

// The cents a centsJson() value holds, when the server reads back what it
// made itself (a quote's duplicate goes through the builder's saving);
// nothing for any other value, whatever a request sends.
std::optional<qint64> centsFromJson(const QJsonValue &value);

// The compact JSON text of object, as QJsonDocument writes it, with the
// amounts made by centsJson() written exactly.
QByteArray jsonBytes(const QJsonObject &object);

} // namespace standin
