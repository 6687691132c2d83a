#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

// What a long list's search looks in: one lower-cased text per record, made
// once for the list rather than once a record at every keystroke (a list of
// 50,000 records lower-cased 100,000 texts a key).
class SearchTexts {
public:
    // A record's text from the parts the search looks in, lower-cased and
    // joined by a line break, which a trimmed query typed in one line never
    // holds: a query found in the text is found in one of the parts.
    static QString of(const QStringList &parts) {
        QString text;
        for (const QString &part : parts) {
            if (!text.isEmpty())
                text += u'\n';
            text += part.toLower();
        }
        return text;
    }

    // The texts of `records` (text(record), made with of()), made again only
    // when they are not those of a list of that many records; forget() them
    // when the list changes.
    template <typename T, typename Text>
    void follow(const QList<T> &records, Text text) {
        if (m_made && m_texts.size() == records.size())
            return;
        m_texts.clear();
        m_texts.reserve(records.size());
        for (const T &record : records)
            m_texts.append(text(record));
        m_made = true;
    }
    void forget() {
        m_texts.clear();
        m_made = false;
    }
    // Whether the i-th record's text holds the query (trimmed and lower-cased).
    bool holds(qsizetype i, const QString &query) const { return m_texts.at(i).contains(query); }
    const QString &at(qsizetype i) const { return m_texts.at(i); }

private:
    QList<QString> m_texts;
    bool m_made = false;
};

// A long list's order on view is kept as positions in the list, never as
// copies of its records. Puts them in the order `before` says (of two
// positions), stably, and not at all when they are in it already (the
// server's own order, most often).
template <typename Before>
void putInOrder(QList<qsizetype> &positions, Before before) {
    if (!std::is_sorted(positions.cbegin(), positions.cend(), before))
        std::stable_sort(positions.begin(), positions.end(), before);
}

// The same, with `less` of two records of `records`.
template <typename T, typename Less>
void putInOrderOf(QList<qsizetype> &positions, const QList<T> &records, Less less) {
    putInOrder(positions, [&records, &less](qsizetype a, qsizetype b) { return less(records.at(a), records.at(b)); });
}

// The records at `positions`, in that order: what a list's rules give as records.
template <typename T>
QList<T> recordsAt(const QList<T> &records, const QList<qsizetype> &positions) {
    QList<T> out;
    out.reserve(positions.size());
    for (const qsizetype i : positions)
        out.append(records.at(i));
    return out;
}
