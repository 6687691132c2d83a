/*
 * Shows one product's tickets as rows, each a purchase, and lets a purchase be opened, sold or
 * paid for. TicketListScreen reads the event's tickets, keeps those of its product in m_tickets
 * and works with lists of indexes into them; m_first holds early purchases only while a load is
 * running. A row opens TicketPurchaseSheet, whose two dialogs answer with a buyer or an amount and
 * make no call themselves. The sheet sends the call and closes after success; whenever it closes,
 * the screen reads the list again quietly. Index lists and row keys have to be dropped when
 * m_tickets is replaced.
 */
#include "screens/tickets/ticket_list_screen.h"

#include "screens/tickets/ask_amount_dialog.h"
#include "screens/tickets/ask_buyer_dialog.h"
#include "screens/tickets/ticket_purchase_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/tickets_api.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_page_parts.h"
#include "screens/tickets/ticket_paper.h"
#include "screens/tickets/ticket_send.h"
#include "shell/refusal_room.h"
#include "ui/auto_paging.h"
#include "ui/clear_layout.h"
#include "ui/elided_text.h"
#include "ui/keep_room.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/search_sort_bar.h"
#include "ui/toast.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kListSearchFrom = 5; // tickets of the product from which the search shows
constexpr int kMiniQrSide = 62;
constexpr int kMiniStackedQrSide = 56;
constexpr int kStackedFrom = 5;     // tickets in a sheet from which they go two across
constexpr double kStackedTileShape = 1.45; // a tile two across: its width over its height
constexpr int kListBottomRoom = 40;

const QList<TicketSort> kTicketSorts{TicketSort::Newest, TicketSort::Oldest, TicketSort::Pending};

// One figure of the summary: a value over its label in capitals.
QWidget *summaryFigure(QWidget *parent, const QString &value, ColorRole role, const QString &label, const QString &name) {
    auto *cell = new QWidget(parent);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(Metrics::kSpace8, Metrics::kSpace10, Metrics::kSpace8, Metrics::kSpace10);
    column->setSpacing(Metrics::kTextGap);
    auto *shown = new ElidedText(value, TextStyle::TitleMedium, role, cell);
    shown->setObjectName(name);
    column->addWidget(shown);
    column->addWidget(new TextLabel(label.toUpper(), TextStyle::Overline, ColorRole::Hint, cell));
    return cell;
}

// A small tile of one ticket in the purchase sheet: its number, what it
// holds, its code (side by side) and its QR code.
class MiniTicket : public Card {
public:
    // `stacked` picks the compact form used in the two-column grid: the text wraps to two lines at
    // most, the QR square is smaller and the code is left out. The income colour marks a ticket
    // already handed over.
    MiniTicket(const Ticket &t, bool stacked, QWidget *parent)
        : Card(Card::Look::Tinted, t.isRedeemed() ? ColorRole::Income : ColorRole::Muted, parent), m_stacked(stacked) {
        setObjectName(QStringLiteral("miniTicket"));

        setCornerRadius(Metrics::kRadius12);
        body()->setContentsMargins(Metrics::kSpace12, Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8);
        auto *line = new QHBoxLayout;
        line->setSpacing(Metrics::kSpace8);
        body()->addLayout(line);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Metrics::kTextGap);
        auto *number = new TextLabel(QStringLiteral("#%1").arg(t.number), TextStyle::TitleMedium,
                                     t.isRedeemed() ? ColorRole::Income : ColorRole::Text, this);
        texts->addWidget(number);
        if (stacked) {
            auto *what = new TextLabel(TicketPurchase::what(t), TextStyle::Small, ColorRole::Muted, this);
            what->setWordWrap(true);
            what->setMaximumHeight(what->fontMetrics().lineSpacing() * 2);
            texts->addWidget(what);
        } else {
            texts->addWidget(new ElidedText(TicketPurchase::what(t), TextStyle::Small, ColorRole::Muted, this));
            auto *code = new ElidedText(t.code, TextStyle::Caption, ColorRole::Hint, this);
            texts->addWidget(code);
        }
        texts->addStretch(1);
        line->addLayout(texts, 1);
        if (QWidget *qr = TicketPaper::qrSquare(t.qrUrl, stacked ? kMiniStackedQrSide : kMiniQrSide, this))
            line->addWidget(qr, 0, Qt::AlignVCenter);
    }

protected:
    // Two across, a tile keeps its shape at whatever width the sheet gives it.
    void resizeEvent(QResizeEvent *event) override {
        Card::resizeEvent(event);
        // At 145 pixels wide the tile asks for at least 145 / 1.45 = 100 of height. It is a
        // minimum, so taller contents can still grow the tile; the single-column form keeps its
        // natural height.
        if (m_stacked)
            setMinimumHeight(int(std::lround(width() / kStackedTileShape)));
    }

