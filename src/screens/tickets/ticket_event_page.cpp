/*
 * Runs one page with two faces, chosen once in the constructor: a form for a new or edited event,
 * or else a detail view. Both work on m_draft; handlers change it and then call render(), which
 * brings the title, the error line and whichever sections exist into step with it. A save goes
 * through check(), sends the form's values, writes any drafted products one after the other and
 * only then finishes. m_draft.busy is up for that whole stretch and turns a second save away.
 */
#include "screens/tickets/ticket_event_page.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_form_section.h"
#include "shell/ai_draft_sheet.h"
#include "shell/refusal_room.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QHash>
#include <QPointer>

#include <memory>

namespace {

// Taken off the page's width to find the title's room: a width of 400 leaves 250, while a width of
// 200 would leave 50 and so falls back to the least of 80.
constexpr int kEventTitleRoom = 150; // the back and delete buttons and the bar's margins
constexpr int kEventTitleLeast = 80; // a title never cut shorter than this

// The drafts in the order they are created: plates first, then extras.
QList<TicketProductDraft> draftOrder(const QList<TicketProductDraft> &drafts) {
    // Two passes keep the given order within each group: extra A, plate B, plate C come out as B,
    // C, A. Any kind other than "extra" goes with the plates.
    QList<TicketProductDraft> out;
    for (const TicketProductDraft &d : drafts)
        if (d.kind != u"extra")
            out << d;
    for (const TicketProductDraft &d : drafts)
        if (d.kind == u"extra")
            out << d;
    return out;
}

} // namespace

// Without an event the page is a form for a new one, whatever editing says, and m_editing stays
// false. With an event, editing chooses between the form and the detail view.
TicketEventPage::TicketEventPage(ApiService &api, Session &session, const std::optional<TicketEvent> &event,
                                 bool editing, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session), m_editing(editing && event),
      m_formMode(!event || editing) {
    setObjectName(QStringLiteral("ticketEventPage"));
    m_draft.event = event;
    // The fields the form edits are copied out of the event. A new event starts as "comida" in
    // status "draft" with no day; an existing one without a kind also gets "comida". The hours
    // come from the event's text, not from the time part of heldOn.
    m_draft.kind = event ? event->kind.value_or(QStringLiteral("comida")) : QStringLiteral("comida");
    m_draft.heldOn = event && event->heldOn ? std::optional<QDate>(event->heldOn->date()) : std::nullopt;
    m_draft.hours = EventHours::parse(event ? event->heldAtText : std::nullopt);
    m_draft.status = event ? event->status : QStringLiteral("draft");
    body()->setSpacing(Metrics::kSectionGap);

    // Made before the sections so that it stands first in the body, and before the first render(),
    // which writes to it without a test.
    m_errorLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Danger, this);
    m_errorLine->setObjectName(QStringLiteral("eventError"));
    m_errorLine->setWordWrap(true);
    body()->addWidget(m_errorLine);
    if (isFormMode())
        setupForm();
    else
        setupDetails();
    body()->addStretch(1);
    // A language change runs nothing but render(), so a text of this page that must follow the
    // language has to be set from there.
    onLanguageChange(this, [this] { render(); });
    render();
    if (m_form)
        m_form->focusName();
}

TicketEventPage::~TicketEventPage() = default;

void TicketEventPage::open(ApiService &api, Session &session, QWidget *from, const std::optional<TicketEvent> &event,
                           bool editing, QObject *context, Navigator::ResultFn done) {
    // With no navigator around the calling widget, no page is made and done is not called.
    if (Navigator *navigator = Navigator::of(from))
        navigator->push(new TicketEventPage(api, session, event, editing), context, std::move(done));
}

// Surrounding spaces make the text unreadable here: " 12:00" gives nothing. applyDraft() then
// keeps the hour it already had.
std::optional<QTime> TicketEventPage::parseClock(const QString &text) {
    // The draft's times come trimmed; the rule is the hours text's own.
    if (text != text.trimmed())
        return std::nullopt;
    return EventHours::time(text);
}

