#pragma once

#include "api/result.h"
#include "api/tickets_api.h"
#include "models/tickets.h"
#include "platform/device_location.h"
#include "screens/tickets/event_hours.h"
#include "ui/kit/page.h"
#include "ui/navigator.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AddressField;
class ApiService;
class Button;
class EventDateField;
class EventTimeField;
class FieldButton;
class IconButton;
class QPlainTextEdit;
class QVBoxLayout;
class Session;
class TextField;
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
    // "10 de marzo de 2025 · 18:00 – 22:00", either part alone, or empty.
    static QString whenLine(const TicketEvent &event);
    // The drafts in the order they are created: plates first, then extras.
    static QList<TicketProductDraft> draftOrder(const QList<TicketProductDraft> &drafts);

    // Fixed when the page opens: a new event's form stays a form once saved.
    bool isFormMode() const { return m_formMode; }
    const std::optional<TicketEvent> &event() const { return m_event; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    const QList<TicketProductDraft> &draftProducts() const { return m_draftProducts; }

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
    void renderTitle();
    // The form (event_form_section.cpp).
    void setupAssistant();
    void setupKind();
    void setupFields();
    void setupWhen();
    void setupStatus();
    void setupNewNote();
    void setupSaveBar();
    void renderForm();
    void saveFailed(const CallError &error);
    void writeDrafted(const TicketEvent &event, std::function<void()> done);
    // The detail view (event_details_section.cpp).
    void setupDetails();
    void renderDetails();
    QWidget *summaryCard();
    QWidget *firstStepCard();
    QWidget *numbersCard();
    QWidget *winnerBanner();
    // The actions bar (event_actions_section.cpp).
    void setupActionsBar();
    void renderActions();
    // The products (event_products_section.cpp).
    QWidget *productSection();
    QWidget *productRow(const TicketEventProduct &plate);
    QWidget *productActions(const TicketEventProduct &plate, QWidget *parent);
    void showWinner(const TicketEventProduct &product, const Ticket &winner);

    void render();
    void setBusy(bool busy);
    void setEvent(const TicketEvent &event);
    TicketEventForm formValues() const;

    ApiService &m_api;
    Session &m_session;
    std::optional<TicketEvent> m_event;
    const bool m_editing;
    const bool m_formMode;
    QString m_kindValue;
    std::optional<QDate> m_heldOn;
    EventHours m_hours;
    QString m_status;
    std::optional<GeoPoint> m_placePosition;
    bool m_busy = false;
    std::optional<QString> m_error;
    QString m_nameError;
    QString m_dateError;
    QString m_timeError;
    QList<TicketProductDraft> m_draftProducts;
    CallHandle m_saveCall;
    CallHandle m_reloadCall;
    std::vector<CallHandle> m_work; // number making, deletion and drafted products

    TextLabel *m_errorLine = nullptr;
    IconButton *m_deleteButton = nullptr;
    // Form mode.
    Button *m_assistant = nullptr;
    FieldButton *m_kindPicker = nullptr;
    TextLabel *m_kindNote = nullptr;
    TextField *m_name = nullptr;
    EventDateField *m_date = nullptr;
    EventTimeField *m_from = nullptr;
    EventTimeField *m_to = nullptr;
    AddressField *m_where = nullptr;
    TextField *m_organiser = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    FieldButton *m_statusPicker = nullptr;
    TextLabel *m_statusNote = nullptr;
    Button *m_saveButton = nullptr;
    QWidget *m_actionsBar = nullptr;
    QWidget *m_scanButton = nullptr;
    // Detail mode: rebuilt from the event at each render.
    QWidget *m_details = nullptr;
    QVBoxLayout *m_detailsLayout = nullptr;
};
