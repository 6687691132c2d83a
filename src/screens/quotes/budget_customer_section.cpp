// The first cards of the quote builder: the quote's name and date, its
// currency and rate, the customer and the event or delivery.
#include "screens/quotes/budget_builder_screen.h"

#include "api/api_service.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "models/sales.h"
#include "screens/customers/customer_picker_sheet.h"
#include "screens/quotes/budget_customer_panel.h"
#include "screens/quotes/budget_form_parts.h"
#include "ui/date_picker_dialog.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/day_field.h"
#include "ui/kit/field_button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/location_picker_sheet.h"
#include "ui/metrics.h"
#include "ui/options_sheet.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace budget_customer_section {

// A currency chip: the symbol in bold over the code, tinted green while chosen.
class CurrencyChip : public QAbstractButton {
public:
    // The labels are laid out inside the button as children, so Qt frees them with the chip. They
    // start empty; show() gives them their text and colours.
    explicit CurrencyChip(QWidget *parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Metrics::kSpace4, Metrics::kSpace8, Metrics::kSpace4, Metrics::kSpace8);
        column->setSpacing(0);
        m_top = new TextLabel(QString(), TextStyle::TitleMedium, ColorRole::Text, this);
        m_bottom = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, this);
        for (TextLabel *l : {m_top, m_bottom}) {
            l->setAlignment(Qt::AlignCenter);
            // The labels cover most of the chip. Letting the mouse pass through them makes a press
            // on the symbol or the code land on the button itself, so clicked is still emitted.
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(l);
        }
        // The box is painted by hand with theme colours, so the chip has to be repainted when the
        // theme changes.
        Theme::repaintOnChange(this);
    }
    // Sets all that the chip displays in one go, and is called again on each renderCurrency(). In
    // C++ this overload hides QWidget::show() for calls made through a CurrencyChip. The chosen
    // state is kept in m_chosen, not in the button's own checked state, so a click alone changes
    // no colour: setCurrency() has to change the currency first.
    void show(const QString &top, const QString &bottom, bool chosen) {
        m_top->setText(top);
        m_bottom->setText(bottom);
        m_chosen = chosen;
        m_top->setColorRole(chosen ? ColorRole::Income : ColorRole::Text);
        m_bottom->setColorRole(chosen ? ColorRole::Income : ColorRole::Muted);
        // The colour roles above reach the two labels; the outline and the fill come from
        // paintEvent(), which needs this request to run again.
        update();
    }
    bool chosen() const { return m_chosen; }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal pen = m_chosen ? 1.4 : 1.0;
        // A stroke is centred on its path, so the box is pulled in by half the pen on each side.
        // With the chosen pen of 1.4 that is 0.7, which keeps the outline's outer edge within the
        // widget instead of being cut off.
        const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        // The fading covers what this painter draws, the outline and the fill. The labels are
        // widgets of their own and paint themselves.
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        p.setPen(QPen(themeColor(m_chosen ? ColorRole::Income : ColorRole::Divider), pen));
        p.setBrush(themeColor(m_chosen ? ColorRole::IncomeTint : ColorRole::Surface));
        p.drawRoundedRect(box, Metrics::kRadius14, Metrics::kRadius14);
    }

private:
    TextLabel *m_top;
    TextLabel *m_bottom;
    bool m_chosen = false;
};

} // namespace budget_customer_section

using budget_customer_section::CurrencyChip;

namespace {

// The first and last selectable days of the quote's pickers.
QDate pickerFirstDay(const QDate &today) { return QDate(today.year() - 5, 1, 1); }
// With a today in 2025, the pickers run from 1 January 2020 to 1 January 2030. Both ends are built
// from the year alone, so the day and month of today have no effect, and 29 February cannot
// produce an invalid date.
QDate pickerLastDay(const QDate &today) { return QDate(today.year() + 5, 1, 1); }

} // namespace

// Adds a card to the builder's column and hands its parts back through the pointers. A null title
// or caption is passed by callers that keep no such label, as setupNameAndDate() does; column is
// where the caller then adds its controls.
QWidget *BudgetBuilderScreen::panel(ColorRole accent, TextLabel **title, TextLabel **caption, QVBoxLayout **column) {
    return budget_form::panel(m_sections, m_sectionsLayout, accent, title, caption, column);
}

