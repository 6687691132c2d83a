// The event page's form: the assistant card and the kind for a new event,
// the fields, the status picker and the save bar.

#include "screens/tickets/event_form_section.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_date_field.h"
#include "screens/tickets/event_page_draft.h"
#include "screens/tickets/event_time_field.h"
#include "screens/tickets/ticket_page_parts.h"
#include "ui/address_field.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/field_button.h"
#include "ui/kit/page.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/options_sheet.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Builds the event's form once and afterwards refreshes the parts that depend on the page's draft.
// The form's state lives in two places: typed text stays in the widgets, while the kind, day,
// hours and status are in the draft, and values() joins the two for saving. The draft is const
// here, so a pick only goes out as a signal; it shows once the draft has been changed and render()
// called. Whether the event is new is decided in the constructor, which adds the blocks to the
// page from top to bottom.
constexpr int kEventNotesLines = 3;

// One entry of a picker. The value is the word compared with the draft and sent out when chosen,
// so it must not be translated; the other texts are for display, in Spanish and English. It also
// forms the option's object name, such as "choice_rifa".
struct EventChoice {
    const char *value;
    const char *es;
    const char *en;
    const char *icon;
    const char *noteEs;
    const char *noteEn;
};

// The order here is the order in the sheet. The words "rifa" and "entrada" are also written out in
// renderKind(), so a change to either has to be made in both places.
const EventChoice kEventKinds[] = {
    {"comida", "Comida", "Food", "restaurant", "Cada ticket es un plato. Se entrega en la puerta.",
     "Each ticket is a plate. It is handed over at the door."},
    {"rifa", "Rifa", "Raffle", "casino", "Cada ticket es un número. Al final se sortea uno.",
     "Each ticket is a number. One is drawn at the end."},
    {"entrada", "Entradas", "Admission", "confirmation_number",
     "Vendes la entrada. En la puerta verificas que pagó y pasa. No entregas nada.",
     "You sell the way in. At the door you check they paid and they come in. Nothing is handed over."},
};

// The values are matched against the draft's status. The notes tell the user what each status
// means; nothing in this table enforces them.
const EventChoice kEventStatuses[] = {
    {"draft", "Borrador", "Draft", "edit_note", "Lo estás preparando. Todavía no se puede vender.",
     "Still being set up. Nothing can be sold yet."},
    {"active", "Vendiendo", "Selling", "point_of_sale", "Se están vendiendo tickets.", "Tickets are being sold."},
    {"done", "Terminado", "Finished", "check_circle", "Se acabó. Se guarda con todo lo vendido.",
     "Over. It is kept with everything it sold."},
    {"cancelled", "Cancelado", "Cancelled", "block", "No se hizo. Se guarda igual, pero ya no se vende.",
     "It did not happen. Kept anyway, but nothing more is sold."},
};

// Finds the entry whose value equals the given word exactly, upper and lower case included. An
// empty or unknown word gives null, which the callers must handle. The pointer leads into the
// table itself, so nothing has to be freed.
template <size_t N>
const EventChoice *eventChoiceOf(const EventChoice (&table)[N], const QString &value) {
    for (const EventChoice &c : table)
        if (value == QLatin1String(c.value))
            return &c;
    return nullptr;
}

// A caption over a picker, and the picker's box.
FieldButton *eventPicker(QWidget *page, QVBoxLayout *column, const QString &name, TextLabel *&caption) {
    // The caption is handed back through the reference without a text, and the caller words it.
    // The widgets go into the caller's column in this order, which puts the caption above the box.
    caption = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, page);
    column->addWidget(caption);
    auto *box = new FieldButton(page);
    box->setObjectName(name);
    column->addWidget(box);
    return box;
}

