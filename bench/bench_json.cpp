#include "core/json.h"
#include "models/book.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

QByteArray bookList(int count) {
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        IssueToTrack b;
        b.id = i + 1;
        b.name = QStringLiteral("Libro %1").arg(i);
        b.businessName = QStringLiteral("Bodega %1").arg(i);
        b.salesTaxStates = {QStringLiteral("TX"), QStringLiteral("CA")};
        b.latitude = -12.05;
        items.append(b.toJson());
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("issuesToTrack"), items}}).toJson(QJsonDocument::Compact);
}

// Parse and read a large book list the way the client reads every answer.
void readBookList(benchmark::State &state) {
    const QByteArray body = bookList(int(state.range(0)));
    for (auto _ : state) {
        const JsonDocument doc = JsonDocument::parse(body);
        const auto books = doc.root().toObject().list<IssueToTrack>("issuesToTrack");
        benchmark::DoNotOptimize(books.size());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(readBookList)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
