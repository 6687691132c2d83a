// Reading a ledger answer of 10,000 entries, as the stand-in server writes
// it, into Transaction records: our reader beside a QJsonDocument path that
// builds the same records the way a plain Qt client would. Runs alternate,
// and each QJsonDocument run is divided by the run of ours beside it.
// Goals: at least 4 times faster, and under 15 ms.
//
// Also: the memory a reload of a 15 MB answer reserves for parsing, once a
// first read of it is done (a parser that is kept needs nothing new).
//
// For a timer outside the process (/usr/bin/time, or two commands run in turn):
//   bench_json --write FILE                  writes the 10,000-entry answer
//   bench_json --read ours|qjson FILE [N]    reads it N times (20) by one path
#include "bench_stats.h"
#include "ledger_seed.h"

#include "core/json.h"
#include "core/money.h"
#include "models/ledger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr int kEntries = 10000;
constexpr int kLargeEntries = 60000;
constexpr int kPairs = 31;

[[noreturn]] void bad(const char *key) { throw JsonReadError(std::string(key) + ": wrong type"); }

std::optional<QString> optText(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        bad(key.data());
    return v.toString();
}

std::optional<qint64> optWhole(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        bad(key.data());
    return qint64(v.toDouble());
}

Transaction transactionFromQJson(const QJsonObject &o) {
    Transaction t;
    const QJsonValue id = o.value(QLatin1StringView("id"));
    if (!id.isDouble())
        bad("id");
    t.id = id.toInteger();
    const QJsonValue origin = o.value(QLatin1StringView("origin"));
    if (origin.isObject()) {
        const QJsonObject oo = origin.toObject();
        TransactionOrigin x;
        x.kind = optText(oo, QLatin1StringView("kind")).value_or(x.kind);
        x.id = optWhole(oo, QLatin1StringView("id"));
        if (auto label = optText(oo, QLatin1StringView("label")); label && !label->trimmed().isEmpty())
            x.label = label;
        t.origin = x;
    } else if (!origin.isUndefined() && !origin.isNull()) {
        bad("origin");
    }
    t.type = txnTypeFromApi(optText(o, QLatin1StringView("type")));
    const QJsonValue amount = o.value(QLatin1StringView("amount"));
    if (!amount.isDouble())
        bad("amount");
    // Rounded to the cent as a plain Qt client would.
    t.amount = Cents(qRound64(amount.toDouble() * 100.0));
    t.description = optText(o, QLatin1StringView("description"));
    t.category = optText(o, QLatin1StringView("category"));
    t.categoryId = optWhole(o, QLatin1StringView("categoryId"));
    const auto occurred = optText(o, QLatin1StringView("occurredAt"));
    t.occurredAt = occurred ? QDateTime::fromString(*occurred, Qt::ISODateWithMs) : QDateTime();
    if (!t.occurredAt.isValid())
        bad("occurredAt");
    t.occurredAt = t.occurredAt.toLocalTime();
    t.photoUrl = optText(o, QLatin1StringView("photoUrl"));
    t.attachmentName = optText(o, QLatin1StringView("attachmentName"));
    t.attachmentType = optText(o, QLatin1StringView("attachmentType"));
    t.registeredBy = optText(o, QLatin1StringView("registeredBy"));
    return t;
}

QList<Transaction> readOurs(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return doc.root().toObject().list<Transaction>("items");
}

QList<Transaction> readQJson(const QByteArray &body) {
    const QJsonArray items = QJsonDocument::fromJson(body).object().value(QLatin1StringView("items")).toArray();
    QList<Transaction> out;
    out.reserve(items.size());
    for (const QJsonValue &item : items)
        out.append(transactionFromQJson(item.toObject()));
    return out;
}

double msOf(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

QByteArray ledgerAnswer(ServerFixture &server, int entries) {
    const auto account = server.signUp(QStringLiteral("Bodega"), QStringLiteral("PEN"));
    bench::seedEntries(server, account.bookId, account.userId, entries);
    return server.call("GET", QStringLiteral("/api/transactions"), {}, account.token, account.bookId).body;
}

// Bytes malloc holds in mapped blocks, where buffers of many megabytes go.
double mappedMb() { return double(mallinfo2().hblkhd) / (1024.0 * 1024.0); }

int readFile(const QString &path, bool ours, int times) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray body = file.readAll();
    qsizetype read = 0;
    for (int i = 0; i < times; ++i)
        read += ours ? readOurs(body).size() : readQJson(body).size();
    return read == qsizetype(times) * kEntries ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--read" && (args.size() == 3 || args.size() == 4))
        return readFile(args[2], args[1] == u"ours", args.size() == 4 ? args[3].toInt() : 20);
    QByteArray body;
    QByteArray large;
    {
        ServerFixture server;
        body = ledgerAnswer(server, kEntries);
        if (args.value(0) != u"--write")
            large = ledgerAnswer(server, kLargeEntries);
    }
    if (args.value(0) == u"--write" && args.size() == 2) {
        QFile out(args[1]);
        return out.open(QIODevice::WriteOnly) && out.write(body) == body.size() ? 0 : 1;
    }
    const QByteArray tz = qgetenv("TZ");
    std::printf("bench_json: %d ledger entries, %.2f MB answer; zone %s (%s)\n", kEntries, body.size() / 1e6,
                QTimeZone::systemTimeZoneId().constData(), tz.isEmpty() ? "TZ unset" : "TZ set");

    const QList<Transaction> ours = readOurs(body);
    const QList<Transaction> theirs = readQJson(body);
    if (ours.size() != kEntries || ours != theirs) {
        std::fprintf(stderr, "the two paths read different records (%lld, %lld)\n", (long long)ours.size(),
                     (long long)theirs.size());
        return 1;
    }

    std::vector<double> oursMs, qjsonMs;
    for (int i = 0; i < kPairs + 3; ++i) {
        QElapsedTimer t;
        t.start();
        const auto a = readOurs(body);
        const double aMs = msOf(t);
        t.restart();
        const auto b = readQJson(body);
        const double bMs = msOf(t);
        if (i >= 3) { // the first runs warm caches and allocators
            oursMs.push_back(aMs);
            qjsonMs.push_back(bMs);
        }
    }
    bench::printRow("ours: simdjson reader", bench::spread(oursMs), "ms");
    bench::printRow("QJsonDocument path", bench::spread(qjsonMs), "ms");
    bench::printRow("ratio QJsonDocument / ours", bench::spread(bench::ratios(qjsonMs, oursMs)), "x (goal >= 4)");

    // A reload of a large answer: what parsing it reserves once a first read is done.
    readOurs(large);
    const double before = mappedMb();
    double reserved = 0;
    {
        const JsonDocument doc = JsonDocument::parse(large);
        reserved = mappedMb() - before;
    }
    std::printf("reload of a %.1f MB answer (%d entries): parsing reserved %.1f MB anew\n", large.size() / 1e6,
                kLargeEntries, reserved);
    return 0;
}