// Puts a label with a control and hands the label back through the pointer, since the words are
// set later by retranslateCustomer(). The setup methods must therefore run before any
// retranslation, which uses these labels without checking for null.
QWidget *BudgetBuilderScreen::labelled(ElidedText **label, QWidget *control, QWidget *action) {
    return budget_form::labelled(m_sections, label, control, action);
}

TextField *BudgetBuilderScreen::field(const QString &name, const QString &icon) {
    return budget_form::field(m_sections, name, icon);
}

void BudgetBuilderScreen::setupNameAndDate() {
    QVBoxLayout *column = nullptr;
    panel(ColorRole::Primary, nullptr, nullptr, &column);
    m_name = field(QStringLiteral("budgetName"), QStringLiteral("receipt_long"));
    // QLineEdit emits textEdited for typing and not for setText(), so this runs for the user's own
    // edits. Code that writes a field, such as useCustomer(), has to call markDirty() itself.
    connect(m_name->edit(), &QLineEdit::textEdited, this, [this] {
        // The message about a missing name goes away at the first keystroke; validateCustomer()
        // puts it back if the name is still blank when checked.
        m_name->setError({});
        markDirty();
    });
    column->addWidget(labelled(&m_nameLabel, m_name));
    m_dateBox = new DayField(DayField::Format::Long, nullptr);
    m_dateBox->setObjectName(QStringLiteral("budgetDate"));
    m_dateBox->setIconName(QStringLiteral("calendar_today"));
    // The box holds no date of its own to edit: a click opens the picker, the answer goes to
    // m_date, and renderCustomer() draws it from there.
    connect(m_dateBox, &QAbstractButton::clicked, this, &BudgetBuilderScreen::pickDate);
    column->addWidget(labelled(&m_dateLabel, m_dateBox));
}

// Builds a row of four chips of equal width, three for currencies and one that opens the list of
// the others, and below it the box with the exchange rate. No currency is assigned here;
// renderCurrency() fills the chips.
void BudgetBuilderScreen::setupCurrency() {
    QVBoxLayout *column = nullptr;
    panel(ColorRole::Primary, &m_currencyTitle, nullptr, &column);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(Metrics::kSpace8);
    for (int i = 0; i < 4; ++i) {
        auto *chip = new CurrencyChip(m_sections);
        chips->addWidget(chip, 1);
        // The last chip is kept apart from m_chips, so an index in m_chips is also a position in
        // shownCurrencies(). renderCurrency() and the click handler below both rely on that match.
        if (i == 3) {
            m_otherChip = chip;
            chip->setObjectName(QStringLiteral("currencyOther"));
            connect(chip, &QAbstractButton::clicked, this, &BudgetBuilderScreen::pickCurrency);
        } else {
            m_chips.append(chip);
            chip->setObjectName(QStringLiteral("currencyChip%1").arg(i));
            // The chip remembers its position and not a code, and looks the code up at the time of
            // the click. The same chip can then stand for another currency after the list changes.
            connect(chip, &QAbstractButton::clicked, this, [this, i] {
                const QStringList shown = shownCurrencies();
                // With two currencies shown, the third chip has position 2, which is not below 2,
                // so its click does nothing.
                if (i < shown.size())
                    setCurrency(shown.at(i));
            });
        }
    }
    column->addLayout(chips);

    // The rate's explanation, field, button and note share one box, so renderCurrency() can hide
    // them together when the quote is in the home currency.
    m_rateBox = new QWidget(m_sections);
    auto *rate = new QVBoxLayout(m_rateBox);
    rate->setContentsMargins(0, 0, 0, 0);
    rate->setSpacing(Metrics::kSpace8);
    m_rateLine = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_rateBox);
    m_rateLine->setWordWrap(true);
    rate->addWidget(m_rateLine);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    m_rate = new TextField(QString(), m_rateBox);
    m_rate->setName(QStringLiteral("exchangeRate"));
    m_rate->setCompact(true);
    m_rate->setLeadingIcon(QStringLiteral("swap_horiz"));
    // One unit of the home currency is worth one of itself. setCurrency() writes the same 1 when a
    // quote returns to the home currency.
    m_rate->setText(QStringLiteral("1"));
    // This is a hint for on-screen keyboards and checks nothing: other characters can still be
    // typed or pasted.
    m_rate->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_rate->edit(), &QLineEdit::textEdited, this, &BudgetBuilderScreen::markDirty);
    row->addWidget(m_rate, 1, Qt::AlignBottom);
    m_fetch = new Button(QString(), Button::Kind::Outline, m_rateBox);
    m_fetch->setObjectName(QStringLiteral("fetchRate"));
    // Maximum stops the button from growing past its size hint, so the spare width of the row goes
    // to the rate field, which has the stretch of 1.
    m_fetch->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_fetch, &QAbstractButton::clicked, this, &BudgetBuilderScreen::fetchRate);
    row->addWidget(m_fetch, 0, Qt::AlignBottom);
    rate->addLayout(row);
    m_rateNoteLabel = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_rateBox);
    m_rateNoteLabel->setObjectName(QStringLiteral("rateNote"));
    rate->addWidget(m_rateNoteLabel);
    column->addWidget(m_rateBox);
}

