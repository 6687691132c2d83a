// Quotes of a book: the list, one quote, saving it from the builder, and the
// builder's lookups (exchange rate, places used before).

#include "core/api_router.h"
#include "core/db.h"
#include "core/entry_hooks.h"
#include "core/exchange_rates.h"
#include "core/json_text.h"
#include "core/query_terms.h"
#include "quotes/quote_store.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace standin {

using namespace quotes;

namespace {

constexpr qint64 kMaxPlaces = 100;

void answerQuote(ApiRequest &rq, ApiReply &rp, qint64 id, int status = 200) {
    JsonText out;
    writeQuote(out, rq.ctx(), rq.bookId(), id);
    rp.jsonText(out.take(), status);
}

void listQuotes(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const QString flag = rq.query("archived").trimmed();
    const bool archived = flag == QLatin1String("1") || flag == QLatin1String("true");
    const qint64 book = rq.bookId();
    // Held from before the context is read, so the answer's key is of the
    // moment it was asked.
    const auto lock = db.lock();
    const AnswerContext context = answerContext(ctx, book);
    // Everything of the answer that is not in the tables is in its key.
    const std::string key = QStringLiteral("quotes %1 %2 %3 %4 %5 %6")
                                .arg(book)
                                .arg(archived)
                                .arg(context.today.toString(Qt::ISODate), context.origin, context.bookCurrency)
                                .arg(context.issuesReceipts)
                                .toStdString();
    // Tens of thousands of quotes: the first leave while the rest are written.
    rp.jsonText(db.keptList(key, [context, book, archived](Db &db, JsonText &out) {
        out.beginObject();
        out.key("archived").integer(archivedQuoteCount(db, book));
        out.key("items");
        writeQuotes(out, db, context, book, archived);
        out.endObject();
    }));
}

void getQuote(ApiRequest &rq, ApiReply &rp) { answerQuote(rq, rp, rq.idParam(1)); }

void createQuote(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = saveQuote(rq.ctx(), rq.bookId(), rq.userId(), std::nullopt, rq.body(), voiceOf(rq));
    answerQuote(rq, rp, id, 201);
}

void updateQuote(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = saveQuote(rq.ctx(), rq.bookId(), rq.userId(), rq.idParam(1), rq.body(), voiceOf(rq));
    answerQuote(rq, rp, id);
}

void quoteRate(ApiRequest &rq, ApiReply &rp) {
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    const QString from = rq.query("from").trimmed().toUpper();
    const QString to = rq.query("to").trimmed().toUpper();
    if (!code.match(from).hasMatch())
        JsonBody::invalid(QStringLiteral("from"));
    if (!code.match(to).hasMatch())
        JsonBody::invalid(QStringLiteral("to"));
    const auto rate = exchangeRate(from, to);
    if (!rate)
        throw ApiError(404, QStringLiteral("rate_unknown"),
                       rq.tr("No hay tipo de cambio para esa moneda.", "There is no exchange rate for that currency."));
    rp.json(QJsonObject{{QStringLiteral("from"), from},
                        {QStringLiteral("to"), to},
                        {QStringLiteral("rate"), rate->rate},
                        {QStringLiteral("source"), rate->source},
                        {QStringLiteral("date"), rate->date}});
}

qint64 limitQuery(const ApiRequest &rq, qint64 fallback, qint64 max) {
    const QString t = rq.query("limit").trimmed();
    if (t.isEmpty())
        return fallback;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok || n < 1)
        JsonBody::invalid(QStringLiteral("limit"));
    return std::min(n, max);
}

// The event places of the book's quotes, the one used last first.
void locations(ApiRequest &rq, ApiReply &rp) {
    const qint64 limit = limitQuery(rq, 40, kMaxPlaces);
    const QString query = fold(rq.query("q").simplified());
    QJsonArray items;
    const auto rows = eventPlaceRows(rq.ctx().db(), rq.bookId());
    for (const DbRow &r : rows) {
        const QString place = r.text("place");
        if (!query.isEmpty() && !fold(place.simplified()).contains(query))
            continue;
        items.append(place);
        if (items.size() >= limit)
            break;
    }
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

// What a quote put on the books, its instalments' payments included, leaves
// them when the quote is cancelled.
std::optional<QString> quoteUndoAdvice(Db &, const hooks::MadeEntry &entry, const Voice &say) {
    if (entry.originKind != u"quote")
        return std::nullopt;
    return say("Cancela la cotización para quitar este movimiento.", "Cancel the quote to remove this entry.");
}

} // namespace

TARVIK_SERVER_AREA(quotes) {
    area.schema(schema());
    ApiRouter &r = area.routes();
    r.get("/api/budgets", Access::Member, listQuotes);
    r.post("/api/budgets", Access::Member, createQuote);
    r.get(R"(/api/budgets/(\d+))", Access::Member, getQuote);
    r.put(R"(/api/budgets/(\d+))", Access::Member, updateQuote);
    r.get("/api/budgets/exchange-rate", Access::Member, quoteRate);
    r.get("/api/budgets/locations", Access::Member, locations);
    hooks::setUndoAdvice(QStringLiteral("quotes"), quoteUndoAdvice);
    quotes::setQuoteBook({.findQuote = &quotes::store::findQuote,
                          .quoteByToken = &quotes::store::quoteByToken,
                          .quoteIdNamed = &quotes::store::quoteIdNamed});
}

} // namespace standin
