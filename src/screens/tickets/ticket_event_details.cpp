// The event page's detail view as its sections ask: editing the event, making
// its numbers, deleting it, its products and the screens its actions open. Each
// reads the event again when it comes back with a change.

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/tickets_api.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_actions_section.h"
#include "screens/tickets/event_details_section.h"
#include "screens/tickets/event_products_section.h"
#include "screens/tickets/ticket_assign_screen.h"
#include "screens/tickets/ticket_board_screen.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_list_screen.h"
#include "screens/tickets/ticket_product_sheet.h"
#include "screens/tickets/ticket_scan_screen.h"
#include "screens/tickets/ticket_sell_screen.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/icon_button.h"
#include "ui/snack_bar.h"

#include <QPointer>

#include <memory>

void TicketEventPage::setupDetails() {
    // Only the detail view makes this button, so render() tests the pointer before it touches it.
    m_deleteButton = appBar()->addAction(QStringLiteral("delete"), tr2("Eliminar evento", "Delete event"),
                                         QStringLiteral("eventDelete"));
    m_deleteButton->setRole(ColorRole::Danger);
    connect(m_deleteButton, &QAbstractButton::clicked, this, &TicketEventPage::confirmDelete);
    m_details = new EventDetailsSection(m_draft, this, body());
    connect(m_details, &EventDetailsSection::editAsked, this, &TicketEventPage::openEditor);
    connect(m_details, &EventDetailsSection::numbersAsked, this, &TicketEventPage::generate);
    EventProductsSection *products = m_details->products();
    // Three requests share one sheet: a product alone is edited, no product adds a new one, and no
    // product with a plate as the parent adds an extra to that plate.
    connect(products, &EventProductsSection::productAsked, this,
            [this](const TicketEventProduct &product) { editProduct(product); });
    connect(products, &EventProductsSection::addAsked, this, [this] { editProduct(std::nullopt); });
    connect(products, &EventProductsSection::extraAsked, this,
            [this](const TicketEventProduct &plate) { editProduct(std::nullopt, plate); });
    connect(products, &EventProductsSection::ticketsAsked, this, &TicketEventPage::openTickets);
    connect(products, &EventProductsSection::boardAsked, this, &TicketEventPage::openBoard);
    connect(products, &EventProductsSection::drawAsked, this, &TicketEventPage::draw);
    m_actions = new EventActionsSection(m_draft, this);
    connect(m_actions, &EventActionsSection::sellAsked, this, &TicketEventPage::sell);
    connect(m_actions, &EventActionsSection::scanAsked, this, &TicketEventPage::scan);
    connect(m_actions, &EventActionsSection::assignAsked, this, &TicketEventPage::assign);
}

// Takes in a fresher event from a reload, the editor or the product sheet. It draws before it
// signals, so a listener to eventChanged finds the page up to date. The busy flag is left as it
// is.
void TicketEventPage::setEvent(const TicketEvent &event) {
    m_draft.event = event;
    render();
    emit eventChanged();
}

// Reads the list of events and picks this one out by id. As long as the page lives, then runs
// after a success, after a failure and when the id is no longer in the list, so callers can hang
// work on it that must not be skipped, such as lowering the busy flag. A failed read keeps the
// event already shown and sets no error.
void TicketEventPage::reload(std::function<void()> then) {
    if (!m_draft.event) {
        if (then)
            then();
        return;
    }
    const qint64 id = m_draft.event->id;
    QPointer<TicketEventPage> self(this);
    m_reloadCall = m_api.tickets().ticketEvents(this, [self, id, then](Result<QList<TicketEvent>> r) {
        if (!self)
            return;
        if (r.ok())
            for (const TicketEvent &e : r.value())
                if (e.id == id) {
                    // Comes before then, so whatever the caller does next happens on a page that
                    // already shows the new event.
                    self->setEvent(e);
                    break;
                }
        if (then)
            then();
    });
}

void TicketEventPage::openEditor() {
    if (!m_draft.event || m_draft.busy)
        return;
    QPointer<TicketEventPage> self(this);
    open(m_api, m_session, this, m_draft.event, true, this, [self](const QVariant &result) {
        if (!self)
            return;
        // The editor's save() hands back the event itself. The exact type is tested as well
        // because canConvert() alone also accepts other types that have a conversion. The event is
        // shown at once, ahead of the reload below.
        if (result.canConvert<TicketEvent>() && result.userType() == qMetaTypeId<TicketEvent>())
            self->setEvent(result.value<TicketEvent>());
        // A status picked in the editor is saved at once, so even Back may
        // leave a changed event behind: read it again whatever came back.
        self->reload();
    });
}

