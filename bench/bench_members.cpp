// The book's members over books of many members (a tenth of them admins, most
// invited and not yet signed in): the stand-in's "/api/members" answer alone
// over HTTP, then the members screen from opening until its first cards are on
// screen (the transfer, decoding and layout included), and the resident memory
// then. The screen shows the first members' cards while the rest is read,
// then pages the whole team's. The
// stand-in server runs in a process of its own and each size is measured in a
// fresh process.
//
// The same binary plays three parts:
//   bench_members [COUNT...]             runs everything below at each count (1k, 10k and 50k by default)
//   bench_members --seed DIR COUNT...    fills a server data folder, one book per count, and prints the account
//   bench_members --measure URL DIR EMAIL PASSWORD BOOK COUNT
#include "bench_app.h"

#include "support/gallery.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/server_context.h"
#include "screens/account/members_screen.h"
#include "ui/kit/card.h"

#include <QApplication>
#include <QJsonObject>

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
    const int count = args[5].toInt();
    return bench::measureAnswerAndOpens<MembersScreen>(
        args, "/api/members", kRequests, kOpens,
        [&](MembersScreen *screen) {
            const int cards = bench::cardsOnView<Card>(screen, u"member_");
            if (cards >= 1 && screen->members().size() == count)
                return true;
            std::fprintf(stderr, "%lld members listed, %d cards on view\n", qsizetype(screen->members().size()), cards);
            return false;
        },
        &MembersScreen::cardsShown);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_members", kDefaultSizes, seed, measure,
                           [](const std::vector<int> &sizes) {
                               return bench::runAnswerAndOpens("members", "/api/members", sizes, TARVIK_SERVER_BINARY);
                           });
}
