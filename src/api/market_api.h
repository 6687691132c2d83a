#pragma once

#include "api/result.h"
#include "models/marketplace.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class QObject;
class StreamHandle;

struct MarketplaceOrderForm {
    QString token; // the shop's
    QList<CartLine> lines;
    std::optional<QString> note;
    std::optional<QString> paidWith;
    bool delivery = false;
    std::optional<QString> deliveryAddress;
    std::optional<double> lat;
    std::optional<double> lng;
};

struct PurchasePage {
    qint64 archived = 0;
    QList<Purchase> items;
};

struct OrderPage {
    qint64 archived = 0;
    QList<CustomerOrder> items;
    qint64 pending = 0;
};

struct ConversationPage {
    QList<Conversation> items;
    qint64 unread = 0;
};

// The marketplace's calls: shops nearby, buying in another shop, the shop's
// own orders, their message threads, and address lookups. Book-scoped except
// the public marketplace: every call carries the session headers and the
// server answers for the active book. Reads marked "cached" answer from the
// answer cache when the network fails. A shop token goes into the path
// percent-encoded, and "." or ".." fail the call before anything is sent.
class MarketApi {
public:
    explicit MarketApi(ApiService &api) : m_api(api) {}

    // The public marketplace (no session headers, never cached)
    CallHandle searchMarketplace(const std::optional<QString> &query, double km, double lat, double lng, QObject *ctx,
                                 Callback<QList<MarketplaceShop>> cb);
    CallHandle fetchMarketplaceShop(const QString &token, const std::optional<QString> &query, QObject *ctx,
                                    Callback<MarketplaceCatalog> cb);
    // Buying in another shop. clientKey (IdempotencyKey) names the order: sent
    // again after a lost answer, the server gives back the order it placed
    // instead of a second one. Empty sends none.
    CallHandle placeMarketplaceOrder(const MarketplaceOrderForm &order, const QString &clientKey, QObject *ctx,
                                     Callback<Purchase> cb);
    // What an order's client key is minted for: the order as it is sent and
    // the proof of payment that goes with it.
    static QByteArray orderContent(const MarketplaceOrderForm &order, const std::optional<QString> &receiptPath,
                                   const std::optional<QString> &receiptName);
    // The proof of payment; without a file name the file's own name is sent.
    CallHandle uploadOrderVoucher(qint64 purchaseId, const QString &filePath, const std::optional<QString> &fileName,
                                  QObject *ctx, Callback<Purchase> cb);
    CallHandle fetchPurchases(bool archived, QObject *ctx, Callback<PurchasePage> cb);
    CallHandle archivePurchase(qint64 purchaseId, bool archived, QObject *ctx, Callback<Purchase> cb);
    // The shop's incoming orders
    CallHandle fetchOrders(const std::optional<QString> &status, bool archived, QObject *ctx,
                           Callback<OrderPage> cb); // cached
    // The same, `first` shown the first orders of a long list (the newest)
    // before the whole is in (ApiService::sendList).
    CallHandle fetchOrders(const std::optional<QString> &status, bool archived, QObject *ctx,
                           std::function<void(QList<CustomerOrder>)> first, Callback<OrderPage> cb); // cached
    CallHandle confirmOrder(qint64 orderId, QObject *ctx, Callback<CustomerOrder> cb);
    CallHandle cancelOrder(qint64 orderId, QObject *ctx, Callback<CustomerOrder> cb);
    CallHandle reopenOrder(qint64 orderId, QObject *ctx, Callback<CustomerOrder> cb);
    CallHandle setOrderDelivered(qint64 orderId, bool delivered, QObject *ctx, Callback<CustomerOrder> cb);
    CallHandle archiveOrder(qint64 orderId, bool archived, QObject *ctx, Callback<CustomerOrder> cb);
    // Conversations and chat threads
    CallHandle fetchConversations(QObject *ctx, Callback<ConversationPage> cb); // cached
    CallHandle fetchOrderMessages(qint64 orderId, QObject *ctx, Callback<QList<ChatMessage>> cb);
    CallHandle fetchPurchaseMessages(qint64 purchaseId, QObject *ctx, Callback<QList<ChatMessage>> cb);
    CallHandle sendOrderMessage(qint64 orderId, const QString &body, const std::optional<QString> &filePath,
                                QObject *ctx, Callback<ChatMessage> cb);
    CallHandle sendPurchaseMessage(qint64 purchaseId, const QString &body, const std::optional<QString> &filePath,
                                   QObject *ctx, Callback<ChatMessage> cb);
    // A thread's live messages after `afterId`, each as it arrives (repeats
    // included), then `onEnd` once: no error when the server closed the
    // answer. No time-out, no cache, the offline flag untouched. Dropping
    // the handle or losing `ctx` closes it and runs nothing more.
    using ChatListener = std::function<void(ChatMessage)>;
    using StreamEndListener = std::function<void(std::optional<CallError>)>;
    StreamHandle orderMessageStream(qint64 orderId, qint64 afterId, QObject *ctx, ChatListener onMessage,
                                    StreamEndListener onEnd);
    StreamHandle purchaseMessageStream(qint64 purchaseId, qint64 afterId, QObject *ctx, ChatListener onMessage,
                                       StreamEndListener onEnd);
    // The thread calls on any thread path ("/api/<kind>/<id>/messages"),
    // shared with the quotes' thread.
    CallHandle chatMessages(const QString &path, QObject *ctx, Callback<QList<ChatMessage>> cb);
    CallHandle sendChatMessage(const QString &path, const QString &body, const std::optional<QString> &filePath,
                               QObject *ctx, Callback<ChatMessage> cb);
    // `path` is the thread's stream path ("/api/<kind>/<id>/messages/stream").
    StreamHandle chatStream(const QString &path, qint64 afterId, QObject *ctx, ChatListener onMessage,
                            StreamEndListener onEnd);
    // Address lookups; they never fail (the offline flag still follows them).
    // lat and lng are sent only together. Empty on any failure.
    CallHandle suggestAddresses(const QString &text, const QString &lang, std::optional<double> lat,
                                std::optional<double> lng, QObject *ctx, Callback<QList<PlaceSuggestion>> cb);
    // None on any failure.
    CallHandle placeDetail(const QString &placeId, QObject *ctx, Callback<std::optional<PlaceDetail>> cb);
    // On any failure, the asked point with an empty address.
    CallHandle addressAt(const QString &lang, double lat, double lng, QObject *ctx, Callback<PlaceDetail> cb);

private:
    ApiService &m_api;
};
