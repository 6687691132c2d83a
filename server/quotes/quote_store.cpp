/*
 * Keeps a book's quotes in the database: it defines their tables, checks and saves what the
 * builder sends, and reads quotes back. saveQuote turns the whole JSON body into a Quote and
 * checks it before its transaction starts, then writes the row, replaces its lines and shares and
 * remembers labels as templates. Reading goes two ways: load builds full Quote objects for lookups
 * by id or token, while the row functions near the end stream raw rows for a QuotePick. Those
 * share pickWhere, so a page of quotes and its child rows are picked by one condition. Refused
 * input leaves through ApiError or JsonBody::invalid, which the code relies on not to return.
 */
#include "quotes/quote_store.h"

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/customer_file.h"
#include "core/db.h"
#include "core/query_terms.h"
#include "quotes/template_store.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace standin::quotes {

namespace {

// Each statement is IF NOT EXISTS, so it can run on a database that already has the tables, but
// then a column added to this text does not reach them; schema() lists such columns apart. Money
// is whole cents and days are ISO text. Child rows are keyed by parent and position, which also
// gives their order. customer_id has no foreign key, and the customer's details are held on the
// quote itself.
const char *const kQuotesSchema = R"(
CREATE TABLE IF NOT EXISTS quotes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    service_label TEXT NOT NULL DEFAULT '',
    kind TEXT NOT NULL DEFAULT 'service',
    charge_expenses INTEGER NOT NULL DEFAULT 0,
    service_cents INTEGER NOT NULL DEFAULT 0,
    margin_pct REAL,
    currency TEXT NOT NULL,
    exchange_rate REAL NOT NULL DEFAULT 1,
    occurred_on TEXT NOT NULL,
    customer_id INTEGER,
    customer_name TEXT,
    customer_first_name TEXT,
    customer_last_name TEXT,
    customer_email TEXT,
    customer_phone TEXT,
    customer_document TEXT,
    customer_address TEXT,
    event_date TEXT,
    event_location TEXT,
    payment_terms_label TEXT,
    status TEXT NOT NULL DEFAULT 'draft',
    signer_name TEXT,
    sent_at TEXT,
    approved_at TEXT,
    posted_at TEXT,
    archived_at TEXT,
    on_books INTEGER NOT NULL DEFAULT 0,
    public_token TEXT UNIQUE,
    created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
-- Ledger entries name their quote by id and stay when it is deleted:
-- AUTOINCREMENT above keeps a new quote from taking that id, and with it
-- the old entries when the new one is cancelled.
CREATE INDEX IF NOT EXISTS quotes_book ON quotes (issue_to_track_id, occurred_on);
CREATE TABLE IF NOT EXISTS quote_lines (
    quote_id INTEGER NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    kind TEXT NOT NULL,
    label TEXT NOT NULL,
    cost_cents INTEGER NOT NULL,
    price_cents INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    PRIMARY KEY (quote_id, position)
);
CREATE TABLE IF NOT EXISTS quote_shares (
    quote_id INTEGER NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    percent REAL NOT NULL,
    note TEXT,
    due_date TEXT,
    PRIMARY KEY (quote_id, position)
);
CREATE TABLE IF NOT EXISTS quote_instalments (
    quote_id INTEGER NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    percent REAL NOT NULL,
    amount_cents INTEGER NOT NULL,
    note TEXT,
    due_date TEXT,
    paid_on TEXT,
    paid_with TEXT,
    PRIMARY KEY (quote_id, position)
);
CREATE TABLE IF NOT EXISTS budget_templates (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    label TEXT NOT NULL,
    label_key TEXT NOT NULL,
    amount_cents INTEGER NOT NULL DEFAULT 0,
    margin_pct REAL,
    image_file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    used_at TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS budget_templates_key ON budget_templates (issue_to_track_id, kind, label_key);
CREATE TABLE IF NOT EXISTS payment_terms (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    label TEXT NOT NULL,
    label_key TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS payment_terms_key ON payment_terms (issue_to_track_id, label_key);
CREATE TABLE IF NOT EXISTS payment_term_shares (
    term_id INTEGER NOT NULL REFERENCES payment_terms(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    percent REAL NOT NULL,
    note TEXT,
    PRIMARY KEY (term_id, position)
);
)";

// Text limits count UTF-16 units, as QString::size does, and are applied after trimming where
// cleanText reads the field.
constexpr int kMaxName = 200;
constexpr int kMaxText = 500;
constexpr int kMaxLines = 500;
constexpr int kMaxShares = 60;
// Together with 64-bit cents this can pass 64 bits when multiplied, which is why checkAmounts
// works in 128 bits.
constexpr qint64 kMaxQuantity = 1'000'000;

// ---- reading the tables

enum QuoteColumn {
    // These are positions in kQuoteColumns, not names, so both lists must keep the same order. A
    // column added to the middle of only one makes quoteFrom read every later field from the wrong
    // place.
    Id,
    BookId,
    Name,
    ServiceLabel,
    Kind,
    ChargeExpenses,
    ServiceCents,
    MarginPct,
    Currency,
    Rate,
    OccurredOn,
    CustomerId,
    CustomerName,
    CustomerFirstName,
    CustomerLastName,
    CustomerEmail,
    CustomerPhone,
    CustomerDocument,
    CustomerAddress,
    EventDate,
    EventLocation,
    PaymentTermsLabel,
    Status,
    SignerName,
    SentAt,
    ApprovedAt,
    PostedAt,
    ArchivedAt,
    OnBooks,
    Token
};

// Id must stay the first column selected, since QuoteColumn counts from zero. The q. prefix
// requires the query to name the quotes table q.
const char *const kQuoteColumns =
    "q.id, q.issue_to_track_id, q.name, q.service_label, q.kind, q.charge_expenses, q.service_cents, q.margin_pct, "
    "q.currency, q.exchange_rate, q.occurred_on, q.customer_id, q.customer_name, q.customer_first_name, "
    "q.customer_last_name, q.customer_email, q.customer_phone, q.customer_document, q.customer_address, q.event_date, "
    "q.event_location, q.payment_terms_label, q.status, q.signer_name, q.sent_at, q.approved_at, q.posted_at, "
    "q.archived_at, q.on_books, q.public_token";

// Keeps NULL apart from an empty text, which comes back as a value.
std::optional<QString> optText(const DbCursor &r, int c) {
    if (r.isNull(c))
        return std::nullopt;
    return r.text(c);
}

// A stored text that is not a real ISO day reads as no day, so callers do not meet an invalid
// QDate inside the optional.
std::optional<QDate> optDay(const DbCursor &r, int c) {
    if (r.isNull(c))
        return std::nullopt;
    const QDate d = QDate::fromString(r.text(c), Qt::ISODate);
    return d.isValid() ? std::optional(d) : std::nullopt;
}

// Fills only what stands on the quotes row; load adds the lines, shares and instalments
// afterwards.
Quote quoteFrom(const DbCursor &r) {
    Quote q;
    q.id = r.integer(Id);
    q.bookId = r.integer(BookId);
    q.name = r.text(Name);
    q.serviceLabel = r.text(ServiceLabel);
    q.kind = r.text(Kind);
    q.chargeExpenses = r.integer(ChargeExpenses) != 0;
    q.serviceCents = r.integer(ServiceCents);
    // No margin and a margin of 0 are different answers, so NULL leaves the optional empty.
    if (!r.isNull(MarginPct))
        q.marginPct = r.real(MarginPct);
    q.currency = r.text(Currency);
    q.rate = r.real(Rate);
    q.occurredOn = QDate::fromString(r.text(OccurredOn), Qt::ISODate);
    if (!r.isNull(CustomerId))
        q.customerId = r.integer(CustomerId);
    q.customerName = optText(r, CustomerName);
    q.customerFirstName = optText(r, CustomerFirstName);
    q.customerLastName = optText(r, CustomerLastName);
    q.customerEmail = optText(r, CustomerEmail);
    q.customerPhone = optText(r, CustomerPhone);
    q.customerDocument = optText(r, CustomerDocument);
    q.customerAddress = optText(r, CustomerAddress);
    q.eventDate = optDay(r, EventDate);
    q.eventLocation = optText(r, EventLocation);
    q.paymentTermsLabel = optText(r, PaymentTermsLabel);
    q.status = r.text(Status);
    q.signerName = optText(r, SignerName);
    q.sentAt = r.text(SentAt);
    q.approvedAt = r.text(ApprovedAt);
    q.postedAt = r.text(PostedAt);
    q.archivedAt = r.text(ArchivedAt);
    q.onBooks = r.integer(OnBooks) != 0;
    q.token = r.text(Token);
    return q;
}

// The quotes that pass `where` (on alias q) with their lines, shares and
// instalments: four queries whatever the number of quotes. The records the
// app reads are written from the tables themselves (quote_record.cpp).
std::vector<Quote> load(Db &db, const QString &where, const QVariantList &params) {
    std::vector<Quote> out;
    // Maps a quote's id to its index in out. An index stays right when the vector grows and moves
    // its elements, where a pointer would not.
    QHash<qint64, size_t> at;
    // Held over all the queries, so that the quotes and their children are read under one lock and
    // describe the same state.
    const auto lock = db.lock();
    // The condition becomes part of the SQL text, so it must be written in code, with values
    // passed as question marks in params. The bytes are kept in a named variable because the
    // string_view handed to the database only points into them.
    const QByteArray sql = QStringLiteral("SELECT %1 FROM quotes q WHERE %2 ORDER BY q.occurred_on DESC, q.id DESC")
                               .arg(QLatin1String(kQuoteColumns), where)
                               .toUtf8();
    db.each(std::string_view(sql.constData(), size_t(sql.size())), params, [&](const DbCursor &r) {
        at.insert(r.integer(Id), out.size());
        out.push_back(quoteFrom(r));
    });
    // Without quotes there is nothing to attach children to, so the three child queries are
    // skipped.
    if (out.empty())
        return out;

    auto children = [&](const char *columns, const char *table,
                        const std::function<void(Quote &, const DbCursor &)> &add) {
        // The same condition and parameters choose the children through the join, so no list of
        // ids has to be built. Ordering by position restores the order in which they were saved.
        const QByteArray childSql = QStringLiteral("SELECT c.quote_id, %1 FROM %2 c JOIN quotes q ON q.id = c.quote_id "
                                                   "WHERE %3 ORDER BY c.quote_id, c.position")
                                        .arg(QLatin1String(columns), QLatin1String(table), where)
                                        .toUtf8();
        db.each(std::string_view(childSql.constData(), size_t(childSql.size())), params, [&](const DbCursor &r) {
            // A child whose quote is not in the map is passed over.
            const auto it = at.constFind(r.integer(0));
            if (it != at.constEnd())
                add(out[*it], r);
        });
    };
    // Column 0 is the quote's id in each child query, so the child's own columns start at 1. The
    // braces fill the struct in member order, which must match the selected columns.
    children("c.kind, c.label, c.cost_cents, c.price_cents, c.quantity", "quote_lines", [](Quote &q, const DbCursor &r) {
        q.lines.push_back({r.text(1), r.text(2), r.integer(3), r.integer(4), r.integer(5)});
    });
    children("c.percent, c.note, c.due_date", "quote_shares", [](Quote &q, const DbCursor &r) {
        q.shares.push_back({r.real(1), optText(r, 2), optDay(r, 3)});
    });
    // The last two columns come from addedColumns in schema(), not from the CREATE TABLE text.
    // Instalments are read here but written by insertInstalmentRow and its companions.
    children("c.position, c.percent, c.amount_cents, c.note, c.due_date, c.paid_on, c.paid_with, c.document_id, "
             "c.receipt_number",
             "quote_instalments", [](Quote &q, const DbCursor &r) {
                 q.instalments.push_back(
                     {r.integer(1), r.real(2), r.integer(3), optText(r, 4), optDay(r, 5), optDay(r, 6), optText(r, 7),
                      r.isNull(8) ? std::nullopt : std::optional<qint64>(r.integer(8)), optText(r, 9)});
             });
    return out;
}

// ---- reading the builder's body

std::optional<QString> cleanText(const JsonBody &body, const QString &key, int max) {
    // Absent and blank text both end as no value, which saveQuote stores as NULL for the optional
    // columns.
    const auto t = body.optText(key);
    if (!t)
        return std::nullopt;
    // Trimming comes before measuring, so spaces around a text do not count against its limit.
    // Longer text is refused, not cut.
    const QString s = t->trimmed();
    if (s.size() > max)
        JsonBody::invalid(key);
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

// An absent or null amount is 0. Otherwise centsFromJson is tried first, and what it does not take
// must be a number that converts to cents and is not negative. The error names the key passed in,
// so a bad price inside a line is reported as items.
qint64 wholeCents(const QJsonValue &v, const QString &key) {
    if (v.isUndefined() || v.isNull())
        return 0;
    if (const auto kept = centsFromJson(v))
        return *kept;
    if (!v.isDouble())
        JsonBody::invalid(key);
    const auto cents = centsFromNumber(v.toDouble());
    if (!cents || *cents < 0)
        JsonBody::invalid(key);
    return *cents;
}

// Reads the builder's lines in the order sent, which becomes their position. A body without items
// gives a quote with no lines, and one bad line refuses the whole body.
std::vector<QuoteLine> linesField(const JsonBody &body) {
    const QString key = QStringLiteral("items");
    std::vector<QuoteLine> lines;
    if (!body.has(key))
        return lines;
    const QJsonValue v = body.value(key);
    // The number of lines is checked before any of them is read.
    if (!v.isArray() || v.toArray().size() > kMaxLines)
        JsonBody::invalid(key);
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isObject())
            JsonBody::invalid(key);
        const JsonBody line(e.toObject());
        QuoteLine l;
        l.kind = line.text(QStringLiteral("kind"), QStringLiteral("expense")).trimmed();
        // The kind decides how checkAmounts counts a line: an extra adds its sale to the total, an
        // expense does so only when expenses are charged, and an item adds just its cost to the
        // expenses.
        if (l.kind != u"item" && l.kind != u"extra" && l.kind != u"expense")
            JsonBody::invalid(key);
        l.label = line.text(QStringLiteral("label")).trimmed();
        if (l.label.size() > kMaxText)
            JsonBody::invalid(key);
        l.costCents = wholeCents(line.value(QStringLiteral("amount")), key);
        l.priceCents = wholeCents(line.value(QStringLiteral("price")), key);
        // A line without a quantity counts as one.
        const double quantity = line.optNumber(QStringLiteral("quantity")).value_or(1);
        // A whole number, as the builder asks: 1.5 is refused, not cut to 1.
        if (quantity != std::trunc(quantity) || quantity < 1 || quantity > double(kMaxQuantity))
            JsonBody::invalid(key);
        // By now the number is whole and within kMaxQuantity, so the cast loses nothing.
        l.quantity = qint64(quantity);
        lines.push_back(l);
    }
    return lines;
}

// Only each share is checked, not their sum, so a quote can be saved while its plan does not add
// up to 100. planAddsUp is the separate test for that.
std::vector<PlanShare> sharesField(const JsonBody &body) {
    const QString key = QStringLiteral("paymentInstalments");
    std::vector<PlanShare> shares;
    if (!body.has(key))
        return shares;
    const QJsonValue v = body.value(key);
    if (!v.isArray() || v.toArray().size() > kMaxShares)
        JsonBody::invalid(key);
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isObject())
            JsonBody::invalid(key);
        const JsonBody share(e.toObject());
        PlanShare s;
        // A share without a percent is kept as 0, which holds its place in the plan.
        s.percent = share.optNumber(QStringLiteral("percent")).value_or(0);
        if (s.percent < 0 || s.percent > 100000)
            JsonBody::invalid(key);
        s.note = cleanText(share, QStringLiteral("note"), kMaxText);
        // The due day is optional, but one that is given must be a real day. The error is reported
        // under paymentInstalments, not dueDate.
        if (share.has(QStringLiteral("dueDate")))
            s.due = dayField(share.text(QStringLiteral("dueDate")), key);
        shares.push_back(s);
    }
    return shares;
}

