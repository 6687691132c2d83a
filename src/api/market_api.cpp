/*
 * Turns marketplace, order, chat and address calls into an ApiRequest plus a small reader lambda
 * or function, and hands both to the shared ApiService with the caller's context and callback. The
 * service sends the request, and the reader then turns the ApiAnswer into a model. Paths and
 * request bodies used by several calls are built by helpers in unnamed namespaces, so that sibling
 * calls cannot drift apart. Live chat takes another road: a line stream whose callbacks share a
 * little state on the heap, so that its end is reported once. Address lookups replace failures
 * with a fallback value.
 */
#include "api/market_api.h"

#include "api/api_service.h"
#include "api/endpoint_helpers.h"
#include "api/list_answer.h"
#include "api/session.h"
#include "models/decimal_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <stdexcept>

namespace {
// Form encoding of a query value composed by hand: unreserved signs stay, a
// space becomes "+", everything else (a "+" included) is %XX of its UTF-8 bytes.
QString formEncoded(const QString &text) {
    // The order matters. Spaces are left alone here and turned into "+" only afterwards, when a
    // "+" from the text is already "%2B". "a b+c" becomes "a b%2Bc" and then "a+b%2Bc"; swapping
    // the steps would encode the new "+" as well.
    QByteArray out = text.toUtf8().toPercentEncoding(QByteArray(" "));
    out.replace(' ', '+');
    // Percent-encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
    return QString::fromLatin1(out);
}

// Base of the order calls below, which append their own tail: "/confirm", "/archive", "/messages".
QString orderPath(qint64 id) { return QStringLiteral("/api/orders/%1").arg(id); }
QString purchasePath(qint64 id) { return QStringLiteral("/api/purchases/%1").arg(id); }

// Shared by the purchase calls that accept 200 alone. Placing an order also accepts 201 and so has
// a reader of its own.
Purchase readPurchase(const ApiAnswer &a) { return Purchase::fromJson(a.expect(200)); }
CustomerOrder readOrder(const ApiAnswer &a) { return CustomerOrder::fromJson(a.expect(200)); }
} // namespace

// ---- The public marketplace ------------------------------------------------------------

CallHandle MarketApi::searchMarketplace(const std::optional<QString> &query, double km, double lat, double lng,
                                        QObject *ctx, Callback<QList<MarketplaceShop>> cb) {
    // The numbers are written with shortestDecimalText and filled in by one arg() call, before any
    // user text joins the path.
    QString path = QStringLiteral("/m/search?lat=%1&lng=%2&km=%3")
                       .arg(shortestDecimalText(lat), shortestDecimalText(lng), shortestDecimalText(km));
    // Added after arg() has run: an encoded query may hold "%2B", which a later arg() would take
    // for the place marker %2. An absent query and an empty one both leave "q" out.
    if (query && !query->isEmpty())
        path += QStringLiteral("&q=") + formEncoded(*query);
    return m_api.send<QList<MarketplaceShop>>(
        ApiRequest::get(path).withHeaders(ApiRequest::Headers::None), ctx, std::move(cb),
        [](const ApiAnswer &a) { return a.expect(200).list<MarketplaceShop>("items"); });
}

// Reads one shop's catalogue, narrowed by `query` when there is one. A refused token is reported
// through the callback like any other failure, so callers need no try block around the call.
CallHandle MarketApi::fetchMarketplaceShop(const QString &token, const std::optional<QString> &query, QObject *ctx,
                                           Callback<MarketplaceCatalog> cb) {
    // The token comes from a shared link: it stays one segment of /m/shop/.
    QString path;
    // endpoint::segment throws std::invalid_argument for a token that cannot be a path segment. It
    // is caught here because callers expect a handle and a callback, not an exception.
    try {
        path = QStringLiteral("/m/shop/") + endpoint::segment(token);
    } catch (const std::invalid_argument &e) {
        // Uses the same context and callback as a sent call would, but no request is built.
        return m_api.finish<MarketplaceCatalog>(ctx, std::move(cb),
                                                CallError(CallError::Kind::Other, QString::fromUtf8(e.what())));
    }
    // This is the first parameter of the path, hence "?"; the search above already has three and
    // continues with "&".
    if (query && !query->isEmpty())
        path += QStringLiteral("?q=") + formEncoded(*query);
    return m_api.send<MarketplaceCatalog>(ApiRequest::get(path).withHeaders(ApiRequest::Headers::None), ctx,
                                          std::move(cb),
                                          [](const ApiAnswer &a) { return MarketplaceCatalog::fromJson(a.expect(200)); });
}

