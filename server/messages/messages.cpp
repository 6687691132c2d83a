// The message routes: a thread's history, sending, its live event stream and
// attachments, on the three roads into a thread (the shop's order, the
// buyer's purchase, the book's quote), and the list of the book's threads.
//
// Who may use a thread: an order's or a quote's, the admins of its book (the
// book's messages are its admins' to read); a purchase's, its buyer. The
// history, sending, the stream and an attachment make the same check.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/entry_hooks.h"
#include "core/file_store.h"
#include "core/orders.h"
#include "core/quotes.h"
#include "core/stream_hub.h"
#include "core/voice.h"
#include "messages/message_store.h"

#include <QJsonArray>

#include <algorithm>
#include <chrono>
#include <tuple>

namespace standin::messages {

namespace {

enum class Road { Order, Purchase, Quote };

// Where the caller sits on a thread.
struct Seat {
    Thread thread;
    bool customer = false;
    QString path; // the thread's address on the caller's road
    QString author;
};

[[noreturn]] void adminsOnly(const ApiRequest &rq) {
    throw ApiError(403, QStringLiteral("thread_forbidden"),
                   rq.tr("Solo los administradores de este asunto a controlar leen sus mensajes.",
                         "Only this issue to track's admins read its messages."));
}

Seat seatOf(const ApiRequest &rq, Road road) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    Seat s;
    s.thread.id = id;
    if (road == Road::Purchase) {
        const auto o = orders::orderFacts(db, id);
        if (!o)
            throw ApiError(404, QStringLiteral("not_found"));
        // The purchases span every book: only the buyer counts here.
        if (o->buyerUserId != rq.userId())
            throw ApiError(403, QStringLiteral("thread_forbidden"),
                           rq.tr("Esta conversación es de quien hizo la compra.",
                                 "This conversation belongs to whoever placed the purchase."));
        s.thread = Thread{ThreadKind::Order, id, o->bookId};
        s.customer = true;
        s.path = QStringLiteral("/api/purchases/%1").arg(id);
        s.author = o->customerName;
        return s;
    }
    const bool quote = road == Road::Quote;
    const qint64 book = quote ? (quotes::findQuote(db, rq.bookId(), id) ? rq.bookId() : 0)
                              : orders::orderFacts(db, id).value_or(orders::OrderFacts()).bookId;
    if (book == 0 || book != rq.bookId())
        throw ApiError(404, QStringLiteral("not_found"));
    if (!rq.isBookAdmin())
        adminsOnly(rq);
    s.thread = Thread{quote ? ThreadKind::Quote : ThreadKind::Order, id, rq.bookId()};
    s.path = QStringLiteral("/api/%1/%2").arg(quote ? QStringLiteral("budgets") : QStringLiteral("orders")).arg(id);
    s.author = shopName(db, rq.bookId());
    return s;
}

void history(ApiRequest &rq, ApiReply &rp, Road road) {
    const Seat s = seatOf(rq, road);
    markRead(rq.ctx(), s.thread, s.customer);
    QJsonArray items;
    for (const QJsonObject &m : messagesAfter(rq.ctx().db(), s.thread, 0, s.path))
        items.append(m);
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void send(ApiRequest &rq, ApiReply &rp, Road road) {
    const Seat s = seatOf(rq, road);
    QString body;
    std::optional<UploadedFile> photo;
    if (rq.isMultipart()) {
        body = rq.field("body");
        photo = rq.file("file");
    } else {
        body = rq.body().text(QStringLiteral("body"));
    }
    const qint64 id = storeMessage(rq.ctx(), s.thread, s.customer, s.author, rq.userId(), body, photo, voiceOf(rq));
    rp.json(messageJson(rq.ctx().db(), id, s.path), 201);
}

void attachment(ApiRequest &rq, ApiReply &rp, Road road) {
    const Seat s = seatOf(rq, road);
    sendAttachment(rq.ctx(), s.thread, rq.idParam(2), rp);
}

// The thread's messages after "after", then each new one as it is stored; a
// comment now and then keeps the connection alive through proxies. It ends
// normally after its life, and at once when the client leaves or the server
// stops.
void stream(ApiRequest &rq, ApiReply &rp, Road road) {
    ServerContext &ctx = rq.ctx();
    const Seat s = seatOf(rq, road);
    bool ok = false;
    qint64 after = rq.query("after").toLongLong(&ok);
    if (!ok || after < 0)
        after = 0;
    // An id past the newest (a client that kept an id from another server)
    // would hide every message still to come.
    after = std::min(after, newestMessageId(ctx.db()));
    const StandInOptions &o = ctx.options();
    const int total = std::min(o.chatStreamsTotal, std::max(1, o.workerThreads - 4));
    auto slot = ctx.streams().reserve(rq.userId(), o.chatStreamsPerAccount, total);
    if (!slot)
        throw ApiError(429, QStringLiteral("too_many_streams"),
                       rq.tr("Hay demasiadas conversaciones abiertas. Cierra alguna e inténtalo de nuevo.",
                             "Too many conversations are open. Close one and try again."));
    auto channel = ctx.streams().channel(threadKey(s.thread));
    const auto ping = std::chrono::milliseconds(std::max(50, o.chatPingMs));
    const auto life = std::chrono::milliseconds(std::max(100, o.chatStreamLifeMs));
    rp.stream("text/event-stream", [&ctx, s, after, slot, channel, ping, life](StreamSink &out) {
        using Clock = std::chrono::steady_clock;
        // A gone client is noticed within this, even between pings.
        constexpr auto kLook = std::chrono::milliseconds(500);
        StreamHub &hub = ctx.streams();
        const auto end = Clock::now() + life;
        auto nextPing = Clock::now() + ping;
        qint64 last = after;
        // Read the version before the rows, so a message stored in between wakes the wait.
        quint64 seen = hub.version(*channel);
        bool fresh = true; // the catch-up, then only after a send: a quiet look costs the database nothing
        while (out.isOpen()) {
            if (fresh)
                for (const QJsonObject &m : messagesAfter(ctx.db(), s.thread, last, s.path)) {
                    if (!out.writeEvent(m))
                        return;
                    last = m.value(QStringLiteral("id")).toInteger();
                }
            const auto now = Clock::now();
            if (now >= end)
                return;
            if (now >= nextPing) {
                if (!out.write(": ping\n\n"))
                    return;
                nextPing = now + ping;
            }
            const auto until = std::min({end, nextPing, now + kLook});
            if (!hub.wait(*channel, seen, std::chrono::duration_cast<std::chrono::milliseconds>(until - now)))
                return;
            const quint64 version = hub.version(*channel);
            fresh = version != seen;
            seen = version;
        }
    });
}

void routesOf(ApiRouter &r, const char *base, Access access, Road road) {
    const std::string b(base);
    r.get((b + R"(/(\d+)/messages)").c_str(), access, [road](ApiRequest &rq, ApiReply &rp) { history(rq, rp, road); });
    r.post((b + R"(/(\d+)/messages)").c_str(), access, [road](ApiRequest &rq, ApiReply &rp) { send(rq, rp, road); });
    r.get((b + R"(/(\d+)/messages/stream)").c_str(), access,
          [road](ApiRequest &rq, ApiReply &rp) { stream(rq, rp, road); });
    r.get((b + R"(/(\d+)/messages/(\d+)/attachment)").c_str(), access,
          [road](ApiRequest &rq, ApiReply &rp) { attachment(rq, rp, road); });
}

// Who a quote's thread is with: its customer, else the quote's own name.
QString partyOf(const quotes::Quote &quote) {
    const QString customer = quote.customerName.value_or(QString()).trimmed();
    return customer.isEmpty() ? quote.name : customer;
}

// The customer of a web order or of a quote's public page, who has no app.
std::optional<Thread> webOrder(Db &db, const QString &token) {
    const auto o = orders::orderByToken(db, token);
    if (!o)
        return std::nullopt;
    return Thread{ThreadKind::Order, o->id, o->bookId};
}

std::optional<Thread> webQuote(Db &db, const QString &token) {
    const auto q = quotes::quoteByToken(db, token);
    if (!q)
        return std::nullopt;
    return Thread{ThreadKind::Quote, q->id, q->bookId};
}

QString webAuthor(Db &db, const Thread &t) {
    if (t.kind == ThreadKind::Order)
        return orders::orderFacts(db, t.id).value_or(orders::OrderFacts()).customerName;
    const auto q = quotes::findQuote(db, t.bookId, t.id);
    return q ? partyOf(*q) : QString();
}

struct Row {
    QJsonObject json;
    ThreadCounts counts;
};

// The active book's threads the caller may read, newest first; of two whose
// newest messages share an instant, the one that spoke last comes first.
void conversations(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const qint64 book = rq.bookId();
    std::vector<Row> rows;
    auto add = [&](const char *kind, qint64 id, const QString &title, const QJsonValue &subtitle,
                   const QJsonValue &total, const ThreadCounts &counts) {
        rows.push_back(Row{QJsonObject{{QStringLiteral("kind"), QLatin1String(kind)},
                                       {QStringLiteral("id"), id},
                                       {QStringLiteral("title"), title},
                                       {QStringLiteral("subtitle"), subtitle},
                                       {QStringLiteral("total"), total},
                                       {QStringLiteral("lastAt"), counts.lastAt},
                                       {QStringLiteral("unread"), counts.unread}},
                           counts});
    };
    if (rq.isBookAdmin()) {
        const QHash<qint64, ThreadCounts> orderCounts = countsInBook(db, ThreadKind::Order, book, false);
        for (const orders::OrderFacts &o : orders::ordersAmong(db, orderCounts.keys()))
            if (o.bookId == book)
                add("order", o.id, o.customerName, o.status, centsJson(o.totalCents), orderCounts[o.id]);
        const QHash<qint64, ThreadCounts> counts = countsInBook(db, ThreadKind::Quote, book, false);
        if (!counts.isEmpty()) {
            const QString bookCurrency = bookFacts(db, book).currency;
            for (const auto &[id, c] : counts.asKeyValueRange()) {
                const auto quote = quotes::findQuote(db, book, id);
                if (!quote)
                    continue;
                add("quote", quote->id, partyOf(*quote), quote->name,
                    centsJson(quotes::figuresOf(*quote, bookCurrency).totalInBook), c);
            }
        }
    }
    for (const orders::OrderFacts &o : orders::purchasesFrom(db, rq.userId(), book)) {
        const ThreadCounts c = countsOf(db, Thread{ThreadKind::Order, o.id, o.bookId}, true);
        if (c.messages > 0)
            add("purchase", o.id, o.shop, o.buyerStatus, centsJson(o.totalCents), c);
    }
    // Instants are to the millisecond, and two messages can share one.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return std::tie(a.counts.lastAt, a.counts.lastId) > std::tie(b.counts.lastAt, b.counts.lastId);
    });
    QJsonArray items;
    qint64 unread = 0;
    for (const Row &r : rows) {
        items.append(r.json);
        unread += r.counts.unread;
    }
    rp.json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("unread"), unread}});
}