// Adds up what each plate still lacks: 100 wanted with 60 printed adds 40. The clamp makes 100
// wanted with 120 printed add 0, so that a surplus on one plate cannot hide a lack on another. The
// test for a quantity above 0 also keeps the clamp's upper bound from falling below its lower one.
qint64 TicketEventPage::missingNumbers(const TicketEvent &event) {
    qint64 missing = 0;
    for (const TicketEventProduct &p : event.products)
        if (p.isPlate() && p.quantity > 0)
            missing += std::clamp<qint64>(p.quantity - p.printed, 0, p.quantity);
    return missing;
}

// The cut depends on the width, so each resize has to fit the title again.
void TicketEventPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    renderTitle();
}

// A long event name is cut to the bar's room, whole in its tooltip.
void TicketEventPage::renderTitle() {
    // A new event that has been saved takes its own name as the title, since m_editing was false
    // from the start.
    QString title = tr2("Nuevo evento", "New event");
    if (m_draft.event)
        title = m_editing ? tr2("Editar", "Edit") : m_draft.event->name;
    const QFontMetrics metrics(themeFont(TextStyle::Title));
    appBar()->setTitle(metrics.elidedText(title, Qt::ElideRight, qMax(kEventTitleLeast, width() - kEventTitleRoom)));
    appBar()->setToolTip(title);
}

void TicketEventPage::render() {
    renderTitle();
    // A refused save, draw or numbers' run says so above the page while the
    // user is on it: the line keeps its room, so the form and the cards under
    // it stay where they were aimed at.
    keepRefusalRoom(m_errorLine, {}, {QStringLiteral("time_backwards"), QStringLiteral("quantity_below_sold")});
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    if (m_deleteButton)
        m_deleteButton->setEnabled(!m_draft.busy);
    if (m_form)
        m_form->render();
    // setupDetails() makes m_actions together with m_details, so one test covers both.
    if (m_details) {
        m_details->render();
        m_actions->render();
    }
}

// ---- The form ------------------------------------------------------------------------------

void TicketEventPage::setupForm() {
    // The day is passed as a function, so the form can ask for the session's current day instead
    // of holding the one on which the page was opened.
    m_form = new EventFormSection(
        m_draft, [this] { return m_api.session().today(); }, this);
    connect(m_form, &EventFormSection::draftAsked, this, &TicketEventPage::draft);
    connect(m_form, &EventFormSection::kindPicked, this, &TicketEventPage::setKind);
    connect(m_form, &EventFormSection::statusPicked, this, &TicketEventPage::setStatus);
    connect(m_form, &EventFormSection::saveAsked, this, [this] { save(); });
    connect(m_form, &EventFormSection::dayPicked, this, [this](const QDate &day) {
        m_draft.heldOn = day;
        m_draft.dateError.clear();
        render();
    });
    connect(m_form, &EventFormSection::startPicked, this, [this](const QTime &time) {
        m_draft.hours.start = time;
        m_draft.timeError.clear();
        render();
    });
    connect(m_form, &EventFormSection::endPicked, this, [this](const QTime &time) {
        m_draft.hours.end = time;
        render();
    });
    // Fixed when the form is built, so the question keeps matching how the page was opened. Its
    // texts are looked up inside the callback and follow the language in use at that moment.
    const bool isNew = !m_draft.event;
    Navigator::guardLeave(this, [isNew] {
        return LeaveQuestion::forRecord(isNew, tr2("¿Descartar este evento?", "Discard this event?"),
                                        tr2("¿Descartar los cambios del evento?", "Discard the changes to this event?"));
    });
}