// ---- Buying in another shop ---------------------------------------------------------------

namespace {
// Used both for the body that is sent and for the bytes the client key is minted from. A field
// added here therefore reaches both; one added only at the sending side would let two different
// orders share a key.
QJsonObject orderBody(const MarketplaceOrderForm &o) {
    QJsonArray items;
    for (const CartLine &line : o.lines)
        items.append(line.toJson());
    // The delivery flag changes only "fulfilment". Address and position are passed on whatever the
    // flag says, so a pickup order can still carry them if the form does.
    return QJsonObject{
        {QStringLiteral("token"), o.token},
        {QStringLiteral("items"), items},
        {QStringLiteral("note"), endpoint::orNull(o.note)},
        {QStringLiteral("paidWith"), endpoint::orNull(o.paidWith)},
        {QStringLiteral("fulfilment"), o.delivery ? QStringLiteral("delivery") : QStringLiteral("pickup")},
        {QStringLiteral("deliveryAddress"), endpoint::orNull(o.deliveryAddress)},
        {QStringLiteral("lat"), endpoint::orNull(o.lat)},
        {QStringLiteral("lng"), endpoint::orNull(o.lng)},
    };
}
} // namespace

// Sends nothing: it gives bytes that are equal for equal orders, so an unchanged order can keep
// its key while a changed one gets another.
QByteArray MarketApi::orderContent(const MarketplaceOrderForm &order, const std::optional<QString> &receiptPath,
                                   const std::optional<QString> &receiptName) {
    // The receipt counts by its path and name, not by the content of the file. Choosing a file at
    // another path therefore changes the bytes even when the cart stays the same.
    const QJsonObject content{{QStringLiteral("order"), orderBody(order)},
                              {QStringLiteral("receipt"), endpoint::orNull(receiptPath)},
                              {QStringLiteral("receiptName"), endpoint::orNull(receiptName)}};
    // QJsonObject writes its keys sorted, so the text does not depend on the order of insertion
    // above. Cart lines are an array and keep theirs: the same lines in another order give other
    // bytes.
    return QJsonDocument(content).toJson(QJsonDocument::Compact);
}

CallHandle MarketApi::placeMarketplaceOrder(const MarketplaceOrderForm &o, const QString &clientKey, QObject *ctx,
                                            Callback<Purchase> cb) {
    // A new order is 201; 200 is the one placed before under the same client key.
    return m_api.send<Purchase>(
        ApiRequest::post(QStringLiteral("/api/purchases"), orderBody(o)).withIdempotencyKey(clientKey), ctx,
        std::move(cb), [](const ApiAnswer &a) {
            // Both statuses are read alike, so the callback gets a Purchase and is not told
            // whether it was placed now or earlier.
            return Purchase::fromJson(a.expect({200, 201}));
        });
}

// Needs the id of a purchase that already exists, so it follows placeMarketplaceOrder as a second
// call. If it fails, the order itself stays placed and only the upload has to be repeated.
CallHandle MarketApi::uploadOrderVoucher(qint64 purchaseId, const QString &filePath,
                                         const std::optional<QString> &fileName, QObject *ctx, Callback<Purchase> cb) {
    return m_api.send<Purchase>(
        ApiRequest::upload(purchasePath(purchaseId) + QStringLiteral("/voucher"), {},
                           {UploadFile{QStringLiteral("voucher"), filePath, fileName.value_or(QString())}}),
        ctx, std::move(cb), readPurchase);
}