// Numbers are made for the limited plates only: extras never become tickets.
void TicketEventPage::generate() {
    if (!m_draft.event || m_draft.busy)
        return;
    // Raised before the first call: openEditor(), confirmDelete() and a second generate() turn
    // back while it is up, and render() disables the delete button. Both ends of the run, in
    // finished, have to lower it again.
    m_draft.busy = true;
    m_error.reset();
    render();
    struct Run {
        QList<qint64> plates;
        qint64 made = 0;
    };
    auto run = std::make_shared<Run>();
    // The ids are copied out first, so an event that setEvent() swaps in during the run cannot
    // disturb the queue. Plates with a quantity of 0 are passed over.
    for (const TicketEventProduct &p : m_draft.event->products)
        if (p.isPlate() && p.quantity >= 1)
            run->plates << p.id;
    const qint64 eventId = m_draft.event->id;
    QPointer<TicketEventPage> self(this);
    // Ends the run with or without an error. Numbers made before a failure stay made: if the first
    // plate gives 50 and the second fails, the page is still marked as changed, and the error is
    // shown too.
    auto finished = [self, run](std::optional<CallError> failure) {
        if (!self)
            return;
        if (run->made > 0)
            Navigator::markChanged(self);
        if (failure) {
            self->m_error = errorText(*failure);
            self->m_draft.busy = false;
            self->render();
            emit self->settled();
            return;
        }
        // Busy stays up through this read, so no second run starts from the old event. The
        // callback also runs when the read fails, so the flag comes down either way.
        self->reload([self, run] {
            if (!self)
                return;
            const QString text = run->made == 0   ? tr2("Ya estaban generados", "They were already made")
                                 : run->made == 1 ? tr2("1 número generado", "1 number made")
                                                  : tr2("%1 números generados", "%1 numbers made").arg(run->made);
            SnackBar::show(self, text);
            self->m_draft.busy = false;
            self->render();
            emit self->settled();
        });
    };
    auto step = std::make_shared<std::function<void()>>();
    // The function holds itself only weakly, since a shared pointer inside its own capture would
    // be a cycle that is never freed. While a call is out, the strong copy in its answer keeps the
    // function alive for the next step.
    std::weak_ptr<std::function<void()>> next = step;
    *step = [self, run, next, finished, eventId] {
        if (!self)
            return;
        // With no plate queued the first step lands here at once, and the run ends with a count of
        // 0.
        if (run->plates.isEmpty())
            return finished(std::nullopt);
        const qint64 product = run->plates.takeFirst();
        auto keep = next.lock();
        // One call at a time: the next plate is asked for only from the answer to this one. The
        // first error ends the run and leaves the remaining plates unasked.
        self->m_work.push_back(self->m_api.tickets().printTicketSheet(eventId, product, self,
                                                                      [run, keep, finished](Result<QList<Ticket>> r) {
                                                                          if (!r.ok())
                                                                              return finished(r.error());
                                                                          run->made += r.value().size();
                                                                          (*keep)();
                                                                      }));
    };
    (*step)();
}

void TicketEventPage::confirmDelete() {
    if (!m_draft.event || m_draft.busy)
        return;
    // One reading of the count decides the warning, the dialog's style and the flag sent with the
    // call, so they agree even if the event is replaced while the question is open. With 12 sold,
    // the long warning is shown and the call gets true; with 0, the short one is shown and it gets
    // false.
    const qint64 sold = m_draft.event->sold;
    ConfirmOptions ask;
    ask.title = tr2("Eliminar evento", "Delete event");
    ask.message = sold != 0
                      ? tr2("Este evento ya vendió %1 tickets.", "This event has already sold %1 tickets.").arg(sold) +
                            QStringLiteral("\n\n") +
                            tr2("Se eliminan el evento, sus tickets y las ventas: el dinero sale de tu libro. No se "
                                "puede recuperar.",
                                "The event, its tickets and its sales all go: the money comes out of your books. This "
                                "cannot be undone.") +
                            QStringLiteral("\n\n") + tr2("¿Seguro que quieres eliminarlo?", "Are you sure?")
                      : tr2("Se elimina el evento y todo lo que vendía. No se puede deshacer.",
                            "The event and everything it sold go with it. This cannot be undone.");
    ask.confirmText = tr2("Eliminar", "Delete");
    ask.cancelText = tr2("Cancelar", "Cancel");
    ask.destructive = true;
    ask.confirmAsText = sold == 0;
    const qint64 id = m_draft.event->id;
    QPointer<TicketEventPage> self(this);
    ConfirmDialog::ask(this, ask, this, [self, id, sold](bool yes) {
        if (!yes || !self)
            return;
        // Raised only after a yes, so a cancelled question leaves the page as it was.
        self->m_draft.busy = true;
        self->render();
        self->m_work.push_back(self->m_api.tickets().deleteTicketEvent(id, sold > 0, self, [self](Result<void> r) {
            if (!self)
                return;
            if (r.ok()) {
                // The change is marked before the page is closed. Busy is not lowered on this
                // path, for the event is gone and nothing here may act on it; only a failure gives
                // the page back to the user.
                Navigator::markChanged(self);
                if (Navigator *navigator = Navigator::of(self))
                    navigator->finish(self, true);
                return;
            }
            self->m_error = errorText(r.error());
            self->m_draft.busy = false;
            self->render();
        }));
    });
}

