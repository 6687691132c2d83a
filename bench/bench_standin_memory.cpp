// The stand-in server's resident memory over large answers: 20 print sheets
// of 10,000 ticket numbers, each followed by reads of its list from several
// connections at once, as the app's screens ask. Printed: the server's
// resident memory (VmRSS) at the start and after 5, 10, 15 and 20 sheets, a
// sheet's and a list's time, and the time of a small answer (the book's
// categories) asked from several connections at once, before the sheets and
// after them. Over HTTP on 127.0.0.1 with the stand-in in a process of its
// own, on a fresh connection for every call, so the calls spread over the
// server's workers as many clients' do.
// Goal: under 200 MB after 20 sheets (the database's page cache, 64 MB, and
// the kept answers fill up first, then it stays level); the small answer as
// fast as an older build's (TARVIK_BENCH_SERVER below).
//
//   bench_standin_memory [SHEETS]
// TARVIK_BENCH_SERVER names another server binary (an older build's) to
// measure in its place.
#include "bench_process.h"
#include "bench_stats.h"

#include "core/mail_drop.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kDefaultSheets = 20;
constexpr int kNumbers = 10000;
constexpr int kListReaders = 4;
constexpr int kSmallCalls = 50;
const char *const kEmail = "bench@example.com";
const char *const kPassword = "bench-memory-pass";

struct Caller {
    int port = 0;
    std::string token;
    qint64 book = 0;

    // One call on a connection of its own; the answer's status and body.
    std::pair<int, QJsonObject> call(const char *method, const std::string &path, const QJsonObject &body = {}) const {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(120, 0);
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        if (book)
            headers.emplace("X-Issue-To-Track-Id", std::to_string(book));
        const std::string text = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
        const auto res = std::string(method) == "GET" ? client.Get(path, headers)
                                                      : client.Post(path, headers, text, "application/json");
        if (!res)
            return {0, {}};
        return {res->status, QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object()};
    }
};

long long residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double msSince(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e6; }

// The same call from kListReaders connections at once; each one's time, or
// nothing when one failed.
std::vector<double> atOnce(const Caller &caller, const std::string &path) {
    std::vector<double> ms(kListReaders, -1);
    std::vector<std::thread> readers;
    for (int i = 0; i < kListReaders; ++i)
        readers.emplace_back([&, i] {
            QElapsedTimer clock;
            clock.start();
            if (caller.call("GET", path).first == 200)
                ms[size_t(i)] = msSince(clock);
        });
    for (std::thread &t : readers)
        t.join();
    if (std::any_of(ms.begin(), ms.end(), [](double v) { return v < 0; }))
        return {};
    return ms;
}

std::vector<double> smallAnswers(const Caller &caller) {
    std::vector<double> out;
    for (int i = 0; i < kSmallCalls / kListReaders; ++i)
        for (const double ms : atOnce(caller, "/api/categories"))
            out.push_back(ms);
    return out;
}

int run(int sheets) {
    QTemporaryDir home;
    const QString dir = home.path() + QStringLiteral("/server");
    QProcess server;
    const QString origin = bench::startStandIn(server, dir, TARVIK_SERVER_BINARY);
    if (origin.isEmpty())
        return 1;
    Caller caller{QUrl(origin).port()};
    const auto registered = caller.call("POST", "/api/register",
                                        {{"issueToTrackName", "Parroquia"},
                                         {"email", kEmail},
                                         {"password", kPassword},
                                         {"firstName", "Bench"},
                                         {"lastName", "Memory"},
                                         {"currency", "PEN"}});
    standin::MailDrop mail;
    mail.open(dir + QStringLiteral("/mail"), false);
    const auto verified = caller.call("POST", "/api/verify-otp",
                                      {{"email", kEmail},
                                       {"code", mail.latestCode(QString::fromLatin1(kEmail))},
                                       {"purpose", registered.second.value("purpose")}});
    caller.token = verified.second.value("token").toString().toStdString();
    const auto book = caller.call("POST", "/api/issues-to-track", {{"name", "Rifas"}, {"currency", "PEN"}});
    caller.book = book.second.value("id").toInteger();
    if (caller.token.empty() || !caller.book) {
        std::fprintf(stderr, "no sign-in on the stand-in\n");
        return 1;
    }

    const std::vector<double> smallBefore = smallAnswers(caller);
    std::printf("bench_standin_memory: %d sheets of %d numbers, %d list reads at once after each\n", sheets, kNumbers,
                kListReaders);
    std::printf("rss_mb after=0 %.1f\n", double(residentKb(server.processId())) / 1024);
    std::vector<double> sheetMs, listMs;
    for (int i = 1; i <= sheets; ++i) {
        const auto event = caller.call("POST", "/api/ticket-events",
                                       {{"name", QStringLiteral("Rifa %1").arg(i)},
                                        {"kind", "rifa"},
                                        {"heldOn", "2031-05-10"},
                                        {"heldAtText", "18:00"},
                                        {"status", "active"}});
        const std::string at = "/api/ticket-events/" + std::to_string(event.second.value("id").toInteger());
        const QJsonArray products = caller
                                        .call("POST", at + "/products",
                                              {{"name", "Motocicleta"},
                                               {"kind", "plato"},
                                               {"price", "5.00"},
                                               {"cost", "0.00"},
                                               {"quantity", kNumbers}})
                                        .second.value("products")
                                        .toArray();
        const qint64 prize = products.isEmpty() ? 0 : products.last().toObject().value("id").toInteger();
        QElapsedTimer clock;
        clock.start();
        const auto printed = caller.call("POST", at + "/tickets/print-sheet", {{"productId", prize}});
        sheetMs.push_back(msSince(clock));
        if (printed.first != 201 || printed.second.value("tickets").toArray().size() != kNumbers) {
            std::fprintf(stderr, "sheet %d: %d, %lld numbers\n", i, printed.first,
                         qsizetype(printed.second.value("tickets").toArray().size()));
            return 1;
        }
        const std::vector<double> reads = atOnce(caller, at + "/tickets");
        if (reads.empty()) {
            std::fprintf(stderr, "sheet %d: a list read failed\n", i);
            return 1;
        }
        listMs.insert(listMs.end(), reads.begin(), reads.end());
        if (i % 5 == 0 || i == sheets)
            std::printf("rss_mb after=%d %.1f\n", i, double(residentKb(server.processId())) / 1024);
        std::fflush(stdout);
    }
    const std::vector<double> smallAfter = smallAnswers(caller);
    if (smallBefore.empty() || smallAfter.empty())
        return 1;
    bench::printRow("print sheet of 10,000", bench::spread(sheetMs), "ms");
    bench::printRow("its list, 4 at once", bench::spread(listMs), "ms");
    bench::printRow("categories, before the sheets", bench::spread(smallBefore), "ms");
    bench::printRow("categories, after the sheets", bench::spread(smallAfter), "ms");
    server.terminate();
    server.waitForFinished(10000);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = true;
    const int sheets = args.isEmpty() ? kDefaultSheets : args[0].toInt(&ok);
    if (!ok || sheets < 1) {
        std::fprintf(stderr, "usage: bench_standin_memory [SHEETS]\n");
        return 2;
    }
    return run(sheets);
}