void BudgetBuilderScreen::setupCustomer() {
    m_customer = new BudgetCustomerPanel(m_sections, m_sectionsLayout);
    connect(m_customer, &BudgetCustomerPanel::edited, this, &BudgetBuilderScreen::markDirty);
    // The panel does not open the picker: the screen holds the API and the session that it needs.
    // The customer picked comes back to the panel through useCustomer().
    connect(m_customer, &BudgetCustomerPanel::pickAsked, this, &BudgetBuilderScreen::pickCustomer);
    // Opening or closing the details group changes what is seen and not what the quote holds, so
    // it leads to a redraw and not to markDirty().
    connect(m_customer, &BudgetCustomerPanel::moreToggled, this, &BudgetBuilderScreen::render);
}

void BudgetBuilderScreen::setupEvent() {
    QVBoxLayout *column = nullptr;
    panel(ColorRole::Primary, &m_eventTitle, &m_eventCaption, &column);
    m_eventDateBox = new DayField(DayField::Format::Long, nullptr);
    // The event date may be absent, so this box gets a way to empty it, unlike the quote's own
    // date, which always has a value in m_date.
    m_eventDateBox->setClearable(true);
    m_eventDateBox->setObjectName(QStringLiteral("eventDate"));
    m_eventDateBox->setIconName(QStringLiteral("event"));
    m_eventDateBox->clearButton()->setObjectName(QStringLiteral("eventDateClear"));
    connect(m_eventDateBox, &QAbstractButton::clicked, this, &BudgetBuilderScreen::pickEventDate);
    connect(m_eventDateBox, &DayField::cleared, this, &BudgetBuilderScreen::clearEventDate);
    column->addWidget(labelled(&m_eventDateLabel, m_eventDateBox));
    m_eventLocation = field(QStringLiteral("eventLocation"), QStringLiteral("place"));
    connect(m_eventLocation->edit(), &QLineEdit::textEdited, this, &BudgetBuilderScreen::markDirty);
    // Made without a parent because labelled() below receives it as the action that goes with the
    // place's label.
    m_pickLocation = new Button(QString(), Button::Kind::Text, nullptr);
    m_pickLocation->setObjectName(QStringLiteral("pickLocation"));
    m_pickLocation->setIconName(QStringLiteral("history"));
    m_pickLocation->setCompact(true);
    connect(m_pickLocation, &QAbstractButton::clicked, this, &BudgetBuilderScreen::pickEventLocation);
    column->addWidget(labelled(&m_locationLabel, m_eventLocation, m_pickLocation));
}

