// A tiny stream that shows a long answer can go out line by line through the
// router; the app's own streams (assistant price list, chat) follow its shape.

#include "core/api_router.h"

namespace standin {

namespace {

void streamCheck(ApiRequest &rq, ApiReply &rp) {
    bool ok = false;
    int count = rq.query("count").toInt(&ok);
    if (!ok)
        count = 3;
    count = qBound(0, count, 50);
    const bool events = rq.query("format") == QLatin1String("events");
    rp.stream(events ? "text/event-stream" : "application/x-ndjson", [count, events](StreamSink &out) {
        auto send = [&](const QJsonObject &o) { return events ? out.writeEvent(o) : out.writeLine(o); };
        for (int i = 1; i <= count; ++i) {
            if (!send(QJsonObject{{QStringLiteral("type"), QStringLiteral("item")}, {QStringLiteral("n"), i}}) ||
                !out.sleep(10))
                return;
        }
        send(QJsonObject{{QStringLiteral("type"), QStringLiteral("done")}});
    });
}

} // namespace

TARVIK_SERVER_AREA(stream_check) { area.routes().get("/api/stream-check", Access::Signed, streamCheck); }

} // namespace standin
