#pragma once

#include "api/answer_reader.h"
#include "api/api_request.h"
#include "core/json_list.h"

#include <QList>

#include <optional>
#include <string_view>

// A long list answer (a book's entries, quotes, products, debts...) read a
// piece at a time, so that reading it never grows the JSON parser to several
// times the answer.

// The answer's list under `key`, split into its elements; nothing when the
// body is not UTF-8 JSON laid out so: the whole reading (ApiAnswer::json)
// then takes it, and says what is wrong with it.
std::optional<JsonListText> listOfAnswer(const ApiAnswer &a, std::string_view key);

// The records of elements [from, to) of the list under `key`; throws
// JsonReadError like JsonReader::list does.
// Read on the reader thread, they stop (throwing ReadingAbandoned) once
// nobody waits for them.
template <typename T>
void appendRecords(QList<T> &out, const JsonListText &list, std::string_view key, qsizetype from, qsizetype to) {
    list.each(from, to, [&](const JsonValue &v) {
        if (!v.isObject())
            JsonReader::fail(key, "a list of objects");
        if (out.size() % 1024 == 0 && readingAbandoned())
            throw ReadingAbandoned();
        out.append(T::fromJson(v.toObject()));
    });
}

// What `read(rest, records)` makes of the answer when its status is
// `status`: `records` are those of its list under `key` (none when it is
// absent or null, as JsonReader::list reads it), `rest` reads its other
// members (the list itself there may read as empty). Otherwise throws the
// answer's ApiException. The records are read first, as a whole reading
// that takes the list before the other members would.
template <typename T, typename Read>
auto pageOfAnswer(const ApiAnswer &a, int status, std::string_view key, Read read) {
    if (a.status() == status) {
        if (const std::optional<JsonListText> list = listOfAnswer(a, key)) {
            QList<T> records;
            records.reserve(list->size());
            appendRecords(records, *list, key, 0, list->size());
            // Only now: while the rest is held, its parser is not free for the pieces.
            const JsonDocument rest = list->outside();
            return read(JsonReader(rest.root()), std::move(records));
        }
    }
    const JsonReader &r = a.expect(status);
    return read(r, r.list<T>(key));
}

// What an answer without the list under its key, or with null there, reads as.
enum class AbsentList { Fails, ReadsEmpty };

// The records of the answer's list under `key` when its status is `status`;
// otherwise throws the answer's ApiException.
template <typename T>
QList<T> recordsOfAnswer(const ApiAnswer &a, int status, std::string_view key, AbsentList absent = AbsentList::Fails) {
    return pageOfAnswer<T>(a, status, key, [&](const JsonReader &rest, QList<T> records) {
        // A list read in pieces is in the rest too, as an empty one.
        if (absent == AbsentList::Fails && !rest.has(key))
            JsonReader::fail(key, "a list");
        return records;
    });
}
