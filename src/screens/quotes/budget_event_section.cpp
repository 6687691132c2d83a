// The quote builder's name and date, and its event or delivery.
#include "screens/quotes/budget_event_section.h"

#include "l10n/locale_controller.h"
#include "screens/quotes/budget_form_parts.h"
#include "screens/quotes/budget_page_draft.h"
#include "ui/elided_text.h"
#include "ui/kit/button.h"
#include "ui/kit/day_field.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// One source for the message, so the room kept for it in retranslate() fits the text that
// validate() later shows.
QString quoteNameMissing() {
    return tr2(QStringLiteral("Ponle un nombre al presupuesto"), QStringLiteral("Name the quote"));
}
} // namespace

// The draft is kept as a const reference: it must outlive this section, and changes to it are seen
// at the next render(). The section cannot write to it, so edits leave as signals. The widgets are
// built under the parent passed in, while the section is a QObject beside them.
BudgetNameSection::BudgetNameSection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections)
    : QObject(parent), m_draft(draft) {
    QVBoxLayout *column = nullptr;
    budget_form::panel(parent, sections, ColorRole::Primary, nullptr, nullptr, &column);
    m_name = budget_form::field(parent, QStringLiteral("budgetName"), QStringLiteral("receipt_long"));
    // Typing clears the error at once and reports the edit. setName() goes through setText(), for
    // which QLineEdit sends no textEdited.
    connect(m_name->edit(), &QLineEdit::textEdited, this, [this] {
        m_name->setError({});
        emit edited();
    });
    column->addWidget(budget_form::labelled(parent, &m_nameLabel, m_name));
    m_date = new DayField(DayField::Format::Long, nullptr);
    m_date->setObjectName(QStringLiteral("budgetDate"));
    m_date->setIconName(QStringLiteral("calendar_today"));
    // The click is passed on as a request. Whoever listens picks the day, stores it in the draft
    // and calls render(); until then the box shows the old date.
    connect(m_date, &QAbstractButton::clicked, this, &BudgetNameSection::dateAsked);
    column->addWidget(budget_form::labelled(parent, &m_dateLabel, m_date));
}

QString BudgetNameSection::name() const { return m_name->trimmedText(); }

void BudgetNameSection::setName(const QString &name) { m_name->setText(name); }

// A name of three spaces trims to nothing, so it is marked and false is returned. When the name is
// good, the method returns without touching the field, as an earlier error went away with the
// typing.
bool BudgetNameSection::validate() {
    if (!m_name->trimmedText().isEmpty())
        return true;
    m_name->setError(quoteNameMissing());
    return false;
}

void BudgetNameSection::retranslate() {
    // Its message on Save comes in room kept for it: nothing below moves.
    m_name->keepRoomFor({quoteNameMissing()});
    m_nameLabel->setText(tr2(QStringLiteral("Nombre del presupuesto"), QStringLiteral("Quote name")));
    m_name->setPlaceholder(
        tr2(QStringLiteral("ej. Cotización – Pedida de mano"), QStringLiteral("e.g. Quote – Marriage proposal")));
    m_dateLabel->setText(tr2(QStringLiteral("Fecha"), QStringLiteral("Date")));
}

// The box keeps no date that counts, so this must be called after the draft's date changes.
void BudgetNameSection::render() { m_date->setDay(m_draft.date); }

