#pragma once

#include "api/api_request.h"
#include "api/endpoint_helpers.h"
#include "core/json_list.h"

#include <QList>

#include <optional>
#include <string_view>

// A long list answer (a book's entries or quotes) read a piece at a time, so
// that reading it never grows the JSON parser to several times the answer.

// The answer's list under `key`, split into its elements; nothing when the
// body is not UTF-8 JSON laid out so: the whole reading (ApiAnswer::json)
// then takes it, and says what is wrong with it.
std::optional<JsonListText> listOfAnswer(const ApiAnswer &a, std::string_view key);

// The records of elements [from, to) of the list under `key`; throws
// JsonReadError like JsonReader::list does.
template <typename T>
void appendRecords(QList<T> &out, const JsonListText &list, std::string_view key, qsizetype from, qsizetype to) {
    list.each(from, to, [&](const JsonValue &v) {
        if (!v.isObject())
            JsonReader::fail(key, "a list of objects");
        out.append(T::fromJson(v.toObject()));
    });
}

// The records of the answer's list under `key` (absent or null fails) when
// its status is `status`; otherwise throws the answer's ApiException.
template <typename T>
QList<T> recordsOfAnswer(const ApiAnswer &a, int status, std::string_view key) {
    if (a.status() == status) {
        if (const std::optional<JsonListText> list = listOfAnswer(a, key)) {
            list->outside(); // the rest of the answer is checked too
            QList<T> out;
            out.reserve(list->size());
            appendRecords(out, *list, key, 0, list->size());
            return out;
        }
    }
    return endpoint::strictList<T>(a.expect(status), key);
}
