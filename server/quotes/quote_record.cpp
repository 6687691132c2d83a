// A quote's record as the app's `Budget` reads it, for one quote and for a
// book's whole list alike: one query for the quotes and one for each child
// table (lines, plan, instalments), written straight from SQLite's text into
// the answer, keys in QJsonObject's order. A shop keeps tens of thousands of
// quotes; nothing is made per quote but the bytes of its record.

#include "core/api_router.h"
#include "core/db.h"
#include "core/json_text.h"
#include "core/server_context.h"
#include "quotes/quote_store.h"

#include <QJsonDocument>

#include <cmath>
#include <unordered_map>

namespace standin::quotes {

namespace {

// A day as the tables keep it ("yyyy-MM-dd"), or nothing for any other text,
// as QDate::fromString(ISODate) reads it.
std::optional<QDate> recordDay(std::string_view t) {
    auto digits = [&t](size_t from, size_t n) {
        int v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
        const QDate d(digits(0, 4), digits(5, 2), digits(8, 2));
        return d.isValid() ? std::optional(d) : std::nullopt;
    }
    const QDate d = QDate::fromString(QString::fromUtf8(t.data(), qsizetype(t.size())), Qt::ISODate);
    return d.isValid() ? std::optional(d) : std::nullopt;
}

// The column's day in the tables' own form, or null when it has none.
void recordDayOrNull(JsonText &out, const DbCursor &r, int c) {
    const std::string_view t = r.utf8(c);
    const auto d = r.isNull(c) ? std::nullopt : recordDay(t);
    if (!d)
        out.null();
    else if (t.size() == 10)
        out.utf8(t);
    else
        out.string(dayText(*d));
}

void recordTextOrNull(JsonText &out, const DbCursor &r, int c) {
    if (r.isNull(c))
        out.null();
    else
        out.utf8(r.utf8(c));
}

// An instant the quote went through a step at; null (or empty) when it has not.
void recordInstantOrNull(JsonText &out, const DbCursor &r, int c) {
    const std::string_view t = r.utf8(c);
    if (t.empty())
        out.null();
    else
        out.utf8(t);
}

void recordMoney(JsonText &out, qint64 cents) { out.cents(cents); }

// What a quote's child rows add to its record: their arrays, written ahead
// into a buffer of their own, and the sums its figures need.
struct Children {
    std::string_view items = "[]", instalments = "[]", plan = "[]";
    LineSums lines;
    qint64 paid = 0, unpaid = 0;                 // the instalments'
    bool hasInstalments = false;
};

class ChildRows {
public:
    ChildRows(Db &db, const QuotePick &pick) : m_db(db), m_pick(pick) {}

    // Each child table's rows, quote by quote, into `buffer`; f writes one
    // row's element and adds to its quote's sums, and the span of each quote's
    // array is kept in the member `span` of Children.
    template <typename Add>
    void read(QuoteChild child, JsonText &buffer, std::string_view Children::*span, Add add) {
        // Offsets while writing (the buffer may move), views once it is done.
        std::vector<std::tuple<qint64, size_t, size_t>> spans;
        qint64 current = 0;
        size_t begin = 0;
        auto close = [&] {
            if (!current)
                return;
            buffer.endArray();
            spans.emplace_back(current, begin, buffer.size());
        };
        eachQuoteChildRow(m_db, child, m_pick, [&](const DbCursor &r) {
            const qint64 quote = r.integer(0);
            if (quote != current) {
                close();
                current = quote;
                begin = buffer.size();
                buffer.beginArray();
            }
            add(buffer, m_children[quote], r);
        });
        close();
        m_buffers.push_back(&buffer);
        m_pending.reserve(m_pending.size() + spans.size());
        for (const auto &[quote, from, to] : spans)
            m_pending.emplace_back(quote, &buffer, from, to, span);
    }

    // Once every table is read: the spans become views into their buffers.
    void settle() {
        for (const auto &[quote, buffer, from, to, span] : m_pending)
            m_children[quote].*span = buffer->view().substr(from, to - from);
        m_pending.clear();
    }