void TicketEventPage::sell() {
    if (!m_draft.event)
        return;
    QPointer<TicketEventPage> self(this);
    TicketSellScreen::open(m_api, this, *m_draft.event, this, [self](const QVariant &result) {
        // Only a real bool that is true leads to a new read. The type comes first because toBool()
        // also turns non-zero numbers and many strings into true. assign() follows the same rule.
        if (self && result.typeId() == QMetaType::Bool && result.toBool())
            self->reload();
    });
}

void TicketEventPage::assign() {
    if (!m_draft.event)
        return;
    QPointer<TicketEventPage> self(this);
    TicketAssignScreen::open(m_api, this, *m_draft.event, this, [self](const QVariant &result) {
        if (self && result.typeId() == QMetaType::Bool && result.toBool())
            self->reload();
    });
}

// Whatever the door check did, the page reads its event again.
void TicketEventPage::scan() {
    if (!m_draft.event)
        return;
    QPointer<TicketEventPage> self(this);
    TicketScanScreen::open(m_api, this, *m_draft.event, this, [self](const QVariant &) {
        if (self)
            self->reload();
    });
}

void TicketEventPage::editProduct(const std::optional<TicketEventProduct> &product,
                                  const std::optional<TicketEventProduct> &parent) {
    if (!m_draft.event)
        return;
    QPointer<TicketEventPage> self(this);
    // The sheet gives back the whole event and not the product, so it can go straight to
    // setEvent() without another read. An empty answer changes nothing.
    TicketProductSheet::show(m_api, this, *m_draft.event, product, parent, this,
                             [self](const std::optional<TicketEvent> &e) {
                                 if (self && e)
                                     self->setEvent(*e);
                             });
}

void TicketEventPage::openTickets(qint64 productId) {
    if (!m_draft.event)
        return;
    QPointer<TicketEventPage> self(this);
    // The result is not looked at: every return from the list reads the event again, and the same
    // holds for openBoard().
    TicketListScreen::open(m_api, this, *m_draft.event, productId, this, [self](const QVariant &) {
        if (self)
            self->reload();
    });
}

void TicketEventPage::openBoard(qint64 productId) {
    if (!m_draft.event)
        return;
    QPointer<TicketEventPage> self(this);
    TicketBoardScreen::open(m_api, this, *m_draft.event, productId, this, [self](const QVariant &) {
        if (self)
            self->reload();
    });
}

// The confirmation is the draw's only guard: it takes no busy flag.
void TicketEventPage::draw(const TicketEventProduct &product) {
    if (!m_draft.event)
        return;
    ConfirmOptions ask;
    ask.title = tr2("Sortear", "Draw");
    ask.message = product.name + QStringLiteral("\n\n") +
                  tr2("Se sortea entre los números vendidos. Solo se puede hacer una vez.",
                      "Drawn among the numbers sold. It can only be done once.");
    ask.confirmText = tr2("Sortear", "Draw");
    ask.cancelText = tr2("Cancelar", "Cancel");
    const qint64 eventId = m_draft.event->id;
    QPointer<TicketEventPage> self(this);
    // The id and the product are captured as copies: the answers come after this method has ended,
    // when a reference to the caller's product might no longer hold.
    ConfirmDialog::ask(this, ask, this, [self, eventId, product](bool yes) {
        if (!yes || !self)
            return;
        self->m_work.push_back(
            self->m_api.tickets().drawWinner(eventId, product.id, self, [self, product](Result<Ticket> r) {
                if (!self)
                    return;
                if (!r.ok()) {
                    self->m_error = errorText(r.error());
                    self->render();
                    return;
                }
                Navigator::markChanged(self);
                const Ticket winner = r.value();
                // The event is read again first, so the winner is shown over an updated page. A
                // failed read still leads to the callback, so the winner is not lost with it.
                self->reload([self, product, winner] {
                    if (self)
                        EventProductsSection::showWinner(self, product, winner);
                });
            }));
    });
}