// Opens a sheet with the table's entries and passes the chosen entry's value to the callback. The
// size N comes from the array, so adding an entry needs no change here.
template <size_t N>
void pickEventChoice(QWidget *from, const QString &heading, const EventChoice (&table)[N], QObject *context,
                     std::function<void(const QString &)> chosen) {
    QList<SheetOption> options;
    // The options keep the table's order, because the index that comes back is used directly on
    // the table.
    for (const EventChoice &c : table)
        options << SheetOption{QString::fromLatin1(c.icon), tr2(c.es, c.en), tr2(c.noteEs, c.noteEn),
                               QStringLiteral("choice_%1").arg(QLatin1String(c.value))};
    // The callback is copied but the table is captured by reference, as the answer may come after
    // this function has returned. That works because both tables last as long as the program; a
    // local array would not do.
    OptionsSheet::pick(from, heading, options, context, [chosen, &table](int index) {
        // An index outside the table, such as -1, chooses nothing and the callback is not called.
        // With the three kinds, 0 to 2 are taken.
        if (index >= 0 && index < int(N))
            chosen(QString::fromLatin1(table[index].value));
    });
}

} // namespace

// The messages are functions so that render() can reserve room for the very same words, put
// together anew at each call.
QString EventFormSection::nameMissing() { return tr2("Ponle un nombre al evento", "Give the event a name"); }

QString EventFormSection::dayMissing() { return tr2("Elige la fecha", "Choose the date"); }

QString EventFormSection::dayGone() {
    return tr2("Esa fecha ya pasó. Elige el día del evento.", "That day has gone. Pick the day of the event.");
}

QString EventFormSection::hourMissing() { return tr2("Elige la hora", "Choose the time"); }

// This message is about the end, yet render() reserves its room under the start field, where the
// draft's time error is shown.
QString EventFormSection::endBeforeStart() {
    return tr2("La hora de fin no puede ser antes de la de inicio.", "The end cannot be before the start.");
}

EventFormSection::EventFormSection(const EventPageDraft &draft, std::function<QDate()> today, Page *page)
    : QObject(page), m_draft(draft), m_today(std::move(today)), m_page(page) {
    // Settled once, before anything is built. A saved event gets neither the assistant nor the
    // kind picker, so their pointers must be tested before use in the render methods.
    const bool isNew = !m_draft.event;
    if (isNew) {
        setupAssistant();
        setupKind();
    }
    setupFields();
    // Each setup method appends to the page's body, so the order of the calls is the order on the
    // page. This note has to come after the fields.
    if (isNew)
        setupNewNote();
    m_saveButton = ticket_parts::footerAction(m_page, QStringLiteral("eventSave"));
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, &EventFormSection::saveAsked);
}

// Trimmed, so a name of only spaces counts as empty for whoever checks it.
QString EventFormSection::name() const { return m_name->trimmedText(); }

// Collects the form for saving without checking anything: a missing name, day or hour is passed on
// as it is. Text is read from the widgets and picks from the draft, so a pick that has not reached
// the draft is not included.
TicketEventForm EventFormSection::values() const {
    TicketEventForm f;
    // A new event has no id yet, so the form keeps its default one.
    if (m_draft.event)
        f.id = m_draft.event->id;
    f.name = name();
    f.kind = m_draft.kind;
    f.heldOn = m_draft.heldOn;
    // The two picked hours are stored as a single text.
    f.heldAtText = m_draft.hours.store();
    f.location = m_where->text().trimmed();
    f.organiser = m_organiser->trimmedText();
    f.notes = m_notes->toPlainText().trimmed();
    f.status = m_draft.status;
    return f;
}

// Puts a drafted event's texts into the fields. An empty text is skipped, so what the user typed
// there survives: a draft with a name and no notes replaces the name and leaves the notes alone.
// Kind, day, hours and status are not handled here; they show through the page's draft and
// render().
void EventFormSection::fill(const TicketEventDraft &d) {
    if (!d.name.isEmpty())
        m_name->setText(d.name);
    if (!d.location.isEmpty())
        m_where->setText(d.location);
    if (!d.organiser.isEmpty())
        m_organiser->setText(d.organiser);
    if (!d.notes.isEmpty())
        m_notes->setPlainText(d.notes);
}

