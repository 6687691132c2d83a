#pragma once

#include "api/result.h"
#include "models/products.h"

#include <QHash>
#include <QObject>

class ApiService;
class QTimer;

// The stock steps clicked on product cards, gathered per product and sent as
// one relative change once the product has had no click for the interval.
// It outlives the screens that feed it (one lives beside the client), so a
// screen that closes hands over what it gathered (sendNow) and its own code
// never runs for those answers: a screen hears outcomes only through the
// signals, which end with it.
class StockSteps : public QObject {
    Q_OBJECT
public:
    static constexpr int kInterval = 600;

    explicit StockSteps(ApiService &api, QObject *parent = nullptr);
    ~StockSteps() override;

    // The one beside this client, made on first use.
    static StockSteps &of(ApiService &api);

    // Tests: a shorter gathering window.
    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }

    // Adds step to the product's gathered change and restarts its wait.
    void add(qint64 productId, qint64 step);
    // The change gathered for the product and not yet sent (0 when none).
    qint64 pending(qint64 productId) const { return m_pending.value(productId); }
    bool hasPending(qint64 productId) const { return m_pending.contains(productId); }
    // Sends every gathered change at once; their outcomes are heard by nobody.
    void sendNow();

signals:
    // The backend's product after a change, unless newer clicks on it wait.
    void answered(const Product &product);
    // A change was refused or lost; the clicks of that change are undone by the listener.
    void failed(qint64 productId, qint64 delta, const CallError &error);

private:
    void flush(qint64 productId);
    void send(qint64 productId, qint64 delta, bool heard);

    ApiService &m_api;
    int m_interval = kInterval;
    QHash<qint64, qint64> m_pending;
    QHash<qint64, QTimer *> m_timers;
};
