// The builder's first cards as the page runs them: the name and date, the
// currency and rate, the customer and the event ask; the page changes the
// draft and redraws.
#include "screens/quotes/budget_builder_screen.h"

#include "api/api_service.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "models/sales.h"
#include "screens/quotes/budget_currency_section.h"
#include "screens/quotes/budget_customer_panel.h"
#include "screens/quotes/budget_event_section.h"
#include "shell/customer_editor.h"
#include "shell/customer_picker_sheet.h"
#include "ui/date_picker_dialog.h"
#include "ui/location_picker_sheet.h"
#include "ui/snack_bar.h"

#include <QPointer>

namespace {

// The first and last selectable days of the quote's pickers.
QDate pickerFirstDay(const QDate &today) { return QDate(today.year() - 5, 1, 1); }
// With a today of 10 June 2025 the pickers run from 1 January 2020 to 1 January 2030, so the fifth
// year ahead contributes only its first day.
QDate pickerLastDay(const QDate &today) { return QDate(today.year() + 5, 1, 1); }

} // namespace

// Runs from the constructor once m_sections and its layout exist. Each section gets that layout as
// it is built, and its signals are wired to the page's actions, so the sections themselves never
// call the page.
void BudgetBuilderScreen::setupHead() {
    m_nameSection = new BudgetNameSection(m_draft, m_sections, m_sectionsLayout);
    connect(m_nameSection, &BudgetNameSection::edited, this, &BudgetBuilderScreen::markDirty);
    connect(m_nameSection, &BudgetNameSection::dateAsked, this, &BudgetBuilderScreen::pickDate);
    m_currencySection = new BudgetCurrencySection(m_draft, m_sections, m_sectionsLayout);
    connect(m_currencySection, &BudgetCurrencySection::chosen, this, &BudgetBuilderScreen::setCurrency);
    connect(m_currencySection, &BudgetCurrencySection::fetchAsked, this, &BudgetBuilderScreen::fetchRate);
    // The rate is kept as typed text, so a half-written number survives a redraw. form() turns it
    // into a number, and only when the quote is in a foreign currency.
    connect(m_currencySection, &BudgetCurrencySection::rateEdited, this, [this](const QString &text) {
        m_draft.rateText = text;
        markDirty();
    });
    m_customer = new BudgetCustomerPanel(m_sections, m_sectionsLayout, CustomerEditor::bookCountry(m_session));
    connect(m_customer, &BudgetCustomerPanel::edited, this, &BudgetBuilderScreen::markDirty);
    connect(m_customer, &BudgetCustomerPanel::pickAsked, this, &BudgetBuilderScreen::pickCustomer);
    // Goes to render() and not to markDirty(): unfolding the details changes nothing that a save
    // would send.
    connect(m_customer, &BudgetCustomerPanel::moreToggled, this, &BudgetBuilderScreen::render);
    m_event = new BudgetEventSection(m_draft, m_sections, m_sectionsLayout);
    connect(m_event, &BudgetEventSection::edited, this, &BudgetBuilderScreen::markDirty);
    connect(m_event, &BudgetEventSection::dateAsked, this, &BudgetBuilderScreen::pickEventDate);
    connect(m_event, &BudgetEventSection::dateCleared, this, &BudgetBuilderScreen::clearEventDate);
    connect(m_event, &BudgetEventSection::locationAsked, this, &BudgetBuilderScreen::pickEventLocation);
}

QStringList BudgetBuilderScreen::shownCurrencies() const {
    return budget_figures::shownCurrencies(homeCurrency(), m_draft.currency);
}

void BudgetBuilderScreen::setMoreCustomerOpen(bool open) {
    m_customer->setMoreOpen(open);
    render();
}

// ---- Dates ----------------------------------------------------------------------------------

void BudgetBuilderScreen::pickDate() {
    // The dialog answers later, when the page may already be gone; the QPointer then reads null.
    // An answer without a day leaves the draft and its unsaved flag as they were.
    QPointer<BudgetBuilderScreen> self(this);
    DatePickerDialog::pick(this, m_draft.date, pickerFirstDay(m_session.today()), pickerLastDay(m_session.today()),
                           this, [self](std::optional<QDate> day) {
                               if (!self || !day)
                                   return;
                               self->m_draft.date = *day;
                               self->markDirty();
                           });
}

void BudgetBuilderScreen::pickEventDate() {
    QPointer<BudgetBuilderScreen> self(this);
    // Without an event date yet, the picker opens on the quote's own date.
    DatePickerDialog::pick(this, m_draft.eventDate.value_or(m_draft.date), pickerFirstDay(m_session.today()),
                           pickerLastDay(m_session.today()), this, [self](std::optional<QDate> day) {
                               if (!self || !day)
                                   return;
                               self->m_draft.eventDate = *day;
                               self->markDirty();
                           });
}

// An unset date is what form() then sends, so the next save carries no event date.
void BudgetBuilderScreen::clearEventDate() {
    m_draft.eventDate.reset();
    markDirty();
}

// ---- Currency and rate ------------------------------------------------------------------------

