#pragma once

#include <QString>

namespace standin {

class ApiRequest;

// The language of the texts the stand-in writes for the user: the request's,
// Spanish unless English was asked for. Moves that run without a request
// (the demo data) are given one.
struct Voice {
    bool english = false;
    QString operator()(const char *es, const char *en) const { return QString::fromUtf8(english ? en : es); }
};
Voice voiceOf(const ApiRequest &rq);

} // namespace standin
