#pragma once

// Recording a change on the platform's audit trail, which every area does and
// the audit area keeps (audit/audit_trail.h says what a row holds). The audit
// area hands its recorder over here at start-up; the other areas record
// through here rather than include it. A route records its change with one
// call, inside the change's own transaction, so the change and its row are
// stored or dropped together:
//
//     db.transaction([&] {
//         ... the change ...
//         audit::record(rq, {.action = "order.accepted", .entityType = "order", .entityId = id,
//                            .context = {{"status", status}}});
//     });
//
// Actions are "<family>.<verb>" in lower case ("debt.paid", "member.removed").
// The context must never carry a secret: keys that name one (a password, a
// code, a token, a secret, an OTP) are dropped, at any depth, whatever the
// caller passes. Until the recorder is handed over nothing is recorded.

#include <QJsonObject>

#include <functional>

namespace standin {

class ApiRequest;

namespace audit {

struct Event {
    const char *action = "";     // e.g. "debt.created"
    const char *entityType = ""; // what was acted on ("debt"); empty for nothing in particular
    qint64 entityId = 0;         // its id; 0 for none
    QJsonObject context = {};    // what the log shows of the change; amounts through centsJson()
    qint64 userId = 0;           // who acted; 0: the request's caller (give it on sign-in routes)
    qint64 bookId = -1;          // the book; -1: the request's book, 0: none
};

using Recorder = std::function<void(const ApiRequest &, const Event &)>;
void setRecorder(Recorder recorder);

// Writes one row. Joins the caller's transaction (or makes its own).
void record(const ApiRequest &rq, const Event &event);

} // namespace audit
} // namespace standin
