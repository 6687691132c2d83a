#pragma once

#include "api/result.h"
#include "models/marketplace.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"
#include "ui/search_texts.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;
class Button;
class OrderCard;
class Session;

enum class OrderFilter { All, Pending, ToDeliver, Archived };
enum class OrderSort { Recent, Oldest, Highest, Lowest };

// The seller's incoming orders: the orders customers placed in the book's
// shop, narrowed by a chip (all, to confirm, to deliver, filed), a search over
// customers and products and a sort, each shown as a card the seller answers
// from: confirm (the server records the sale), turn down, reopen, the delivery
// switch and filing away. Closes with true once an order was confirmed,
// turned down or reopened, so the point of sale reloads its stock.
class OrdersScreen : public ListPage {
    Q_OBJECT
public:
    OrdersScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the point of sale and the alerts open it.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // The orders a chip keeps, then those whose customer or a line's name
    // holds the lower-cased query, in the sort's order.
    static QList<CustomerOrder> visibleOf(const QList<CustomerOrder> &orders, OrderFilter filter, const QString &query,
                                          OrderSort sort);
    // A chip's label with its count: the pending and to-deliver counts from
    // the whole loaded list, the filed one when it is not 0.
    static QString chipLabel(OrderFilter filter, const QList<CustomerOrder> &orders, qint64 archivedCount);
    static QString sortLabel(OrderSort sort);

    const std::optional<QList<CustomerOrder>> &orders() const { return m_orders; }
    QList<CustomerOrder> visible() const;
    OrderFilter filter() const { return m_filter; }
    OrderSort sort() const { return m_sort; }
    qint64 archivedCount() const { return m_archivedCount; }
    std::optional<qint64> busyId() const { return m_busyId; }
    Button *chip(OrderFilter filter) const;

    void load(bool quiet = false);
    void setFilter(OrderFilter filter);
    void setSort(OrderSort sort);
    // Closes the page with whether an order was answered.
    void goBack();

    // The answers, each asked first (unfiling is not).
    void confirm(const CustomerOrder &order);
    void turnDown(const CustomerOrder &order);
    void reopen(const CustomerOrder &order);
    void setDelivered(const CustomerOrder &order, bool delivered);
    void archive(const CustomerOrder &order);

    void openMessages(const CustomerOrder &order);
    void openPhone(const CustomerOrder &order);
    void openVoucher(const CustomerOrder &order);
    void openReceipt(const CustomerOrder &order);

signals:
    // A load's answer was applied (success or failure).
    void loaded();
    // An action's answer was applied (success or failure).
    void answered();
    // Cards of a load are on view: those of a long list's first orders while
    // the rest is read, then the whole list's.
    void cardsShown();

protected:
    int cardCount() const override { return int(m_order.size()); }
    QWidget *cardAt(int index) override;
    // A card is its order's place in listed(), until that list or the busy order changes.
    qint64 cardKey(int index) const override { return m_order.at(index); }
    void reload(bool quiet) override { load(quiet); }
    void render() override;

private:
    using Answer = CallHandle (*)(ApiService &, qint64, QObject *, Callback<CustomerOrder>);

    void setupChips();
    void showFirst(const QList<CustomerOrder> &first);
    // Where in `orders` the ones visibleOf() gives are, in its order.
    static QList<qsizetype> orderOf(const QList<CustomerOrder> &orders, SearchTexts &texts, OrderFilter filter,
                                    const QString &query, OrderSort sort);
    // The list the cards are of: the first orders while the rest is read, else the whole.
    const QList<CustomerOrder> &listed() const;
    void setBusy(std::optional<qint64> id);
    void renderChips();
    void renderEmpty();
    QString bookCurrency() const;
    // Puts a server answer in the place of the loaded order with its id.
    void replaceOrder(const CustomerOrder &order);
    void answer(const CustomerOrder &order, Answer call, const QString &done);
    void fetchPicture(const QString &path, std::function<void(const QImage &)> show);

    ApiService &m_api;
    Session &m_session;
    std::optional<QList<CustomerOrder>> m_orders;
    // The first orders on view while a long list's rest is read.
    std::optional<QList<CustomerOrder>> m_first;
    QList<qsizetype> m_order; // the cards' orders, by their place in listed()
    SearchTexts m_searchTexts;
    OrderFilter m_filter = OrderFilter::All;
    qint64 m_archivedCount = 0;
    OrderSort m_sort = OrderSort::Recent;
    std::optional<qint64> m_busyId;
    std::optional<qint64> m_slideSwitchOf; // the card whose delivery switch slides when drawn next
    CallHandle m_load;
    CallHandle m_action;

    QWidget *m_chipRow = nullptr;
    QList<Button *> m_chips;
};
