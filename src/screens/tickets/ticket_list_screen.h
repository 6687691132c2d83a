#pragma once

#include "api/result.h"
#include "models/tickets.h"
#include "screens/tickets/ticket_purchase.h"
#include "ui/kit/list_page.h"
#include "ui/navigator.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

class ApiService;
class TextLabel;

// The tickets of one product of an event, as purchases: a summary of all of
// them, a search and three orders, and one paper row per purchase, ten more
// as the list scrolls. A row opens the purchase's sheet; the list reads the
// tickets again, quietly, whenever that sheet closes.
class TicketListScreen : public ListPage {
    Q_OBJECT
public:
    TicketListScreen(ApiService &api, const TicketEvent &event, qint64 productId, QWidget *parent = nullptr);

    static void open(ApiService &api, QWidget *from, const TicketEvent &event, qint64 productId, QObject *context,
                     Navigator::ResultFn done);
    static QString sortLabel(TicketSort sort);
    // The product's tickets, in the server's order.
    const QList<Ticket> &tickets() const { return m_tickets; }
    // The searched and sorted tickets grouped into purchases.
    const QList<QList<Ticket>> &purchases() const;
    qsizetype purchaseCount() const { return groups().size(); }
    // The purchases of the rows on view; while a long list's rest is read,
    // those its first tickets hold whole.
    QList<QList<Ticket>> shownPurchases() const;
    bool isReadingRest() const { return m_first.has_value(); }

    void load(bool quiet = false);
    // What a load does with its answer: every ticket of the event.
    void showTickets(QList<Ticket> tickets);
    // An edit of the search row: the purchases worked out again for the text.
    void searchEdited(const QString &text) override;
    void setSort(TicketSort sort);
    void openPurchase(const QList<Ticket> &tickets);

signals:
    void loaded();
    // Rows of a load are on view: those of a long list's first purchases
    // while the rest is read, then the whole list's.
    void rowsShown();

protected:
    // A purchase's row is made only as the list grows to it.
    int cardCount() const override { return int(m_first ? m_first->size() : groups().size()); }
    QWidget *cardAt(int index) override;
    // A search can show part of a purchase: a row is named by the very
    // tickets it shows, so it comes back only as it was.
    qint64 cardKey(int index) const override;
    void reload(bool quiet) override { load(quiet); }
    void render() override;

private:
    void setupTop();
    void retranslate();
    void refreshSortMenu();
    void renderSummary();
    QWidget *summary();
    // A new search, order or load: the purchases are worked out again, and
    // the first ones of a long list go (another search or order needs the whole).
    void forgetPurchases();
    // The tickets changed: no row made so far shows them as they are.
    void forgetRows();
    void showFirst(const QList<Ticket> &first);
    // The purchases as positions in m_tickets, worked out once per search,
    // order or load; no ticket is copied for them.
    const QList<QList<qsizetype>> &groups() const;

    ApiService &m_api;
    TicketEvent m_event;
    qint64 m_productId;
    QList<Ticket> m_tickets; // the product's
    bool m_eventHasTickets = false;
    bool m_summaryStale = true;
    TicketSort m_sort = TicketSort::Newest;
    mutable std::optional<QList<QList<qsizetype>>> m_groups;
    mutable std::optional<QList<QList<Ticket>>> m_purchases;
    mutable SearchTexts m_searchTexts;
    // The first purchases on view while a long list's rest is read.
    std::optional<QList<QList<Ticket>>> m_first;
    // The rows' keys, one for each set of positions in m_tickets a row showed.
    mutable QHash<QList<qsizetype>, qint64> m_rowKeys;
    CallHandle m_load;

    TextLabel *m_errorLine = nullptr;
    QWidget *m_summaryHolder = nullptr;
};