// What the builder's pickers offer next time: the service with its price and
// margin, and every line that had a cost as an expense.
void learnTemplates(Db &db, qint64 bookId, const Quote &q, const QString &now) {
    // Inserts a template or refreshes the one with the same book, kind and label key. The unique
    // index allows one row per key, so the lookup must come before the insert.
    auto learn = [&](const char *kind, const QString &label, qint64 cents, std::optional<double> margin, bool withMargin) {
        const QString key = labelKey(label);
        // A label with nothing left after folding has no key to be found by, so nothing is learned
        // from it.
        if (key.isEmpty())
            return;
        const qint64 id = templateIdByKey(db, bookId, QString::fromLatin1(kind), key);
        const QVariant pct = margin ? QVariant(*margin) : QVariant();
        if (id > 0) {
            // The stored label is left alone, so the first spelling stays. With withMargin set, a
            // missing margin clears the old one to NULL; without it, margin_pct is not touched.
            // Both SQL texts need their own parameter list, as the margin adds a question mark
            // before the id.
            db.exec(withMargin ? "UPDATE budget_templates SET amount_cents = ?, used_at = ?, margin_pct = ? WHERE id = ?"
                               : "UPDATE budget_templates SET amount_cents = ?, used_at = ? WHERE id = ?",
                    withMargin ? QVariantList{cents, now, pct, id} : QVariantList{cents, now, id});
            return;
        }
        db.insert("INSERT INTO budget_templates (issue_to_track_id, kind, label, label_key, amount_cents, margin_pct, used_at, "
                  "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {bookId, QString::fromLatin1(kind), label, key, cents, pct, now, now});
    };
    // A product quote's label is only its name again.
    if (q.kind == u"service")
        learn("service", q.serviceLabel, q.serviceCents, q.marginPct, true);
    // The cost of one unit is learned: a line of three at 500 cents teaches 500, not 1500. If a
    // label repeats within a quote, the later line finds the earlier one's row and its cost wins.
    for (const QuoteLine &l : q.lines)
        if (l.costCents > 0)
            learn("expense", l.label, l.costCents, std::nullopt, false);
}

// Every figure of a quote is an amount the app shows and, once recorded, a
// ledger entry: each stays within the largest amount, in the quote's currency
// and in the book's.
void checkAmounts(const Quote &q, const QString &bookCurrency, const Voice &tr) {
    // The error names items whichever figure is too large, the service amount included.
    const auto tooLarge = [&] {
        throw ApiError(400, QStringLiteral("invalid_field"),
                       tr("Los montos de la cotización son demasiado grandes.", "The quote's amounts are too large."),
                       QStringLiteral("items"));
    };
    // Up to 500 products of 64-bit cents and a quantity of up to a million are added, which fits
    // in 128 bits but could overflow 64.
    __int128 expenses = 0, extras = 0, billed = 0;
    for (const QuoteLine &l : q.lines) {
        const __int128 cost = __int128(l.costCents) * l.quantity;
        const __int128 sale = __int128(l.priceCents) * l.quantity;
        if (cost > kMaxAmountCents || sale > kMaxAmountCents)
            tooLarge();
        expenses += cost;
        // An expense with its own price is billed at that price, otherwise at cost. Three units
        // costing 1000 bill 3000 without a price and 3600 with a price of 1200. An item's sale is
        // checked above but enters no sum here.
        if (l.kind == u"extra")
            extras += sale;
        else if (l.kind == u"expense")
            billed += l.priceCents > 0 ? sale : cost;
    }
    // Billed expenses join the total only when the quote charges them, yet the loop below checks
    // them as a figure either way.
    const __int128 total = q.serviceCents + extras + (q.chargeExpenses ? billed : 0);
    // When the quote is in the book's own currency the rate is taken as 1, whatever the body sent.
    const long double rate = q.currency == bookCurrency ? 1.0L : static_cast<long double>(q.rate);
    // Both sides of the exchange are tested: a figure may fit in the quote's currency and still
    // pass the limit once multiplied by the rate, or the other way round when the rate is below 1.
    for (const __int128 figure : {expenses, extras, billed, total})
        if (figure > kMaxAmountCents ||
            static_cast<long double>(figure) * rate > static_cast<long double>(kMaxAmountCents))
            tooLarge();
}

// A default QVariant is what the database layer is given for NULL, so a missing value does not
// turn into an empty text.
QVariant orNull(const std::optional<QString> &t) { return t ? QVariant(*t) : QVariant(); }
QVariant orNull(const std::optional<QDate> &d) { return d ? QVariant(dayText(*d)) : QVariant(); }

} // namespace