// What waits on the book's admins: customers' messages nobody has read yet,
// with the names of the threads they came on.
std::optional<hooks::AlertCount> unreadOf(Db &db, qint64 bookId, bool admin, ThreadKind kind) {
    if (!admin)
        return std::nullopt;
    hooks::AlertCount a;
    QStringList names;
    const QHash<qint64, ThreadCounts> threads = countsInBook(db, kind, bookId, false);
    for (const auto &[id, counts] : threads.asKeyValueRange()) {
        if (counts.unread == 0)
            continue;
        a.count += counts.unread;
        const QString name = webAuthor(db, Thread{kind, id, bookId});
        if (!name.trimmed().isEmpty())
            names << name;
    }
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    a.names = names;
    return a;
}

// A text from the page's plain form; back to the page, so a reload does not send it again.
void webSend(ApiRequest &rq, ApiReply &rp, bool quote) {
    Db &db = rq.ctx().db();
    const QString token = rq.param(1);
    const auto thread = quote ? webQuote(db, token) : webOrder(db, token);
    if (!thread)
        throw ApiError(404, QStringLiteral("not_found"));
    const bool english = quote ? rq.query("lang") == QLatin1String("en") : voiceOf(rq).english;
    storeMessage(rq.ctx(), *thread, true, webAuthor(db, *thread), 0, rq.field("body").left(4000), std::nullopt,
                 Voice{english});
    const QString page = (quote ? QStringLiteral("/m/quotes/") : QStringLiteral("/m/orders/")) + token;
    rp.header("Location", (quote ? page + (english ? QStringLiteral("?lang=en") : QStringLiteral("?lang=es")) : page)
                              .toUtf8());
    rp.noContent(303);
}

