/*
 * Loads the ticketed events once and does the filtering, searching and sorting in memory, so that
 * a change of view needs no new request. load() fills m_events, matching() derives the shown list
 * from it, and visible() keeps that list in m_visible for the count and the cards alike. Whatever
 * changes the events, the finished flag, the sort or the query has to reset m_visible before it
 * redraws, or the old list stays on view. render() sets the toggle, the error line and the empty
 * texts, then hands the page's state to showList().
 */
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
#include "ui/search_sort_bar.h"

#include <QPointer>

#include <algorithm>

namespace {

// Above this many events the list is long enough to want a search.
constexpr int kEventsSearchFrom = 5;

const QList<EventSort> kEventSorts{EventSort::Soonest, EventSort::Latest, EventSort::Name};

} // namespace

// A negative answer puts a first. The undated cases return before `ascending` is looked at, which
// is why the direction does not move undated events. Only the calendar day counts, so two events
// on one day are equal whatever their hours. With a on the 3rd and b on the 10th, ascending gives
// true == true and so -1, descending gives true == false and so 1.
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
        // The query is compared as given against lower-cased fields, so the caller has to lower it
        // first, as visible() does. One field that holds it is enough; a missing kind or place
        // counts as empty text.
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
        // The sort is stable, so events on the same day, and the undated ones among themselves,
        // keep the order they were loaded in.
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
    // The opener keeps references, so the service and the session have to outlive it. The screen
    // is made only once a navigator is found to take it.
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new TicketEventsScreen(api, session), context, std::move(done));
    };
}

TicketEventsScreen::TicketEventsScreen(ApiService &api, Session &session, QWidget *parent)
    : ListPage(QStringLiteral("events"), QStringLiteral("confirmation_number"), parent), m_api(api),
      m_session(session) {
    setObjectName(QStringLiteral("ticketEventsScreen"));
    m_finishedToggle = appBar()->addAction(QStringLiteral("archive"), QString(), QStringLiteral("eventsFinishedToggle"));
    connect(m_finishedToggle, &QAbstractButton::clicked, this, [this] { setFinishedView(!m_finished); });
    addSearch(QStringLiteral("eventsSearch"));
    // With a list on view a failed reload is a red line above the cards.
    m_errorLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Danger, listBody()->content());
    m_errorLine->setObjectName(QStringLiteral("eventsError"));
    m_errorLine->setWordWrap(true);
    m_errorLine->hide();
    listBody()->contentLayout()->insertWidget(0, m_errorLine);
    grid()->setFill(CardGrid::Fill::Columns);
    addFab(QStringLiteral("newEvent"), QStringLiteral("add"));
    connect(fab(), &QPushButton::clicked, this, [this] { openEvent(std::nullopt); });
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    // retranslate() writes into the search bar and the button, so both have to exist by now.
    // load() comes last because it draws at once through render(), which uses the toggle and the
    // error line.
    retranslate();
    load();
}

void TicketEventsScreen::retranslate() {
    searchBar()->setHint(tr2("Buscar evento", "Search events"));
    refreshSortMenu();
    listBody()->errorState()->setTitle(tr2("No se pudieron cargar los eventos", "Could not load the events"));
    listBody()->errorState()->retryButton()->setText(tr2("Reintentar", "Retry"));
    fab()->setCaption(tr2("Nuevo evento", "New event"));
    appBar()->setTitle(tr2("Eventos con tickets", "Ticketed events"));
}

void TicketEventsScreen::refreshSortMenu() {
    showSorts<EventSort>(kEventSorts, m_sort, &TicketEventsScreen::sortLabel, [this](EventSort s) { setSort(s); });
}

void TicketEventsScreen::searchEdited(const QString &text) {
    // Dropped before the base class takes the new text, so that a redraw made in there filters
    // afresh.
    m_visible.reset();
    ListPage::searchEdited(text);
}

const QList<TicketEvent> &TicketEventsScreen::visible() const {
    // Built on the first use after a reset. The reference returned is good until the next reset.
    if (!m_visible)
        m_visible = matching(m_events, m_finished, query().toLower(), m_sort);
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
    // Counted over all the loaded events, not the shown ones: a search that narrows 5 events to 1
    // does not hide its own field.
    searchRow()->setVisible(!isLoading() && m_events.size() >= kEventsSearchFrom);

    // With nothing loaded yet a failure is the whole page, with its Retry;
    // over a list already shown it is a red line above the cards.
    const bool failedEmpty = error() && m_events.isEmpty();
    m_errorLine->setText(error().value_or(QString()));
    m_errorLine->setVisible(error() && !failedEmpty);
    renderEmpty();
    // An error keeps the empty state away, since a failed load does not prove that there are no
    // events.
    showList(isLoading(), failedEmpty ? error() : std::nullopt, visible().isEmpty() && !error());
}

void TicketEventsScreen::renderEmpty() {
    EmptyState *empty = listBody()->emptyState();
    if (m_finished && query().isEmpty()) {
        empty->setIconName(QStringLiteral("event_available"));
        empty->setTitle(tr2("Todavía no has terminado ningún evento.", "No event has been finished yet."));
        empty->setMessage(QString());
    } else if (!query().isEmpty()) {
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

QWidget *TicketEventsScreen::cardAt(int index) {
    // A copy, because the click handler keeps the event while m_visible may be rebuilt before the
    // card is pressed.
    const TicketEvent event = visible().at(index);
    return new TicketEventCard(event, m_api.session().today(), [this, event] { openEvent(event); }, grid());
}

void TicketEventsScreen::setSort(EventSort sort) {
    m_sort = sort;
    m_visible.reset();
    paging()->resetPaging();
    refreshSortMenu();
    render();
}

void TicketEventsScreen::setFinishedView(bool finished) {
    m_finished = finished;
    m_visible.reset();
    startOver();
    render();
}

void TicketEventsScreen::openEvent(const std::optional<TicketEvent> &event) {
    QPointer<TicketEventsScreen> self(this);
    // The type is checked before the value, since a page may also close with nothing or with
    // another kind of result.
    TicketEventPage::open(m_api, m_session, this, event, false, this, [self](const QVariant &result) {
        // True after a save, a deletion, or anything changed from the page.
        if (self && result.typeId() == QMetaType::Bool && result.toBool())
            self->load(true);
    });
}

void TicketEventsScreen::load(bool quiet) {
    if (!quiet) {
        setLoading(true);
        render();
    }
    QPointer<TicketEventsScreen> self(this);
    m_load = m_api.tickets().ticketEvents(this, [self](Result<QList<TicketEvent>> r) {
        if (!self)
            return;
        // On failure m_events is left alone, so the earlier list stays under the error line.
        if (r.ok()) {
            self->m_events = std::move(r.value());
            self->setError(std::nullopt);
        } else {
            self->setError(errorText(r.error()));
        }
        // The cached list goes before render() reads visible(); loaded() comes last, when the new
        // state is already drawn.
        self->m_visible.reset();
        self->setLoading(false);
        self->render();
        emit self->loaded();
    });
}
