/*
 * Loads the seller's orders, works out which are on view and draws a card for each. load() fills
 * m_first with the early part of a long list and then m_orders with the whole; render() has
 * orderOf() turn the one listed() picks into m_order, a list of positions, and cardAt() builds the
 * card for a position. Chip, search, sort and language changes end in render(), which sets the
 * page anew from the fields. The cards' clicks lead to the chat, the phone link, the picture
 * viewers and the answers, which share the one busy order. Server replies find the screen through
 * a QPointer, as it may be closed before they come.
 */
#include "screens/market/orders_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "platform/click_to_chat.h"
#include "platform/url_opener.h"
#include "screens/market/chat_screen.h"
#include "screens/market/order_card.h"
#include "screens/market/order_viewers.h"
#include "ui/auto_paging.h"
#include "ui/flow_layout.h"
#include "ui/image_cache.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QUrl>

#include <algorithm>

namespace {

// The order of the chips on screen. m_chips is filled in this order and later read by the same
// index, so a filter's place here is also its chip's place there.
const QList<OrderFilter> kOrderFilters{OrderFilter::All, OrderFilter::Pending, OrderFilter::ToDeliver,
                                       OrderFilter::Archived};
// The sorts render() offers, in this order. One added here also needs its case in orderOf() and in
// sortLabel().
const QList<OrderSort> kOrderSorts{OrderSort::Recent, OrderSort::Oldest, OrderSort::Highest, OrderSort::Lowest};

// The switch has no default, so a compiler can warn about a filter added without its colour; the
// last return covers a value outside the enum.
ColorRole chipRole(OrderFilter filter) {
    switch (filter) {
    case OrderFilter::All: return ColorRole::Primary;
    case OrderFilter::Pending: return ColorRole::Attention;
    case OrderFilter::ToDeliver: return ColorRole::Income;
    case OrderFilter::Archived: return ColorRole::Muted;
    }
    return ColorRole::Primary;
}

// Serves both the list and the counts on the chips, so that without a search a count agrees with
// the cards its chip gives.
bool keptBy(OrderFilter filter, const CustomerOrder &o) {
    switch (filter) {
    case OrderFilter::Pending: return o.isPending();
    case OrderFilter::ToDeliver: return o.awaitingDelivery();
    // The server has already split filed orders from the others, by the flag load() passes, so
    // neither of these two chips has anything to sift.
    case OrderFilter::All:
    case OrderFilter::Archived: return true; // the filed view's list is the filed one
    }
    return true;
}

// What the search looks in for an order: its customer and the products it asks for.
QString orderSearchText(const CustomerOrder &o) {
    QStringList parts{o.customerName};
    for (const auto &line : o.items)
        parts << line.name;
    return SearchTexts::of(parts);
}

} // namespace

// The same result as the screen's own list, from the arguments alone: the search texts are made
// for this call and thrown away, while the screen keeps its own between renders.
QList<CustomerOrder> OrdersScreen::visibleOf(const QList<CustomerOrder> &orders, OrderFilter filter,
                                             const QString &query, OrderSort sort) {
    SearchTexts texts;
    return recordsAt(orders, orderOf(orders, texts, filter, query, sort));
}