// The café's customer of the sent quote asks from its page, the café
// answers, and her reply waits unread; in the café's English.
void seedCafeMessages(ServerContext &ctx, const DemoSeed &demo) {
    Db &db = ctx.db();
    const qint64 book = demo.usBookId;
    const auto quote = book > 0 ? quotes::quoteIdNamed(db, book, QStringLiteral("Catering · Emily Carter's baby shower"))
                                : std::nullopt;
    if (!quote)
        return;
    const Voice en{true};
    const Thread thread{ThreadKind::Quote, *quote, book};
    const QString cafe = shopName(db, book);
    auto say = [&](bool customer, const char *body) {
        storeMessage(ctx, thread, customer, customer ? webAuthor(db, thread) : cafe, customer ? 0 : demo.userId,
                     QString::fromUtf8(body), std::nullopt, en);
    };
    say(true, "Hi! Could the brunch include a gluten-free option for two guests?");
    markRead(ctx, thread, false);
    say(false, "Of course, Emily. We'll add two gluten-free plates at no extra cost.");
    say(true, "Perfect, thank you!");
}

// A few threads in the demo's shop, said through the same store as the
// routes: a buyer asking about a pickup and the shop's answer with the
// buyer's thanks still unread, a delivered order's thanks, and the customer
// of the sent quote asking from its page. Once its orders and quotes exist.
void seedMessages(ServerContext &ctx, const DemoSeed &demo) {
    Db &db = ctx.db();
    const qint64 book = demo.peruBookId;
    if (book <= 0)
        return;
    const Voice es;
    const QString shop = shopName(db, book);
    auto say = [&](const Thread &t, bool customer, const char *body) {
        storeMessage(ctx, t, customer, customer ? webAuthor(db, t) : shop, customer ? 0 : demo.userId,
                     QString::fromUtf8(body), std::nullopt, es);
    };
    auto readAll = [&](const Thread &t) { markRead(ctx, t, false); };
    const auto order = [&](const char *email, bool delivered) -> std::optional<Thread> {
        const auto id = orders::orderOfBuyer(db, book, QString::fromLatin1(email), delivered);
        return id ? std::optional(Thread{ThreadKind::Order, *id, book}) : std::nullopt;
    };
    if (const auto pickup = order("rosa.quispe@example.com", false)) {
        say(*pickup, true, "Hola, ¿puedo pasar a recoger mi pedido hoy después de las 6?");
        readAll(*pickup);
        say(*pickup, false, "Hola, Rosa. Sí, te lo dejamos listo en caja.");
        say(*pickup, true, "¡Gracias! Paso a las 6:30.");
    }
    if (const auto delivered = order("carmen.torres@example.com", true)) {
        say(*delivered, true, "Ya me llegó el pedido, todo conforme.");
        readAll(*delivered);
        say(*delivered, false, "Gracias por tu compra, Carmen.");
    }
    const auto quote = quotes::quoteIdNamed(db, book, QStringLiteral("Sonido y luces · Promoción San Andrés"));
    if (quote)
        say(Thread{ThreadKind::Quote, *quote, book}, true,
            "Buenas tardes, ¿el precio incluye el montaje el día anterior?");
    seedCafeMessages(ctx, demo);
}

