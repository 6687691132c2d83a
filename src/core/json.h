#pragma once

#include "core/cents.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

// Reading backend JSON by the data model's rules. simdjson does the parsing
// (it tells 5 from 5.0 and keeps key order); its header stays out of here so
// that every record file compiles fast.

// A record or answer that does not have the shape its reader expects.
// Deliberately not an ApiException: screens show the generic apology for it.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonReader;
class JsonDocument;

// One JSON value inside a JsonDocument; valid while that document lives.
class JsonValue {
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isObject() const { return type() == Type::Object; }
    bool isArray() const { return type() == Type::Array; }
    bool isString() const { return type() == Type::String; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }
    bool isBool() const { return type() == Type::Bool; }

    // Each throws JsonReadError when the value is of another type.
    QString toText() const;
    qint64 toInteger() const; // JSON integer only (5, never 5.0)
    double toNumber() const;  // any JSON number
    // Any JSON number as money, exactly from its decimal form (Cents::fromDecimal).
    Cents toCents() const;
    bool toBool() const;
    QList<JsonValue> toArray() const;
    JsonReader toObject() const;
    // Object members in the document's own key order.
    QList<std::pair<QString, JsonValue>> members() const;
    // A number's decimal form or a string unchanged; other types throw.
    QString toTextForm() const;

private:
    friend class JsonDocument;
    friend class JsonReader;
    friend struct JsonValueAccess;
    alignas(8) unsigned char m_storage[16] = {};
};

// A parsed answer. Values handed out point into it.
class JsonDocument {
public:
    // Bytes with this much spare capacity after them are parsed where they
    // lie; others are first copied into the parser's own padded buffer.
    static constexpr qsizetype kSpareCapacity = 64;

    // Throws JsonReadError on text that is not JSON.
    static JsonDocument parse(const QByteArray &bytes);
    // No exception: an empty document on bad JSON.
    static std::optional<JsonDocument> tryParse(const QByteArray &bytes);

    JsonValue root() const { return m_root; }

private:
    std::shared_ptr<void> m_parser;
    JsonValue m_root;
};

// One JSON object, read key by key. A missing key and a JSON null are the same:
// "absent". Any present value of the wrong JSON type throws JsonReadError.
class JsonReader {
public:
    explicit JsonReader(const JsonValue &object); // throws unless an object

    // The key's value, or nothing when absent.
    std::optional<JsonValue> value(std::string_view key) const;
    bool has(std::string_view key) const { return value(key).has_value(); }

    // required
    qint64 requiredInteger(std::string_view key) const;
    qint64 requiredWhole(std::string_view key) const;
    Cents requiredCents(std::string_view key) const;
    QString requiredText(std::string_view key) const;
    QString requiredSharedText(std::string_view key) const; // see sharedTextOpt
    bool requiredFlag(std::string_view key) const;
    QDateTime requiredInstant(std::string_view key) const; // strict, local time
    JsonReader requiredObject(std::string_view key) const;

    // JSON integer: 5 reads, 5.0 and 5e0 fail.
    std::optional<qint64> integerOpt(std::string_view key) const;
    qint64 integer(std::string_view key, qint64 fallback = 0) const;
    // whole number: any number, truncated toward zero.
    std::optional<qint64> wholeOpt(std::string_view key) const;
    qint64 whole(std::string_view key, qint64 fallback = 0) const;
    // amount: any number as a double (a rate, a percent, a coordinate).
    std::optional<double> amountOpt(std::string_view key) const;
    double amount(std::string_view key, double fallback = 0) const;
    // money: any number as exact cents (JsonValue::toCents).
    std::optional<Cents> centsOpt(std::string_view key) const;
    Cents cents(std::string_view key, Cents fallback = {}) const;
    // text: a string unchanged; a number is not turned into text.
    std::optional<QString> textOpt(std::string_view key) const;
    QString text(std::string_view key, const QString &fallback = {}) const;
    // text that repeats from record to record (a category, a person's name, a
    // kind): equal texts share one QString, so a list of thousands of records
    // holds each of them once. Read as text above.
    std::optional<QString> sharedTextOpt(std::string_view key) const;
    QString sharedText(std::string_view key, const QString &fallback = {}) const;
    // trimmed text
    std::optional<QString> trimmedOpt(std::string_view key) const;
    QString trimmed(std::string_view key, const QString &fallback = {}) const;
    // flag and exact-true flag
    std::optional<bool> flagOpt(std::string_view key) const;
    bool flag(std::string_view key, bool fallback = false) const;
    bool exactTrue(std::string_view key) const;
    // list of texts: strings unchanged, numbers in decimal form.
    QStringList texts(std::string_view key) const;
    // instants
    std::optional<QDateTime> strictInstant(std::string_view key) const;   // local time
    std::optional<QDateTime> lenientInstant(std::string_view key) const;  // zone kept, bad text = none
    std::optional<QDateTime> zoneKeptInstant(std::string_view key) const; // zone kept, bad text fails
    // object and array
    std::optional<JsonReader> objectOpt(std::string_view key) const;
    std::optional<QList<JsonValue>> arrayOpt(std::string_view key) const;

    // list of a record: every element an object read by T::fromJson.
    template <typename T>
    QList<T> list(std::string_view key) const {
        QList<T> out;
        if (auto items = arrayOpt(key)) {
            out.reserve(items->size());
            for (const JsonValue &item : *items)
                out.append(T::fromJson(elementObject(key, item)));
        }
        return out;
    }
    // object read by T::fromJson, or nothing when absent.
    template <typename T>
    std::optional<T> object(std::string_view key) const {
        if (auto o = objectOpt(key))
            return T::fromJson(*o);
        return std::nullopt;
    }

    const JsonValue &self() const { return m_object; }
    [[noreturn]] static void fail(std::string_view key, const char *expected);

private:
    friend struct JsonReaderAccess;
    static JsonReader elementObject(std::string_view key, const JsonValue &item);
    // The key's string where it lies in the document; nothing when absent.
    std::optional<std::string_view> stringView(std::string_view key) const;
    JsonValue m_object;
    // Where a search for a key starts: just after the key found last.
    alignas(8) mutable unsigned char m_next[16] = {};
};

// Reads a whole list of records from an array value.
template <typename T>
QList<T> readList(const JsonValue &array) {
    QList<T> out;
    const QList<JsonValue> items = array.toArray();
    out.reserve(items.size());
    for (const JsonValue &item : items)
        out.append(T::fromJson(item.toObject()));
    return out;
}