CallHandle MarketApi::fetchPurchases(bool archived, QObject *ctx, Callback<PurchasePage> cb) {
    // "archived" is sent only when true; the ordinary list is asked for by leaving it out, not by
    // sending 0.
    ApiQuery query;
    if (archived)
        query.append({QStringLiteral("archived"), QStringLiteral("1")});
    return m_api.send<PurchasePage>(ApiRequest::get(QStringLiteral("/api/purchases"), query), ctx, std::move(cb),
                                    [](const ApiAnswer &a) {
                                        const JsonReader &r = a.expect(200);
                                        // Filled by position, so the values must keep the order of
                                        // PurchasePage's fields.
                                        return PurchasePage{r.whole("archived"), r.list<Purchase>("items")};
                                    });
}

// The body carries the wanted state, so the same call archives with true and brings back with
// false.
CallHandle MarketApi::archivePurchase(qint64 purchaseId, bool archived, QObject *ctx, Callback<Purchase> cb) {
    return m_api.send<Purchase>(ApiRequest::post(purchasePath(purchaseId) + QStringLiteral("/archive"),
                                                 {{QStringLiteral("archived"), archived}}),
                                ctx, std::move(cb), readPurchase);
}

// ---- The shop's incoming orders -------------------------------------------------------------

namespace {
// Both fetchOrders overloads build their request here, so the two ask for exactly the same list. A
// missing status leaves the filter out, while one that is present is added as it stands, even if
// empty.
ApiRequest ordersRequest(const std::optional<QString> &status, bool archived) {
    ApiQuery query;
    if (status)
        query.append({QStringLiteral("status"), *status});
    if (archived)
        query.append({QStringLiteral("archived"), QStringLiteral("1")});
    return ApiRequest::cachedGet(QStringLiteral("/api/orders"), query);
}

// pageOfAnswer hands over the decoded orders together with the reader of the whole answer; the
// lambda adds the two counts that stand beside "items".
OrderPage readOrderPage(const ApiAnswer &a) {
    return pageOfAnswer<CustomerOrder>(a, 200, "items", [](const JsonReader &r, QList<CustomerOrder> items) {
        // The fields go by position, and archived and pending have the same type: reordering them
        // in OrderPage would swap the two counts without any compile error.
        return OrderPage{r.whole("archived"), std::move(items), r.whole("pending")};
    });
}
} // namespace

CallHandle MarketApi::fetchOrders(const std::optional<QString> &status, bool archived, QObject *ctx,
                                  Callback<OrderPage> cb) {
    return m_api.sendList<OrderPage>(ordersRequest(status, archived), ctx, std::move(cb), readOrderPage);
}

CallHandle MarketApi::fetchOrders(const std::optional<QString> &status, bool archived, QObject *ctx,
                                  std::function<void(QList<CustomerOrder>)> first, Callback<OrderPage> cb) {
    // "items" has to name the same list readOrderPage reads. `first` gets orders only; the
    // archived and pending counts arrive with the full page in `cb`.
    return m_api.sendList<OrderPage>(ordersRequest(status, archived), ctx,
                                     ListHead<CustomerOrder>{"items", kListHead, std::move(first)}, std::move(cb),
                                     readOrderPage);
}

namespace {
// confirm, cancel and reopen: a bodiless POST with the session headers alone.
ApiRequest answerOrder(qint64 id, const QString &action) {
    // `action` enters the path unencoded, which works because the three callers below pass fixed
    // words.
    return ApiRequest::post(orderPath(id) + u'/' + action).withHeaders(ApiRequest::Headers::Auth);
}
} // namespace

// The three answers to an order differ only in the last segment: confirmOrder for order 12 posts
// to /api/orders/12/confirm. The callback gets the order as the server returns it, so the caller
// can replace its copy instead of guessing the new state.
CallHandle MarketApi::confirmOrder(qint64 orderId, QObject *ctx, Callback<CustomerOrder> cb) {
    return m_api.send<CustomerOrder>(answerOrder(orderId, QStringLiteral("confirm")), ctx, std::move(cb), readOrder);
}

CallHandle MarketApi::cancelOrder(qint64 orderId, QObject *ctx, Callback<CustomerOrder> cb) {
    return m_api.send<CustomerOrder>(answerOrder(orderId, QStringLiteral("cancel")), ctx, std::move(cb), readOrder);
}

