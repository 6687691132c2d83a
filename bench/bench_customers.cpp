// The customers screen over books of customers (people and companies with
// accented names, documents and contacts): the time from opening the screen
// until its first cards are on screen, and the resident memory then. The list
// asks the server for a page of them, so the figures should hardly grow with
// the book. The stand-in server runs in a process of its own and each size is
// measured in a fresh process, so the figures are the app's alone.
//
// The same binary plays three parts:
//   bench_customers [COUNT...]             runs everything below at each count (the three above by default)
//   bench_customers --seed DIR COUNT...    fills a server data folder, one book per count, and prints the account
//   bench_customers --measure URL DIR EMAIL PASSWORD BOOK COUNT
#include "bench_app.h"
#include "bench_process.h"
#include "bench_stats.h"
#include "record_copies.h"

#include "support/gallery.h"

#include "core/db.h"
#include "core/stand_in_server.h"
#include "screens/customers/customers_screen.h"

#include <QApplication>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

const std::vector<int> kDefaultSizes{1000, 10000, 50000};
// Customers made through the server's calls; a larger book is made of their copies.
constexpr int kMadeCustomers = 300;
constexpr int kOpens = 10;

QJsonObject customerBody(int i) {
    static const char *const kFirst[] = {"Ana", "José", "Lucía", "Martín", "Ñusta", "Óscar", "Rocío", "Iñigo"};
    static const char *const kLast[] = {"Quispe", "Pérez", "Mamani", "Huamán", "Núñez", "Gutiérrez", "Ríos"};
    if (i % 5 == 4)
        return {{"name", QStringLiteral("Distribuidora Andina %1").arg(i)},
                {"isCompany", true},
                {"legalName", QStringLiteral("Distribuidora Andina %1 S.A.C.").arg(i)},
                {"ruc", QStringLiteral("20%1").arg(100000000 + i)},
                {"email", QStringLiteral("compras%1@andina.pe").arg(i)},
                {"address", QStringLiteral("Av. Los Próceres %1, Lima").arg(100 + i)}};
    const QString first = QString::fromUtf8(kFirst[i % 8]), last = QString::fromUtf8(kLast[(i / 8) % 7]);
    return {{"name", QStringLiteral("%1 %2 %3").arg(first, last).arg(i)},
            {"firstName", first},
            {"lastName", last},
            {"dni", QString::number(40000000 + i)},
            {"phone", QStringLiteral("+51 9%1").arg(10000000 + i)}};
}

int seed(const QString &dir, const std::vector<int> &sizes) {
    return bench::seedAccount(
        dir, QStringLiteral("Bodega Ñaña"),
        [&](ServerFixture &server, const ServerFixture::Account &account, QList<qint64> &books) {
            const int made = std::min(kMadeCustomers, *std::max_element(sizes.begin(), sizes.end()));
            for (int i = 0; i < made; ++i)
                if (server
                        .call("POST", QStringLiteral("/api/customers"), customerBody(i), account.token, account.bookId)
                        .status != 201)
                    return false;
            // A copy is named by its id in place of the number its original ended in,
            // and so are its keys (its name folded, and every searched field a line).
            const QString keyName = QStringLiteral(
                "rtrim(substr(search_key, 1, instr(search_key, char(10)) - 1), '0123456789')");
            const bench::CopyPlan plan{
                QStringLiteral("customers"),
                QStringLiteral("issue_to_track_id"),
                {},
                {{QStringLiteral("name"), QStringLiteral("rtrim(name, '0123456789') || {id}")},
                 {QStringLiteral("name_key"), QStringLiteral("rtrim(name_key, '0123456789') || {id}")},
                 {QStringLiteral("search_key"),
                  keyName + QStringLiteral(" || {id} || substr(search_key, instr(search_key, char(10)))")}}};
            return bench::addCopiedBooks(server, account, plan, sizes, books);
        });
}

int measure(const QStringList &args) {
    ApiService *const signedIn = bench::signedInChild(args);
    if (!signedIn)
        return 1;
    ApiService &api = *signedIn;

    Gallery::Window window;
    window.show(new QWidget);
    // Its search asks the server for a page, after a pause in the typing: not a keystroke's work.
    const bool opened = bench::timeOpens<CustomersScreen>(
        window, bench::opensOf(args, kOpens), [&api] { return new CustomersScreen(api, api.session()); },
        [](CustomersScreen *screen) {
            const int cards = bench::cardsOnView(screen, u"customer_");
            if (cards >= 1 && screen->customers() && !screen->customers()->isEmpty())
                return true;
            std::fprintf(stderr, "%d customer cards on view\n", cards);
            return false;
        },
        &CustomersScreen::loaded);
    return opened ? 0 : 1;
}

int run(const std::vector<int> &sizes) {
    return bench::runSizes(
        "bench_customers: opening the customers screen to its first cards, server in its own process", sizes,
        TARVIK_SERVER_BINARY, [](int size, const bench::Figures &f) {
            const bench::ListFigures list = bench::listFigures(QByteArray::number(size) + " customers: ", f);
            bench::printSummary("customers", size, list);
            return !list.opens.empty() && !list.cold.empty();
        });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::listMain(app.arguments().mid(1), "bench_customers", kDefaultSizes, seed, measure, run);
}
