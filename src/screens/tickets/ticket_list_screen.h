#pragma once

#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/tickets.h"
#include "screens/tickets/ticket_purchase.h"
#include "ui/navigator.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class AppBar;
class AutoPaging;
class CardGrid;
class ListPageBody;
class SearchSortBar;
class TextField;
class TextLabel;

// The tickets of one product of an event, as purchases: a summary of all of
// them, a search and three orders, and one paper row per purchase, ten more
// as the list scrolls. A row opens the purchase's sheet; the list reads the
// tickets again, quietly, whenever that sheet closes.
class TicketListScreen : public QWidget {
    Q_OBJECT
public:
    TicketListScreen(ApiService &api, const TicketEvent &event, qint64 productId, QWidget *parent = nullptr);

    static void open(ApiService &api, QWidget *from, const TicketEvent &event, qint64 productId, QObject *context,
                     Navigator::ResultFn done);
    static QString sortLabel(TicketSort sort);

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    // The product's tickets, in the server's order.
    const QList<Ticket> &tickets() const { return m_tickets; }
    // The searched and sorted tickets grouped into purchases.
    const QList<QList<Ticket>> &purchases() const;
    AutoPaging *paging() const { return m_paging; }

    void load(bool quiet = false);
    // What a load does with its answer: every ticket of the event.
    void showTickets(QList<Ticket> tickets);
    void setQuery(const QString &text);
    void setSort(TicketSort sort);
    void openPurchase(const QList<Ticket> &tickets);

signals:
    void loaded();

private:
    void setupHeader();
    void setupBody();
    void retranslate();
    void refreshSortMenu();
    void render();
    void renderList();
    QWidget *summary();

    ApiService &m_api;
    TicketEvent m_event;
    qint64 m_productId;
    QList<Ticket> m_allTickets;
    QList<Ticket> m_tickets; // the product's
    bool m_summaryStale = true;
    bool m_loading = true;
    std::optional<QString> m_error;
    QString m_query; // trimmed, lower case
    TicketSort m_sort = TicketSort::Newest;
    mutable std::optional<QList<QList<Ticket>>> m_purchases;
    CallHandle m_load;

    AppBar *m_appBar = nullptr;
    QWidget *m_searchRow = nullptr;
    SearchSortBar *m_search = nullptr;
    ListPageBody *m_body = nullptr;
    TextLabel *m_errorLine = nullptr;
    QWidget *m_summaryHolder = nullptr;
    CardGrid *m_grid = nullptr;
    AutoPaging *m_paging = nullptr;
};

// One purchase: the full ticket for one, else the count, total, holder and a
// tile per ticket; what is owed with its payment; and selling numbers nobody
// took, or sending the tickets. Its buttons stay active while their requests
// run; it closes after a sale or a payment.
class TicketPurchaseSheet : public QWidget {
    Q_OBJECT
public:
    TicketPurchaseSheet(ApiService &api, const TicketEvent &event, const QList<Ticket> &tickets,
                        QWidget *parent = nullptr);

    static void show(ApiService &api, QWidget *from, const TicketEvent &event, const QList<Ticket> &tickets,
                     QObject *context, std::function<void()> closed);

    void sellThese();
    void collect();

signals:
    // A sale or payment was answered (either way).
    void answered();

private:
    void setupTickets();
    void setupOwed();
    void setupActions();

    ApiService &m_api;
    TicketEvent m_event;
    QList<Ticket> m_tickets;
    std::vector<CallHandle> m_calls;
    // Minted when a payment is confirmed, kept while the same payment is sent again.
    IdempotencyKey m_payKey;
};

// Who bought numbers nobody had taken: name and phone, both optional.
class AskBuyerDialog : public QWidget {
    Q_OBJECT
public:
    AskBuyerDialog(const QString &total, int count, QWidget *parent = nullptr);
    static void ask(QWidget *from, const QString &total, int count, QObject *context,
                    std::function<void(std::optional<std::pair<QString, QString>>)> done);

private:
    TextField *m_name;
    TextField *m_phone;
};

// How much a buyer paid now: above 0 and at most what is owed and a cent.
class AskAmountDialog : public QWidget {
    Q_OBJECT
public:
    AskAmountDialog(Cents owed, const QString &currency, QWidget *parent = nullptr);
    static void ask(QWidget *from, Cents owed, const QString &currency, QObject *context,
                    std::function<void(std::optional<Cents>)> done);
    // The typed amount or the reason it is refused.
    static std::optional<QString> refusal(const QString &text, Cents owed);
    void submit();
    QString error() const;

private:
    Cents m_owed;
    TextField *m_amount;
};
