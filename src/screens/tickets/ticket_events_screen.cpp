#include "screens/tickets/ticket_events_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "api/tickets_api.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_event_card.h"
#include "screens/tickets/ticket_event_page.h"
#include "ui/auto_paging.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kEventsFabRoom = 96; // below the last card, so the floating button never hides it
// Above this many events the list is long enough to want a search.
constexpr int kEventsSearchFrom = 5;

const QList<EventSort> kEventSorts{EventSort::Soonest, EventSort::Latest, EventSort::Name};

} // namespace

int TicketEventsScreen::byDate(const TicketEvent &a, const TicketEvent &b, bool ascending) {
    if (!a.heldOn && !b.heldOn)
        return 0;
    if (!a.heldOn)
        return 1;
    if (!b.heldOn)
        return -1;
    const QDate da = a.heldOn->date(), db = b.heldOn->date();
    if (da == db)
        return 0;
    return (da < db) == ascending ? -1 : 1;
}

QList<TicketEvent> TicketEventsScreen::matching(const QList<TicketEvent> &events, bool finished, const QString &query,
                                                EventSort sort) {
    QList<TicketEvent> out;
    for (const TicketEvent &e : events) {
        if (e.isArchived() != finished)
            continue;
        if (!query.isEmpty() && !e.name.toLower().contains(query) &&
            !e.kind.value_or(QString()).toLower().contains(query) &&
            !e.location.value_or(QString()).toLower().contains(query))
            continue;
        out.append(e);
    }
    switch (sort) {
    case EventSort::Soonest:
    case EventSort::Latest: {
        const bool ascending = sort == EventSort::Soonest;
        std::stable_sort(out.begin(), out.end(), [ascending](const TicketEvent &a, const TicketEvent &b) {
            return byDate(a, b, ascending) < 0;
        });
        break;
    }
    case EventSort::Name:
        // Code unit by code unit, as the names are written in lower case.
        std::stable_sort(out.begin(), out.end(), [](const TicketEvent &a, const TicketEvent &b) {
            return QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive) < 0;
        });
        break;
    }
    return out;
}

QString TicketEventsScreen::sortLabel(EventSort sort) {
    switch (sort) {
    case EventSort::Soonest: return tr2("Más recientes primero", "Newest first");
    case EventSort::Latest: return tr2("Más antiguos primero", "Oldest first");
    case EventSort::Name: return tr2("Nombre (A–Z)", "Name (A–Z)");
    }
    return {};
}

HomeRoutes::Opener TicketEventsScreen::homeOpener(ApiService &api, Session &session) {
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new TicketEventsScreen(api, session), context, std::move(done));
    };
}

TicketEventsScreen::TicketEventsScreen(ApiService &api, Session &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("ticketEventsScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setupHeader();
    setupBody();
    m_fab = new Button(QString(), Button::Kind::Primary, this);
    m_fab->setObjectName(QStringLiteral("newEvent"));
    m_fab->setIconName(QStringLiteral("add"));
    m_fab->setCompact(true);
    m_fab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_fab, &QPushButton::clicked, this, [this] { openEvent(std::nullopt); });
    addRefreshKeys(this, [this] { load(true); });
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    retranslate();
    load();
}

void TicketEventsScreen::retranslate() {
    m_search->setHint(tr2("Buscar evento", "Search events"));
    refreshSortMenu();
    m_body->errorState()->setTitle(tr2("No se pudieron cargar los eventos", "Could not load the events"));
    m_body->errorState()->retryButton()->setText(tr2("Reintentar", "Retry"));
    m_fab->setCaption(tr2("Nuevo evento", "New event"));
    m_appBar->setTitle(tr2("Eventos con tickets", "Ticketed events"));
}

void TicketEventsScreen::refreshSortMenu() {
    m_search->setSort<EventSort>(
        kEventSorts, m_sort, &TicketEventsScreen::sortLabel, [this](const EventSort &s) { setSort(s); },
        tr2("Ordenar", "Sort"));
}

void TicketEventsScreen::setupHeader() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QString(), this);
    m_finishedToggle = m_appBar->addAction(QStringLiteral("archive"), QString(), QStringLiteral("eventsFinishedToggle"));
    connect(m_finishedToggle, &QAbstractButton::clicked, this, [this] { setFinishedView(!m_finished); });
    outer->addWidget(m_appBar);

    m_searchRow = new QWidget(this);
    auto *searchLine = new QVBoxLayout(m_searchRow);
    searchLine->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace8);
    m_search = new SearchSortBar(QString(), m_searchRow);
    m_search->setObjectName(QStringLiteral("eventsSearch"));
    connect(m_search, &SearchSortBar::changed, this, [this](const QString &text) {
        m_query = text.trimmed().toLower();
        m_visible.reset();
        m_paging->resetPaging();
        m_body->scrollArea()->verticalScrollBar()->setValue(0);
        render();
    });
    searchLine->addWidget(m_search);
    outer->addWidget(m_searchRow);
}

