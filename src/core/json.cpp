#include "core/json.h"

#include "core/iso_time.h"

#include <simdjson.h>

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace dom = simdjson::dom;

static_assert(sizeof(dom::element) <= 16, "JsonValue storage too small for simdjson's element");
static_assert(std::is_trivially_copyable_v<dom::element>);

struct JsonValueAccess {
    static dom::element get(const JsonValue &v) {
        dom::element e;
        std::memcpy(static_cast<void *>(&e), v.m_storage, sizeof(e));
        return e;
    }
    static JsonValue make(const dom::element &e) {
        JsonValue v;
        std::memcpy(v.m_storage, static_cast<const void *>(&e), sizeof(e));
        return v;
    }
};

namespace {

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

[[noreturn]] void typeError(const char *expected) { throw JsonReadError(std::string("expected ") + expected); }

// Below this many units a double's spacing is under a hundredth.
constexpr double kHundredthsExactBelow = 0x1p46;

// The texts sharedTextOpt() handed out on this thread, by their UTF-8 bytes,
// each in the slot its bytes hash to. Only short texts repeat across
// records; a text takes its slot over from whichever held it before, so a
// list of unique texts read this way costs a hash and a compare each and no
// more, and a book's few categories and people stay put. FNV-1a costs a few
// instructions a byte, less than a QHash look-up for texts this short.
constexpr size_t kSharedTextMaxBytes = 64;
constexpr size_t kSharedTextSlots = 1024;

struct SharedText {
    std::string bytes;
    QString text;
};

QString sharedFromView(std::string_view s) {
    if (s.size() > kSharedTextMaxBytes)
        return fromView(s);
    thread_local std::vector<SharedText> kept(kSharedTextSlots);
    quint32 hash = 2166136261u; // FNV-1a
    for (const char c : s)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    SharedText &slot = kept[hash % kSharedTextSlots];
    if (slot.bytes != s || slot.text.isNull()) {
        slot.bytes.assign(s);
        slot.text = fromView(s);
    }
    return slot.text;
}

} // namespace

JsonValue::Type JsonValue::type() const {
    switch (JsonValueAccess::get(*this).type()) {
    case dom::element_type::ARRAY: return Type::Array;
    case dom::element_type::OBJECT: return Type::Object;
    case dom::element_type::INT64: return Type::Integer;
    case dom::element_type::UINT64: return Type::Double; // beyond 64-bit signed: not a usable integer
    case dom::element_type::DOUBLE: return Type::Double;
    case dom::element_type::STRING: return Type::String;
    case dom::element_type::BOOL: return Type::Bool;
    case dom::element_type::NULL_VALUE: return Type::Null;
    }
    return Type::Null;
}

QString JsonValue::toText() const {
    std::string_view s;
    if (JsonValueAccess::get(*this).get_string().get(s))
        typeError("text");
    return fromView(s);
}

qint64 JsonValue::toInteger() const {
    const dom::element e = JsonValueAccess::get(*this);
    if (e.type() != dom::element_type::INT64)
        typeError("a JSON integer");
    return e.get_int64().value_unsafe();
}