void BudgetBuilderScreen::setCurrency(const QString &code) {
    // Choosing the currency already in use stops here; going on would drop the rate's note and
    // start another lookup for nothing.
    if (code == m_draft.currency || m_draft.isLocked())
        return;
    m_draft.currency = code;
    // The note tells where the previous currency's rate came from, so it cannot stand beside the
    // new currency.
    m_draft.rateNote.reset();
    // isForeign() reads the draft, so the new code has to be stored before this test. With PEN as
    // home, going from USD to PEN lands here and fixes the rate text at 1.
    if (!isForeign()) {
        m_draft.rateText = QStringLiteral("1");
        // A lookup for the currency just left must not write its rate here.
        m_rateCall.abandon();
        // The abandoned lookup will not come back to clear this flag, so it is cleared here.
        m_draft.fetchingRate = false;
    }
    markDirty();
    // Every switch to a foreign currency starts its own lookup; the section's fetchAsked signal
    // runs the same method again on request.
    if (isForeign())
        fetchRate();
}

void BudgetBuilderScreen::fetchRate() {
    // The home currency needs no lookup: form() sends 1.0 for it whatever the rate text says.
    if (!isForeign())
        return;
    m_draft.fetchingRate = true;
    render();
    // Copied now, so the answer can be compared with the currency the quote has by then.
    const QString asked = m_draft.currency;
    QPointer<BudgetBuilderScreen> self(this);
    // One slot: starting a lookup drops the answer of the one before it.
    m_rateCall = m_api.quotes().fetchExchangeRate(
        asked, homeCurrency(), this, [self, asked](Result<std::optional<QuoteExchangeRate>> r) {
            if (!self)
                return;
            // An answer for a currency the quote has since left is not this quote's rate.
            if (asked != self->m_draft.currency)
                return;
            // Cleared only past the currency check: an answer for a currency already left must not
            // end the waiting state of a lookup that is still running.
            self->m_draft.fetchingRate = false;
            const QString failed = tr2(QStringLiteral("No se pudo consultar el tipo de cambio. Escríbelo a mano."),
                                       QStringLiteral("Could not look up the rate. Type it in."));
            // A failed call and an answer without a rate show the same message and both leave the
            // rate text alone, so a rate typed by hand survives. Only the answer without a rate
            // also drops the note.
            if (!r.ok()) {
                self->render();
                SnackBar::show(self, failed);
            } else if (const std::optional<QuoteExchangeRate> &rate = r.value(); rate) {
                self->m_draft.rateText = budget_figures::rateText(rate->rate);
                QStringList parts;
                // Blank parts are skipped so that no separator is left hanging: a source with no
                // date gives the source alone, and both give the two joined by a dot.
                for (const QString &part : {rate->source, rate->date.value_or(QString())})
                    if (!part.trimmed().isEmpty())
                        parts << part;
                self->m_draft.rateNote = parts.join(QStringLiteral(" · "));
                self->markDirty();
            } else {
                self->m_draft.rateNote.reset();
                self->render();
                SnackBar::show(self, failed);
            }
            // Reached after success and failure alike, but not for an answer dropped above.
            emit self->rateFinished();
        });
}

// ---- Customer and place -------------------------------------------------------------------------

void BudgetBuilderScreen::pickCustomer() {
    QPointer<BudgetBuilderScreen> self(this);
    CustomerPickerSheet::pick(m_api, m_session, this, this, [self](std::optional<Customer> customer) {
        if (self && customer)
            self->useCustomer(*customer);
    });
}

// Fills the customer panel, then renames the quote only if its title is empty or looks automatic,
// so a title the user wrote is kept. A customer stored as " Bodega " gives, in English, "Quote ·
// Bodega · " followed by the quote's date.
void BudgetBuilderScreen::useCustomer(const Customer &c) {
    m_customer->use(c);
    const QString name = c.name.trimmed();
    const QString title = m_nameSection->name();
    if (!name.isEmpty() && (title.isEmpty() || budget_figures::looksAutoNamed(title, autoPrefix())))
        m_nameSection->setName(autoPrefix() + name + QStringLiteral(" · ") + titleStamp());
    markDirty();
}

void BudgetBuilderScreen::pickEventLocation() {
    ApiService &api = m_api;
    // The search captures the service and not the page, so the sheet can run it without touching
    // this object.
    LocationsFetch fetch = [&api](const QString &query, QObject *context,
                                  std::function<void(const std::optional<QStringList> &)> done) {
        api.quotes().fetchBudgetLocations(query, context, [done](Result<QStringList> r) {
            // A failed search becomes nullopt, which keeps it apart from a search that succeeded
            // and found no places.
            done(r.ok() ? std::optional<QStringList>(r.value()) : std::nullopt);
        });
    };
    QPointer<BudgetBuilderScreen> self(this);
    LocationPickerSheet::pick(this, fetch, this, [self](std::optional<QString> place) {
        if (!self || !place)
            return;
        // The place is held by the event section and not by the draft; form() reads it back from
        // there.
        self->m_event->setLocation(*place);
        self->markDirty();
    });
}
