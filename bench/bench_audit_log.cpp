// The platform's audit log as it grows with the years: the first page of
// "/api/audit-logs" (its total included) over logs of 1,000, 10,000, 50,000
// and 1,000,000 rows, without filters, with an action and a day range, and
// with a free-text search, plus the list of action codes; over HTTP on
// 127.0.0.1 with the stand-in server in a process of its own.
// Goals at 1,000,000 rows: the first page under 20 ms without filters and
// with an action and a day range; under 300 ms with a search.
//
// The same binary plays two parts:
//   bench_audit_log             runs everything below and prints the figures
//   bench_audit_log --seed DIR  fills one data folder per size through the trail's own writer
#include "bench_process.h"
#include "bench_stats.h"

#include "support/server_fixture.h"

#include "audit/audit_trail.h"
#include "core/db.h"
#include "core/stand_in_server.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

constexpr int kAuditSizes[] = {1000, 10000, 50000, 1000000};
constexpr int kAuditRequests = 40;
constexpr int kAuditPeople = 3000;
constexpr int kAuditBooks = 800;
constexpr qint64 kAuditSpanDays = 5 * 365;

const char *const kAuditActions[] = {
    "auth.login",          "transaction.created", "transaction.created", "transaction.created", "transaction.deleted",
    "transaction.updated", "member.added",        "member.removed",      "category.created",    "activity.updated",
    "activity.created",    "profile.updated",     "report.generated",    "debt.created",        "debt.paid",
    "debt.extended",       "debt.deleted",        "audit_log.viewed",
};

// Rows spread over five years up to the server's now, oldest first, from a
// few thousand people in a few hundred books.
void seedAuditRows(standin::ServerContext &ctx, int rows) {
    standin::Db &db = ctx.db();
    std::mt19937 random(5);
    const qint64 nowMs = ctx.nowMs();
    const qint64 spanMs = kAuditSpanDays * 24 * 3600 * 1000;
    const int actions = int(std::size(kAuditActions));
    db.transaction([&] {
        for (int i = 0; i < rows; ++i) {
            const int person = int(random() % kAuditPeople);
            const int book = int(random() % kAuditBooks);
            standin::audit::Row row;
            row.userId = 10 + person;
            row.userEmail = QStringLiteral("persona%1@correo.pe").arg(person);
            row.userName = QStringLiteral("Persona %1").arg(person);
            row.bookId = 10 + book;
            row.bookName = QStringLiteral("Bodega %1").arg(book);
            row.action = QString::fromLatin1(kAuditActions[random() % unsigned(actions)]);
            row.entityType = row.action.section(QLatin1Char('.'), 0, 0);
            row.entityId = i + 1;
            row.context = QJsonObject{{QStringLiteral("party"), QStringLiteral("Nilda")},
                                      {QStringLiteral("amount"), double(random() % 50000) / 100}};
            row.ipAddress = QStringLiteral("127.0.0.1");
            row.createdAt = standin::isoInstantMs(nowMs - spanMs + spanMs * i / rows);
            standin::audit::write(db, row);
        }
    });
}

int seed(const QString &dir) {
    QString line;
    for (const int size : kAuditSizes) {
        ServerFixture server;
        const auto root = server.signUp(QStringLiteral("Raíz"), QStringLiteral("PEN"));
        if (root.token.isEmpty() || !server.server().setSuperAdmin(root.email, true))
            return 1;
        seedAuditRows(*server.server().context(), size);
        server.server().stop();
        const QString target = QStringLiteral("%1/%2").arg(dir).arg(size);
        if (!QDir().mkpath(target) || !bench::copyTree(server.dataDir(), target))
            return 1;
        line += QStringLiteral(" %1").arg(root.token);
    }
    std::printf("seeded%s\n", qPrintable(line));
    return 0;
}

bool timeRequests(httplib::Client &client, const QString &token, const QString &path, std::vector<double> &ms,
                  qint64 &total) {
    const httplib::Headers headers{{"Authorization", "Bearer " + token.toStdString()}};
    for (int i = 0; i < kAuditRequests + 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto res = client.Get(path.toStdString(), headers);
        const double took = double(clock.nsecsElapsed()) / 1e6;
        if (!res || res->status != 200) {
            std::fprintf(stderr, "%s answered %d\n", qPrintable(path), res ? res->status : 0);
            return false;
        }
        if (i < 3)
            continue; // the server's caches warming up
        ms.push_back(took);
        total = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value(QStringLiteral("total")).toInteger();
    }
    return true;
}

int orchestrate() {
    QTemporaryDir home;
    std::printf("bench_audit_log: seeding logs of 1,000 to 1,000,000 rows...\n");
    std::fflush(stdout);
    const QStringList tokens = QString::fromUtf8(bench::runChild({QStringLiteral("--seed"), home.path()}, 3600000))
                                   .trimmed()
                                   .split(QLatin1Char(' '));
    if (tokens.value(0) != u"seeded" || tokens.size() != int(std::size(kAuditSizes)) + 1)
        return 1;

    // A day range of one month, a year back, in the server's zone (the machine's).
    const QDate today = QDate::currentDate();
    const QString month = QStringLiteral("&from=%1&to=%2")
                              .arg(today.addYears(-1).toString(Qt::ISODate), today.addYears(-1).addDays(30).toString(Qt::ISODate));
    const QList<std::pair<QByteArray, QString>> cases{
        {"first page, no filters", QStringLiteral("/api/audit-logs?limit=100&offset=0")},
        {"first page, action and month", QStringLiteral("/api/audit-logs?limit=100&offset=0&action=debt.paid") + month},
        {"first page, search \"persona12\"", QStringLiteral("/api/audit-logs?limit=100&offset=0&search=persona12")},
        {"first page, search \"bodega 7\"", QStringLiteral("/api/audit-logs?limit=100&offset=0&search=bodega%207")},
        {"tenth page, no filters", QStringLiteral("/api/audit-logs?limit=100&offset=900")},
        {"action codes", QStringLiteral("/api/audit-logs/actions")},
    };
    int failed = 0;
    for (size_t s = 0; s < std::size(kAuditSizes); ++s) {
        const int size = kAuditSizes[s];
        QProcess server;
        const QString origin = bench::startStandIn(server, QStringLiteral("%1/%2").arg(home.path()).arg(size), TARVIK_SERVER_BINARY);
        if (origin.isEmpty())
            return 1;
        httplib::Client client(origin.toStdString());
        client.set_keep_alive(true);
        std::printf("\n%d rows (over HTTP, server in its own process)\n", size);
        for (const auto &[name, path] : cases) {
            std::vector<double> ms;
            qint64 total = 0;
            if (!timeRequests(client, tokens[int(s) + 1], path, ms, total)) {
                ++failed;
                continue;
            }
            bench::printRow(name.constData(), bench::spread(ms), "ms");
            if (path.contains(QLatin1String("audit-logs?")))
                std::printf("%-34s %lld rows match\n", "", total);
        }
        server.terminate();
        server.waitForFinished(10000);
    }
    return failed;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--seed" && args.size() == 2)
        return seed(args[1]);
    return orchestrate();
}
