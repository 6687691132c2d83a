#include "screens/products/stock_steps.h"

#include "api/api_service.h"
#include "api/idempotency_key.h"
#include "api/products_api.h"

#include <QPointer>
#include <QTimer>

#include <utility>

StockSteps::StockSteps(ApiService &api, QObject *parent) : QObject(parent), m_api(api) {}

StockSteps::~StockSteps() = default;

StockSteps &StockSteps::of(ApiService &api) {
    static const QString kName = QStringLiteral("stockSteps");
    if (auto *existing = api.findChild<StockSteps *>(kName, Qt::FindDirectChildrenOnly))
        return *existing;
    auto *steps = new StockSteps(api, &api);
    steps->setObjectName(kName);
    return *steps;
}

void StockSteps::add(qint64 productId, qint64 step) {
    m_pending[productId] += step;
    QTimer *timer = m_timers.value(productId);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, productId] { flush(productId); });
        m_timers.insert(productId, timer);
    }
    timer->start(m_interval);
}

void StockSteps::flush(qint64 productId) {
    const qint64 delta = m_pending.take(productId);
    if (QTimer *timer = m_timers.take(productId))
        timer->deleteLater();
    // A plus and a minus within the window cancel out: nothing to tell the backend.
    if (delta != 0)
        send(productId, delta, true);
}

void StockSteps::sendNow() {
    const QHash<qint64, qint64> pending = std::exchange(m_pending, {});
    for (QTimer *timer : std::exchange(m_timers, {}))
        delete timer;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        if (it.value() != 0)
            send(it.key(), it.value(), false);
}

void StockSteps::send(qint64 productId, qint64 delta, bool heard) {
    QPointer<StockSteps> self(this);
    // Each change keeps its own call: a change of another product, or a newer
    // one of this product, must not drop this one's answer.
    // Its own client id: should the same request reach the backend twice, the stock moves once.
    m_api.products().adjustStock(productId, delta, IdempotencyKey::mint(), this,
                                 [self, productId, delta, heard](Result<Product> r) {
        if (!self || !heard)
            return;
        if (!r.ok()) {
            emit self->failed(productId, delta, r.error());
            return;
        }
        // Newer clicks wait: the card already counts them, and the next answer will too.
        if (self->m_pending.contains(productId))
            return;
        emit self->answered(r.value());
    });
}