// Builds the card from the same draft reference, under the same lifetime rule as the name section.
// Labels and captions are created without words, so retranslate() has to follow before the card is
// shown.
BudgetEventSection::BudgetEventSection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections)
    : QObject(parent), m_draft(draft) {
    QVBoxLayout *column = nullptr;
    m_card = budget_form::panel(parent, sections, ColorRole::Primary, &m_title, &m_caption, &column);
    m_date = new DayField(DayField::Format::Long, nullptr);
    m_date->setClearable(true);
    m_date->setObjectName(QStringLiteral("eventDate"));
    m_date->setIconName(QStringLiteral("event"));
    m_date->clearButton()->setObjectName(QStringLiteral("eventDateClear"));
    connect(m_date, &QAbstractButton::clicked, this, &BudgetEventSection::dateAsked);
    // Clearing is a request too: the draft's event date has to be emptied by the listener, or the
    // next render() would draw the old day again.
    connect(m_date, &DayField::cleared, this, &BudgetEventSection::dateCleared);
    column->addWidget(budget_form::labelled(parent, &m_dateLabel, m_date));
    m_location = budget_form::field(parent, QStringLiteral("eventLocation"), QStringLiteral("place"));
    // The signal is joined straight to edited(), which takes no arguments, so the typed text is
    // dropped and listeners read it through location().
    connect(m_location->edit(), &QLineEdit::textEdited, this, &BudgetEventSection::edited);
    m_pickLocation = new Button(QString(), Button::Kind::Text, nullptr);
    m_pickLocation->setObjectName(QStringLiteral("pickLocation"));
    m_pickLocation->setIconName(QStringLiteral("history"));
    m_pickLocation->setCompact(true);
    connect(m_pickLocation, &QAbstractButton::clicked, this, &BudgetEventSection::locationAsked);
    column->addWidget(budget_form::labelled(parent, &m_locationLabel, m_location, m_pickLocation));
}

// The raw text is handed over, and textOrNone() decides what counts as blank, so an unfilled place
// reaches the quote as no value instead of an empty string.
std::optional<QString> BudgetEventSection::location() const { return budget_form::textOrNone(m_location->text()); }

void BudgetEventSection::setLocation(const QString &place) { m_location->setText(place); }

void BudgetEventSection::retranslate() {
    // Read from the draft on each call. A switch between products and a job therefore needs a new
    // retranslate(); render() alone leaves the old wording.
    const bool product = m_draft.isProduct();
    m_title->setText(product ? tr2(QStringLiteral("Entrega"), QStringLiteral("Delivery"))
                             : tr2(QStringLiteral("Evento"), QStringLiteral("Event")));
    m_caption->setText(product
                           ? tr2(QStringLiteral("Cuándo y dónde se entregan los productos. Aparece en la cotización."),
                                 QStringLiteral("When and where the products are handed over. Shown on the quote."))
                           : tr2(QStringLiteral("Cuándo y dónde se realiza el trabajo. Aparece en la cotización."),
                                 QStringLiteral("When and where the job takes place. Shows on the quote.")));
    m_dateLabel->setText(
        product ? tr2(QStringLiteral("Fecha de entrega"), QStringLiteral("Delivery date"))
                : tr2(QStringLiteral("Fecha del evento (opcional)"), QStringLiteral("Event date (optional)")));
    m_locationLabel->setText(product
                                 ? tr2(QStringLiteral("Lugar de entrega"), QStringLiteral("Delivery place"))
                                 : tr2(QStringLiteral("Ubicación (opcional)"), QStringLiteral("Location (optional)")));
    m_location->setPlaceholder(product ? tr2(QStringLiteral("ej. Bodega Santa Rosa, Av. Grau 123"),
                                             QStringLiteral("e.g. Bodega Santa Rosa, Av. Grau 123"))
                                       : tr2(QStringLiteral("ej. Playa Agua Dulce, Chorrillos"),
                                             QStringLiteral("e.g. Agua Dulce Beach, Chorrillos")));
    m_pickLocation->setCaption(
        tr2(QStringLiteral("Elegir ubicación anterior"), QStringLiteral("Pick a previous location")));
}

void BudgetEventSection::render() {
    // A missing event date becomes a null QDate, and the prompt is passed along to be shown
    // instead of a day.
    m_date->setDay(m_draft.eventDate.value_or(QDate()),
                   tr2(QStringLiteral("Elegir fecha"), QStringLiteral("Pick a date")));
    // Busy passes, so the button stays in place and is just disabled; a posted quote no longer
    // offers earlier places, so there it is hidden.
    m_pickLocation->setEnabled(!m_draft.busy);
    m_pickLocation->setVisible(!m_draft.isPosted());
}