// Gives positions rather than orders, since cards are keyed by their place in the list. Totals of
// 30, 50 and 10 under All and Highest, with no query, give 1, 0, 2.
QList<qsizetype> OrdersScreen::orderOf(const QList<CustomerOrder> &orders, SearchTexts &texts, OrderFilter filter,
                                       const QString &query, OrderSort sort) {
    // " Ana " searches for "ana", and a query of blanks alone becomes empty and so narrows
    // nothing.
    const QString q = query.trimmed().toLower();
    // holds() is asked by position below, so the texts must first be told which list those
    // positions belong to. Without a query no texts are needed at all.
    if (!q.isEmpty())
        texts.follow(orders, orderSearchText);
    QList<qsizetype> out;
    for (qsizetype i = 0; i < orders.size(); ++i)
        if (keptBy(filter, orders.at(i)) && (q.isEmpty() || texts.holds(i, q)))
            out.append(i);
    // Sorts the positions in out by comparing the orders they point to. The comparisons are
    // strict, so two orders with the same date or total count as neither before the other.
    const auto by = [&out, &orders](auto less) { putInOrderOf(out, orders, less); };
    switch (sort) {
    case OrderSort::Recent:
        by([](const CustomerOrder &a, const CustomerOrder &b) { return a.createdAt > b.createdAt; });
        break;
    case OrderSort::Oldest:
        by([](const CustomerOrder &a, const CustomerOrder &b) { return a.createdAt < b.createdAt; });
        break;
    case OrderSort::Highest: by([](const CustomerOrder &a, const CustomerOrder &b) { return a.total > b.total; }); break;
    case OrderSort::Lowest: by([](const CustomerOrder &a, const CustomerOrder &b) { return a.total < b.total; }); break;
    }
    return out;
}

QString OrdersScreen::chipLabel(OrderFilter filter, const QList<CustomerOrder> &orders, qint64 archivedCount) {
    const QString dot = QStringLiteral(" · ");
    // Counts over the whole list it is given, whatever the search holds. With 3 pending orders
    // among 12 the label reads "To confirm · 3", and with none it still shows "· 0".
    auto count = [&orders](OrderFilter f) {
        return QString::number(std::count_if(orders.begin(), orders.end(),
                                             [f](const CustomerOrder &o) { return keptBy(f, o); }));
    };
    switch (filter) {
    case OrderFilter::All: return tr2(QStringLiteral("Todos"), QStringLiteral("All"));
    case OrderFilter::Pending:
        return tr2(QStringLiteral("Por confirmar"), QStringLiteral("To confirm")) + dot + count(OrderFilter::Pending);
    case OrderFilter::ToDeliver:
        return tr2(QStringLiteral("Por entregar"), QStringLiteral("To deliver")) + dot + count(OrderFilter::ToDeliver);
    case OrderFilter::Archived: {
        const QString filed = tr2(QStringLiteral("Archivados"), QStringLiteral("Filed"));
        // Filed orders are not in the list of the other chips, so their number cannot be counted
        // here and is passed in. A 0 leaves the word alone.
        return archivedCount != 0 ? filed + dot + QString::number(archivedCount) : filed;
    }
    }
    return {};
}

QString OrdersScreen::sortLabel(OrderSort sort) {
    switch (sort) {
    case OrderSort::Recent: return tr2(QStringLiteral("Más recientes primero"), QStringLiteral("Newest first"));
    case OrderSort::Oldest: return tr2(QStringLiteral("Más antiguos primero"), QStringLiteral("Oldest first"));
    case OrderSort::Highest: return tr2(QStringLiteral("Mayor monto primero"), QStringLiteral("Highest amount first"));
    case OrderSort::Lowest: return tr2(QStringLiteral("Menor monto primero"), QStringLiteral("Lowest amount first"));
    }
    return {};
}

// The opener keeps references, so the service and the session must outlive it. Where home has no
// navigator, no screen is made and done is not handed on.
HomeRoutes::Opener OrdersScreen::homeOpener(ApiService &api, Session &session) {
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new OrdersScreen(api, session), context, std::move(done));
    };
}

OrdersScreen::OrdersScreen(ApiService &api, Session &session, QWidget *parent)
    : ListPage(QStringLiteral("orders"), QStringLiteral("shopping_bag"), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("ordersScreen"));
    // Goes with the connection below: the back click must reach goBack(), which ends the page with
    // a result for whoever opened it.
    appBar()->setBackHandledByPage(true);
    connect(appBar(), &AppBar::backClicked, this, &OrdersScreen::goBack);
    // Two cards side by side stand at the top of their row, each its own height.
    grid()->setEqualHeights(false);
    setupChips();
    addSearch(QStringLiteral("ordersSearch"));
    Button *retry = listBody()->errorState()->retryButton();
    retry->setKind(Button::Kind::Outline);
    retry->setIconName(QStringLiteral("refresh"));
    // The page's words are written in render() and not here, so running it again puts them in the
    // new language.
    onLanguageChange(this, [this] { render(); });
    // Last, because it renders at once and render() already uses the chips and the search set up
    // above.
    load();
}

