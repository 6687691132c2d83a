#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace standin {

class ApiRequest;

// The language of the texts the stand-in writes for the user: the request's,
// Spanish unless English was asked for. Moves that run without a request
// (the demo data) are given one.
struct Voice {
    bool english = false;
    QString operator()(const char *es, const char *en) const { return QString::fromUtf8(english ? en : es); }
    // "December 15, 2026" or "15 de diciembre de 2026", as documents write a day.
    QString longDay(const QDate &day) const;
    // "7:27 PM" or "19:27".
    QString clock(const QTime &time) const;
};
Voice voiceOf(const ApiRequest &rq);

} // namespace standin