private:
    bool m_stacked;
};

} // namespace

QString TicketListScreen::sortLabel(TicketSort sort) {
    switch (sort) {
    case TicketSort::Newest: return tr2("Más recientes primero", "Newest first");
    case TicketSort::Oldest: return tr2("Más antiguos primero", "Oldest first");
    case TicketSort::Pending: return tr2("Por entregar", "To hand over");
    }
    return {};
}

void TicketListScreen::open(ApiService &api, QWidget *from, const TicketEvent &event, qint64 productId,
                            QObject *context, Navigator::ResultFn done) {
    if (Navigator *navigator = Navigator::of(from))
        navigator->push(new TicketListScreen(api, event, productId), context, std::move(done));
}

TicketListScreen::TicketListScreen(ApiService &api, const TicketEvent &event, qint64 productId, QWidget *parent)
    : ListPage(QStringLiteral("tickets"), QStringLiteral("confirmation_number"), parent), m_api(api), m_event(event),
      m_productId(productId) {
    setObjectName(QStringLiteral("ticketListScreen"));
    appBar()->setTitle(QStringLiteral("Tickets"));
    addSearch(QStringLiteral("ticketsSearch"), SearchPlace::InList);
    showEmptyInList();
    listBody()->setBottomRoom(kListBottomRoom);
    grid()->setSpacing(Metrics::kSpace10);
    grid()->setFill(CardGrid::Fill::Columns);
    // setupTop() places its widgets by the search row's position, so addSearch() has to come
    // before it. load() has to come after it, since it draws at once with those widgets.
    setupTop();
    onLanguageChange(this, [this] {
        retranslate();
        // The figures' labels are fixed when their card is built, so a new language needs a new
        // card.
        m_summaryStale = true;
        render();
    });
    retranslate();
    load();
}

// Above the search and the purchases, scrolling with them: a failed
// reload's words, and the figures of every ticket.
void TicketListScreen::setupTop() {
    QVBoxLayout *rows = listBody()->contentLayout();
    m_errorLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Danger, listBody()->content());
    m_errorLine->setObjectName(QStringLiteral("ticketsError"));
    m_errorLine->setWordWrap(true);
    // Both inserts look the search row up again. With that row at 0, the error line takes 0 and
    // moves it to 1, then the holder takes 1, which gives error, figures, search from the top.
    rows->insertWidget(rows->indexOf(searchRow()), m_errorLine);
    m_summaryHolder = new QWidget(listBody()->content());
    // A short list leaves room under it: the summary keeps its own height.
    m_summaryHolder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Hidden only while the first rows show: it keeps their room over them.
    keepRoomWhenHidden(m_summaryHolder);
    auto *holder = new QVBoxLayout(m_summaryHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    rows->insertWidget(rows->indexOf(searchRow()), m_summaryHolder);
}

void TicketListScreen::retranslate() {
    searchBar()->setHint(tr2("Buscar evento", "Search events"));
    refreshSortMenu();
    listBody()->errorState()->setTitle(tr2("No se pudieron cargar los tickets", "Could not load the tickets"));
    listBody()->errorState()->retryButton()->setText(tr2("Reintentar", "Retry"));
}

void TicketListScreen::refreshSortMenu() {
    showSorts<TicketSort>(kTicketSorts, m_sort, &TicketListScreen::sortLabel, [this](TicketSort s) { setSort(s); });
}

// Each purchase is a list of positions in m_tickets, with the search and the sort applied.
// Positions spare copying the tickets, but they hold only for the list they were worked out from,
// so forgetPurchases() has to follow a change of m_tickets, the query or the sort.
const QList<QList<qsizetype>> &TicketListScreen::groups() const {
    if (!m_groups)
        m_groups = TicketPurchase::purchasesOf(m_tickets, m_searchTexts, query().toLower(), m_sort);
    return *m_groups;
}

const QList<QList<Ticket>> &TicketListScreen::purchases() const {
    // Turns those positions into tickets for callers that want all the purchases at once. This is
    // a cache of its own, so the copies are made only when asked for; cardAt() goes through
    // groups() and takes one purchase at a time.
    if (!m_purchases) {
        m_purchases.emplace();
        for (const QList<qsizetype> &purchase : groups())
            m_purchases->append(TicketPurchase::at(m_tickets, purchase));
    }
    return *m_purchases;
}