// load and eachQuoteChildRow select the two added columns by name, so their queries need these
// entries applied as well as the tables.
AreaSchema schema() {
    return {.tables = kQuotesSchema,
            .keptIds = {"quotes", "budget_templates", "payment_terms"},
            .addedColumns = {{"quote_instalments", "document_id", "INTEGER"},
                             {"quote_instalments", "receipt_number", "TEXT"}}};
}

bool planAddsUp(const std::vector<double> &percents) {
    double sum = 0;
    for (const double p : percents)
        sum += p;
    return std::fabs(sum - 100.0) <= 0.01;
}

// The last share takes what the others left, so for a total of zero or more the parts add up to it
// exactly. 100 cents at 33.333 three times gives 33, 33 and 34. No percents give no parts.
std::vector<qint64> splitByShares(qint64 totalCents, const std::vector<double> &percents) {
    std::vector<qint64> parts;
    qint64 given = 0;
    for (size_t i = 0; i < percents.size(); ++i) {
        qint64 part = i + 1 == percents.size() ? totalCents - given
                                               : std::llround(double(totalCents) * percents[i] / 100.0);
        // Keeps a part from passing what is left when the percents exceed 100: 100 cents at 60, 60
        // and 10 gives 60, 40 and 0. The inner max keeps the upper bound from falling below 0,
        // since std::clamp is undefined when its bounds cross.
        part = std::clamp<qint64>(part, 0, std::max<qint64>(totalCents - given, 0));
        parts.push_back(part);
        given += part;
    }
    return parts;
}

