// The sales-tax settings of a United States book: whether it collects, its
// home state and address, and its rates by state.

#include "sales/sales_tax.h"

#include "core/api_router.h"
#include "core/db.h"

#include <QJsonArray>

namespace standin {

namespace {

const char *const kSalesTaxSchema = R"(
CREATE TABLE IF NOT EXISTS sales_tax_rates (
    id INTEGER PRIMARY KEY,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    state TEXT NOT NULL,
    rate INTEGER NOT NULL,
    note TEXT,
    updated_at TEXT NOT NULL,
    UNIQUE (issue_to_track_id, state)
);
)";

QJsonValue rateJson(qint64 rate) { return QJsonValue(double(rate) / double(sales::kRateScale)); }

void settings(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const auto b = db.queryOne("SELECT collects_sales_tax, sales_tax_state, sales_tax_street, sales_tax_city, "
                               "sales_tax_postal_code FROM issues_to_track WHERE id = ?",
                               {rq.bookId()});
    if (!b)
        throw ApiError(404, QStringLiteral("not_found"));
    QJsonArray items;
    for (const DbRow &r : db.query(
             "SELECT state, rate, note FROM sales_tax_rates WHERE issue_to_track_id = ? ORDER BY state", {rq.bookId()}))
        items.append(QJsonObject{{QStringLiteral("state"), r.text("state")},
                                 {QStringLiteral("rate"), rateJson(r.integer("rate"))},
                                 {QStringLiteral("note"), r.textOrNull("note")}});
    // No rate service is reachable from here, so no lookup is offered and no
    // base rates are claimed.
    rp.json(QJsonObject{
        {QStringLiteral("collecting"), b->flag("collects_sales_tax")},
        {QStringLiteral("homeState"), b->textOrNull("sales_tax_state")},
        {QStringLiteral("items"), items},
        {QStringLiteral("lookupAvailable"), false},
        {QStringLiteral("lookupFreeStates"), QJsonArray()},
        {QStringLiteral("address"), QJsonObject{{QStringLiteral("street"), b->textOrNull("sales_tax_street")},
                                                {QStringLiteral("city"), b->textOrNull("sales_tax_city")},
                                                {QStringLiteral("postalCode"), b->textOrNull("sales_tax_postal_code")}}},
        {QStringLiteral("baseRates"), QJsonObject()},
    });
}

} // namespace

namespace sales {

std::optional<StateRate> homeRate(Db &db, qint64 bookId) {
    const auto r = db.queryOne("SELECT b.sales_tax_state AS state, t.rate AS rate FROM issues_to_track b "
                               "JOIN sales_tax_rates t ON t.issue_to_track_id = b.id AND t.state = b.sales_tax_state "
                               "WHERE b.id = ? AND b.country = 'US' AND b.collects_sales_tax = 1",
                               {bookId});
    if (!r)
        return std::nullopt;
    return StateRate{r->text("state"), r->integer("rate")};
}

void setStateRate(Db &db, qint64 bookId, const QString &state, qint64 rate, const QString &note, const QString &nowText) {
    db.exec("INSERT INTO sales_tax_rates (issue_to_track_id, state, rate, note, updated_at) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT (issue_to_track_id, state) DO UPDATE SET rate = excluded.rate, note = excluded.note, "
            "updated_at = excluded.updated_at",
            {bookId, state, rate, note.isEmpty() ? QVariant() : QVariant(note), nowText});
}

} // namespace sales

TARVIK_SERVER_AREA(sales_tax) {
    area.db().script(kSalesTaxSchema);
    area.routes().get("/api/issue-to-track/sales-tax", Access::Member, settings);
}

} // namespace standin