QList<QList<Ticket>> TicketListScreen::shownPurchases() const {
    QList<QList<Ticket>> out;
    // The smaller of the paging's count and the number of cards bounds the loop, so no index runs
    // past the purchases. While m_first is set the rows come from it, as in cardAt().
    for (int i = 0; i < std::min(paging()->shownCount(), cardCount()); ++i)
        out << (m_first ? m_first->at(i) : TicketPurchase::at(m_tickets, groups().at(i)));
    return out;
}

// Drops the early rows too: they stand for the newest-first list without a search, so a new sort
// or query makes them wrong. If the load is still running, render() then goes back to the loading
// state until the whole list arrives. Row keys stay, since they depend on m_tickets alone.
void TicketListScreen::forgetPurchases() {
    m_groups.reset();
    m_purchases.reset();
    m_first.reset();
}

void TicketListScreen::searchEdited(const QString &text) {
    setQuery(text.trimmed());
    forgetPurchases();
    startOver();
    render();
}

void TicketListScreen::setSort(TicketSort sort) {
    m_sort = sort;
    forgetPurchases();
    paging()->resetPaging();
    refreshSortMenu();
    render();
}

QWidget *TicketListScreen::summary() {
    const TicketPurchase::Figures f = TicketPurchase::figures(tickets());
    const QString currency = m_event.currency;
    auto *card = new Card(m_summaryHolder);
    card->setObjectName(QStringLiteral("ticketsSummary"));
    card->body()->setContentsMargins(Metrics::kSpace4, Metrics::kSpace4, Metrics::kSpace4, Metrics::kSpace4);
    card->body()->setSpacing(0);
    auto row = [card](std::initializer_list<QWidget *> cells) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        bool first = true;
        for (QWidget *cell : cells) {
            if (!first)
                line->addWidget(new DividerLine(Qt::Vertical, 0, card));
            line->addWidget(cell, 1);
            first = false;
        }
        card->body()->addLayout(line);
    };
    row({summaryFigure(card, QString::number(f.total), ColorRole::Muted, QStringLiteral("Total"), "figureTotal"),
         summaryFigure(card, QString::number(f.sold), ColorRole::Text, tr2("Vendidos", "Sold"), "figureSold"),
         summaryFigure(card, QString::number(f.left), f.left == 0 ? ColorRole::Hint : ColorRole::Info,
                       tr2("Por vender", "Left"), "figureLeft")});
    card->body()->addWidget(new DividerLine(Qt::Horizontal, 0, card));
    row({summaryFigure(card, QString::number(f.handedOver), ColorRole::Income, tr2("Entregados", "Handed over"),
                       "figureHandedOver"),
         summaryFigure(card, money(f.takenIn, currency), ColorRole::Primary, tr2("Recaudado", "Taken in"), "figureTakenIn"),
         summaryFigure(card, money(f.toCollect, currency), f.toCollect > 0 ? ColorRole::Danger : ColorRole::Hint,
                       tr2("Por cobrar", "To collect"), "figureToCollect")});
    return card;
}

void TicketListScreen::render() {
    // The size is that of the product's whole list, not of the matches, so a narrow search does
    // not hide the field it was typed in.
    searchRow()->setVisible(!isLoading() && m_tickets.size() >= kListSearchFrom);
    // The figures count every ticket: they wait for the whole list. While the
    // first rows show, the figures and the search the whole list brings keep
    // their room above them, so the rows stay under the pointer.
    qsizetype firstTickets = 0;
    // The first purchases are a part of the full list, so once they hold 5 tickets the search row
    // is due to appear and its room can be kept now. With 4 it might not, and no room is held.
    if (m_first)
        for (const QList<Ticket> &purchase : *m_first)
            firstTickets += purchase.size();
    keepRoomWhenHidden(searchRow(), firstTickets >= kListSearchFrom);
    m_summaryHolder->setVisible(!m_first);
    // A failure takes the whole page only when no ticket of the event is known. m_eventHasTickets
    // counts the other products too, so an event whose tickets all belong to those still shows its
    // error as a line above the figures.
    const bool failedEmpty = error() && !m_eventHasTickets;
    // A failed reload's words come above the figures while the user is on
    // the rows: the line keeps its room.
    keepRefusalRoom(m_errorLine);
    m_errorLine->setText(error().value_or(QString()));
    m_errorLine->setVisible(error() && !failedEmpty);
    renderSummary();
    QString empty;
    // The order of the tests matters: a search explains an empty list first, then an event without
    // tickets. What is left is a product with nothing to list in an event that does have tickets.
    if (!query().isEmpty())
        empty = tr2("Ningún movimiento coincide con lo que buscas", "No movement matches what you are looking for");
    else if (!m_eventHasTickets)
        empty = tr2("Todavía no has vendido ninguno", "You have not sold any yet");
    else
        empty = tr2("Todavía no se ha vendido ninguno. Los números que nadie ha tomado están en el tablero.",
                    "None sold yet. Numbers nobody has taken are on the board.");
    setEmptyTexts(QStringLiteral("confirmation_number"), empty);
    // Early rows announce that more will follow. They also switch off the loading and empty states
    // below, since a list with rows is neither.
    setMoreToCome(m_first.has_value());
    // With no purchase to list, the words say why under the figures and the
    // search, which stay on view; so they do under a failed reload's error.
    showList(isLoading() && !m_first, failedEmpty ? error() : std::nullopt, !m_first && groups().isEmpty());
}