double JsonValue::toNumber() const {
    const dom::element e = JsonValueAccess::get(*this);
    switch (e.type()) {
    case dom::element_type::INT64: return double(e.get_int64().value_unsafe());
    case dom::element_type::UINT64: return double(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: return e.get_double().value_unsafe();
    default: typeError("a number");
    }
}

namespace {

bool isNumberElement(const dom::element &e) {
    const dom::element_type t = e.type();
    return t == dom::element_type::INT64 || t == dom::element_type::DOUBLE || t == dom::element_type::UINT64;
}

// A number as exact cents; nothing when the amount does not fit in 64 bits.
std::optional<Cents> centsOfNumber(const dom::element &e) {
    switch (e.type()) {
    case dom::element_type::INT64: {
        qint64 hundredths = 0;
        if (__builtin_mul_overflow(e.get_int64().value_unsafe(), 100, &hundredths))
            return std::nullopt;
        return Cents(hundredths);
    }
    case dom::element_type::DOUBLE: {
        // The parser keeps the number as a double. Below 2^46 units its
        // spacing is under a hundredth, so its shortest decimal form is the
        // text the answer carried for every amount with at most two decimals:
        // every amount a field allows, read to the hundredth.
        const double units = e.get_double().value_unsafe();
        // Most amounts do have at most two decimals: then the whole number of
        // hundredths nearest to it, divided back, is the very same double,
        // and that is the only number of hundredths within its spacing, so
        // its shortest form is those hundredths. That costs no text; any
        // other number (more decimals to round, a large one) goes by its text.
        if (std::fabs(units) < kHundredthsExactBelow) {
            const double hundredths = std::nearbyint(units * 100.0);
            if (hundredths / 100.0 == units)
                return Cents(qint64(hundredths));
        }
        char text[32];
        const auto written = std::to_chars(std::begin(text), std::end(text), units);
        return Cents::fromDecimal(std::string_view(text, size_t(written.ptr - text)));
    }
    default: return std::nullopt; // beyond 64-bit signed
    }
}

} // namespace

Cents JsonValue::toCents() const {
    const dom::element e = JsonValueAccess::get(*this);
    if (!isNumberElement(e))
        typeError("a number");
    const std::optional<Cents> cents = centsOfNumber(e);
    if (!cents)
        typeError("an amount within 64 bits");
    return *cents;
}

bool JsonValue::toBool() const {
    bool b = false;
    if (JsonValueAccess::get(*this).get_bool().get(b))
        typeError("true or false");
    return b;
}

QList<JsonValue> JsonValue::toArray() const {
    dom::array arr;
    if (JsonValueAccess::get(*this).get_array().get(arr))
        typeError("a list");
    QList<JsonValue> out;
    out.reserve(qsizetype(arr.size()));
    for (dom::element e : arr)
        out.append(JsonValueAccess::make(e));
    return out;
}

JsonReader JsonValue::toObject() const { return JsonReader(*this); }

QList<std::pair<QString, JsonValue>> JsonValue::members() const {
    dom::object obj;
    if (JsonValueAccess::get(*this).get_object().get(obj))
        typeError("an object");
    QList<std::pair<QString, JsonValue>> out;
    for (const dom::key_value_pair field : obj)
        out.append({fromView(field.key), JsonValueAccess::make(field.value)});
    return out;
}

QString JsonValue::toTextForm() const {
    const dom::element e = JsonValueAccess::get(*this);
    switch (e.type()) {
    case dom::element_type::STRING: return toText();
    case dom::element_type::INT64: return QString::number(e.get_int64().value_unsafe());
    case dom::element_type::UINT64: return QString::number(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: {
        // The shortest digits that read back, always in plain decimal form: a
        // state code or a size sent as 1e2 is shown to people as 100.
        return QString::number(e.get_double().value_unsafe(), 'f', QLocale::FloatingPointShortest);
    }
    default: typeError("text or a number");
    }
}

namespace {

// One parser per thread, reused from answer to answer: a large answer then
// does not reserve its buffers anew on every reload. The values of a document
// point into its parser, so a parser is reused only once no document holds it
// any more; a parse while one is still held gets a parser of its own.
std::shared_ptr<dom::parser> freeParser() {
    thread_local std::shared_ptr<dom::parser> reused = std::make_shared<dom::parser>();
    if (reused.use_count() == 1)
        return reused;
    return std::make_shared<dom::parser>();
}

} // namespace

JsonDocument JsonDocument::parse(const QByteArray &bytes) {
    auto parser = freeParser();
    dom::element root;
    static_assert(JsonDocument::kSpareCapacity >= simdjson::SIMDJSON_PADDING);
    // The parser reads a little past the end; within the bytes' own allocation
    // that is safe, and a 15 MB answer is not copied once more.
    const bool padded = bytes.capacity() - bytes.size() > kSpareCapacity;
    const auto error = parser->parse(bytes.constData(), size_t(bytes.size()), !padded).get(root);
    if (error)
        throw JsonReadError(std::string("malformed JSON: ") + simdjson::error_message(error));
    JsonDocument doc;
    doc.m_parser = parser;
    doc.m_root = JsonValueAccess::make(root);
    return doc;
}

std::optional<JsonDocument> JsonDocument::tryParse(const QByteArray &bytes) {
    try {
        return parse(bytes);
    } catch (const JsonReadError &) {
        return std::nullopt;
    }
}

// A record's reader asks for its keys in about the order the server writes
// them, so a search starts just after the key found last and comes round to
// it: most keys are found at the first look, where a search from the top
// would pass every key before them. A list of thousands of records makes
// over a dozen searches a record, so the search and the key's comparison
// are written out here, and each typed read below checks the value's type
// once, on the element itself.
struct JsonReaderAccess {
    static dom::object::iterator next(const JsonReader &r) {
        dom::object::iterator at;
        std::memcpy(static_cast<void *>(&at), r.m_next, sizeof(at));
        return at;
    }
    static void setNext(const JsonReader &r, const dom::object::iterator &at) {
        std::memcpy(r.m_next, static_cast<const void *>(&at), sizeof(at));
    }

    // Keys are short: two overlapping loads compare up to 16 bytes without
    // a call.
    static bool sameBytes(const char *a, const char *b, size_t n) {
        if (n >= 8) {
            if (n > 16)
                return std::memcmp(a, b, n) == 0;
            quint64 x, y, xe, ye;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            std::memcpy(&xe, a + n - 8, 8);
            std::memcpy(&ye, b + n - 8, 8);
            return ((x ^ y) | (xe ^ ye)) == 0;
        }
        if (n >= 4) {
            quint32 x, y, xe, ye;
            std::memcpy(&x, a, 4);
            std::memcpy(&y, b, 4);
            std::memcpy(&xe, a + n - 4, 4);
            std::memcpy(&ye, b + n - 4, 4);
            return ((x ^ y) | (xe ^ ye)) == 0;
        }
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    static bool isKey(const dom::object::iterator &field, std::string_view key) {
        return field.key_length() == key.size() && sameBytes(field.key_c_str(), key.data(), key.size());
    }

    // The key's value; false when the key is absent or its value is null.
    [[gnu::always_inline]] static inline bool find(const JsonReader &r, std::string_view key, dom::element &value) {
        const dom::object obj = JsonValueAccess::get(r.m_object).get_object().value_unsafe();
        const dom::object::iterator from = next(r);
        const dom::object::iterator end = obj.end();
        dom::object::iterator field = from;
        for (; field != end; ++field)
            if (isKey(field, key))
                return take(r, field, value);
        for (field = obj.begin(); field != from; ++field)
            if (isKey(field, key))
                return take(r, field, value);
        return false;
    }

    [[gnu::always_inline]] static inline bool take(const JsonReader &r, dom::object::iterator field, dom::element &value) {
        value = field.value();
        ++field;
        setNext(r, field);
        return value.type() != dom::element_type::NULL_VALUE;
    }
};

JsonReader::JsonReader(const JsonValue &object) : m_object(object) {
    dom::object obj;
    if (JsonValueAccess::get(object).get_object().get(obj))
        typeError("an object");
    static_assert(sizeof(dom::object::iterator) <= sizeof(m_next), "JsonReader's place too small");
    static_assert(std::is_trivially_copyable_v<dom::object::iterator>);
    JsonReaderAccess::setNext(*this, obj.begin());
}

void JsonReader::fail(std::string_view key, const char *expected) {
    throw JsonReadError(std::string(key) + ": expected " + expected);
}

std::optional<JsonValue> JsonReader::value(std::string_view key) const {
    dom::element e;
    if (!JsonReaderAccess::find(*this, key, e))
        return std::nullopt;
    return JsonValueAccess::make(e);
}

JsonReader JsonReader::elementObject(std::string_view key, const JsonValue &item) {
    if (!item.isObject())
        fail(key, "a list of objects");
    return JsonReader(item);
}

// required

qint64 JsonReader::requiredInteger(std::string_view key) const {
    if (auto v = integerOpt(key))
        return *v;
    fail(key, "a JSON integer (required)");
}

qint64 JsonReader::requiredWhole(std::string_view key) const {
    if (auto v = wholeOpt(key))
        return *v;
    fail(key, "a number (required)");
}

Cents JsonReader::requiredCents(std::string_view key) const {
    if (auto v = centsOpt(key))
        return *v;
    fail(key, "a number (required)");
}

QString JsonReader::requiredText(std::string_view key) const {
    if (auto v = textOpt(key))
        return *v;
    fail(key, "text (required)");
}

QString JsonReader::requiredSharedText(std::string_view key) const {
    if (auto v = sharedTextOpt(key))
        return *v;
    fail(key, "text (required)");
}

bool JsonReader::requiredFlag(std::string_view key) const {
    if (auto v = flagOpt(key))
        return *v;
    fail(key, "true or false (required)");
}

QDateTime JsonReader::requiredInstant(std::string_view key) const {
    if (auto v = strictInstant(key))
        return *v;
    fail(key, "an instant (required)");
}

JsonReader JsonReader::requiredObject(std::string_view key) const {
    if (auto v = objectOpt(key))
        return *v;
    fail(key, "an object (required)");
}

// numbers

std::optional<qint64> JsonReader::integerOpt(std::string_view key) const {
    dom::element e;
    if (!JsonReaderAccess::find(*this, key, e))
        return std::nullopt;
    if (e.type() != dom::element_type::INT64)
        fail(key, "a JSON integer");
    return e.get_int64().value_unsafe();
}

qint64 JsonReader::integer(std::string_view key, qint64 fallback) const { return integerOpt(key).value_or(fallback); }

std::optional<qint64> JsonReader::wholeOpt(std::string_view key) const {
    dom::element e;
    if (!JsonReaderAccess::find(*this, key, e))
        return std::nullopt;
    if (e.type() == dom::element_type::INT64)
        return e.get_int64().value_unsafe();
    if (!isNumberElement(e))
        fail(key, "a number");
    const double d = std::trunc(JsonValueAccess::make(e).toNumber());
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
        fail(key, "a number within 64 bits");
    return qint64(d);
}

qint64 JsonReader::whole(std::string_view key, qint64 fallback) const { return wholeOpt(key).value_or(fallback); }

std::optional<double> JsonReader::amountOpt(std::string_view key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isNumber())
        fail(key, "a number");
    return v->toNumber();
}

double JsonReader::amount(std::string_view key, double fallback) const { return amountOpt(key).value_or(fallback); }

std::optional<Cents> JsonReader::centsOpt(std::string_view key) const {
    dom::element e;
    if (!JsonReaderAccess::find(*this, key, e))
        return std::nullopt;
    if (!isNumberElement(e))
        fail(key, "a number");
    if (const std::optional<Cents> cents = centsOfNumber(e))
        return cents;
    fail(key, "an amount within 64 bits");
}

Cents JsonReader::cents(std::string_view key, Cents fallback) const { return centsOpt(key).value_or(fallback); }

// texts

std::optional<std::string_view> JsonReader::stringView(std::string_view key) const {
    dom::element e;
    if (!JsonReaderAccess::find(*this, key, e))
        return std::nullopt;
    std::string_view s;
    if (e.get_string().get(s))
        fail(key, "text");
    return s;
}

std::optional<QString> JsonReader::textOpt(std::string_view key) const {
    const auto v = stringView(key);
    if (!v)
        return std::nullopt;
    return fromView(*v);
}

QString JsonReader::text(std::string_view key, const QString &fallback) const {
    auto v = textOpt(key);
    return v ? *v : fallback;
}

std::optional<QString> JsonReader::sharedTextOpt(std::string_view key) const {
    const auto v = stringView(key);
    if (!v)
        return std::nullopt;
    return sharedFromView(*v);
}

QString JsonReader::sharedText(std::string_view key, const QString &fallback) const {
    auto v = sharedTextOpt(key);
    return v ? *v : fallback;
}

std::optional<QString> JsonReader::trimmedOpt(std::string_view key) const {
    auto v = textOpt(key);
    if (v)
        return v->trimmed();
    return v;
}

QString JsonReader::trimmed(std::string_view key, const QString &fallback) const {
    return text(key, fallback).trimmed();
}

QStringList JsonReader::texts(std::string_view key) const {
    QStringList out;
    if (auto items = arrayOpt(key)) {
        out.reserve(items->size());
        for (const JsonValue &item : *items) {
            if (!item.isString() && !item.isNumber())
                fail(key, "a list of texts");
            out.append(item.toTextForm());
        }
    }
    return out;
}

// flags

std::optional<bool> JsonReader::flagOpt(std::string_view key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        fail(key, "true or false");
    return v->toBool();
}

bool JsonReader::flag(std::string_view key, bool fallback) const { return flagOpt(key).value_or(fallback); }

bool JsonReader::exactTrue(std::string_view key) const {
    const auto v = value(key);
    return v && v->isBool() && v->toBool();
}

// instants

std::optional<QDateTime> JsonReader::strictInstant(std::string_view key) const {
    const auto t = stringView(key);
    if (!t)
        return std::nullopt;
    if (auto dt = parseIsoLocal(*t))
        return dt;
    fail(key, "an ISO-8601 instant");
}

std::optional<QDateTime> JsonReader::lenientInstant(std::string_view key) const {
    const auto t = stringView(key);
    if (!t)
        return std::nullopt;
    return parseIsoInstant(*t);
}

std::optional<QDateTime> JsonReader::zoneKeptInstant(std::string_view key) const {
    const auto t = stringView(key);
    if (!t)
        return std::nullopt;
    if (auto dt = parseIsoInstant(*t))
        return dt;
    fail(key, "an ISO-8601 instant");
}

// containers

std::optional<JsonReader> JsonReader::objectOpt(std::string_view key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isObject())
        fail(key, "an object");
    return JsonReader(*v);
}

std::optional<QList<JsonValue>> JsonReader::arrayOpt(std::string_view key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isArray())
        fail(key, "a list");
    return v->toArray();
}
