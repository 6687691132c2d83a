#include "screens/tickets/ticket_event_page.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "shell/ai_draft_sheet.h"
#include "ui/address_field.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QHash>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kEventTitleRoom = 150; // the back and delete buttons and the bar's margins
constexpr int kEventTitleLeast = 80; // a title never cut shorter than this

} // namespace

TicketEventPage::TicketEventPage(ApiService &api, Session &session, const std::optional<TicketEvent> &event,
                                 bool editing, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session), m_event(event), m_editing(editing && event),
      m_formMode(!event || editing) {
    setObjectName(QStringLiteral("ticketEventPage"));
    m_kindValue = event ? event->kind.value_or(QStringLiteral("comida")) : QStringLiteral("comida");
    m_heldOn = event && event->heldOn ? std::optional<QDate>(event->heldOn->date()) : std::nullopt;
    m_hours = EventHours::parse(event ? event->heldAtText : std::nullopt);
    m_status = event ? event->status : QStringLiteral("draft");
    body()->setSpacing(Metrics::kSectionGap);

    m_errorLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Danger, this);
    m_errorLine->setObjectName(QStringLiteral("eventError"));
    m_errorLine->setWordWrap(true);
    body()->addWidget(m_errorLine);
    if (isFormMode()) {
        if (!m_event) {
            setupAssistant();
            setupKind();
        }
        setupFields();
        if (!m_event)
            setupNewNote();
        setupSaveBar();
        const bool isNew = !m_event;
        Navigator::guardLeave(this, [isNew] {
            return LeaveQuestion::forRecord(
                isNew, tr2("¿Descartar este evento?", "Discard this event?"),
                tr2("¿Descartar los cambios del evento?", "Discard the changes to this event?"));
        });
    } else {
        m_deleteButton = appBar()->addAction(QStringLiteral("delete"), tr2("Eliminar evento", "Delete event"),
                                             QStringLiteral("eventDelete"));
        m_deleteButton->setRole(ColorRole::Danger);
        connect(m_deleteButton, &QAbstractButton::clicked, this, &TicketEventPage::confirmDelete);
        setupDetails();
        setupActionsBar();
    }
    body()->addStretch(1);
    onLanguageChange(this, [this] { render(); });
    render();
    if (m_name)
        m_name->edit()->setFocus();
}

TicketEventPage::~TicketEventPage() = default;

void TicketEventPage::open(ApiService &api, Session &session, QWidget *from, const std::optional<TicketEvent> &event,
                           bool editing, QObject *context, Navigator::ResultFn done) {
    if (Navigator *navigator = Navigator::of(from))
        navigator->push(new TicketEventPage(api, session, event, editing), context, std::move(done));
}

std::optional<QTime> TicketEventPage::parseClock(const QString &text) {
    // The draft's times come trimmed; the rule is the hours text's own.
    if (text != text.trimmed())
        return std::nullopt;
    return EventHours::time(text);
}

qint64 TicketEventPage::missingNumbers(const TicketEvent &event) {
    qint64 missing = 0;
    for (const TicketEventProduct &p : event.products)
        if (p.isPlate() && p.quantity > 0)
            missing += std::clamp<qint64>(p.quantity - p.printed, 0, p.quantity);
    return missing;
}

QString TicketEventPage::whenLine(const TicketEvent &event) {
    QStringList parts;
    if (event.heldOn)
        parts << DateText::fullDate(event.heldOn->date());
    if (const QString hours = event.heldAtText.value_or(QString()).trimmed(); !hours.isEmpty())
        parts << QString(hours).replace(u'-', QStringLiteral(" – "));
    return parts.join(QStringLiteral(" · "));
}

QList<TicketProductDraft> TicketEventPage::draftOrder(const QList<TicketProductDraft> &drafts) {
    QList<TicketProductDraft> out;
    for (const TicketProductDraft &d : drafts)
        if (d.kind != u"extra")
            out << d;
    for (const TicketProductDraft &d : drafts)
        if (d.kind == u"extra")
            out << d;
    return out;
}

void TicketEventPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    renderTitle();
}

// A long event name is cut to the bar's room, whole in its tooltip.
void TicketEventPage::renderTitle() {
    QString title = tr2("Nuevo evento", "New event");
    if (m_event)
        title = m_editing ? tr2("Editar", "Edit") : m_event->name;
    const QFontMetrics metrics(themeFont(TextStyle::Title));
    appBar()->setTitle(metrics.elidedText(title, Qt::ElideRight, qMax(kEventTitleLeast, width() - kEventTitleRoom)));
    appBar()->setToolTip(title);
}

void TicketEventPage::render() {
    renderTitle();
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    if (m_deleteButton)
        m_deleteButton->setEnabled(!m_busy);
    if (isFormMode())
        renderForm();
    else
        renderDetails();
}

void TicketEventPage::setBusy(bool busy) {
    m_busy = busy;
    render();
}

void TicketEventPage::setEvent(const TicketEvent &event) {
    m_event = event;
    render();
    emit eventChanged();
}

TicketEventForm TicketEventPage::formValues() const {
    TicketEventForm f;
    if (m_event)
        f.id = m_event->id;
    f.name = m_name->trimmedText();
    f.kind = m_kindValue;
    f.heldOn = m_heldOn;
    f.heldAtText = m_hours.store();
    f.location = m_where->text().trimmed();
    f.organiser = m_organiser->trimmedText();
    f.notes = m_notes->toPlainText().trimmed();
    f.status = m_status;
    return f;
}

