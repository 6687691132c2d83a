// The event page's form: the assistant card and the kind for a new event,
// the fields, the status picker and the save bar.

#include "api/api_service.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_date_field.h"
#include "screens/tickets/event_time_field.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_page_parts.h"
#include "ui/address_field.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/field_button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/options_sheet.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kEventNotesLines = 3;

struct EventChoice {
    const char *value;
    const char *es;
    const char *en;
    const char *icon;
    const char *noteEs;
    const char *noteEn;
};

const EventChoice kEventKinds[] = {
    {"comida", "Comida", "Food", "restaurant", "Cada ticket es un plato. Se entrega en la puerta.",
     "Each ticket is a plate. It is handed over at the door."},
    {"rifa", "Rifa", "Raffle", "casino", "Cada ticket es un número. Al final se sortea uno.",
     "Each ticket is a number. One is drawn at the end."},
    {"entrada", "Entradas", "Admission", "confirmation_number",
     "Vendes la entrada. En la puerta verificas que pagó y pasa. No entregas nada.",
     "You sell the way in. At the door you check they paid and they come in. Nothing is handed over."},
};

const EventChoice kEventStatuses[] = {
    {"draft", "Borrador", "Draft", "edit_note", "Lo estás preparando. Todavía no se puede vender.",
     "Still being set up. Nothing can be sold yet."},
    {"active", "Vendiendo", "Selling", "point_of_sale", "Se están vendiendo tickets.", "Tickets are being sold."},
    {"done", "Terminado", "Finished", "check_circle", "Se acabó. Se guarda con todo lo vendido.",
     "Over. It is kept with everything it sold."},
    {"cancelled", "Cancelado", "Cancelled", "block", "No se hizo. Se guarda igual, pero ya no se vende.",
     "It did not happen. Kept anyway, but nothing more is sold."},
};

template <size_t N>
const EventChoice *eventChoiceOf(const EventChoice (&table)[N], const QString &value) {
    for (const EventChoice &c : table)
        if (value == QLatin1String(c.value))
            return &c;
    return nullptr;
}

// A caption over a picker, and the picker's box.
FieldButton *eventPicker(QWidget *page, QVBoxLayout *column, const QString &name, TextLabel *&caption) {
    caption = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, page);
    column->addWidget(caption);
    auto *box = new FieldButton(page);
    box->setObjectName(name);
    column->addWidget(box);
    return box;
}

template <size_t N>
void pickEventChoice(QWidget *from, const QString &heading, const EventChoice (&table)[N], QObject *context,
                     std::function<void(const QString &)> chosen) {
    QList<SheetOption> options;
    for (const EventChoice &c : table)
        options << SheetOption{QString::fromLatin1(c.icon), tr2(c.es, c.en), tr2(c.noteEs, c.noteEn),
                               QStringLiteral("choice_%1").arg(QLatin1String(c.value))};
    OptionsSheet::pick(from, heading, options, context, [chosen, &table](int index) {
        if (index >= 0 && index < int(N))
            chosen(QString::fromLatin1(table[index].value));
    });
}

} // namespace

void TicketEventPage::setupAssistant() {
    m_assistant = new Button(QString(), Button::Kind::Row, this);
    m_assistant->setRole(ColorRole::Primary);
    m_assistant->setObjectName(QStringLiteral("eventAssistant"));
    connect(m_assistant, &QPushButton::clicked, this, &TicketEventPage::draft);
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
    body()->addWidget(m_assistant);
}

void TicketEventPage::setupKind() {
    auto *column = new QVBoxLayout;
    column->setSpacing(Metrics::kSpace6);
    TextLabel *caption = nullptr;
    m_kindPicker = eventPicker(this, column, QStringLiteral("eventKindPicker"), caption);
    caption->setText(tr2("¿Qué vas a vender?", "What are you selling?"));
    connect(m_kindPicker, &QPushButton::clicked, this, [this] {
        pickEventChoice(m_kindPicker, tr2("¿Qué vas a vender?", "What are you selling?"), kEventKinds, this,
                        [this](const QString &kind) { setKind(kind); });
    });
    m_kindNote = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, this);
    m_kindNote->setWordWrap(true);
    column->addWidget(m_kindNote);
    body()->addLayout(column);
}

void TicketEventPage::setupFields() {
    m_name = new TextField(tr2("Nombre del evento", "Event name"), this);
    m_name->setName(QStringLiteral("eventName"));
    m_name->edit()->setMaxLength(120);
    if (m_event)
        m_name->setText(m_event->name);
    connect(m_name, &TextField::submitted, this, [this] { save(); });
    body()->addWidget(m_name);
    setupWhen();

    m_where = new AddressField(tr2("Lugar", "Where"), tr2("Av. Grau 455, Barranco", "455 Grau Ave, Barranco"),
                               PlaceLookups::shared(), this);
    m_where->setObjectName(QStringLiteral("eventWhere"));
    if (m_event)
        m_where->setText(m_event->location.value_or(QString()));
    connect(m_where, &AddressField::placePicked, this, [this](const PlaceDetail &place) {
        if (place.lat && place.lng) {
            m_placePosition = GeoPoint{*place.lat, *place.lng};
            m_where->setOrigin(m_placePosition);
        }
    });
    body()->addWidget(m_where);

    m_organiser = new TextField(tr2("Organiza", "Organised by"), this);
    m_organiser->setName(QStringLiteral("eventOrganiser"));
    m_organiser->setPlaceholder(tr2("Comité de padres", "Parents' committee"));
    m_organiser->edit()->setMaxLength(120);
    if (m_event)
        m_organiser->setText(m_event->organiser.value_or(QString()));
    body()->addWidget(m_organiser);

    auto *notesColumn = new QVBoxLayout;
    notesColumn->setSpacing(Metrics::kSpace6);
    notesColumn->addWidget(new TextLabel(tr2("Notas", "Notes"), TextStyle::Label, ColorRole::Muted, this));
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("eventNotes"));
    m_notes->setTabChangesFocus(true);
    m_notes->setPlaceholderText(tr2("Lo que quieras recordar: quién cocina, cuánto se juntó el año pasado…",
                                    "Anything worth remembering: who is cooking, what it raised last year…"));
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * kEventNotesLines + 2 * Metrics::kSpace12);
    if (m_event)
        m_notes->setPlainText(m_event->notes.value_or(QString()));
    notesColumn->addWidget(m_notes);
    body()->addLayout(notesColumn);
    setupStatus();
}