// Sets the fixed texts of these cards. The event card's words also depend on isProduct(), so this
// has to run again when the quote changes between products and a job, and not just when the
// language changes.
void BudgetBuilderScreen::retranslateCustomer() {
    m_nameLabel->setText(tr2(QStringLiteral("Nombre del presupuesto"), QStringLiteral("Quote name")));
    m_name->setPlaceholder(
        tr2(QStringLiteral("ej. Cotización – Pedida de mano"), QStringLiteral("e.g. Quote – Marriage proposal")));
    m_dateLabel->setText(tr2(QStringLiteral("Fecha"), QStringLiteral("Date")));
    m_currencyTitle->setText(tr2(QStringLiteral("Moneda de la cotización"), QStringLiteral("Quote currency")));
    m_rate->setLabel(tr2(QStringLiteral("Tipo de cambio"), QStringLiteral("Exchange rate")));
    m_customer->retranslate();
    const bool product = isProduct();
    m_eventTitle->setText(product ? tr2(QStringLiteral("Entrega"), QStringLiteral("Delivery"))
                                  : tr2(QStringLiteral("Evento"), QStringLiteral("Event")));
    m_eventCaption->setText(
        product ? tr2(QStringLiteral("Cuándo y dónde se entregan los productos. Aparece en la cotización."),
                      QStringLiteral("When and where the products are handed over. Shown on the quote."))
                : tr2(QStringLiteral("Cuándo y dónde se realiza el trabajo. Aparece en la cotización."),
                      QStringLiteral("When and where the job takes place. Shows on the quote.")));
    m_eventDateLabel->setText(
        product ? tr2(QStringLiteral("Fecha de entrega"), QStringLiteral("Delivery date"))
                : tr2(QStringLiteral("Fecha del evento (opcional)"), QStringLiteral("Event date (optional)")));
    m_locationLabel->setText(product
                                 ? tr2(QStringLiteral("Lugar de entrega"), QStringLiteral("Delivery place"))
                                 : tr2(QStringLiteral("Ubicación (opcional)"), QStringLiteral("Location (optional)")));
    m_eventLocation->setPlaceholder(product ? tr2(QStringLiteral("ej. Bodega Santa Rosa, Av. Grau 123"),
                                                  QStringLiteral("e.g. Bodega Santa Rosa, Av. Grau 123"))
                                            : tr2(QStringLiteral("ej. Playa Agua Dulce, Chorrillos"),
                                                  QStringLiteral("e.g. Agua Dulce Beach, Chorrillos")));
    m_pickLocation->setCaption(
        tr2(QStringLiteral("Elegir ubicación anterior"), QStringLiteral("Pick a previous location")));
}

// The list is worked out from the home currency and the chosen one, so it can differ after
// setCurrency(). Callers ask for it afresh instead of keeping a copy.
QStringList BudgetBuilderScreen::shownCurrencies() const {
    return budget_figures::shownCurrencies(homeCurrency(), m_currency);
}

void BudgetBuilderScreen::renderCurrency() {
    const QStringList shown = shownCurrencies();
    const bool locked = isLocked();
    for (int i = 0; i < m_chips.size(); ++i) {
        // value() gives an empty string for a position past the end, where at() would be out of
        // range. A list shorter than the row of chips is thus no error here.
        const CurrencyInfo &info = currencyInfo(shown.value(i));
        m_chips.at(i)->show(info.symbol, info.code, info.code == m_currency);
        m_chips.at(i)->setEnabled(!locked);
    }
    // This chip is never drawn as chosen; the green tint is left to the chips that carry a
    // currency.
    m_otherChip->show(QStringLiteral("…"), tr2(QStringLiteral("Otra…"), QStringLiteral("Other…")), false);
    // With no further currency to offer, the sheet would open empty, so the chip is disabled then
    // as well as on a locked quote.
    m_otherChip->setEnabled(!locked && !budget_figures::moreCurrencies(shown).isEmpty());
    m_rateBox->setVisible(isForeign());
    // The home currency takes %1 and the quote's takes %2. For a quote in USD kept in a PEN book
    // the line reads "How many PEN one USD is worth", so a rate of 3.75 means that 1 USD is 3.75
    // PEN.
    m_rateLine->setText(tr2(QStringLiteral("Cuántos %1 vale 1 %2. Se usa al registrar en tu libro."),
                            QStringLiteral("How many %1 one %2 is worth. Used when recording it in your books."))
                            .arg(homeCurrency(), m_currency));
    // The field stays open while a lookup runs, so a rate can be typed meanwhile; a successful
    // answer then replaces it.
    m_rate->setEnabled(!locked);
    // The button is blocked during a lookup, which keeps repeated taps from starting it again.
    m_fetch->setEnabled(!locked && !m_fetchingRate);
    m_fetch->setBusy(m_fetchingRate);
    m_fetch->setCaption(tr2(QStringLiteral("Traer"), QStringLiteral("Fetch")));
    m_rateNoteLabel->setVisible(m_rateNote.has_value());
    m_rateNoteLabel->setText(m_rateNote.value_or(QString()));
}

void BudgetBuilderScreen::renderCustomer() {
    m_dateBox->setDay(m_date);
    // No event date is passed on as a null QDate, along with the words to show in its place.
    m_eventDateBox->setDay(m_eventDate.value_or(QDate()),
                           tr2(QStringLiteral("Elegir fecha"), QStringLiteral("Pick a date")));
    m_pickLocation->setEnabled(!m_busy);
    // A posted quote loses the button altogether, while a busy page, being a passing state, just
    // disables it.
    m_pickLocation->setVisible(!isPosted());
    m_customer->render(m_busy, m_loading);
}