CallHandle MarketApi::reopenOrder(qint64 orderId, QObject *ctx, Callback<CustomerOrder> cb) {
    return m_api.send<CustomerOrder>(answerOrder(orderId, QStringLiteral("reopen")), ctx, std::move(cb), readOrder);
}

// Sends the state to reach rather than a toggle, so asking twice for delivered = true asks for the
// same thing. False takes the mark back.
CallHandle MarketApi::setOrderDelivered(qint64 orderId, bool delivered, QObject *ctx, Callback<CustomerOrder> cb) {
    return m_api.send<CustomerOrder>(
        ApiRequest::post(orderPath(orderId) + QStringLiteral("/delivery"), {{QStringLiteral("delivered"), delivered}}),
        ctx, std::move(cb), readOrder);
}

// Works like archivePurchase, on the order's path: true archives, false restores.
CallHandle MarketApi::archiveOrder(qint64 orderId, bool archived, QObject *ctx, Callback<CustomerOrder> cb) {
    return m_api.send<CustomerOrder>(
        ApiRequest::post(orderPath(orderId) + QStringLiteral("/archive"), {{QStringLiteral("archived"), archived}}),
        ctx, std::move(cb), readOrder);
}

// ---- Conversations and chat threads -----------------------------------------------------------

CallHandle MarketApi::fetchConversations(QObject *ctx, Callback<ConversationPage> cb) {
    return m_api.send<ConversationPage>(ApiRequest::cachedGet(QStringLiteral("/api/conversations")), ctx, std::move(cb),
                                        [](const ApiAnswer &a) {
                                            const JsonReader &r = a.expect(200);
                                            // By position again, but here the list comes before
                                            // the count, the other way round from PurchasePage.
                                            return ConversationPage{r.list<Conversation>("items"), r.whole("unread")};
                                        });
}

// Takes a ready path, so one reader serves order, purchase and other threads. It is a plain get:
// unlike the conversation list, it does not ask for a cached answer.
CallHandle MarketApi::chatMessages(const QString &path, QObject *ctx, Callback<QList<ChatMessage>> cb) {
    return m_api.send<QList<ChatMessage>>(ApiRequest::get(path), ctx, std::move(cb),
                                          [](const ApiAnswer &a) { return a.expect(200).list<ChatMessage>("items"); });
}

CallHandle MarketApi::sendChatMessage(const QString &path, const QString &body, const std::optional<QString> &filePath,
                                      QObject *ctx, Callback<ChatMessage> cb) {
    // The presence of `filePath` picks the form of the request: with a file, a multipart upload
    // with the text as a form field; without one, a JSON body. The text is called "body" in both.
    ApiRequest req = filePath ? ApiRequest::upload(path, {{QStringLiteral("body"), body}},
                                                   {UploadFile{QStringLiteral("file"), *filePath}})
                              : ApiRequest::post(path, {{QStringLiteral("body"), body}});
    return m_api.send<ChatMessage>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) {
        // Either status carries the stored message, which is what the callback receives.
        return ChatMessage::fromJson(a.expect({200, 201}));
    });
}

