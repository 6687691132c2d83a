#pragma once

// Writes JSON text straight into bytes, for answers too long to build as a
// QJsonObject first (a book's whole list of entries). The text is byte for
// byte what QJsonDocument's compact form would give for the same values, so
// the caller must write every object's keys in QJsonObject's order (sorted by
// code unit); debug builds check that.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace standin {

class JsonText {
public:
    explicit JsonText(size_t reserve = 0) { m_out.reserve(reserve); }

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
    void null();
    void boolean(bool value);

    void reserve(size_t bytes) { m_out.reserve(bytes); }
    size_t size() const { return m_out.size(); }
    // The text, handed over without a copy (an answer body is a std::string).
    std::string take() { return std::move(m_out); }

private:
    void separate();

    struct Level {
        bool object = false;
        bool empty = true;
        std::string_view lastKey;
    };
    std::string m_out;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

}  // namespace standin
