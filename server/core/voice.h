#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace standin {

class ApiRequest;

// A text written in both languages, for code that runs where the request's
// language is not at hand (a body's reader, the file store): an ApiError
// carries it whole and the router answers in the request's.
struct Bilingual {
    QString es;
    QString en;
};

// The language of the texts the stand-in writes for the user: the request's,
// Spanish unless English was asked for. Moves that run without a request
// (the demo data) are given one.
struct Voice {
    bool english = false;
    QString operator()(const char *es, const char *en) const { return QString::fromUtf8(english ? en : es); }
    QString operator()(const Bilingual &text) const { return english ? text.en : text.es; }
    // A sentence about a count: its singular form when n is 1, as both
    // languages say it, else its plural; the caller fills in the number.
    QString plural(qint64 n, const char *esOne, const char *esMany, const char *enOne, const char *enMany) const {
        return n == 1 ? (*this)(esOne, enOne) : (*this)(esMany, enMany);
    }
    // "December 15, 2026" or "15 de diciembre de 2026", as documents write a day.
    QString longDay(const QDate &day) const;
    // "Dec 20, 2026" or "20 dic 2026", as the app writes a day on a line.
    QString mediumDay(const QDate &day) const;
    // "7:27 PM" or "19:27".
    QString clock(const QTime &time) const;
};
Voice voiceOf(const ApiRequest &rq);

} // namespace standin