bool TicketEventPage::check() {
    // All three field errors are worked out anew, so an old message cannot outlive its cause and
    // several can show at once. A past day is refused only for a new event, which lets an event
    // already held be edited; today passes.
    m_draft.nameError = m_form->name().isEmpty() ? EventFormSection::nameMissing() : QString();
    m_draft.dateError.clear();
    if (!m_draft.heldOn)
        m_draft.dateError = EventFormSection::dayMissing();
    else if (!m_draft.event && *m_draft.heldOn < m_api.session().today())
        m_draft.dateError = EventFormSection::dayGone();
    m_draft.timeError.clear();
    const EventHours &hours = m_draft.hours;
    // The end is optional. Equal times are refused, so 12:00 to 12:00 fails and 12:00 to 12:01
    // passes. Both are read as times of one day, so 20:00 to 01:00 is refused too.
    if (!hours.start)
        m_draft.timeError = EventFormSection::hourMissing();
    else if (hours.end && hours.start->msecsSinceStartOfDay() >= hours.end->msecsSinceStartOfDay())
        m_draft.timeError = EventFormSection::endBeforeStart();
    return !m_draft.hasErrors();
}

void TicketEventPage::save(bool pop) {
    // The form mode test protects what follows: check() and the call both use m_form, which the
    // detail view does not make.
    if (!isFormMode() || m_draft.busy)
        return;
    if (!check()) {
        m_error.reset();
        render();
        emit settled();
        return;
    }
    m_draft.busy = true;
    m_error.reset();
    render();
    QPointer<TicketEventPage> self(this);
    m_saveCall = m_api.tickets().saveTicketEvent(m_form->values(), this, [self, pop](Result<TicketEvent> r) {
        if (!self)
            return;
        if (!r.ok()) {
            self->saveFailed(r.error());
            return;
        }
        // The event is stored by now, so the change is marked before the products are written and
        // does not depend on how they fare.
        Navigator::markChanged(self);
        const TicketEvent saved = r.value();
        auto finish = [self, saved, pop] {
            if (!self)
                return;
            // The draft, the flag and the leave guard are settled before the page closes, so it no
            // longer counts as holding unsaved changes. With pop false the work ends after settled
            // and the page stays open.
            self->m_draft.event = saved;
            self->m_draft.busy = false;
            if (LeaveGuard *guard = LeaveGuard::of(self))
                guard->markSaved();
            self->render();
            emit self->settled();
            if (!pop)
                return;
            // openEditor() looks for a TicketEvent as the result, so an edit returns the saved
            // event; a new one returns true.
            if (Navigator *navigator = Navigator::of(self))
                navigator->finish(self, self->m_editing ? QVariant::fromValue(saved) : QVariant(true));
        };
        if (self->m_draft.products.isEmpty())
            finish();
        else
            self->writeDrafted(saved, finish);
    });
}

void TicketEventPage::saveFailed(const CallError &error) {
    QStringList texts;
    // An API error is searched in both its code and its message, because the code may be absent. A
    // code may stand anywhere in the text, and one refusal can mark several fields.
    if (const ApiException *api = error.api()) {
        texts << api->code.value_or(QString()) << api->message;
    } else {
        texts << errorText(error);
    }
    auto holds = [&texts](const char *code) {
        return std::any_of(texts.begin(), texts.end(),
                           [code](const QString &t) { return t.contains(QLatin1String(code)); });
    };
    m_draft.nameError = holds("name_required") ? EventFormSection::nameMissing() : QString();
    m_draft.dateError = holds("date_required") ? EventFormSection::dayMissing() : QString();
    m_draft.timeError = holds("time_required") ? EventFormSection::hourMissing() : QString();
    // The general line is for what no field can show: "name_required" becomes the name's error and
    // clears the line, while "quantity_below_sold" marks no field and is shown there.
    if (!m_draft.hasErrors())
        m_error = errorText(error);
    else
        m_error.reset();
    m_draft.busy = false;
    render();
    emit settled();
}

