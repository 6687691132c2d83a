#pragma once

#include "api/result.h"
#include "api/tickets_api.h"
#include "models/tickets.h"
#include "screens/tickets/event_page_draft.h"
#include "ui/kit/page.h"
#include "ui/navigator.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class EventActionsSection;
class EventDetailsSection;
class EventFormSection;
class IconButton;
class Session;
class TextLabel;

// One ticketed event, in two modes. The form (a new event, or the editor of
// a saved one): kind, name, day and hours, place, organiser, notes and
// status, with the assistant's draft for a new event. The detail view of a
// saved event: its summary, its products and the cards that lead to the next
// step (the first product, making the numbers), the raffle's winner and its
// deletion. Whatever the page opens, it reads its event again after.
//
// It closes with true after creating or deleting an event, with the saved
// TicketEvent after a save in the editor; from Back, with true when anything
// was sold, handed out, checked or changed from it, else with nothing.
class TicketEventPage : public Page {
    Q_OBJECT
public:
    TicketEventPage(ApiService &api, Session &session, const std::optional<TicketEvent> &event, bool editing,
                    QWidget *parent = nullptr);
    ~TicketEventPage() override;

    static void open(ApiService &api, Session &session, QWidget *from, const std::optional<TicketEvent> &event,
                     bool editing, QObject *context, Navigator::ResultFn done);

    // A drafted time of day: "HH:MM" with the hour 0..23 and the minute 0..59.
    static std::optional<QTime> parseClock(const QString &text);
    // The numbers not made yet: over the limited plates (extras are never
    // tickets), quantity less printed, each within 0..quantity.
    static qint64 missingNumbers(const TicketEvent &event);

    // Fixed when the page opens: a new event's form stays a form once saved.
    bool isFormMode() const { return m_formMode; }
    const std::optional<TicketEvent> &event() const { return m_draft.event; }
    bool isBusy() const { return m_draft.busy; }
    std::optional<QString> error() const { return m_error; }
    const QList<TicketProductDraft> &draftProducts() const { return m_draft.products; }

    // Form mode: checks, then creates or updates; closes the page when pop.
    void save(bool pop = true);
    // Opens the assistant's sheet; its draft fills the form.
    void draft();
    // Fills the form from a draft, as the sheet's answer does.
    void applyDraft(const TicketEventDraft &draft);
    void setStatus(const QString &status);
    void setKind(const QString &kind);

    // Detail mode.
    void reload(std::function<void()> then = {});
    void generate();
    void confirmDelete();
    void openEditor();
    // The actions bar: each re-reads the event when it comes back with a change.
    void sell();
    void assign();
    void scan();
    // A product's tickets, its number board, and the raffle's draw.
    void openTickets(qint64 productId);
    void openBoard(qint64 productId);
    void draw(const TicketEventProduct &product);
    // No product: a new one (an extra of `parent` when given).
    void editProduct(const std::optional<TicketEventProduct> &product,
                     const std::optional<TicketEventProduct> &parent = std::nullopt);

signals:
    // The event was read again (after a reload, an edit or a product change).
    void eventChanged();
    // A save or a number generation ended (either way).
    void settled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // ticket_event_page.cpp: the form, as its section asks, and saving.
    void setupForm();
    // Marks what a save cannot go without; true when nothing is missing.
    bool check();
    void saveFailed(const CallError &error);
    void writeDrafted(const TicketEvent &event, std::function<void()> done);
    void renderTitle();
    void render();
    // ticket_event_details.cpp: the detail view and its actions, as their sections ask.
    void setupDetails();
    void setEvent(const TicketEvent &event);
    // A call of the detail view failed: its words go in the error line.
    void fail(const CallError &error);

    ApiService &m_api;
    Session &m_session;
    const bool m_editing;
    const bool m_formMode;
    // What the sections draw from.
    EventPageDraft m_draft;
    std::optional<QString> m_error;
    CallHandle m_saveCall;
    CallHandle m_reloadCall;
    std::vector<CallHandle> m_work; // number making, deletion and drafted products

    TextLabel *m_errorLine = nullptr;
    IconButton *m_deleteButton = nullptr;
    // Form mode.
    EventFormSection *m_form = nullptr;
    // Detail mode.
    EventDetailsSection *m_details = nullptr;
    EventActionsSection *m_actions = nullptr;
};