void OrdersScreen::setupChips() {
    m_chipRow = new QWidget(this);
    m_chipRow->setObjectName(QStringLiteral("ordersChips"));
    // Chips as wide as their words, wrapping onto a second line in a narrow window.
    auto *outer = new QVBoxLayout(m_chipRow);
    outer->setContentsMargins(Metrics::kListSide, Metrics::kSpace4, Metrics::kListSide, Metrics::kSpace4);
    auto *chips = new QWidget(m_chipRow);
    outer->addWidget(chips);
    auto *row = new FlowLayout(chips, Metrics::kSpace8);
    // Paired by index with kOrderFilters; with fewer names than filters, names.at(i) would run
    // past the end.
    const QStringList names{QStringLiteral("ordersChipAll"), QStringLiteral("ordersChipPending"),
                            QStringLiteral("ordersChipToDeliver"), QStringLiteral("ordersChipFiled")};
    for (int i = 0; i < kOrderFilters.size(); ++i) {
        auto *chip = new Button(QString(), Button::Kind::Chip, chips);
        chip->setObjectName(names.at(i));
        // A click toggles a checkable button by itself, even the chip already chosen. setFilter()
        // always reaches renderChips(), which checks the chip of m_filter again, so exactly one
        // stays checked.
        chip->setCheckable(true);
        chip->setRole(chipRole(kOrderFilters.at(i)));
        // Copied for the lambda, since the loop's i is long gone when the chip is clicked.
        const OrderFilter filter = kOrderFilters.at(i);
        connect(chip, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
        row->addWidget(chip);
        m_chips << chip;
    }
    insertUnderBar(m_chipRow);
}

// A filter without a chip gives null: indexOf() returns -1, and value() answers a place outside
// the list with a default pointer.
Button *OrdersScreen::chip(OrderFilter filter) const { return m_chips.value(kOrderFilters.indexOf(filter)); }

// Read from the session each time a card is built or a thread opened, not stored. Without an
// active book the amounts fall back to PEN.
QString OrdersScreen::bookCurrency() const {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    return book ? book->currency : QStringLiteral("PEN");
}

void OrdersScreen::load(bool quiet) {
    // A quiet load leaves the spinner and the error as they are until the answer comes; the others
    // clear the old error and show the wait at once.
    if (!quiet) {
        setLoading(true);
        setError(std::nullopt);
        render();
    }
    // One slot: a newer load replaces the one still running, so the list
    // shown is always the one of the chip chosen last.
    m_first.reset();
    // Cards are keyed by their place in listed(), and dropping m_first may have changed that list:
    // a kept card could stand for another order.
    forgetCards();
    QPointer<OrdersScreen> self(this);
    const auto first = [self](const QList<CustomerOrder> &orders) {
        if (self)
            self->showFirst(orders);
    };
    // Only the Archived chip asks the server for a different list; the other three share one and
    // sift it through keptBy().
    m_load = m_api.market().fetchOrders(std::nullopt, m_filter == OrderFilter::Archived, this, first,
                                        [self](Result<OrderPage> r) {
                                            if (!self)
                                                return;
                                            // listed() prefers m_first, so it must be empty before
                                            // render() for the whole list to show. Texts and cards
                                            // go with it, as both are tied to positions in the old
                                            // list.
                                            self->m_first.reset();
                                            self->m_searchTexts.forget();
                                            self->forgetCards();
                                            if (r.ok()) {
                                                self->m_orders = r.value().items;
                                                self->m_archivedCount = r.value().archived;
                                                self->setError(std::nullopt);
                                            } else {
                                                // On failure m_orders and the filed count keep their
                                                // last values; the error is what render() acts on.
                                                self->setError(tr2(QStringLiteral("No se pudieron cargar los pedidos"),
                                                                    QStringLiteral("Could not load the orders")));
                                            }
                                            // Switched off before render(), which reads it to
                                            // choose between spinner and list and to show the
                                            // chips. The signals go out last, when m_order already
                                            // matches the new list.
                                            self->setLoading(false);
                                            self->render();
                                            self->startOver();
                                            emit self->cardsShown();
                                            emit self->loaded();
                                        });
}

// The server sends the newest orders first, so on the usual order (newest
// first, no search) the first ones a chip keeps come first whatever follows:
// their cards show while the rest is read. A quiet load keeps the cards on
// view instead.
void OrdersScreen::showFirst(const QList<CustomerOrder> &first) {
    // Under another sort or with a search, an order not read yet could belong above those already
    // here, so the page waits for the whole list.
    if (!isLoading() || m_sort != OrderSort::Recent || !query().isEmpty())
        return;
    // Checks neighbours: 10:00, 09:00, 09:00 passes, as equal times are fine, while 09:00, 10:00
    // stops here and leaves the spinner until the rest is read.
    for (qsizetype i = 1; i < first.size(); ++i)
        if (first[i].createdAt > first[i - 1].createdAt)
            return; // not the order this relies on
    // Kept apart from m_orders, which orders() gives out and the chips count, so that a part does
    // not pass for the whole list.
    m_first = first;
    m_searchTexts.forget();
    forgetCards();
    render();
    startOver();
    emit cardsShown();
}

// Returns a reference, so before any load it needs the static empty list to point to. The
// reference is good only until m_first or m_orders is set or reset.
const QList<CustomerOrder> &OrdersScreen::listed() const {
    static const QList<CustomerOrder> none;
    return m_first ? *m_first : m_orders ? *m_orders : none;
}

// Follows m_order as the last render() left it, so it gives what was put on view then.
QList<CustomerOrder> OrdersScreen::visible() const {
    QList<CustomerOrder> out;
    for (const qsizetype i : m_order)
        out.append(listed().at(i));
    return out;
}

void OrdersScreen::setFilter(OrderFilter filter) {
    // Compared before m_filter changes, and m_filter is set before load(), which reads it. Going
    // from Pending to ToDeliver sifts the loaded list again; going from All to Archived asks the
    // server.
    const bool otherList = (filter == OrderFilter::Archived) != (m_filter == OrderFilter::Archived);
    m_filter = filter;
    if (otherList)
        return load();
    render();
    startOver();
}

void OrdersScreen::setSort(OrderSort sort) {
    m_sort = sort;
    // Another order needs the whole list.
    if (m_first)
        forgetCards();
    // If the load is still running, render() finds no first orders and brings the spinner back
    // until the whole list arrives.
    m_first.reset();
    m_searchTexts.forget();
    render();
}

// The false is only the plain way out: answer() has already told the navigator, through
// markChanged(), when an order was answered.
void OrdersScreen::goBack() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, false);
}