void TicketEventPage::setupWhen() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    m_date = new EventDateField([this] { return m_api.session().today(); }, this);
    m_date->setObjectName(QStringLiteral("eventDate"));
    m_date->box()->setObjectName(QStringLiteral("eventDateBox"));
    connect(m_date, &EventDateField::picked, this, [this](const QDate &day) {
        m_heldOn = day;
        m_dateError.clear();
        render();
    });
    m_from = new EventTimeField(this);
    m_from->setObjectName(QStringLiteral("eventFrom"));
    m_from->box()->setObjectName(QStringLiteral("eventFromBox"));
    connect(m_from, &EventTimeField::picked, this, [this](const QTime &time) {
        m_hours.start = time;
        m_timeError.clear();
        render();
    });
    m_to = new EventTimeField(this);
    m_to->setObjectName(QStringLiteral("eventTo"));
    m_to->box()->setObjectName(QStringLiteral("eventToBox"));
    connect(m_to, &EventTimeField::picked, this, [this](const QTime &time) {
        m_hours.end = time;
        render();
    });
    for (QWidget *field : {static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_from), static_cast<QWidget *>(m_to)})
        row->addWidget(field, 1, Qt::AlignTop);
    body()->addLayout(row);
}

void TicketEventPage::setupStatus() {
    auto *column = new QVBoxLayout;
    column->setSpacing(Metrics::kSpace6);
    TextLabel *caption = nullptr;
    m_statusPicker = eventPicker(this, column, QStringLiteral("eventStatusPicker"), caption);
    caption->setText(tr2("¿Cómo va el evento?", "How is the event going?"));
    connect(m_statusPicker, &QPushButton::clicked, this, [this] {
        pickEventChoice(m_statusPicker, tr2("¿Cómo va el evento?", "How is the event going?"), kEventStatuses, this,
                        [this](const QString &status) { setStatus(status); });
    });
    m_statusNote = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, this);
    m_statusNote->setWordWrap(true);
    column->addWidget(m_statusNote);
    body()->addLayout(column);
}

void TicketEventPage::setupNewNote() {
    auto *note = new Card(this);
    note->setObjectName(QStringLiteral("eventNewNote"));
    auto *text = new TextLabel(tr2("Crea uno y agrega lo que vas a vender: platos, bebidas, entradas.",
                                   "Create one and add what you are selling: plates, drinks, entry."),
                               TextStyle::Small, ColorRole::Muted, note);
    text->setWordWrap(true);
    note->body()->addWidget(text);
    body()->addWidget(note);
}

void TicketEventPage::setupSaveBar() {
    m_saveButton = ticket_parts::footerAction(this, QStringLiteral("eventSave"));
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
}

void TicketEventPage::renderForm() {
    if (m_assistant)
        m_assistant->setEnabled(!m_busy);
    if (m_kindPicker) {
        const EventChoice *kind = eventChoiceOf(kEventKinds, m_kindValue);
        m_kindPicker->setIconName(kind ? QString::fromLatin1(kind->icon) : QString());
        m_kindPicker->setValue(kind ? tr2(kind->es, kind->en) : QString(), QStringLiteral("—"));
        m_kindNote->setText(kind ? tr2(kind->noteEs, kind->noteEn) : QString());
        m_kindNote->setVisible(kind);
    }
    const bool raffle = m_kindValue == u"rifa", entry = m_kindValue == u"entrada";
    m_name->setPlaceholder(raffle  ? tr2("Rifa de una bicicleta", "Raffle for a bicycle")
                           : entry ? tr2("Fiesta de aniversario", "Anniversary party")
                                   : tr2("Pachamanca pro fondos", "Sunday pollada"));
    m_name->setError(m_nameError);
    m_date->setLabel(tr2("Fecha", "Date"));
    m_date->setDay(m_heldOn);
    m_date->setError(m_dateError);
    m_from->setLabel(tr2("Desde", "From"));
    m_from->setTime(m_hours.start, std::nullopt);
    m_from->setError(m_timeError);
    m_to->setLabel(tr2("Hasta", "To"));
    m_to->setTime(m_hours.end, m_hours.start);
    // An end only goes with a start.
    m_to->box()->setEnabled(m_hours.start.has_value());
    const EventChoice *status = eventChoiceOf(kEventStatuses, m_status);
    m_statusPicker->setIconName(status ? QString::fromLatin1(status->icon) : QString());
    m_statusPicker->setValue(status ? tr2(status->es, status->en) : QString(), QStringLiteral("—"));
    m_statusNote->setText(status ? tr2(status->noteEs, status->noteEn) : QString());
    m_statusNote->setVisible(status);
    m_saveButton->setText(m_event ? tr2("Guardar", "Save") : tr2("Crear el evento", "Create the event"));
    m_saveButton->setBusy(m_busy);
}