// One drafted product after the other, plates first so that an extra finds
// the id of the plate it names; a failure skips that draft and nothing more.
void TicketEventPage::writeDrafted(const TicketEvent &event, std::function<void()> done) {
    struct Run {
        QList<TicketProductDraft> queue;
        QHash<QString, qint64> plates; // lower-cased name -> id
    };
    auto run = std::make_shared<Run>();
    run->queue = draftOrder(m_draft.products);
    // Each call's answer holds the next step alive; the chain lets go of it
    // once the last draft is written (or the page is gone).
    auto step = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> next = step;
    QPointer<TicketEventPage> self(this);
    const qint64 eventId = event.id;
    *step = [self, run, next, done, eventId] {
        if (!self)
            return;
        // Drafts without a name are dropped without a call.
        while (!run->queue.isEmpty() && run->queue.first().name.isEmpty())
            run->queue.removeFirst();
        if (run->queue.isEmpty()) {
            // Emptied once all are written, so a later save from the same page goes straight to
            // its end and does not create them again.
            self->m_draft.products.clear();
            done();
            return;
        }
        const TicketProductDraft d = run->queue.takeFirst();
        TicketProductForm form;
        const bool extra = d.kind == u"extra";
        form.kind = extra ? QStringLiteral("extra") : QStringLiteral("plato");
        form.name = d.name;
        form.quantity = d.quantity;
        form.cost = d.cost;
        form.price = d.price;
        // Names are matched without regard to case, so a parent "pollada" finds the plate
        // "Pollada". If that plate was not saved, the extra is still sent, with no parent id set.
        if (extra && run->plates.contains(d.parent.toLower()))
            form.parentId = run->plates.value(d.parent.toLower());
        auto keep = next.lock();
        self->m_work.push_back(
            self->m_api.tickets().saveTicketProduct(eventId, form, self, [run, keep, d](Result<TicketEvent> r) {
                if (r.ok()) {
                    const auto &products = r.value().products;
                    // The answer is the whole event, so the new product's id has to be found by
                    // name. The search runs from the back, so of two products with the same name
                    // the later one in the list counts.
                    for (auto it = products.rbegin(); it != products.rend(); ++it)
                        if (it->name == d.name) {
                            run->plates.insert(d.name.toLower(), it->id);
                            break;
                        }
                }
                (*keep)();
            }));
    };
    (*step)();
}

void TicketEventPage::draft() {
    if (m_draft.busy || m_draft.event)
        return;
    // The call below captures the service and not the page, so it does not reach into a page that
    // may be gone. It also drops the second argument, which the drafting call has no use for.
    ApiService &api = m_api;
    std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<TicketEventDraft>)> call =
        [&api](const QString &said, const std::optional<QString> &, QObject *ctx, Callback<TicketEventDraft> cb) {
            return api.tickets().draftTicketEvent(said, ctx, std::move(cb));
        };
    QPointer<TicketEventPage> self(this);
    AiDraftSheet::show<TicketEventDraft>(
        m_api, this, call,
        tr2("ej. Pollada pro fondos el domingo de 12 a 4 en el local comunal, plato de pollada a 25 con gaseosa a 5, y "
            "pachamanca a 30",
            "e.g. Fundraiser lunch on Sunday 12 to 4 at the community hall, plate at 25 with a drink at 5"),
        tr2("Crearlo con la IA", "Draft it with AI"), this, [self](std::optional<TicketEventDraft> d) {
            if (self && d)
                self->applyDraft(*d);
        });
}

void TicketEventPage::applyDraft(const TicketEventDraft &d) {
    m_form->fill(d);
    // A draft overwrites only what it could supply: another kind, an unresolved day or an
    // unreadable hour leaves the form's earlier value standing.
    if (d.kind == u"comida" || d.kind == u"rifa" || d.kind == u"entrada")
        m_draft.kind = d.kind;
    if (const std::optional<QDateTime> day = d.resolvedDate())
        m_draft.heldOn = day->date();
    if (const auto start = parseClock(d.from))
        m_draft.hours.start = start;
    if (const auto end = parseClock(d.to))
        m_draft.hours.end = end;
    // Replaced as a whole, even by an empty list, so a second draft does not add its products to
    // those of the first.
    m_draft.products = d.products;
    m_draft.clearErrors();
    render();
}

void TicketEventPage::setKind(const QString &kind) {
    m_draft.kind = kind;
    render();
}

// On a saved event this goes through the full check() and sends all of the form's values, not the
// status alone. A missing name therefore stops it, and the picked status stays in the draft until
// a later save.
void TicketEventPage::setStatus(const QString &status) {
    m_draft.status = status;
    render();
    // A saved event keeps the change at once, without leaving the editor.
    if (m_draft.event)
        save(false);
}