// The figures count every ticket of the product, whatever is searched: they
// are drawn again only when the tickets or the language change.
void TicketListScreen::renderSummary() {
    if (!m_summaryStale)
        return;
    clearLayout(m_summaryHolder->layout());
    // Under the first rows the figures are not known yet: a card of the same
    // shape holds their room, hidden with the holder.
    if (!m_tickets.isEmpty() || m_first) {
        QWidget *card = summary();
        m_summaryHolder->layout()->addWidget(card);
        // Shown within the holder even while the holder is hidden: a card
        // never shown counts for no room.
        card->show();
    }
    // A hidden holder's layout does not tell the list its new height itself.
    m_summaryHolder->updateGeometry();
    m_summaryStale = false;
}

QWidget *TicketListScreen::cardAt(int index) {
    // The index counts in the list on view: the early purchases while m_first is set, the grouped
    // ones after. The handler passes the sheet the tickets as the row hands them over.
    return new TicketPurchaseRow(
        m_first ? m_first->at(index) : TicketPurchase::at(m_tickets, groups().at(index)), m_event,
        [this](const QList<Ticket> &sorted) { openPurchase(sorted); }, grid());
}

qint64 TicketListScreen::cardKey(int index) const {
    // Gives a row the same number for as long as its purchase has the same positions, so a card
    // can be matched to its purchase after a new sort or search. Numbers are handed out as
    // purchases are first asked for: {0,1} gets 0, {2} gets 1, and {0,1} met again further down
    // still gets 0. Entries are not removed one by one, so the map's size is a free number. Early
    // rows have no positions in m_tickets and answer -1.
    if (m_first)
        return -1;
    const QList<qsizetype> &shown = groups().at(index);
    const auto it = m_rowKeys.constFind(shown);
    return it != m_rowKeys.constEnd() ? *it : *m_rowKeys.insert(shown, m_rowKeys.size());
}

void TicketListScreen::forgetRows() {
    // Keys and cards go together. After a new answer the positions {0,1} can mean another
    // purchase, and an old key or card would show the wrong tickets.
    m_rowKeys.clear();
    forgetCards();
}

void TicketListScreen::openPurchase(const QList<Ticket> &tickets) {
    QPointer<TicketListScreen> self(this);
    // Runs at each closing of the sheet, changed or not: no result is passed on here, so the list
    // is simply read again without hiding the rows.
    TicketPurchaseSheet::show(m_api, this, m_event, tickets, this, [self] {
        if (self)
            self->load(true);
    });
}

void TicketListScreen::load(bool quiet) {
    if (!quiet) {
        setLoading(true);
        render();
    }
    m_first.reset();
    QPointer<TicketListScreen> self(this);
    const auto first = [self](const QList<Ticket> &tickets) {
        if (self)
            self->showFirst(tickets);
    };
    // Two callbacks are given: `first` takes an early part of the tickets, the other the full
    // answer or the error. Each tests `self`, as the screen can be gone by the time an answer
    // comes.
    m_load = m_api.tickets().ticketsFor(m_event.id, this, first, [self](Result<QList<Ticket>> r) {
        if (!self)
            return;
        if (r.ok())
            return self->showTickets(std::move(r.value()));
        // An early part can be on view when the rest fails. It goes away, as it would pass for the
        // full list, and so do its cards; m_tickets keeps what an earlier load brought.
        self->m_first.reset();
        self->forgetRows();
        self->setError(errorText(r.error()));
        self->setLoading(false);
        self->render();
        // Sent on failure too, so a listener waiting for either signal is not left waiting.
        emit self->rowsShown();
        emit self->loaded();
    });
}