StreamHandle MarketApi::chatStream(const QString &path, qint64 afterId, QObject *ctx, ChatListener onMessage,
                                   StreamEndListener onEnd) {
    // The stream is known only once opened; the sink reaches it through this.
    auto self = std::make_shared<QPointer<LineStream>>();
    // Shared by the head and end callbacks and by the deferred close. `refused` keeps the error of
    // a status other than 200 until one of them can report it; `told` records that the listener
    // has been informed.
    struct Ending {
        std::optional<CallError> refused;
        bool told = false;
    };
    auto ending = std::make_shared<Ending>();
    // The one way to onEnd. A refusal can be reported from the timer or from the stream's end,
    // whichever comes first; the second finds `told` set and does nothing.
    auto tell = [ending, onEnd](std::optional<CallError> error) {
        if (ending->told)
            return;
        // Set before the listener runs, so a call that comes back here from inside onEnd is
        // already ignored.
        ending->told = true;
        if (onEnd)
            onEnd(std::move(error));
    };

    LineStream::Sink sink;
    // Decides by status alone: 200 lets the lines through, anything else records the error and
    // plans the close.
    sink.head = [api = &m_api, self, ending, tell](int status) {
        if (status == 200)
            return LineStream::HeadAction::Lines;
        // Refused: nothing of the body is read. The reply is let go just
        // after this signal (aborting a reply inside its own head signal
        // trips Qt), and the listener hears the status's error at once.
        ending->refused = CallError(
            apiFailure(JsonReader(JsonDocument::parse("{}").root()), status, api->session().locale()));
        // Runs from the event loop, once the head signal has returned. With `api` as context, the
        // timer is dropped if the service goes away first.
        QTimer::singleShot(0, api, [self, ending, tell] {
            // The stream may be gone or closed by then, for instance because the handle was
            // dropped. Nothing is told in that case; an ending that ran earlier has already
            // reported the refusal.
            if (!*self || !(*self)->isOpen())
                return;
            (*self)->close();
            tell(ending->refused);
        });
        // Keeps the error text from being handed to the line callback as if it were messages. No
        // body callback is set, so the text goes nowhere.
        return LineStream::HeadAction::WholeBody;
    };
    sink.line = [onMessage](const QString &line) {
        // One whole message per "data:" line; anything unreadable is skipped
        // so that one bad line never ends a live thread.
        if (!line.startsWith(QLatin1String("data:")))
            return;
        // Five is the length of "data:", and the trim takes off the blank that may follow: `data:
        // {"id":7}` leaves `{"id":7}`.
        const QString payload = line.mid(5).trimmed();
        if (payload.isEmpty())
            return;
        const auto doc = JsonDocument::tryParse(payload.toUtf8());
        if (!doc || !doc->root().isObject())
            return;
        // Kept outside the try block so that the listener is called after it: an exception thrown
        // by the listener is then not mistaken for an unreadable message.
        std::optional<ChatMessage> message;
        try {
            message = ChatMessage::fromJson(JsonReader(doc->root()));
        } catch (const JsonReadError &) {
            return;
        }
        if (onMessage)
            onMessage(std::move(*message));
    };
    sink.end = [ending, tell](const StreamEnd &end) {
        // Comes before the look at the kind of ending: once a status was refused, that error says
        // more than the way the connection went down.
        if (ending->refused) {
            tell(ending->refused);
            return;
        }
        // A close by the server is a normal end and carries no error. A broken connection gives
        // Other and undecodable text gives Format, each with the stream's own detail.
        switch (end.kind) {
        case StreamEnd::Kind::Finished: tell(std::nullopt); break;
        case StreamEnd::Kind::NetworkError: tell(CallError(CallError::Kind::Other, end.detail)); break;
        case StreamEnd::Kind::BadText: tell(CallError(CallError::Kind::Format, end.detail)); break;
        }
    };
    // `self` is filled just after this call, while the callbacks already hold it. The deferred
    // close therefore tests it before use.
    StreamHandle handle = m_api.openLineStream("GET", path, {{QStringLiteral("after"), QString::number(afterId)}},
                                               std::nullopt, ctx, std::move(sink));
    *self = handle.stream();
    return handle;
}

// The order and purchase variants below only build the thread's path and leave the rest to the
// shared chat methods. Order 12 has its thread at /api/orders/12/messages and its live stream one
// segment further, at /stream.
CallHandle MarketApi::fetchOrderMessages(qint64 orderId, QObject *ctx, Callback<QList<ChatMessage>> cb) {
    return chatMessages(orderPath(orderId) + QStringLiteral("/messages"), ctx, std::move(cb));
}

CallHandle MarketApi::fetchPurchaseMessages(qint64 purchaseId, QObject *ctx, Callback<QList<ChatMessage>> cb) {
    return chatMessages(purchasePath(purchaseId) + QStringLiteral("/messages"), ctx, std::move(cb));
}

CallHandle MarketApi::sendOrderMessage(qint64 orderId, const QString &body, const std::optional<QString> &filePath,
                                       QObject *ctx, Callback<ChatMessage> cb) {
    return sendChatMessage(orderPath(orderId) + QStringLiteral("/messages"), body, filePath, ctx, std::move(cb));
}