// Marks what is missing or unusable and says whether the cards may be saved. A name made of spaces
// counts as missing, since the trimmed text is tested.
bool BudgetBuilderScreen::validateCustomer() {
    bool ok = true;
    if (m_name->trimmedText().isEmpty()) {
        m_name->setError(tr2(QStringLiteral("Ponle un nombre al presupuesto"), QStringLiteral("Name the quote")));
        ok = false;
    }
    // Called on its own line so that it runs even when the name has failed. Written as ok &&
    // m_customer->validate(), a missing name would skip it, and the phone and email errors would
    // show up only on a second try.
    const bool details = m_customer->validate();
    return ok && details;
}

void BudgetBuilderScreen::setMoreCustomerOpen(bool open) {
    m_customer->setMoreOpen(open);
    render();
}

// ---- Dates ----------------------------------------------------------------------------------

void BudgetBuilderScreen::pickDate() {
    // The picker answers later, when the screen may already be destroyed. QPointer turns null in
    // that case, and the callback tests it before touching any member.
    QPointer<BudgetBuilderScreen> self(this);
    DatePickerDialog::pick(this, m_date, pickerFirstDay(m_session.today()), pickerLastDay(m_session.today()), this,
                           [self](std::optional<QDate> day) {
                               // An empty answer means that no day was picked: the date stays as
                               // it was and the quote is not marked as changed.
                               if (!self || !day)
                                   return;
                               self->m_date = *day;
                               self->markDirty();
                           });
}

void BudgetBuilderScreen::pickEventDate() {
    QPointer<BudgetBuilderScreen> self(this);
    // With no event date yet, the picker opens on the quote's own date. That is just a starting
    // point: m_eventDate remains empty until a day is picked.
    DatePickerDialog::pick(this, m_eventDate.value_or(m_date), pickerFirstDay(m_session.today()),
                           pickerLastDay(m_session.today()), this, [self](std::optional<QDate> day) {
                               if (!self || !day)
                                   return;
                               self->m_eventDate = *day;
                               self->markDirty();
                           });
}

void BudgetBuilderScreen::clearEventDate() {
    m_eventDate.reset();
    markDirty();
}

// ---- Currency and rate ------------------------------------------------------------------------

void BudgetBuilderScreen::pickCurrency() {
    // The callback below keeps its own copy of this list, so the index it gets back refers to the
    // same order as the options offered, even if the shown currencies have changed by then.
    const QStringList more = budget_figures::moreCurrencies(shownCurrencies());
    QList<SheetOption> options;
    for (const QString &code : more) {
        const CurrencyInfo &info = currencyInfo(code);
        options.append({QString(), info.symbol + QStringLiteral("  ") + info.name, info.code,
                        QStringLiteral("currency_") + code, false, false});
    }
    QPointer<BudgetBuilderScreen> self(this);
    OptionsSheet::pick(m_otherChip, tr2(QStringLiteral("Elige una moneda"), QStringLiteral("Choose a currency")),
                       options, this, [self, more](int index) {
                           // An index outside the list, negative or too large, selects nothing.
                           if (self && index >= 0 && index < more.size())
                               self->setCurrency(more.at(index));
                       });
}

// Changes the quote's currency and keeps the rate in step: back to 1 for the home currency, looked
// up for a foreign one. Choosing the current currency again returns at once, so a rate typed by
// hand is not fetched over.
void BudgetBuilderScreen::setCurrency(const QString &code) {
    if (code == m_currency || isLocked())
        return;
    m_currency = code;
    // The note tells the source and date of the earlier currency's rate, so it cannot stay beside
    // the new one.
    m_rateNote.reset();
    if (!isForeign()) {
        m_rate->setText(QStringLiteral("1"));
        // A lookup for the currency just left must not write its rate here.
        m_rateCall.abandon();
        // The callback that would have cleared this flag belongs to the abandoned lookup, so it is
        // cleared here; otherwise the fetch button would stay busy the next time the rate box is
        // shown.
        m_fetchingRate = false;
    }
    // Runs after the currency, note and rate have been settled, and before fetchRate(), which
    // reads the new m_currency.
    markDirty();
    if (isForeign())
        fetchRate();
}