// The server sends the tickets by purchase, newest first: on the usual view
// (newest first, no search) the purchases the first tickets hold whole come
// first whatever follows, and show while the rest is read. A quiet load
// keeps the rows on view instead.
void TicketListScreen::showFirst(const QList<Ticket> &first) {
    if (!isLoading() || m_sort != TicketSort::Newest || !query().isEmpty())
        return;
    std::optional<QList<QList<Ticket>>> purchases = TicketPurchase::firstPurchases(first, m_productId);
    if (!purchases || purchases->isEmpty())
        return; // not the order this relies on, or no purchase of the product whole yet
    m_first = std::move(purchases);
    m_summaryStale = true;
    paging()->resetPaging();
    render();
    emit rowsShown();
}

void TicketListScreen::showTickets(QList<Ticket> tickets) {
    // Taken before the other products' tickets are removed, since it speaks of the whole event.
    // With 8 tickets, all of another product, it is true while m_tickets ends up empty, and
    // render() picks the text that points to the board.
    m_eventHasTickets = !tickets.isEmpty();
    // The other products' tickets are let go where they lie: no ticket is copied.
    tickets.removeIf([this](const Ticket &t) { return t.productId != m_productId; });
    m_tickets = std::move(tickets);
    m_summaryStale = true;
    setError(std::nullopt);
    // What was worked out from the old list goes before render() reads it: search texts, groups,
    // early rows, row keys and cards.
    m_searchTexts.forget();
    forgetPurchases();
    forgetRows();
    setLoading(false);
    render();
    // Prepared after the rows are drawn, so that showing them does not wait for texts only a
    // search needs.
    m_searchTexts.prepare(m_tickets, TicketPurchase::searchTextOf);
    emit rowsShown();
    emit loaded();
}

void TicketPurchaseSheet::show(ApiService &api, QWidget *from, const TicketEvent &event, const QList<Ticket> &tickets,
                               QObject *context, std::function<void()> closed) {
    // Without a navigator the sheet is not made and `closed` is not called. Otherwise `closed`
    // runs with no word on what happened in the sheet, so a caller that needs to know has to read
    // its data again.
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->showSheet(new TicketPurchaseSheet(api, event, tickets), context, [closed](const QVariant &) {
        if (closed)
            closed();
    });
}

TicketPurchaseSheet::TicketPurchaseSheet(ApiService &api, const TicketEvent &event, const QList<Ticket> &tickets,
                                         QWidget *parent)
    : QWidget(parent), m_api(api), m_event(event), m_tickets(tickets) {
    setObjectName(QStringLiteral("ticketPurchaseSheet"));
    // The layout has to be set before the three setup steps, which append to it through layout().
    // Their order is the order on the sheet: the tickets, what is owed, then the action.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kPageSide);
    column->setSpacing(Metrics::kSpace12);
    setupTickets();
    setupOwed();
    setupActions();
}

void TicketPurchaseSheet::setupTickets() {
    // The cast relies on the column the constructor installed; addLayout() below needs the box
    // type, which layout() alone does not give.
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (m_tickets.isEmpty())
        return;
    if (m_tickets.size() == 1) {
        const Ticket &t = m_tickets.first();
        column->addWidget(new TicketCard(t, m_event, this));
        // The panel needs the time as well as the state: a ticket handed over without a recorded
        // time shows its card alone.
        if (t.isRedeemed() && t.redeemedAt) {
            auto *box = ticket_parts::panel(Card::Look::Tinted, ColorRole::Income, this);
            auto *text = new TextLabel(tr2("Entregado %1", "Handed over %1").arg(DateText::dateTime(*t.redeemedAt)),
                                       TextStyle::BodyStrong, ColorRole::Income, box);
            text->setObjectName(QStringLiteral("purchaseRedeemedAt"));
            box->body()->addWidget(text);
            column->addWidget(box);
        }
        return;
    }
    auto *count = new TextLabel(QStringLiteral("%1 tickets").arg(m_tickets.size()), TextStyle::TitleMedium,
                                ColorRole::Text, this);
    count->setObjectName(QStringLiteral("purchaseCount"));
    column->addWidget(count);
    column->addWidget(new TextLabel(money(TicketPurchase::priceOf(m_tickets), m_event.currency), TextStyle::Body,
                                    ColorRole::Muted, this));
    // Holder and seller share one line, and an empty one is left out together with its separator;
    // with neither, no line is added.
    QStringList who;
    if (const QString holder = TicketPurchase::holder(m_tickets); !holder.isEmpty())
        who << holder;
    if (const QString seller = TicketPurchase::seller(m_tickets); !seller.isEmpty())
        who << tr2("Vendió %1", "Sold by %1").arg(seller);
    if (!who.isEmpty()) {
        auto *line = new TextLabel(who.join(QStringLiteral(" · ")), TextStyle::Body, ColorRole::Text, this);
        line->setObjectName(QStringLiteral("purchaseWho"));
        line->setWordWrap(true);
        column->addWidget(line);
    }
    // From 5 tickets on, the grid fills two to a row: index 4, the fifth ticket, lands in row 4 /
    // 2 = 2, column 4 % 2 = 0. With 2 to 4 tickets each has a row to itself.
    const bool stacked = m_tickets.size() >= kStackedFrom;
    auto *grid = new QGridLayout;
    grid->setSpacing(Metrics::kSpace8);
    for (int i = 0; i < m_tickets.size(); ++i) {
        auto *tile = new MiniTicket(m_tickets.at(i), stacked, this);
        if (stacked) {
            grid->addWidget(tile, i / 2, i % 2);
        } else {
            grid->addWidget(tile, i, 0);
        }
    }
    column->addLayout(grid);
}