void TicketEventsScreen::setupBody() {
    m_body = new ListPageBody(QStringLiteral("events"), QStringLiteral("confirmation_number"), this);
    m_body->setBottomRoom(kEventsFabRoom);
    connect(m_body, &ListPageBody::retry, this, [this] { load(); });
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body, 1);

    auto *error = new TextLabel(QString(), TextStyle::Body, ColorRole::Danger, m_body->content());
    error->setObjectName(QStringLiteral("eventsError"));
    error->setWordWrap(true);
    error->hide();
    m_errorLine = error;
    m_body->contentLayout()->addWidget(error);

    m_grid = new CardGrid(m_body->content());
    m_grid->setSpacing(Metrics::kSpace10);
    m_grid->setFill(CardGrid::Fill::Columns);
    m_grid->followWidth(this);
    m_body->contentLayout()->addWidget(m_grid);

    m_paging = new AutoPaging([this] { return int(visible().size()); }, this);
    m_paging->attach(m_body->scrollArea());
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &TicketEventsScreen::renderList);
    connect(m_grid, &CardGrid::columnsChanged, this, [this] {
        if (m_grid->footer())
            m_paging->scheduleFillCheck();
    });
}

void TicketEventsScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void TicketEventsScreen::placeFab() {
    const QSize size = m_fab->sizeHint().expandedTo(QSize(0, Metrics::kFabHeight));
    m_fab->setFixedSize(size);
    m_fab->move(width() - size.width() - Metrics::kSpace16, height() - size.height() - Metrics::kSpace16);
    m_fab->raise();
}

const QList<TicketEvent> &TicketEventsScreen::visible() const {
    if (!m_visible)
        m_visible = matching(m_events, m_finished, m_query, m_sort);
    return *m_visible;
}

void TicketEventsScreen::render() {
    const bool anyFinished = std::any_of(m_events.begin(), m_events.end(),
                                         [](const TicketEvent &e) { return e.isArchived(); });
    m_finishedToggle->setVisible(anyFinished);
    m_finishedToggle->setIconName(m_finished ? QStringLiteral("inbox") : QStringLiteral("archive"));
    m_finishedToggle->setRole(m_finished ? ColorRole::Primary : ColorRole::Text);
    m_finishedToggle->setToolTip(m_finished ? tr2("Ver los que siguen", "See the running ones")
                                            : tr2("Ver los terminados", "See the finished ones"));
    m_searchRow->setVisible(!m_loading && m_events.size() >= kEventsSearchFrom);

    // With nothing loaded yet a failure is the whole page, with its Retry;
    // over a list already shown it is a red line above the cards.
    const bool failedEmpty = m_error && m_events.isEmpty();
    static_cast<TextLabel *>(m_errorLine)->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error && !failedEmpty);
    renderEmpty();
    m_body->showState(m_loading, failedEmpty ? m_error : std::nullopt, visible().isEmpty() && !m_error);
    renderList();
    placeFab();
}

void TicketEventsScreen::renderEmpty() {
    EmptyState *empty = m_body->emptyState();
    if (m_finished && m_query.isEmpty()) {
        empty->setIconName(QStringLiteral("event_available"));
        empty->setTitle(tr2("Todavía no has terminado ningún evento.", "No event has been finished yet."));
        empty->setMessage(QString());
    } else if (!m_query.isEmpty()) {
        empty->setIconName(QStringLiteral("confirmation_number"));
        empty->setTitle(
            tr2("Ningún movimiento coincide con lo que buscas", "No movement matches what you are looking for"));
        empty->setMessage(QString());
    } else {
        empty->setIconName(QStringLiteral("confirmation_number"));
        empty->setTitle(tr2("Todavía no hay eventos", "No events yet"));
        empty->setMessage(tr2("Crea uno y agrega lo que vas a vender: platos, bebidas, entradas.",
                              "Create one and add what you are selling: plates, drinks, entry."));
    }
}

void TicketEventsScreen::renderList() {
    const bool shown = m_body->state() == ListPageBody::State::Content;
    const QList<TicketEvent> &events = visible();
    const QDate today = m_api.session().today();
    m_grid->setPagedCards(
        shown, *m_paging,
        [&](int i) {
            const TicketEvent event = events.at(i);
            return new TicketEventCard(
                event, today, [this, event] { openEvent(event); }, m_grid);
        },
        QStringLiteral("eventsFooter"));
}

void TicketEventsScreen::setSort(EventSort sort) {
    m_sort = sort;
    m_visible.reset();
    m_paging->resetPaging();
    refreshSortMenu();
    render();
}

void TicketEventsScreen::setFinishedView(bool finished) {
    m_finished = finished;
    m_visible.reset();
    m_paging->resetPaging();
    m_body->scrollArea()->verticalScrollBar()->setValue(0);
    render();
}

void TicketEventsScreen::openEvent(const std::optional<TicketEvent> &event) {
    QPointer<TicketEventsScreen> self(this);
    TicketEventPage::open(m_api, m_session, this, event, false, this, [self](const QVariant &result) {
        // A save or a deletion closes the page with true; Back brings nothing.
        if (self && result.typeId() == QMetaType::Bool && result.toBool())
            self->load(true);
    });
}

void TicketEventsScreen::load(bool quiet) {
    if (!quiet) {
        m_loading = true;
        render();
    }
    QPointer<TicketEventsScreen> self(this);
    m_load = m_api.tickets().ticketEvents(this, [self](Result<QList<TicketEvent>> r) {
        if (!self)
            return;
        if (r.ok()) {
            self->m_events = std::move(r.value());
            self->m_error.reset();
        } else {
            self->m_error = errorText(r.error());
        }
        self->m_visible.reset();
        self->m_loading = false;
        self->render();
        emit self->loaded();
    });
}