void TicketEventPage::save(bool pop) {
    if (!isFormMode() || m_busy)
        return;
    const QString name = m_name->trimmedText();
    const QString nameError = name.isEmpty() ? tr2("Ponle un nombre al evento", "Give the event a name") : QString();
    QString dateError;
    if (!m_heldOn)
        dateError = tr2("Elige la fecha", "Choose the date");
    else if (!m_event && *m_heldOn < m_api.session().today())
        dateError = tr2("Esa fecha ya pasó. Elige el día del evento.", "That day has gone. Pick the day of the event.");
    QString timeError;
    if (!m_hours.start)
        timeError = tr2("Elige la hora", "Choose the time");
    else if (m_hours.end && m_hours.start->msecsSinceStartOfDay() >= m_hours.end->msecsSinceStartOfDay())
        timeError = tr2("La hora de fin no puede ser antes de la de inicio.", "The end cannot be before the start.");
    if (!nameError.isEmpty() || !dateError.isEmpty() || !timeError.isEmpty()) {
        m_nameError = nameError;
        m_dateError = dateError;
        m_timeError = timeError;
        m_error.reset();
        render();
        emit settled();
        return;
    }
    m_busy = true;
    m_error.reset();
    m_nameError.clear();
    m_dateError.clear();
    m_timeError.clear();
    render();
    QPointer<TicketEventPage> self(this);
    m_saveCall = m_api.tickets().saveTicketEvent(formValues(), this, [self, pop](Result<TicketEvent> r) {
        if (!self)
            return;
        if (!r.ok()) {
            self->saveFailed(r.error());
            return;
        }
        Navigator::markChanged(self);
        const TicketEvent saved = r.value();
        auto finish = [self, saved, pop] {
            if (!self)
                return;
            self->m_event = saved;
            self->m_busy = false;
            if (LeaveGuard *guard = LeaveGuard::of(self))
                guard->markSaved();
            self->render();
            emit self->settled();
            if (!pop)
                return;
            if (Navigator *navigator = Navigator::of(self))
                navigator->finish(self, self->m_editing ? QVariant::fromValue(saved) : QVariant(true));
        };
        if (self->m_draftProducts.isEmpty())
            finish();
        else
            self->writeDrafted(saved, finish);
    });
}

void TicketEventPage::saveFailed(const CallError &error) {
    QStringList texts;
    if (const ApiException *api = error.api()) {
        texts << api->code.value_or(QString()) << api->message;
    } else {
        texts << errorText(error);
    }
    auto holds = [&texts](const char *code) {
        return std::any_of(texts.begin(), texts.end(),
                           [code](const QString &t) { return t.contains(QLatin1String(code)); });
    };
    m_nameError = holds("name_required") ? tr2("Ponle un nombre al evento", "Give the event a name") : QString();
    m_dateError = holds("date_required") ? tr2("Elige la fecha", "Choose the date") : QString();
    m_timeError = holds("time_required") ? tr2("Elige la hora", "Choose the time") : QString();
    if (m_nameError.isEmpty() && m_dateError.isEmpty() && m_timeError.isEmpty())
        m_error = errorText(error);
    else
        m_error.reset();
    m_busy = false;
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
    run->queue = draftOrder(m_draftProducts);
    // Each call's answer holds the next step alive; the chain lets go of it
    // once the last draft is written (or the page is gone).
    auto step = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> next = step;
    QPointer<TicketEventPage> self(this);
    const qint64 eventId = event.id;
    *step = [self, run, next, done, eventId] {
        if (!self)
            return;
        while (!run->queue.isEmpty() && run->queue.first().name.isEmpty())
            run->queue.removeFirst();
        if (run->queue.isEmpty()) {
            self->m_draftProducts.clear();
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
        if (extra && run->plates.contains(d.parent.toLower()))
            form.parentId = run->plates.value(d.parent.toLower());
        auto keep = next.lock();
        self->m_work.push_back(
            self->m_api.tickets().saveTicketProduct(eventId, form, self, [run, keep, d](Result<TicketEvent> r) {
                if (r.ok()) {
                    const auto &products = r.value().products;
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
    if (m_busy || m_event)
        return;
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
    if (!d.name.isEmpty())
        m_name->setText(d.name);
    if (d.kind == u"comida" || d.kind == u"rifa" || d.kind == u"entrada")
        m_kindValue = d.kind;
    if (const std::optional<QDateTime> day = d.resolvedDate())
        m_heldOn = day->date();
    if (const auto start = parseClock(d.from))
        m_hours.start = start;
    if (const auto end = parseClock(d.to))
        m_hours.end = end;
    if (!d.location.isEmpty())
        m_where->setText(d.location);
    if (!d.organiser.isEmpty())
        m_organiser->setText(d.organiser);
    if (!d.notes.isEmpty())
        m_notes->setPlainText(d.notes);
    m_draftProducts = d.products;
    m_nameError.clear();
    m_dateError.clear();
    m_timeError.clear();
    render();
}

void TicketEventPage::setKind(const QString &kind) {
    m_kindValue = kind;
    render();
}

void TicketEventPage::setStatus(const QString &status) {
    m_status = status;
    render();
    // A saved event keeps the change at once, without leaving the editor.
    if (m_event)
        save(false);
}

void TicketEventPage::reload(std::function<void()> then) {
    if (!m_event) {
        if (then)
            then();
        return;
    }
    const qint64 id = m_event->id;
    QPointer<TicketEventPage> self(this);
    m_reloadCall = m_api.tickets().ticketEvents(this, [self, id, then](Result<QList<TicketEvent>> r) {
        if (!self)
            return;
        if (r.ok())
            for (const TicketEvent &e : r.value())
                if (e.id == id) {
                    self->setEvent(e);
                    break;
                }
        if (then)
            then();
    });
}