void EventFormSection::focusName() { m_name->edit()->setFocus(); }

void EventFormSection::setupAssistant() {
    // The button has no text of its own. The icon and the two labels are laid out inside it, so
    // the whole card is one button.
    m_assistant = new Button(QString(), Button::Kind::Row, m_page);
    m_assistant->setRole(ColorRole::Primary);
    m_assistant->setObjectName(QStringLiteral("eventAssistant"));
    connect(m_assistant, &QPushButton::clicked, this, &EventFormSection::draftAsked);
    auto *row = new QHBoxLayout(m_assistant);
    row->setContentsMargins(Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding);
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new IconView(QStringLiteral("auto_awesome"), Metrics::kIconLarge, ColorRole::Primary, m_assistant));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *title = new TextLabel(tr2("Crearlo con la IA", "Draft it with AI"), TextStyle::TitleMedium,
                                ColorRole::Primary, m_assistant);
    title->setObjectName(QStringLiteral("eventAssistantTitle"));
    texts->addWidget(title);
    auto *line = new TextLabel(tr2("Cuéntale qué vas a hacer y llena el formulario por ti",
                                   "Say what you are putting on and it fills the form in"),
                               TextStyle::Small, ColorRole::Muted, m_assistant);
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    m_page->body()->addWidget(m_assistant);
}

// Made for a new event only, so this form offers no way to change the kind of a saved one.
void EventFormSection::setupKind() {
    auto *column = new QVBoxLayout;
    column->setSpacing(Metrics::kSpace6);
    TextLabel *caption = nullptr;
    m_kindPicker = eventPicker(m_page, column, QStringLiteral("eventKindPicker"), caption);
    caption->setText(tr2("¿Qué vas a vender?", "What are you selling?"));
    connect(m_kindPicker, &QPushButton::clicked, this, [this] {
        // The pick is only reported. The box keeps showing the old kind until the draft has the
        // new one and renderKind() runs.
        pickEventChoice(m_kindPicker, tr2("¿Qué vas a vender?", "What are you selling?"), kEventKinds, this,
                        [this](const QString &kind) { emit kindPicked(kind); });
    });
    m_kindNote = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_page);
    m_kindNote->setWordWrap(true);
    column->addWidget(m_kindNote);
    m_page->body()->addLayout(column);
}

// Fills the text fields from the saved event, once. render() does not set these texts again, so
// redrawing in the middle of an edit does not wipe what was typed.
void EventFormSection::setupFields() {
    const std::optional<TicketEvent> &event = m_draft.event;
    m_name = new TextField(tr2("Nombre del evento", "Event name"), m_page);
    m_name->setName(QStringLiteral("eventName"));
    m_name->edit()->setMaxLength(120);
    if (event)
        m_name->setText(event->name);
    // Submitting the name field asks for the same save as the button does, so both go through the
    // same checks.
    connect(m_name, &TextField::submitted, this, &EventFormSection::saveAsked);
    m_page->body()->addWidget(m_name);
    // Called here, between the name and the place, to put the day and the hours in that spot on
    // the page.
    setupWhen();

    m_where = new AddressField(tr2("Lugar", "Where"), tr2("Av. Grau 455, Barranco", "455 Grau Ave, Barranco"),
                               PlaceLookups::shared(), m_page);
    m_where->setObjectName(QStringLiteral("eventWhere"));
    if (event)
        m_where->setText(event->location.value_or(QString()));
    connect(m_where, &AddressField::placePicked, this, [this](const PlaceDetail &place) {
        // Both coordinates must be there, or the earlier position stays. The test is for presence,
        // not for a value other than 0, so a place on the equator counts. The position stays
        // within the form: values() hands on just the address text.
        if (place.lat && place.lng) {
            m_placePosition = GeoPoint{*place.lat, *place.lng};
            m_where->setOrigin(m_placePosition);
        }
    });
    m_page->body()->addWidget(m_where);

    m_organiser = new TextField(tr2("Organiza", "Organised by"), m_page);
    m_organiser->setName(QStringLiteral("eventOrganiser"));
    m_organiser->setPlaceholder(tr2("Comité de padres", "Parents' committee"));
    m_organiser->edit()->setMaxLength(120);
    if (event)
        m_organiser->setText(event->organiser.value_or(QString()));
    m_page->body()->addWidget(m_organiser);
    setupNotes();
    setupStatus();
}

