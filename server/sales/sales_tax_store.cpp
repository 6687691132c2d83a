// The sales-tax rows: the book's rates by state and its settings.

#include "sales/sales_tax_store.h"

#include "core/db.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace standin::sales {

namespace {

// The states the book collects in are the states it has a rate for.
void syncStates(Db &db, qint64 bookId) {
    // The list is rebuilt from the table rather than edited, so it cannot drift from the rates:
    // rows for NY and CA give ["CA","NY"], and no rows give [].
    QJsonArray states;
    for (const DbRow &r :
         db.query("SELECT state FROM sales_tax_rates WHERE issue_to_track_id = ? ORDER BY state", {bookId}))
        states.append(r.text("state"));
    db.exec("UPDATE issues_to_track SET sales_tax_states = ? WHERE id = ?",
            {QString::fromUtf8(QJsonDocument(states).toJson(QJsonDocument::Compact)), bookId});
}

} // namespace

// Every condition sits in the query, and the inner join drops a book whose home state is NULL or
// has no rate row, so all those cases come back as no value.
std::optional<StateRate> homeRate(Db &db, qint64 bookId) {
    const auto r = db.queryOne("SELECT b.sales_tax_state AS state, t.rate AS rate FROM issues_to_track b "
                               "JOIN sales_tax_rates t ON t.issue_to_track_id = b.id AND t.state = b.sales_tax_state "
                               "WHERE b.id = ? AND b.country = 'US' AND b.collects_sales_tax = 1",
                               {bookId});
    if (!r)
        return std::nullopt;
    // A stored rate of 0 still gives a StateRate, so a caller can tell a zero rate from no tax at
    // all.
    return StateRate{r->text("state"), r->integer("rate")};
}

void setStateRate(Db &db, qint64 bookId, const QString &state, qint64 rate, const QString &note, const QString &nowText) {
    db.transaction([&] {
        // The upsert needs a unique key on book and state. It replaces the note too, so saving
        // with an empty one stores NULL over the old text.
        db.exec("INSERT INTO sales_tax_rates (issue_to_track_id, state, rate, note, updated_at) VALUES (?, ?, ?, ?, ?) "
                "ON CONFLICT (issue_to_track_id, state) DO UPDATE SET rate = excluded.rate, note = excluded.note, "
                "updated_at = excluded.updated_at",
                {bookId, state, rate, note.isEmpty() ? QVariant() : QVariant(note), nowText});
        // This runs after the write and in the same transaction, so the list includes the new
        // state and both are kept or neither is.
        syncStates(db, bookId);
    });
}

bool removeStateRate(Db &db, qint64 bookId, const QString &state) {
    return db.transaction([&] {
        // Zero deleted rows means there was nothing to remove; leaving here keeps the book's row
        // untouched, and removeRate answers 404.
        if (db.exec("DELETE FROM sales_tax_rates WHERE issue_to_track_id = ? AND state = ?", {bookId, state}) == 0)
            return false;
        // The counter charges its own state's rate; without one it has no state.
        db.exec("UPDATE issues_to_track SET sales_tax_state = NULL WHERE id = ? AND sales_tax_state = ?",
                {bookId, state});
        syncStates(db, bookId);
        return true;
    });
}

std::optional<DbRow> salesTaxSettingsRow(Db &db, qint64 bookId) {
    return db.queryOne("SELECT collects_sales_tax, sales_tax_state, sales_tax_street, sales_tax_city, "
                       "sales_tax_postal_code FROM issues_to_track WHERE id = ?",
                       {bookId});
}

std::vector<DbRow> stateRateRows(Db &db, qint64 bookId) {
    return db.query("SELECT state, rate, note FROM sales_tax_rates WHERE issue_to_track_id = ? ORDER BY state", {bookId});
}

QString salesTaxPostalCode(Db &db, qint64 bookId) {
    const auto b = db.queryOne("SELECT sales_tax_postal_code FROM issues_to_track WHERE id = ?", {bookId});
    // A missing book gives an empty string, which lookup's ZIP pattern cannot match, so that route
    // answers 422.
    return b ? b->text("sales_tax_postal_code") : QString();
}

} // namespace standin::sales