// Sets texts, chips and list from the fields, so it can run at any time. Since cards are keyed by
// place, a change inside an order also needs forgetCards() before it.
void OrdersScreen::render() {
    appBar()->setTitle(tr2(QStringLiteral("Pedidos"), QStringLiteral("Orders")));
    searchBar()->setHint(
        tr2(QStringLiteral("Buscar por cliente o producto"), QStringLiteral("Search by customer or product")));
    showSorts<OrderSort>(kOrderSorts, m_sort, &OrdersScreen::sortLabel, [this](OrderSort s) { setSort(s); });
    listBody()->errorState()->setTitle(
        tr2(QStringLiteral("No se pudieron cargar los pedidos"), QStringLiteral("Could not load the orders")));
    // Must come before the list is shown: cardCount(), cardKey() and cardAt() all read m_order.
    m_order = orderOf(listed(), m_searchTexts, m_filter, query(), m_sort);
    renderChips();
    renderEmpty();
    // First orders the chip keeps none of: the list is loading still.
    const bool first = m_first && !m_order.isEmpty();
    setMoreToCome(first);
    // isLoading() stays true while the first orders are on view, so it stands for a spinner only
    // when there are no such cards.
    showList(isLoading() && !first, error(), m_order.isEmpty());
    // Readies the texts before anyone types. Not done for the first orders, whose texts would be
    // dropped as soon as the whole list comes.
    if (!m_first && m_orders)
        m_searchTexts.prepare(*m_orders, orderSearchText);
}