void webAttachment(ApiRequest &rq, ApiReply &rp, bool quote) {
    Db &db = rq.ctx().db();
    const auto thread = quote ? webQuote(db, rq.param(1)) : webOrder(db, rq.param(1));
    if (!thread)
        throw ApiError(404, QStringLiteral("not_found"));
    sendAttachment(rq.ctx(), *thread, rq.idParam(2), rp);
}

} // namespace

TARVIK_SERVER_AREA(messages) {
    area.schema(schema());
    threads::setKeeper({&countsOf, &countsInBook, &markRead, &webThreadHtml});
    ApiRouter &r = area.routes();
    routesOf(r, "/api/orders", Access::Member, Road::Order);
    routesOf(r, "/api/purchases", Access::Signed, Road::Purchase);
    routesOf(r, "/api/budgets", Access::Member, Road::Quote);
    r.get("/api/conversations", Access::Member, conversations);
    r.post(R"(/m/orders/([A-Za-z0-9_-]{43})/messages)", Access::Public,
           [](ApiRequest &rq, ApiReply &rp) { webSend(rq, rp, false); });
    r.post(R"(/m/quotes/([A-Za-z0-9_-]{16,128})/messages)", Access::Public,
           [](ApiRequest &rq, ApiReply &rp) { webSend(rq, rp, true); });
    r.get(R"(/m/orders/([A-Za-z0-9_-]{43})/messages/(\d+)/attachment)", Access::Public,
          [](ApiRequest &rq, ApiReply &rp) { webAttachment(rq, rp, false); });
    r.get(R"(/m/quotes/([A-Za-z0-9_-]{16,128})/messages/(\d+)/attachment)", Access::Public,
          [](ApiRequest &rq, ApiReply &rp) { webAttachment(rq, rp, true); });
    hooks::setAlertSource(QStringLiteral("order_messages"), [](Db &db, qint64 bookId, bool admin) {
        return unreadOf(db, bookId, admin, ThreadKind::Order);
    });
    hooks::setAlertSource(QStringLiteral("quote_messages"), [](Db &db, qint64 bookId, bool admin) {
        return unreadOf(db, bookId, admin, ThreadKind::Quote);
    });
}

// After the demo's orders and quotes (areas run in name order).
TARVIK_SERVER_AREA(shops_orders_messages) { area.onSeedDemo(seedMessages); }

} // namespace standin::messages