void TicketPurchaseSheet::setupOwed() {
    const Cents owed = TicketPurchase::owed(m_tickets);
    if (!owed.isPositive())
        return;
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Danger, this);
    card->setObjectName(QStringLiteral("purchaseOwed"));
    card->body()->addWidget(new TextLabel(tr2("Por cobrar", "To collect").toUpper(), TextStyle::Overline, ColorRole::Danger, card));
    auto *amount = new TextLabel(money(owed, m_event.currency), TextStyle::Headline, ColorRole::Danger, card);
    amount->setObjectName(QStringLiteral("purchaseOwedAmount"));
    card->body()->addWidget(amount);
    auto *record = new Button(tr2("Registrar abono", "Record a payment"), Button::Kind::Danger, card);
    record->setObjectName(QStringLiteral("purchaseCollect"));
    record->setIconName(QStringLiteral("savings"));
    connect(record, &QPushButton::clicked, this, &TicketPurchaseSheet::collect);
    card->body()->addWidget(record);
    layout()->addWidget(card);
}

void TicketPurchaseSheet::setupActions() {
    // The emptiness test is needed because all_of() is true for an empty list, which would offer a
    // sale of no tickets. One ticket that is no longer available is enough to turn the sale off.
    const bool unsold = !m_tickets.isEmpty() && std::all_of(m_tickets.begin(), m_tickets.end(),
                                                            [](const Ticket &t) { return t.isAvailable(); });
    if (unsold) {
        auto *sell = new Button(m_tickets.size() == 1 ? tr2("Vender este número", "Sell this number")
                                                      : tr2("Vender %1 números", "Sell %1 numbers").arg(m_tickets.size()),
                                Button::Kind::Primary, this);
        sell->setObjectName(QStringLiteral("purchaseSell"));
        sell->setTone(Button::Tone::Income);
        sell->setIconName(QStringLiteral("point_of_sale"));
        connect(sell, &QPushButton::clicked, this, &TicketPurchaseSheet::sellThese);
        layout()->addWidget(sell);
        // Numbers still for sale have no buyer yet, so the sheet ends here without the block for
        // sending tickets.
        return;
    }
    // An empty purchase has no first ticket, so no phone to write to.
    const QString phone = m_tickets.isEmpty() ? QString() : m_tickets.first().holderPhone.value_or(QString());
    layout()->addWidget(new TicketSendBlock(m_api, m_event, m_tickets, phone, this));
}

void TicketPurchaseSheet::sellThese() {
    // Total, ids and count are taken before the dialog opens, so what is sold is what the dialog
    // announced.
    const Cents total = TicketPurchase::priceOf(m_tickets);
    QList<qint64> ids;
    for (const Ticket &t : m_tickets)
        ids << t.id;
    const int count = int(m_tickets.size());
    QPointer<TicketPurchaseSheet> self(this);
    AskBuyerDialog::ask(this, money(total, m_event.currency), count, this,
                        [self, ids, count](std::optional<std::pair<QString, QString>> buyer) {
                            // No buyer means the dialog was cancelled. A buyer with two empty
                            // texts is still a sale, since both fields are optional.
                            if (!self || !buyer)
                                return;
                            const qint64 eventId = self->m_event.id;
                            // The key is asked for with the same event, ids, name and phone that
                            // the call sends, so it stands for this one sale. It is settled only
                            // after success; a failed try leaves it unsettled for the next press.
                            const QString key = self->m_saleKey.forContent(
                                TicketsApi::markSoldContent(eventId, ids, buyer->first, buyer->second));
                            self->m_calls.push_back(self->m_api.tickets().markTicketsSold(
                                eventId, ids, buyer->first, buyer->second, key, self,
                                [self, count](Result<QList<Ticket>> r) {
                                    if (!self)
                                        return;
                                    // Sent before the answer is looked at, so it tells of success
                                    // and failure alike.
                                    emit self->answered();
                                    // On failure the sheet stays open with the message, and the
                                    // sale can be tried again. On success the change is marked and
                                    // the message shown while the sheet is still in place;
                                    // finish() comes last because it closes the sheet.
                                    if (!r.ok())
                                        return say(self, errorText(r.error()), true);
                                    self->m_saleKey.settle();
                                    Navigator::markChanged(self);
                                    say(self, count == 1 ? tr2("Ticket vendido", "Ticket sold")
                                                         : tr2("%1 tickets vendidos", "%1 tickets sold").arg(count));
                                    if (Navigator *nav = Navigator::of(self))
                                        nav->finish(self);
                                }));
                        });
}