void BudgetBuilderScreen::fetchRate() {
    if (!isForeign())
        return;
    // Set before render(), so the button is drawn busy and disabled from the moment the lookup
    // begins.
    m_fetchingRate = true;
    render();
    // A copy of the code asked for. m_currency may change before the answer arrives, and the
    // callback compares the two.
    const QString asked = m_currency;
    QPointer<BudgetBuilderScreen> self(this);
    // One slot: starting a lookup drops the answer of the one before it.
    m_rateCall = m_api.quotes().fetchExchangeRate(
        asked, homeCurrency(), this, [self, asked](Result<std::optional<QuoteExchangeRate>> r) {
            if (!self)
                return;
            // An answer for a currency the quote has since left is not this quote's rate.
            if (asked != self->m_currency)
                return;
            // Reached just for an answer that still counts. One for a currency since left returns
            // earlier, so it cannot end the busy state of a newer lookup.
            self->m_fetchingRate = false;
            const QString failed = tr2(QStringLiteral("No se pudo consultar el tipo de cambio. Escríbelo a mano."),
                                       QStringLiteral("Could not look up the rate. Type it in."));
            if (!r.ok()) {
                // A failed lookup leaves the rate field and its note as they were, and the redraw
                // frees the button for another try.
                self->render();
                SnackBar::show(self, failed);
            } else if (const std::optional<QuoteExchangeRate> &rate = r.value(); rate) {
                // Written by code, so the field's textEdited connection does not report it; the
                // markDirty() below does.
                self->m_rate->setText(budget_figures::rateText(rate->rate));
                QStringList parts;
                for (const QString &part : {rate->source, rate->date.value_or(QString())})
                    if (!part.trimmed().isEmpty())
                        parts << part;
                // A source "Bank" with the date "2025-03-10" gives "Bank · 2025-03-10". If one of
                // them is blank, the other stands alone without the separator.
                self->m_rateNote = parts.join(QStringLiteral(" · "));
                self->markDirty();
            } else {
                // The lookup worked but found no rate. The note is dropped, the field keeps its
                // number, and the user gets the same message as for a failure.
                self->m_rateNote.reset();
                self->render();
                SnackBar::show(self, failed);
            }
            // Sent for a found rate, an empty answer and a failure alike, after the state has been
            // updated. Answers dropped by the early returns do not send it.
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

// Links the customer in the panel, and renames the quote if its name is empty or was made up by
// this code. With a prefix of "Quote – ", a customer "Bodega Norte" and a stamp of "10 Mar", the
// name becomes "Quote – Bodega Norte · 10 Mar".
void BudgetBuilderScreen::useCustomer(const Customer &c) {
    m_customer->use(c);
    const QString name = c.name.trimmed();
    const QString title = m_name->trimmedText();
    // A name the user wrote must survive picking a customer, and a customer without a name must
    // not leave a title with a gap in it.
    if (!name.isEmpty() && (title.isEmpty() || budget_figures::looksAutoNamed(title, autoPrefix())))
        m_name->setText(autoPrefix() + name + QStringLiteral(" · ") + titleStamp());
    // Needed even when the title stays, since the customer itself has changed.
    markDirty();
}

void BudgetBuilderScreen::unlinkCustomer() { m_customer->unlink(); }

void BudgetBuilderScreen::pickEventLocation() {
    // The fetch function captures the service and not the screen, so a search made from the sheet
    // does not reach through this. The reference is bound to the service object, not to this local
    // name, and so remains usable after the method returns.
    ApiService &api = m_api;
    LocationsFetch fetch = [&api](const QString &query, QObject *context,
                                  std::function<void(const std::optional<QStringList> &)> done) {
        api.quotes().fetchBudgetLocations(query, context, [done](Result<QStringList> r) {
            // A failed request becomes an empty optional, which the sheet can tell apart from a
            // successful search that matched no place, an empty list.
            done(r.ok() ? std::optional<QStringList>(r.value()) : std::nullopt);
        });
    };
    QPointer<BudgetBuilderScreen> self(this);
    LocationPickerSheet::pick(this, fetch, this, [self](std::optional<QString> place) {
        if (!self || !place)
            return;
        // The chosen place replaces whatever was typed, and as setText() is not an edit by the
        // user, the change is reported on the next line.
        self->m_eventLocation->setText(*place);
        self->markDirty();
    });
}
