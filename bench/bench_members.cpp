// The book's members over books of many members (a tenth of them admins, most
// invited and not yet signed in): the stand-in's "/api/members" answer alone
// over HTTP, then the members screen from opening until its first cards are on
// screen (the transfer, decoding and layout included), and the resident memory
// then. The screen takes the whole list at once and pages its cards. The
// stand-in server runs in a process of its own and each size is measured in a
// fresh process.
//
// The same binary plays three parts:
//   bench_members [COUNT...]             runs everything below at each count (1k, 10k and 50k by default)
//   bench_members --seed DIR COUNT...    fills a server data folder, one book per count, and prints the account
//   bench_members --measure URL DIR EMAIL PASSWORD BOOK COUNT
#include "bench_app.h"
#include "bench_process.h"
#include "bench_stats.h"

#include "support/gallery.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/server_context.h"
#include "screens/account/members_screen.h"
#include "ui/kit/card.h"

#include <httplib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

const std::vector<int> kDefaultSizes{1000, 10000, 50000};
// Members added through the server's own call; a larger book holds copies of their accounts.
constexpr int kMadeMembers = 20;
constexpr int kRequests = 10;
constexpr int kOpens = 8;

int seed(const QString &dir, const std::vector<int> &sizes) {
    return bench::seedAccount(
        dir, QStringLiteral("Bodega Ñaña"),
        [&](ServerFixture &server, const ServerFixture::Account &account, QList<qint64> &books) {
            for (int i = 0; i < kMadeMembers; ++i) {
                const QJsonObject body{{QStringLiteral("email"), QStringLiteral("ayudante%1@bodega.pe").arg(i)},
                                       {QStringLiteral("firstName"), QStringLiteral("Ayudante")},
                                       {QStringLiteral("lastName"), QStringLiteral("Núñez %1").arg(i)},
                                       {QStringLiteral("makeAdmin"), i % 10 == 0}};
                if (server.call("POST", QStringLiteral("/api/members"), body, account.token, account.bookId).status != 201)
                    return false;
            }
            standin::Db &db = server.server().context()->db();
            const std::vector<standin::DbRow> made =
                db.query("SELECT u.*, m.is_admin FROM memberships m JOIN users u ON u.id = m.user_id "
                         "WHERE m.issue_to_track_id = ? AND u.id != ? ORDER BY u.id",
                         {account.bookId, account.userId});
            for (const int size : sizes) {
                const qint64 book = server.createBook(account.token, QStringLiteral("Bodega %1").arg(size));
                if (!book)
                    return false;
                // The owner and size - 1 copies of the members made above, each an account of its own.
                db.transaction([&] {
                    for (int k = 0; k + 1 < size; ++k) {
                        const standin::DbRow &t = made[size_t(k) % made.size()];
                        const qint64 user = db.insert(
                            "INSERT INTO users (email, password_hash, first_name, last_name, locale, invited_by, "
                            "has_signed_in, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                            {QStringLiteral("b%1-%2-").arg(book).arg(k) + t.text("email"), t.text("password_hash"),
                             t.text("first_name"), t.text("last_name") + QStringLiteral(" %1").arg(k),
                             t.text("locale"), t.integer("invited_by"), k % 4 == 0, t.text("created_at")});
                        db.exec("INSERT INTO memberships (user_id, issue_to_track_id, is_admin, favourite, created_at) "
                                "VALUES (?, ?, ?, 0, ?)",
                                {user, book, t.integer("is_admin"), t.text("created_at")});
                    }
                });
                books << book;
            }
            return true;
        });
}

int measure(const QStringList &args) {
    const QString url = args[0];
    const int count = args[5].toInt();
    ApiService *const signedIn = bench::signedInChild(args);
    if (!signedIn)
        return 1;
    ApiService &api = *signedIn;

    // The server's answer alone, with the session's headers, as the app asks it.
    httplib::Client client(url.toStdString());
    client.set_keep_alive(true);
    client.set_read_timeout(120);
    httplib::Headers headers;
    for (const auto &[name, value] : api.session().authHeaders())
        headers.emplace(name.toStdString(), value.toStdString());
    for (int i = 0; i < kRequests + 2; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto res = client.Get("/api/members", headers);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!res || res->status != 200)
            return 1;
        if (i >= 2) // the server's caches warming up
            std::printf("server_ms=%.3f kib=%.1f\n", ms, double(res->body.size()) / 1024.0);
    }

    Gallery::Window window(Gallery::kDesktop);
    window.show(new QWidget);
    for (int i = 0; i < kOpens; ++i) {
        MembersScreen *screen = nullptr;
        const double ms =
            bench::openTimed(window, [&api] { return new MembersScreen(api, api.session()); }, screen, 120000);
        int cards = 0;
        for (Card *card : screen->findChildren<Card *>())
            cards += card->isVisible() && card->objectName().startsWith(u"member_");
        if (cards < 1 || screen->members().size() != count) {
            std::fprintf(stderr, "%lld members listed, %d cards on view\n", qsizetype(screen->members().size()), cards);
            return 1;
        }
        std::printf("open_ms=%.3f\n", ms);
        if (i + 1 == kOpens)
            std::printf("rss_kb=%lld\n", bench::residentKb());
        window.navigator()->pop();
        QCoreApplication::processEvents();
    }
    return 0;
}

int run(const std::vector<int> &sizes) {
    return bench::runSizes(
        "bench_members: /api/members over HTTP and the members screen to its first cards, server in its own process",
        sizes, TARVIK_SERVER_BINARY, [](int size, const bench::Figures &f) {
            const std::vector<double> server = bench::figure(f, "server_ms"), kib = bench::figure(f, "kib"),
                                      ms = bench::figure(f, "open_ms");
            const long long rss = bench::residentOf(f);
            const QByteArray name = QByteArray::number(size) + " members: ";
            bench::printRow((name + "GET /api/members").constData(), bench::spread(server), "ms");
            bench::printRow((name + "answer").constData(), bench::spread(kib), "KiB");
            bench::printRow((name + "open").constData(), bench::spread(ms), "ms");
            bench::printMemory(name, rss, "after the opens");
            bench::printSummary("members", size, bench::spread(ms), rss);
            return !ms.empty() && !server.empty();
        });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_members", kDefaultSizes, seed, measure, run);
}