void OrdersScreen::renderChips() {
    const QList<CustomerOrder> all = m_orders.value_or(QList<CustomerOrder>());
    // Chips and search wait for a whole list without an error. The counts come from m_orders, so
    // the first orders of a load do not bring them out.
    const bool some = !isLoading() && !error() && !all.isEmpty();
    // An empty filed view keeps its chips, so the way back to All stays on screen.
    m_chipRow->setVisible(some || (!isLoading() && m_filter == OrderFilter::Archived));
    searchRow()->setVisible(some);
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips.at(i)->setText(chipLabel(kOrderFilters.at(i), all, m_archivedCount));
        m_chips.at(i)->setChecked(kOrderFilters.at(i) == m_filter);
    }
}

// Only chooses the words; showList() is told separately whether there is nothing to show. A list
// that came empty reads differently from one in which the chip keeps no order.
void OrdersScreen::renderEmpty() {
    if (!m_orders || m_orders->isEmpty()) {
        if (m_filter == OrderFilter::Archived)
            setEmptyTexts(QStringLiteral("inventory_2"), tr2(QStringLiteral("Todavía no archivaste ningún pedido"),
                                                             QStringLiteral("You have not filed any orders yet")));
        else
            setEmptyTexts(QStringLiteral("shopping_bag"),
                          tr2(QStringLiteral("Todavía no hay pedidos"), QStringLiteral("No orders yet")),
                          tr2(QStringLiteral("Los pedidos de tu lista de precios aparecen aquí."),
                              QStringLiteral("Orders from your price list show up here.")));
        return;
    }
    if (m_filter == OrderFilter::Pending)
        setEmptyTexts(QStringLiteral("shopping_bag"),
                      tr2(QStringLiteral("Todavía no hay pedidos"), QStringLiteral("No orders yet")));
    else
        setEmptyTexts(QStringLiteral("local_shipping"), tr2(QStringLiteral("No hay nada pendiente de entrega."),
                                                            QStringLiteral("Nothing waiting to go out.")));
}

// Drops the cards but draws nothing: the caller renders next, itself or through replaceOrder(), so
// the busy state and any new data show together.
void OrdersScreen::setBusy(std::optional<qint64> id) {
    m_busyId = id;
    // Every card's buttons follow the busy order.
    forgetCards();
}

QWidget *OrdersScreen::cardAt(int index) {
    // Two steps: index is a place in m_order, which holds a place in listed(). With m_order at 4,
    // 1, card 0 is the order at place 4. The order is copied, since the connections below may run
    // after the list has changed.
    const CustomerOrder order = listed().at(m_order.at(index));
    // While order 7 waits for its answer, its card gets This and the rest get Other; with no busy
    // order they get None.
    const OrderCard::Busy busy = !m_busyId                ? OrderCard::Busy::None
                                 : *m_busyId == order.id ? OrderCard::Busy::This
                                                         : OrderCard::Busy::Other;
    auto *card = new OrderCard(order, bookCurrency(), busy, grid());
    connect(card, &OrderCard::phoneClicked, this, [this, order] { openPhone(order); });
    connect(card, &OrderCard::messagesClicked, this, [this, order] { openMessages(order); });
    connect(card, &OrderCard::voucherClicked, this, [this, order] { openVoucher(order); });
    connect(card, &OrderCard::receiptClicked, this, [this, order] { openReceipt(order); });
    connect(card, &OrderCard::confirmClicked, this, [this, order] { confirm(order); });
    connect(card, &OrderCard::turnDownClicked, this, [this, order] { turnDown(order); });
    connect(card, &OrderCard::reopenClicked, this, [this, order] { reopen(order); });
    connect(card, &OrderCard::fileClicked, this, [this, order] { archive(order); });
    connect(card, &OrderCard::deliveryPicked, this, [this, order](bool delivered) { setDelivered(order, delivered); });
    // Set by setDelivered() just before the list is drawn again. Cleared on use, so the switch
    // slides once and not at each later redraw; an empty value equals no id.
    if (m_slideSwitchOf == order.id) {
        m_slideSwitchOf.reset();
        card->animateDeliverySwitch();
    }
    return card;
}