void TicketPurchaseSheet::collect() {
    // Follows the same path as sellThese(), with a key of its own and an amount in place of the
    // buyer. The amount can be less than what is owed. It is sent once for the whole purchase, by
    // its ids, and how it is split among the tickets is not decided here.
    const Cents owed = TicketPurchase::owed(m_tickets);
    QList<qint64> ids;
    for (const Ticket &t : m_tickets)
        ids << t.id;
    const QString currency = m_event.currency;
    QPointer<TicketPurchaseSheet> self(this);
    AskAmountDialog::ask(this, owed, currency, this, [self, ids, currency](std::optional<Cents> amount) {
        if (!self || !amount)
            return;
        const Cents paid = *amount;
        const qint64 eventId = self->m_event.id;
        const QString key = self->m_payKey.forContent(TicketsApi::paymentContent(eventId, ids, paid));
        self->m_calls.push_back(self->m_api.tickets().collectOnTickets(
            eventId, ids, paid, key, self, [self, paid, currency](Result<QList<Ticket>> r) {
                if (!self)
                    return;
                emit self->answered();
                if (!r.ok())
                    return say(self, errorText(r.error()), true);
                Navigator::markChanged(self);
                self->m_payKey.settle();
                say(self, tr2("Abono de %1 registrado", "%1 recorded").arg(money(paid, currency)));
                if (Navigator *nav = Navigator::of(self))
                    nav->finish(self);
            }));
    });
}

AskBuyerDialog::AskBuyerDialog(const QString &total, int count, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("askBuyerDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);
    column->addWidget(new TextLabel(count == 1 ? tr2("Vender este número", "Sell this number")
                                               : tr2("Vender %1 números", "Sell %1 numbers").arg(count),
                                    TextStyle::TitleMedium, ColorRole::Text, this));
    column->addWidget(new TextLabel(total, TextStyle::Headline, ColorRole::Text, this));
    m_name = new TextField(tr2("A nombre de (opcional)", "In the name of (optional)"), this);
    m_name->setName(QStringLiteral("buyerName"));
    m_name->edit()->setMaxLength(120);
    column->addWidget(m_name);
    m_phone = new TextField(tr2("Teléfono (opcional)", "Phone (optional)"), this);
    m_phone->setName(QStringLiteral("buyerPhone"));
    m_phone->edit()->setMaxLength(40);
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_phone);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    auto *cancel = new Button(tr2("Cancelar", "Cancel"), Button::Kind::Outline, this);
    cancel->setObjectName(QStringLiteral("buyerCancel"));
    cancel->setCompact(true);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
    });
    auto *sell = new Button(tr2("Vender", "Sell"), Button::Kind::Primary, this);
    sell->setObjectName(QStringLiteral("buyerSell"));
    sell->setCompact(true);
    sell->setDefault(true);
    // Sends a list of two even when both texts are empty, so that its length tells a nameless sale
    // from Cancel, which closes without a result.
    connect(sell, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this, QStringList{m_name->trimmedText(), m_phone->trimmedText()});
    });
    row->addWidget(cancel);
    row->addWidget(sell);
    column->addLayout(row);
    ticket_parts::guardBuyer(this);
    m_name->edit()->setFocus();
}

void AskBuyerDialog::ask(QWidget *from, const QString &total, int count, QObject *context,
                         std::function<void(std::optional<std::pair<QString, QString>>)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->showDialog(new AskBuyerDialog(total, count), context, [done](const QVariant &result) {
        // A missing result converts to an empty list. Only a list of exactly two is a buyer: two
        // empty texts give a pair of empty texts, an empty list gives nullopt.
        const QStringList both = result.toStringList();
        if (!done)
            return;
        done(both.size() == 2 ? std::optional(std::make_pair(both[0], both[1])) : std::nullopt);
    });
}