CallHandle MarketApi::sendPurchaseMessage(qint64 purchaseId, const QString &body, const std::optional<QString> &filePath,
                                          QObject *ctx, Callback<ChatMessage> cb) {
    return sendChatMessage(purchasePath(purchaseId) + QStringLiteral("/messages"), body, filePath, ctx, std::move(cb));
}

// `afterId` goes into the query, not the path, so the same thread can be resumed from any message.
StreamHandle MarketApi::orderMessageStream(qint64 orderId, qint64 afterId, QObject *ctx, ChatListener onMessage,
                                           StreamEndListener onEnd) {
    return chatStream(orderPath(orderId) + QStringLiteral("/messages/stream"), afterId, ctx, std::move(onMessage),
                      std::move(onEnd));
}

StreamHandle MarketApi::purchaseMessageStream(qint64 purchaseId, qint64 afterId, QObject *ctx, ChatListener onMessage,
                                              StreamEndListener onEnd) {
    return chatStream(purchasePath(purchaseId) + QStringLiteral("/messages/stream"), afterId, ctx, std::move(onMessage),
                      std::move(onEnd));
}

// ---- Places -------------------------------------------------------------------------------------
// Lookups that help a form: any failure gives the fallback, while the guard
// still moves the offline flag.

CallHandle MarketApi::suggestAddresses(const QString &text, const QString &lang, std::optional<double> lat,
                                       std::optional<double> lng, QObject *ctx, Callback<QList<PlaceSuggestion>> cb) {
    ApiQuery query{{QStringLiteral("q"), text}};
    // One coordinate alone is useless as a position: with lat set and lng missing, neither is
    // sent.
    if (lat && lng) {
        query.append({QStringLiteral("lat"), shortestDecimalText(*lat)});
        query.append({QStringLiteral("lng"), shortestDecimalText(*lng)});
    }
    query.append({QStringLiteral("lang"), lang});
    // Two fallbacks work together: the reader covers answers with another status, the last lambda
    // covers calls that end in a CallError. Both give a successful empty list, so the caller
    // cannot tell a failure from no match.
    return m_api.send<QList<PlaceSuggestion>>(
        ApiRequest::get(QStringLiteral("/api/places/suggest"), query), ctx, std::move(cb),
        [](const ApiAnswer &a) {
            if (a.status() != 200)
                return QList<PlaceSuggestion>();
            return a.json().list<PlaceSuggestion>("items");
        },
        [](const CallError &) -> Result<QList<PlaceSuggestion>> { return QList<PlaceSuggestion>(); });
}

// Same pattern as suggestAddresses, with an empty optional as the fallback. The callback sees
// success with no value, so it must test the optional and not only the result.
CallHandle MarketApi::placeDetail(const QString &placeId, QObject *ctx, Callback<std::optional<PlaceDetail>> cb) {
    return m_api.send<std::optional<PlaceDetail>>(
        ApiRequest::get(QStringLiteral("/api/places/detail"), {{QStringLiteral("id"), placeId}}), ctx, std::move(cb),
        [](const ApiAnswer &a) -> std::optional<PlaceDetail> {
            if (a.status() != 200)
                return std::nullopt;
            return PlaceDetail::fromJson(a.json());
        },
        [](const CallError &) -> Result<std::optional<PlaceDetail>> { return std::optional<PlaceDetail>(); });
}

CallHandle MarketApi::addressAt(const QString &lang, double lat, double lng, QObject *ctx, Callback<PlaceDetail> cb) {
    // Both lambdas keep a copy, because they run after this method has returned. If the lookup for
    // 1.5, 2.5 fails, the caller still gets that point, with an empty address.
    const PlaceDetail asked{QString(), lat, lng};
    // The language code is the app's own; encoding it only guards the query's shape.
    const QString path = QStringLiteral("/api/places/reverse?lat=%1&lng=%2&lang=%3")
                             .arg(shortestDecimalText(lat), shortestDecimalText(lng), formEncoded(lang));
    return m_api.send<PlaceDetail>(
        ApiRequest::get(path), ctx, std::move(cb),
        [asked](const ApiAnswer &a) {
            if (a.status() != 200)
                return asked;
            return PlaceDetail::fromJson(a.json());
        },
        [asked](const CallError &) -> Result<PlaceDetail> { return asked; });
}