void OrdersScreen::replaceOrder(const CustomerOrder &order) {
    if (!m_orders)
        return;
    // An id that is not in the list, say because the other list was loaded meanwhile, changes
    // nothing. An order the chip no longer keeps leaves the view at the render() below, and the
    // counts follow.
    for (CustomerOrder &o : *m_orders)
        if (o.id == order.id)
            o = order;
    forgetCards();
    render();
}

// ---- Ways out of the card

// Waits for the thread to close; a thread in which the seller wrote brings
// the list again with its spinner.
void OrdersScreen::openMessages(const CustomerOrder &order) {
    QPointer<OrdersScreen> self(this);
    ChatScreen::forOrder(m_api, this, order, bookCurrency(), [self](bool sent) {
        // A thread closed without a message sent leaves the list and its cards as they are.
        if (self && sent)
            self->load();
    });
}

void OrdersScreen::openPhone(const CustomerOrder &order) {
    // A missing phone is treated as an empty one, and a phone that yields no digits opens nothing.
    const QString digits = OrderCard::dialable(order.customerPhone.value_or(QString()));
    if (!digits.isEmpty())
        UrlOpener::open(ClickToChat::address(digits, QString()));
}

// Fetched with the session's headers through the picture cache; a null
// picture (a PDF, a broken file, no connection) gives the viewer's file face.
void OrdersScreen::fetchPicture(const QString &path, std::function<void(const QImage &)> show) {
    // show also runs for a null picture, so each caller has to deal with one; it does not run once
    // the screen is gone.
    QPointer<OrdersScreen> self(this);
    ImageCache &cache = ImageCache::shared();
    cache.load(cache.imageUrlAt(path), this, [self, show](const QImage &image) {
        if (self)
            show(image);
    });
}

void OrdersScreen::openVoucher(const CustomerOrder &order) {
    if (!order.voucherUrl)
        return;
    // Taken now, because the picture may arrive after the order it belongs to has been replaced or
    // removed.
    const QString name = order.voucherName.value_or(QString());
    QPointer<OrdersScreen> self(this);
    fetchPicture(*order.voucherUrl, [self, name](const QImage &image) {
        if (self)
            OrderProofViewer::showVoucher(self, image, name);
    });
}

// "Open outside the app" hands the desktop a private copy fetched with the
// session's headers: no address carrying the sign-in token leaves the app.
void OrdersScreen::openReceipt(const CustomerOrder &order) {
    if (!order.receiptUrl)
        return;
    const QString path = *order.receiptUrl;
    // The id makes the file's name: order 42 gives order-42-receipt.png when its picture showed
    // and order-42-receipt.pdf when the picture came back null.
    const qint64 id = order.id;
    QPointer<OrdersScreen> self(this);
    fetchPicture(path, [self, path, id](const QImage &image) {
        if (!self)
            return;
        // The picture's own kind is not known here: a picture that showed is
        // opened as one (desktop viewers read the bytes), anything else as the
        // PDF it must then be, which the download checks.
        const QString name =
            QStringLiteral("order-%1-receipt.%2").arg(id).arg(image.isNull() ? QStringLiteral("pdf") : QStringLiteral("png"));
        // The download starts only from the viewer's button. The viewer has closed by then, so the
        // work hangs on the screen, which is checked again.
        OrderProofViewer::showReceipt(self, image, [self, path, name] {
            if (!self)
                return;
            // The result is a path on disk and not a web address, hence fromLocalFile().
            self->m_api.downloadDocument(path, name, self,
                                         [](Result<QString> r) {
                                             if (r.ok())
                                                 UrlOpener::open(QUrl::fromLocalFile(r.value()));
                                         });
        });
    });
}