// Gathers what answers about a book's quotes share, so the book's facts and thread counts are read
// once rather than for each quote. Today is the day in the book's time zone: at 03:00 UTC on the
// 2nd, a book five hours behind is still on the 1st.
AnswerContext answerContext(ServerContext &ctx, qint64 bookId) {
    const BookFacts book = bookFacts(ctx.db(), bookId);
    // Both the country and the book's own switch must agree before receipts are issued; a missing
    // book counts as 0 and gives false.
    const bool issuesReceipts =
        ctx.db().scalar("SELECT COUNT(*) FROM issues_to_track WHERE id = ? AND country = 'PE' AND issues_receipts = 1",
                        {bookId}) > 0;
    return AnswerContext{book.currency, ctx.now().toTimeZone(book.zone).date(), ctx.origin(), issuesReceipts,
                         threads::bookThreadCounts(ctx.db(), threads::ThreadKind::Quote, bookId, false)};
}

// The book is part of the condition, so an id that belongs to another book is not found.
std::optional<Quote> store::findQuote(Db &db, qint64 bookId, qint64 id) {
    auto found = load(db, QStringLiteral("q.issue_to_track_id = ? AND q.id = ?"), {bookId, id});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

// For callers that cannot go on without the quote. A missing quote and one from another book give
// the same 404.
Quote quoteOf(Db &db, qint64 bookId, qint64 id) {
    auto q = store::findQuote(db, bookId, id);
    if (!q)
        throw ApiError(404, QStringLiteral("not_found"));
    return std::move(*q);
}

// The token alone picks the quote, with no book to narrow it, and the UNIQUE column makes that at
// most one. An empty token is turned away before any query.
std::optional<Quote> store::quoteByToken(Db &db, const QString &token) {
    if (token.isEmpty())
        return std::nullopt;
    auto found = load(db, QStringLiteral("q.public_token = ?"), {token});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

// With an id it edits that quote, without one it creates a quote; both return the quote's id.
// Status, public token, archive time and on_books are not read from the body, so saving cannot
// make a quote's moves. A new quote starts with the table's defaults, as a draft off the books.
qint64 saveQuote(ServerContext &ctx, qint64 bookId, qint64 userId, std::optional<qint64> id, const JsonBody &body,
                 const Voice &tr) {
    Db &db = ctx.db();
    const BookFacts book = bookFacts(db, bookId);

    Quote q;
    q.name = body.requiredText(QStringLiteral("name"));
    if (q.name.size() > kMaxName)
        JsonBody::invalid(QStringLiteral("name"));
    q.serviceLabel = cleanText(body, QStringLiteral("serviceLabel"), kMaxText).value_or(QString());
    q.kind = body.text(QStringLiteral("kind"), QStringLiteral("service")).trimmed();
    if (q.kind != u"service" && q.kind != u"product")
        JsonBody::invalid(QStringLiteral("kind"));
    q.chargeExpenses = body.flag(QStringLiteral("chargeExpenses"));
    q.serviceCents = wholeCents(body.value(QStringLiteral("serviceAmount")), QStringLiteral("serviceAmount"));
    q.marginPct = body.optNumber(QStringLiteral("serviceMarginPct"));
    // Case and outer spaces are forgiven, so " usd " becomes USD. Only the shape of three letters
    // is tested, not whether such a currency exists.
    q.currency = body.text(QStringLiteral("currency"), book.currency).trimmed().toUpper();
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    if (!code.match(q.currency).hasMatch())
        JsonBody::invalid(QStringLiteral("currency"));
    q.rate = body.optNumber(QStringLiteral("exchangeRate")).value_or(1);
    // Written as a negation so that a value that is not a number would be refused too, since it
    // fails every comparison.
    if (!(q.rate > 0) || q.rate > 1e9)
        JsonBody::invalid(QStringLiteral("exchangeRate"));
    // Without a date the quote takes today in the book's time zone, which may differ from the
    // server's day.
    q.occurredOn = body.has(QStringLiteral("occurredAt"))
                       ? dayField(body.text(QStringLiteral("occurredAt")), QStringLiteral("occurredAt"))
                       : ctx.now().toTimeZone(book.zone).date();
    q.customerId = body.optInteger(QStringLiteral("customerId"));
    // With no foreign key on customer_id, this test is what ties the customer to the same book.
    if (q.customerId && !customers::isCustomerOf(db, bookId, *q.customerId))
        JsonBody::invalid(QStringLiteral("customerId"));
    // These details come from the body, not from the customer's file, so the quote holds its own
    // copy even when customerId is set.
    q.customerName = cleanText(body, QStringLiteral("customerName"), kMaxName);
    q.customerFirstName = cleanText(body, QStringLiteral("customerFirstName"), kMaxName);
    q.customerLastName = cleanText(body, QStringLiteral("customerLastName"), kMaxName);
    q.customerEmail = cleanText(body, QStringLiteral("customerEmail"), 254);
    q.customerPhone = cleanText(body, QStringLiteral("customerPhone"), 40);
    q.customerDocument = cleanText(body, QStringLiteral("customerDocument"), 40);
    q.customerAddress = cleanText(body, QStringLiteral("customerAddress"), kMaxText);
    if (body.has(QStringLiteral("eventDate")))
        q.eventDate = dayField(body.text(QStringLiteral("eventDate")), QStringLiteral("eventDate"));
    q.eventLocation = cleanText(body, QStringLiteral("eventLocation"), kMaxText);
    q.paymentTermsLabel = cleanText(body, QStringLiteral("paymentTermsLabel"), kMaxName);
    q.shares = sharesField(body);
    q.lines = linesField(body);
    // Needs the service amount, currency, rate and lines already filled in, so it comes after they
    // are read.
    checkAmounts(q, book.currency, tr);

    // One time serves the whole save, so a new quote has equal created_at and updated_at, and its
    // templates carry the same time.
    const QString now = ctx.nowText();
    // The lock test, the quote, its lines and shares and the learned templates belong to one
    // transaction, so a failure part way does not leave a quote without its lines.
    return db.transaction([&] {
        qint64 quoteId = 0;
        // The order must match the column lists of both the UPDATE and the INSERT below, which
        // each append their own values after updated_at. A new column has to be added at the same
        // place in all three.
        const QVariantList fields{q.name,
                                  q.serviceLabel,
                                  q.kind,
                                  q.chargeExpenses,
                                  q.serviceCents,
                                  q.marginPct ? QVariant(*q.marginPct) : QVariant(),
                                  q.currency,
                                  q.rate,
                                  dayText(q.occurredOn),
                                  q.customerId ? QVariant(*q.customerId) : QVariant(),
                                  orNull(q.customerName),
                                  orNull(q.customerFirstName),
                                  orNull(q.customerLastName),
                                  orNull(q.customerEmail),
                                  orNull(q.customerPhone),
                                  orNull(q.customerDocument),
                                  orNull(q.customerAddress),
                                  orNull(q.eventDate),
                                  orNull(q.eventLocation),
                                  orNull(q.paymentTermsLabel),
                                  now};
        if (id) {
            // The stored quote is read inside the transaction, so the lock is judged on the state
            // that is about to be overwritten.
            const auto stored = store::findQuote(db, bookId, *id);
            if (!stored)
                throw ApiError(404, QStringLiteral("not_found"));
            if (stored->locked())
                throw ApiError(
                    409, QStringLiteral("quote_locked"),
                    tr("La cotización ya fue aprobada o registrada en el libro: ya no se puede editar.",
                       "The quote has been approved or recorded in the ledger, so it can no longer be edited."));
            quoteId = *id;
            // The id alone is enough here, because findQuote has already tied it to the book.
            // created_by and created_at keep their first values.
            db.exec("UPDATE quotes SET name = ?, service_label = ?, kind = ?, charge_expenses = ?, service_cents = ?, "
                    "margin_pct = ?, currency = ?, exchange_rate = ?, occurred_on = ?, customer_id = ?, customer_name = ?, "
                    "customer_first_name = ?, customer_last_name = ?, customer_email = ?, customer_phone = ?, "
                    "customer_document = ?, customer_address = ?, event_date = ?, event_location = ?, "
                    "payment_terms_label = ?, updated_at = ? WHERE id = ?",
                    fields + QVariantList{quoteId});
            // Lines and shares are replaced as a whole. Their positions are list indexes, so old
            // rows would clash with new ones on the primary key, or linger when the list gets
            // shorter.
            db.exec("DELETE FROM quote_lines WHERE quote_id = ?", {quoteId});
            db.exec("DELETE FROM quote_shares WHERE quote_id = ?", {quoteId});
        } else {
            // A user id of 0 or less is stored as NULL, since created_by refers to a row in users.
            quoteId = db.insert(
                "INSERT INTO quotes (name, service_label, kind, charge_expenses, service_cents, margin_pct, "
                "currency, exchange_rate, occurred_on, customer_id, customer_name, customer_first_name, "
                "customer_last_name, customer_email, customer_phone, customer_document, customer_address, "
                "event_date, event_location, payment_terms_label, updated_at, issue_to_track_id, "
                "created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?)",
                fields + QVariantList{bookId, userId > 0 ? QVariant(userId) : QVariant(), now});
        }
        // Positions count from 0 in the order of the body, and the readers sort by them to give
        // that order back.
        for (size_t i = 0; i < q.lines.size(); ++i) {
            const QuoteLine &l = q.lines[i];
            db.exec("INSERT INTO quote_lines (quote_id, position, kind, label, cost_cents, price_cents, quantity) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {quoteId, qint64(i), l.kind, l.label, l.costCents, l.priceCents, l.quantity});
        }
        for (size_t i = 0; i < q.shares.size(); ++i) {
            const PlanShare &s = q.shares[i];
            db.exec("INSERT INTO quote_shares (quote_id, position, percent, note, due_date) VALUES (?, ?, ?, ?, ?)",
                    {quoteId, qint64(i), s.percent, orNull(s.note), orNull(s.due)});
        }
        learnTemplates(db, bookId, q, now);
        return quoteId;
    });
}

// The pattern fixes the width and the calendar check follows: 2024-2-3 fails the first, 2024-02-30
// the second. The fixed width matters beyond input, as SQL compares stored days as text.
QDate dayField(const QString &text, const QString &key) {
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString t = text.trimmed();
    const QDate d = re.match(t).hasMatch() ? QDate::fromString(t, Qt::ISODate) : QDate();
    if (!d.isValid())
        JsonBody::invalid(key);
    return d;
}

// The text form that dayField accepts and the tables store, where sorting by text is sorting by
// date.
QString dayText(const QDate &day) { return day.toString(Qt::ISODate); }

// Outer spaces go and inner runs become one space before folding, so labels that differ only in
// spacing share a key. Stored keys depend on this, and a change here would stop old templates from
// being matched.
QString labelKey(const QString &label) { return fold(label.simplified()); }

namespace {

// The book's id is left out, so QuoteColumn does not fit these rows: the name is column 1 here and
// 2 in kQuoteColumns. Code that reads them by number depends on this order.
const char *const kRecordColumns =
    "q.id, q.name, q.service_label, q.kind, q.charge_expenses, q.service_cents, q.margin_pct, q.currency, "
    "q.exchange_rate, q.occurred_on, q.customer_id, q.customer_name, q.customer_first_name, q.customer_last_name, "
    "q.customer_email, q.customer_phone, q.customer_document, q.customer_address, q.event_date, q.event_location, "
    "q.payment_terms_label, q.status, q.signer_name, q.sent_at, q.approved_at, q.posted_at, q.archived_at, "
    "q.on_books, q.public_token";

// The condition on the quotes (as q) that picks them, and its values.
std::pair<QString, QVariantList> pickWhere(const QuotePick &pick) {
    // Asking for one quote ignores the archive switch and the page bounds, so it is found whether
    // or not it is filed away.
    if (pick.quoteId)
        return {QStringLiteral("q.issue_to_track_id = ? AND q.id = ?"), {pick.bookId, *pick.quoteId}};
    std::pair<QString, QVariantList> out{pick.archived
                                             ? QStringLiteral("q.issue_to_track_id = ? AND q.archived_at IS NOT NULL")
                                             : QStringLiteral("q.issue_to_track_id = ? AND q.archived_at IS NULL"),
                                         {pick.bookId}};
    // Lists run newest first, so the end of a page is its smallest pair and is included. With upTo
    // at 2024-05-10 and id 7, ids 9 and 7 of that day stay and id 5 goes. The id settles ties
    // between quotes of one day.
    if (pick.upTo) {
        out.first += QStringLiteral(" AND (q.occurred_on, q.id) >= (?, ?)");
        out.second << pick.upTo->day << pick.upTo->id;
    }
    // The place itself is excluded, so a page starts right after the last quote of the one before:
    // past 2024-05-10 and id 7 comes id 5 of that day, then earlier days. Values are appended in
    // the order of their question marks.
    if (pick.pastOf) {
        out.first += QStringLiteral(" AND (q.occurred_on, q.id) < (?, ?)");
        out.second << pick.pastOf->day << pick.pastOf->id;
    }
    return out;
}

} // namespace

// Rows are handed over one at a time instead of being collected, so memory does not grow with the
// number of quotes. The order must stay that of eachQuoteChildRow for both to be read side by
// side.
void eachQuoteRow(Db &db, const QuotePick &pick, const std::function<void(const DbCursor &)> &row) {
    const auto [where, params] = pickWhere(pick);
    const QByteArray sql = QStringLiteral("SELECT %1 FROM quotes q WHERE %2 ORDER BY q.occurred_on DESC, q.id DESC")
                               .arg(QLatin1String(kRecordColumns), where)
                               .toUtf8();
    db.each(std::string_view(sql.constData(), size_t(sql.size())), params, row);
}

// Each row starts with its quote's id. A quote without such children yields no row, so a reader
// going through both streams has to match on that id rather than expect a group per quote.
void eachQuoteChildRow(Db &db, QuoteChild child, const QuotePick &pick, const std::function<void(const DbCursor &)> &row) {
    const auto [where, params] = pickWhere(pick);
    // Instalments also bring the quote's status, in column 8, ahead of the document and receipt.
    // As elsewhere, the reader depends on these positions.
    const char *columns = child == QuoteChild::Lines ? "c.kind, c.label, c.cost_cents, c.price_cents, c.quantity"
                          : child == QuoteChild::Shares
                              ? "c.percent, c.note, c.due_date"
                              : "c.position, c.percent, c.amount_cents, c.note, c.due_date, c.paid_on, c.paid_with, "
                                "q.status, c.document_id, c.receipt_number";
    const char *table = child == QuoteChild::Lines    ? "quote_lines"
                        : child == QuoteChild::Shares ? "quote_shares"
                                                      : "quote_instalments";
    // In the quotes' own order, which their index gives, each quote's rows
    // by position as the child's key gives them: nothing to sort.
    const QByteArray sql = QStringLiteral("SELECT c.quote_id, %1 FROM %2 c JOIN quotes q ON q.id = c.quote_id "
                                          "WHERE %3 ORDER BY q.occurred_on DESC, q.id DESC, c.position")
                               .arg(QLatin1String(columns), QLatin1String(table), where)
                               .toUtf8();
    db.each(std::string_view(sql.constData(), size_t(sql.size())), params, row);
}

// Counts from 0 in list order, so n = 49 gives the place of the 50th quote, which can then serve
// as upTo for a page of 50. The ordering has to match eachQuoteRow, or the place would cut the
// list elsewhere.
std::optional<QuotePick::Place> placeOfQuote(Db &db, const QuotePick &pick, qint64 n) {
    auto [where, params] = pickWhere(pick);
    const QByteArray sql = QStringLiteral(
                               "SELECT q.occurred_on, q.id FROM quotes q WHERE %1 ORDER BY q.occurred_on DESC, q.id DESC "
                               "LIMIT 1 OFFSET ?")
                               .arg(where)
                               .toUtf8();
    // The offset's question mark comes after those of the condition, so its value must be added
    // last.
    params << n;
    const auto row = db.queryOne(std::string_view(sql.constData(), size_t(sql.size())), params);
    // The pick holds n quotes or fewer, so there is no such place.
    if (!row)
        return std::nullopt;
    return QuotePick::Place{row->text("occurred_on"), row->integer("id")};
}

// Uses the same test as the archived side of pickWhere, so the count agrees with that list when it
// has no page bounds.
qint64 archivedQuoteCount(Db &db, qint64 bookId) {
    return db.scalar("SELECT COUNT(*) FROM quotes WHERE issue_to_track_id = ? AND archived_at IS NOT NULL", {bookId});
}

// The name must match exactly, case and spaces included. The schema does not make names unique, so
// the result shows that the name is in use rather than singling out a quote.
std::optional<qint64> store::quoteIdNamed(Db &db, qint64 bookId, const QString &name) {
    const auto r = db.queryOne("SELECT id FROM quotes WHERE issue_to_track_id = ? AND name = ?", {bookId, name});
    return r ? std::optional<qint64>(r->integer("id")) : std::nullopt;
}

// Places that differ only in outer spaces are merged and blank ones dropped, while differences in
// case stay apart. The place whose quotes were updated last comes first, and the name settles
// ties.
std::vector<DbRow> eventPlaceRows(Db &db, qint64 bookId) {
    return db.query("SELECT TRIM(event_location) AS place, MAX(updated_at) AS used FROM quotes "
                    "WHERE issue_to_track_id = ? AND event_location IS NOT NULL AND TRIM(event_location) <> '' "
                    "GROUP BY TRIM(event_location) ORDER BY used DESC, place",
                    {bookId});
}

// Books are the rows of issues_to_track; no value means there is none with that id.
std::optional<DbRow> quoteBookRow(Db &db, qint64 bookId) {
    return db.queryOne("SELECT name, business_name, kind, country, tax_id, location, logo_file_id, timezone "
                       "FROM issues_to_track WHERE id = ?",
                       {bookId});
}

} // namespace standin::quotes