void EventFormSection::setupNotes() {
    auto *notesColumn = new QVBoxLayout;
    notesColumn->setSpacing(Metrics::kSpace6);
    notesColumn->addWidget(new TextLabel(tr2("Notas", "Notes"), TextStyle::Label, ColorRole::Muted, m_page));
    m_notes = new QPlainTextEdit(m_page);
    m_notes->setObjectName(QStringLiteral("eventNotes"));
    // Tab moves on to the next field instead of typing a tab into the notes, so the form can be
    // walked through by keyboard.
    m_notes->setTabChangesFocus(true);
    m_notes->setPlaceholderText(tr2("Lo que quieras recordar: quién cocina, cuánto se juntó el año pasado…",
                                    "Anything worth remembering: who is cooking, what it raised last year…"));
    // Room for three lines plus a margin above and below: with a line spacing of 20 and a margin
    // of 12, 3 × 20 + 2 × 12 = 84 pixels. The height is fixed, so longer notes scroll inside the
    // box.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * kEventNotesLines + 2 * Metrics::kSpace12);
    if (m_draft.event)
        m_notes->setPlainText(m_draft.event->notes.value_or(QString()));
    notesColumn->addWidget(m_notes);
    m_page->body()->addLayout(notesColumn);
}

void EventFormSection::setupWhen() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    m_date = new EventDateField(m_today, m_page);
    m_date->setObjectName(QStringLiteral("eventDate"));
    m_date->box()->setObjectName(QStringLiteral("eventDateBox"));
    // The three fields pass their picks straight on as this section's signals; none of them writes
    // to the draft.
    connect(m_date, &EventDateField::picked, this, &EventFormSection::dayPicked);
    m_from = new EventTimeField(m_page);
    m_from->setObjectName(QStringLiteral("eventFrom"));
    m_from->box()->setObjectName(QStringLiteral("eventFromBox"));
    connect(m_from, &EventTimeField::picked, this, &EventFormSection::startPicked);
    m_to = new EventTimeField(m_page);
    m_to->setObjectName(QStringLiteral("eventTo"));
    m_to->box()->setObjectName(QStringLiteral("eventToBox"));
    connect(m_to, &EventTimeField::picked, this, &EventFormSection::endPicked);
    // Equal stretch gives the three fields the same width. Aligned to the top, they stay level
    // when an error under one makes it taller. The casts give the list a single type, which the
    // loop needs.
    for (QWidget *field : {static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_from), static_cast<QWidget *>(m_to)})
        row->addWidget(field, 1, Qt::AlignTop);
    m_page->body()->addLayout(row);
}

// Unlike the kind, the status can be picked for new and saved events alike, so renderStatus() uses
// these widgets without testing them.
void EventFormSection::setupStatus() {
    auto *column = new QVBoxLayout;
    column->setSpacing(Metrics::kSpace6);
    TextLabel *caption = nullptr;
    m_statusPicker = eventPicker(m_page, column, QStringLiteral("eventStatusPicker"), caption);
    caption->setText(tr2("¿Cómo va el evento?", "How is the event going?"));
    connect(m_statusPicker, &QPushButton::clicked, this, [this] {
        pickEventChoice(m_statusPicker, tr2("¿Cómo va el evento?", "How is the event going?"), kEventStatuses, this,
                        [this](const QString &status) { emit statusPicked(status); });
    });
    m_statusNote = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_page);
    m_statusNote->setWordWrap(true);
    column->addWidget(m_statusNote);
    m_page->body()->addLayout(column);
}

