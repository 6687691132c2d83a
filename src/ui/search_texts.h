#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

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

    SearchTexts() = default;
    // The slices' timer calls back into this object.
    SearchTexts(const SearchTexts &) = delete;
    SearchTexts &operator=(const SearchTexts &) = delete;

    // The texts of `records` (text(record), made with of()), made again only
    // when they are not those of a list of that many records; forget() them
    // when the list changes. What prepare() began for this list is finished
    // here, not begun again.
    template <typename T, typename Text>
    void follow(const QList<T> &records, Text text) {
        if (m_made && m_texts.size() == records.size())
            return;
        if (!isMaking(records))
            begin(records, std::move(text));
        m_makeMore(records.size());
        done();
    }

    // Makes the texts follow() would, a slice at each turn of the event loop
    // once nothing else waits in it, so that the first key typed after a long
    // list shows finds them ready and the window stays live meanwhile (a list
    // of 50,000 records takes a tenth of a second). `text` is kept until then:
    // it must hold nothing that may go first. A shared copy of `records` is
    // kept as well, so a list changed meanwhile is told apart from it.
    template <typename T, typename Text>
    void prepare(const QList<T> &records, Text text) {
        if ((m_made && m_texts.size() == records.size()) || isMaking(records))
            return;
        begin(records, std::move(text));
        if (!m_slices) {
            m_slices = std::make_unique<QTimer>();
            m_slices->setInterval(0);
            QObject::connect(m_slices.get(), &QTimer::timeout, [this] {
                if (m_makeMore(kSlice))
                    done();
            });
        }
        m_slices->start();
    }

    void forget() {
        stop();
        m_texts.clear();
        m_made = false;
        m_finds.clear();
    }

    // The i-th of `records` changed in place (an answer carrying a record
    // renamed elsewhere): its text is made again, and the finds kept go, as
    // they may hold it or miss it. A text not made yet is made from the list
    // as it is then; the rest of the list costs nothing.
    template <typename T, typename Text>
    void renew(const QList<T> &records, qsizetype i, Text text) {
        m_finds.clear();
        if (i < m_texts.size())
            m_texts[i] = text(records.at(i));
    }

    // The positions of the records whose text holds the query (trimmed and
    // lower-cased), in the list's order; every record for no query, with no
    // text made. The finds of the last few queries are kept until the texts
    // are forgotten: a query holding one of them, as typed on from it, is
    // looked for among that one's finds alone, and a query asked again, as
    // rubbed out back to it, is not looked for at all. A list of 50,000
    // records was looked through whole at every key.
    template <typename T, typename Text>
    QList<qsizetype> found(const QList<T> &records, Text text, const QString &query) {
        QList<qsizetype> out;
        if (query.isEmpty()) {
            out.resize(records.size());
            std::iota(out.begin(), out.end(), qsizetype(0));
            return out;
        }
        follow(records, std::move(text));
        const Find *within = nullptr;
        for (const Find &f : m_finds) {
            if (f.query == query)
                return f.positions;
            if (query.contains(f.query) && (!within || f.query.size() > within->query.size()))
                within = &f;
        }
        out.reserve(within ? within->positions.size() : m_texts.size());
        if (within) {
            for (const qsizetype i : within->positions)
                if (holds(i, query))
                    out.append(i);
        } else {
            for (qsizetype i = 0; i < m_texts.size(); ++i)
                if (holds(i, query))
                    out.append(i);
        }
        if (m_finds.size() >= kKeptFinds)
            m_finds.removeFirst();
        m_finds.append({query, out});
        return out;
    }
    // Those of `positions` (a list's order on view) whose record's text holds
    // the query, in that order; all of them for no query, with no text made.
    template <typename T, typename Text>
    QList<qsizetype> foundAmong(const QList<T> &records, Text text, const QList<qsizetype> &positions,
                                const QString &query) {
        const QString q = query.trimmed().toLower();
        if (q.isEmpty())
            return positions;
        follow(records, std::move(text));
        QList<qsizetype> out;
        out.reserve(positions.size());
        for (const qsizetype i : positions)
            if (holds(i, q))
                out.append(i);
        return out;
    }
    // Whether the i-th record's text holds the query (trimmed and lower-cased).
    bool holds(qsizetype i, const QString &query) const { return m_texts.at(i).contains(query); }
    const QString &at(qsizetype i) const { return m_texts.at(i); }
    // Whether the texts are all made (by follow() or at the end of prepare()).
    bool made() const { return m_made; }

private:
    // Records a slice makes the texts of: a few milliseconds of work.
    static constexpr qsizetype kSlice = 2000;

    // The same list as the one being made for: the copy m_makeMore keeps
    // holds its data, so an equal address with as many records cannot be
    // another list's (a list changed in place was parted from it first).
    template <typename T>
    bool isMaking(const QList<T> &records) const {
        return m_makeMore && records.constData() == m_of && records.size() == m_count;
    }

    template <typename T, typename Text>
    void begin(const QList<T> &records, Text text) {
        forget();
        m_texts.reserve(records.size());
        m_of = records.constData();
        m_count = records.size();
        // Makes up to `count` texts more; whether they are all made.
        m_makeMore = [this, kept = records, text = std::move(text)](qsizetype count) {
            const qsizetype end = std::min(kept.size(), m_texts.size() + count);
            for (qsizetype i = m_texts.size(); i < end; ++i)
                m_texts.append(text(kept.at(i)));
            return m_texts.size() == kept.size();
        };
    }

    void done() {
        stop();
        m_made = true;
    }

    void stop() {
        if (m_slices)
            m_slices->stop();
        m_makeMore = nullptr; // and the list it kept
        m_of = nullptr;
        m_count = 0;
    }

    // Queries whose finds are kept, the oldest first.
    static constexpr qsizetype kKeptFinds = 8;
    struct Find {
        QString query;
        QList<qsizetype> positions;
    };

    QList<QString> m_texts;
    QList<Find> m_finds;
    bool m_made = false;
    std::function<bool(qsizetype)> m_makeMore;
    const void *m_of = nullptr;
    qsizetype m_count = 0;
    std::unique_ptr<QTimer> m_slices;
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