    const Children &of(qint64 quote) const {
        static const Children none;
        const auto it = m_children.find(quote);
        return it == m_children.end() ? none : it->second;
    }

private:
    Db &m_db;
    const QuotePick &m_pick;
    std::unordered_map<qint64, Children> m_children;
    std::vector<JsonText *> m_buffers;
    std::vector<std::tuple<qint64, JsonText *, size_t, size_t, std::string_view Children::*>> m_pending;
};

// Writes the records of the quotes picked, newest first; their number.
qint64 writeRecords(JsonText &out, Db &db, const AnswerContext &context, const QuotePick &pick) {
    const auto lock = db.lock();
    ChildRows children(db, pick);
    JsonText lines, plans, instalments;
    // The child arrays are spliced into `out`, so they write money as it does.
    if (out.keepsMoneyForObjects())
        for (JsonText *buffer : {&lines, &plans, &instalments})
            buffer->keepMoneyForObjects();
    children.read(QuoteChild::Lines, lines, &Children::items, [](JsonText &o, Children &q, const DbCursor &r) {
        const qint64 cost = r.integer(3), price = r.integer(4), quantity = r.integer(5);
        const std::string_view kind = r.utf8(1);
        q.lines.add(kind == "extra", kind == "expense", cost, price, quantity);
        o.beginObject();
        o.key("amount");
        recordMoney(o, cost);
        o.key("kind").utf8(kind);
        o.key("label").utf8(r.utf8(2));
        o.key("price");
        recordMoney(o, price);
        o.key("quantity").integer(quantity);
        o.endObject();
    });
    children.read(QuoteChild::Shares, plans, &Children::plan, [](JsonText &o, Children &, const DbCursor &r) {
        o.beginObject();
        o.key("dueDate");
        recordDayOrNull(o, r, 3);
        o.key("note");
        recordTextOrNull(o, r, 2);
        o.key("percent").number(r.real(1));
        o.endObject();
    });
    children.read(QuoteChild::Instalments, instalments, &Children::instalments,
                  [&context](JsonText &o, Children &q, const DbCursor &r) {
                      const qint64 cents = r.integer(3);
                      const bool paid = !r.isNull(6) && recordDay(r.utf8(6));
                      (paid ? q.paid : q.unpaid) += cents;
                      q.hasInstalments = true;
                      const auto due = r.isNull(5) ? std::nullopt : recordDay(r.utf8(5));
                      o.beginObject();
                      o.key("amount");
                      recordMoney(o, cents);
                      o.key("documentId");
                      if (r.isNull(9))
                          o.null();
                      else
                          o.integer(r.integer(9));
                      o.key("dueDate");
                      recordDayOrNull(o, r, 5);
                      o.key("note");
                      recordTextOrNull(o, r, 4);
                      o.key("overdue").boolean(r.utf8(8) == "posted" && !paid && due && *due < context.today);
                      o.key("paidAt");
                      recordDayOrNull(o, r, 6);
                      o.key("paidWith");
                      recordTextOrNull(o, r, 7);
                      o.key("percent").number(r.real(2));
                      o.key("position").integer(r.integer(1));
                      o.key("receiptNumber");
                      recordTextOrNull(o, r, 10);
                      o.endObject();
                  });
    children.settle();

    const QByteArray bookCurrency = context.bookCurrency.toUtf8();
    const std::string linkStart = (context.origin + QStringLiteral("/m/quotes/")).toStdString();
    std::string link;
    qint64 count = 0;
    eachQuoteRow(db, pick, [&](const DbCursor &r) {
        ++count;
        const qint64 id = r.integer(RId);
        const Children &c = children.of(id);
        const threads::ThreadCounts said = context.messages.value(id);
        const bool charge = r.integer(RChargeExpenses) != 0, onBooks = r.integer(ROnBooks) != 0;
        const std::string_view currency = r.utf8(RCurrency);
        const Figures f =
            figuresFrom(r.integer(RServiceCents), c.lines, charge,
                        currency == std::string_view(bookCurrency.constData(), size_t(bookCurrency.size())), r.real(RRate));
        // Only what is on the books counts as collected or still expected.
        const qint64 paidTotal = !onBooks ? 0 : !c.hasInstalments ? f.totalInBook : c.paid;
        const qint64 outstanding = onBooks && c.hasInstalments ? c.unpaid : 0;

        out.beginObject();
        out.key("approvedAt");
        recordInstantOrNull(out, r, RApprovedAt);
        out.key("archivedAt");
        recordInstantOrNull(out, r, RArchivedAt);
        out.key("chargeExpenses").boolean(charge);
        out.key("currency").utf8(currency);
        out.key("customerAddress");
        recordTextOrNull(out, r, RCustomerAddress);
        out.key("customerDocument");
        recordTextOrNull(out, r, RCustomerDocument);
        out.key("customerEmail");
        recordTextOrNull(out, r, RCustomerEmail);
        out.key("customerFirstName");
        recordTextOrNull(out, r, RCustomerFirstName);
        out.key("customerId");
        if (r.isNull(RCustomerId))
            out.null();
        else
            out.integer(r.integer(RCustomerId));
        out.key("customerLastName");
        recordTextOrNull(out, r, RCustomerLastName);
        out.key("customerName");
        recordTextOrNull(out, r, RCustomerName);
        out.key("customerPhone");
        recordTextOrNull(out, r, RCustomerPhone);
        out.key("eventDate");
        recordDayOrNull(out, r, REventDate);
        out.key("eventLocation");
        recordTextOrNull(out, r, REventLocation);
        out.key("exchangeRate").number(r.real(RRate));
        out.key("expenseTotal");
        recordMoney(out, f.expenses);
        out.key("extrasTotal");
        recordMoney(out, f.extras);
        out.key("id").integer(id);
        out.key("instalments").raw(c.instalments);
        out.key("issuesReceipts").boolean(context.issuesReceipts);
        out.key("items").raw(c.items);
        out.key("kind").utf8(r.utf8(RKind));
        out.key("margin");
        recordMoney(out, f.margin);
        out.key("messageCount").integer(said.messages);
        out.key("name").utf8(r.utf8(RName));
        out.key("occurredAt");
        if (const auto day = recordDay(r.utf8(ROccurredOn)); day && r.utf8(ROccurredOn).size() == 10)
            out.utf8(r.utf8(ROccurredOn));
        else
            out.string(day ? dayText(*day) : QString());
        out.key("onBooks").boolean(onBooks);
        out.key("outstanding");
        recordMoney(out, outstanding);
        out.key("paidTotal");
        recordMoney(out, paidTotal);
        out.key("paymentInstalments").raw(c.plan);
        out.key("paymentTermsLabel");
        recordTextOrNull(out, r, RPaymentTermsLabel);
        out.key("postedAt");
        recordInstantOrNull(out, r, RPostedAt);
        out.key("publicUrl");
        if (const std::string_view token = r.utf8(RToken); token.empty()) {
            out.null();
        } else {
            link.assign(linkStart).append(token);
            out.utf8(link);
        }
        out.key("quoteTotal");
        recordMoney(out, f.total);
        out.key("quoteTotalInActivityCurrency");
        recordMoney(out, f.totalInBook);
        out.key("sentAt");
        recordInstantOrNull(out, r, RSentAt);
        out.key("serviceAmount");
        recordMoney(out, f.service);
        out.key("serviceLabel").utf8(r.utf8(RServiceLabel));
        out.key("serviceMarginPct");
        if (r.isNull(RMarginPct))
            out.null();
        else
            out.number(r.real(RMarginPct));
        out.key("serviceTotal");
        recordMoney(out, f.service);
        out.key("signerName");
        recordTextOrNull(out, r, RSignerName);
        out.key("status").utf8(r.utf8(RStatus));
        out.key("unreadMessages").integer(said.unread);
        out.endObject();
    });
    return count;
}

} // namespace

void writeQuotes(JsonText &out, Db &db, const AnswerContext &context, qint64 bookId, bool archived) {
    // Enough of the newest quotes for the app's first cards.
    constexpr qint64 kFirstQuotes = 200;
    const auto lock = db.lock();
    QuotePick pick;
    pick.bookId = bookId;
    pick.archived = archived;
    out.beginArray();
    // A record needs its quote's child rows, each table read first: the
    // newest quotes are written with their own, so that they leave while
    // the rest's are read.
    if (const std::optional<QuotePick::Place> edge = placeOfQuote(db, pick, kFirstQuotes - 1)) {
        QuotePick newest = pick;
        newest.upTo = edge;
        writeRecords(out, db, context, newest);
        pick.pastOf = edge;
    }
    writeRecords(out, db, context, pick);
    out.endArray();
}

void writeQuote(JsonText &out, ServerContext &ctx, qint64 bookId, qint64 id) {
    QuotePick one;
    one.bookId = bookId;
    one.quoteId = id;
    if (writeRecords(out, ctx.db(), answerContext(ctx, bookId), one) == 0)
        throw ApiError(404, QStringLiteral("not_found"));
}

QJsonObject quoteJson(ServerContext &ctx, qint64 bookId, qint64 id) {
    JsonText out;
    out.keepMoneyForObjects();
    writeQuote(out, ctx, bookId, id);
    const std::string text = out.take();
    return QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size()))).object();
}

} // namespace standin::quotes