void EventFormSection::setupNewNote() {
    auto *note = new Card(m_page);
    note->setObjectName(QStringLiteral("eventNewNote"));
    auto *text = new TextLabel(tr2("Crea uno y agrega lo que vas a vender: platos, bebidas, entradas.",
                                   "Create one and add what you are selling: plates, drinks, entry."),
                               TextStyle::Small, ColorRole::Muted, note);
    text->setWordWrap(true);
    note->body()->addWidget(text);
    m_page->body()->addWidget(note);
}

// Brings the form in line with the draft and may be called at any time after construction. It must
// be called after each change to the draft, as nothing here watches for one.
void EventFormSection::render() {
    if (m_assistant)
        m_assistant->setEnabled(!m_draft.busy);
    renderKind();
    // Save checks the name, the day and the hours: what it may say under
    // them keeps its room, so the fields below stay under the pointer.
    m_name->keepRoomFor({nameMissing()});
    m_date->keepRoomFor({dayMissing(), dayGone()});
    // Both hour messages belong to the start field, so the end field reserves no room for an
    // error.
    m_from->keepRoomFor({hourMissing(), endBeforeStart()});
    m_date->setLabel(tr2("Fecha", "Date"));
    m_date->setDay(m_draft.heldOn);
    m_date->setError(m_draft.dateError);
    m_from->setLabel(tr2("Desde", "From"));
    m_from->setTime(m_draft.hours.start, std::nullopt);
    m_from->setError(m_draft.timeError);
    m_to->setLabel(tr2("Hasta", "To"));
    // The end field is given the start as well, while the start field above has no earlier hour to
    // go by.
    m_to->setTime(m_draft.hours.end, m_draft.hours.start);
    // An end only goes with a start.
    m_to->box()->setEnabled(m_draft.hours.start.has_value());
    renderStatus();
    // Read from the draft at each render, so the wording turns from Create to Save once the draft
    // holds a saved event.
    m_saveButton->setText(m_draft.event ? tr2("Guardar", "Save") : tr2("Crear el evento", "Create the event"));
    m_saveButton->setBusy(m_draft.busy);
}

// The kind's picker and note, and the name's example for that kind.
void EventFormSection::renderKind() {
    if (m_kindPicker) {
        // A word missing from the table gives null. The icon, value and note are then emptied and
        // the note is hidden, so it leaves no gap in the column.
        const EventChoice *kind = eventChoiceOf(kEventKinds, m_draft.kind);
        m_kindPicker->setIconName(kind ? QString::fromLatin1(kind->icon) : QString());
        m_kindPicker->setValue(kind ? tr2(kind->es, kind->en) : QString(), QStringLiteral("—"));
        m_kindNote->setText(kind ? tr2(kind->noteEs, kind->noteEn) : QString());
        m_kindNote->setVisible(kind);
    }
    // This part runs for saved events too, which have no kind picker but still need an example
    // name. Food and any unknown kind share the last example.
    const bool raffle = m_draft.kind == u"rifa", entry = m_draft.kind == u"entrada";
    m_name->setPlaceholder(raffle  ? tr2("Rifa de una bicicleta", "Raffle for a bicycle")
                           : entry ? tr2("Fiesta de aniversario", "Anniversary party")
                                   : tr2("Pachamanca pro fondos", "Sunday pollada"));
    m_name->setError(m_draft.nameError);
}

void EventFormSection::renderStatus() {
    // An unknown status is shown with an empty icon and a hidden note instead of being replaced,
    // and values() still hands on the draft's own word.
    const EventChoice *status = eventChoiceOf(kEventStatuses, m_draft.status);
    m_statusPicker->setIconName(status ? QString::fromLatin1(status->icon) : QString());
    m_statusPicker->setValue(status ? tr2(status->es, status->en) : QString(), QStringLiteral("—"));
    m_statusNote->setText(status ? tr2(status->noteEs, status->noteEn) : QString());
    m_statusNote->setVisible(status);
}