namespace {
// These are functions rather than constants so that tr2() picks the language each time the words
// are needed.
QString nothingPaid() { return tr2("Escribe cuánto te dieron", "Type how much they gave you"); }
QString overOwed() { return tr2("Es más de lo que deben", "That is more than is owed"); }
} // namespace

std::optional<QString> AskAmountDialog::refusal(const QString &text, Cents owed) {
    // Unreadable text is tested first, so that it gets its own words instead of falling back to
    // zero and being answered as if nothing had been typed. Amounts count in hundredths: with
    // 10.00 owed, which is 1000, an entry of 1001 passes and 1002 is refused.
    if (isUnreadableMoney(text))
        return AppLocalizations::current().unreadableAmount();
    const Cents amount = Cents::typed(text).value_or(Cents());
    if (!amount.isPositive())
        return nothingPaid();
    // A cent over is a rounding the stand-in takes too, and keeps no more than owed.
    if (amount > owed + Cents(1))
        return overOwed();
    return std::nullopt;
}

AskAmountDialog::AskAmountDialog(Cents owed, const QString &currency, QWidget *parent) : QWidget(parent), m_owed(owed) {
    setObjectName(QStringLiteral("askAmountDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);
    column->addWidget(new TextLabel(tr2("Registrar abono", "Record a payment"), TextStyle::TitleMedium, ColorRole::Text, this));
    auto *note = new TextLabel(
        tr2("Deben %1 de esta compra.", "%1 is owed on this purchase.").arg(moneyInText(owed, currency)),
        TextStyle::Body, ColorRole::Muted, this);
    note->setWordWrap(true);
    column->addWidget(note);
    m_amount = new TextField(QString(), this);
    m_amount->setName(QStringLiteral("amountPaid"));
    m_amount->setPrefix(currencySymbol(currency) + QLatin1Char(' '));
    // The validator limits the characters, not their order: "1,,2" can be typed, and refusal() has
    // to judge it on submit.
    m_amount->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), m_amount));
    // Starts with the full debt, which selectAll() below leaves selected: accepting it pays
    // everything, and the first key typed replaces it.
    m_amount->setText(owed.fixedText());
    // A refusal belongs to the text it judged, so it goes as soon as the text changes.
    connect(m_amount, &TextField::textChanged, this, [this] { m_amount->setError(QString()); });
    connect(m_amount, &TextField::submitted, this, &AskAmountDialog::submit);
    // The refusal stands under the amount in room kept for it: the dialog
    // keeps its size and Record stays under the pointer.
    m_amount->keepRoomFor({AppLocalizations::current().unreadableAmount(), nothingPaid(), overOwed()});
    column->addWidget(m_amount);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    auto *cancel = new Button(tr2("Cancelar", "Cancel"), Button::Kind::Outline, this);
    cancel->setObjectName(QStringLiteral("amountCancel"));
    cancel->setCompact(true);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
    });
    auto *record = new Button(tr2("Registrar abono", "Record a payment"), Button::Kind::Primary, this);
    record->setObjectName(QStringLiteral("amountRecord"));
    record->setCompact(true);
    record->setDefault(true);
    connect(record, &QPushButton::clicked, this, &AskAmountDialog::submit);
    row->addWidget(cancel);
    row->addWidget(record);
    column->addLayout(row);
    m_amount->edit()->setFocus();
    m_amount->edit()->selectAll();
}

QString AskAmountDialog::error() const { return m_amount->error(); }

void AskAmountDialog::submit() {
    // Runs for both the button and the field's own submit signal. A refused text leaves the dialog
    // open with the reason under the field. An accepted one is sent as a whole number of
    // hundredths, 12.50 as 1250, which ask() turns back into Cents.
    if (const auto refused = refusal(m_amount->text(), m_owed))
        return m_amount->setError(*refused);
    if (Navigator *nav = Navigator::of(this))
        nav->finish(this, Cents::typed(m_amount->text()).value_or(Cents()).hundredths());
}

void AskAmountDialog::ask(QWidget *from, Cents owed, const QString &currency, QObject *context,
                          std::function<void(std::optional<Cents>)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->showDialog(new AskAmountDialog(owed, currency), context, [done](const QVariant &result) {
        // The type test separates an amount from a dismissal, which brings no number; a plain
        // toLongLong() would read that as zero.
        if (done)
            done(result.typeId() == QMetaType::LongLong ? std::optional(Cents(result.toLongLong())) : std::nullopt);
    });
}
