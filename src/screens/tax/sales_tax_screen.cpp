/*
 * Lets a book turn sales tax on or off, choose its counter's state, store the shop's address and
 * keep one list of rates by state. Load copies the server's settings into m_settings and the
 * editable members, and render draws from those. Changes go the other way: a control or dialog
 * sends its values, and a successful save marks the page changed and loads again, so the list
 * shows what is stored. Looking up a rate takes two requests in order, first the address, then the
 * rate. Callbacks hold a QPointer, since the page may be gone when an answer comes.
 */
#include "screens/tax/sales_tax_screen.h"

#include "api/api_service.h"
#include "api/books_api.h"
#include "api/error_text.h"
#include "api/session.h"
#include "api/tax_api.h"
#include "l10n/locale_controller.h"
#include "screens/tax/sales_tax_rate_dialog.h"
#include "screens/tax/sales_tax_report_screen.h"
#include "screens/tax/state_picker_sheet.h"
#include "ui/clear_layout.h"
#include "ui/confirm_dialog.h"
#include "ui/elided_text.h"
#include "ui/keep_room.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/spinner.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

constexpr int kSalesTaxSpinnerSize = 32;
// How long the lookup's answer stays on view, in milliseconds: the ZIP-only one carries an extra
// warning to read, so it gets twice the time.
constexpr int kSalesTaxExactMs = 4000;
constexpr int kSalesTaxZipOnlyMs = 8000;
constexpr int kSalesTaxHomeWidth = 110;

// The cast is unchecked, so it holds only for a widget whose layout is a QVBoxLayout. The callers
// here pass m_list, which the constructor gives one before it calls their setups.
QVBoxLayout *salesTaxColumn(QWidget *w) { return static_cast<QVBoxLayout *>(w->layout()); }

} // namespace

QString SalesTaxScreen::rateText(double rate) {
    QString text = QString::number(rate, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<double> SalesTaxScreen::typedRate(const QString &text) {
    static const QRegularExpression decimal(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

// The order matters: the states go into the body before the list, the list gets its column before
// the setups add to it, and each widget exists before the language callback and the first load can
// reach it.
SalesTaxScreen::SalesTaxScreen(ApiService &api, Session &session, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("salesTaxScreen"));
    body()->setSpacing(Metrics::kSectionGap);
    IconButton *report = appBar()->addAction(QStringLiteral("assessment"), QString(), QStringLiteral("salesTaxReport"));
    connect(report, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->push(new SalesTaxReportScreen(m_api), this);
    });
    setupStates();
    m_list = new QWidget(this);
    auto *column = new QVBoxLayout(m_list);
    // Bottom space for the add button, which floats over the page, so the last rate can be
    // scrolled clear of it.
    column->setContentsMargins(0, 0, 0, Metrics::kFabRoom);
    column->setSpacing(Metrics::kSectionGap);
    body()->addWidget(m_list);
    // Each setup appends to the same column, so the order of these calls is the order on screen.
    setupIntro();
    setupActivity();
    setupAddress();
    setupRates();
    // A child of the page and in no layout: placeAdd sets its size and position by hand.
    m_add = new Button(QString(), Button::Kind::Primary, this);
    m_add->setObjectName(QStringLiteral("salesTaxAdd"));
    m_add->setIconName(QStringLiteral("add"));
    m_add->setCompact(true);
    m_add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Called without a rate, editRate asks for a state first.
    connect(m_add, &QAbstractButton::clicked, this, [this] { editRate(); });
    addRefreshKeys(this, [this] { load(); });
    onLanguageChange(this, [this, report] {
        report->setToolTip(tr2("Reporte de sales tax", "Sales tax report"));
        // Copied from the tooltip just set, so both change language together.
        report->setAccessibleName(report->toolTip());
        retranslate();
        // The rate rows, their counter mark and their delete tooltip get their words while being
        // built, so a new language needs them drawn again.
        render();
    });
    load();
}

// The spinner and the error text stand in the body before the list with equal top space; render
// shows one of the three at a time.
void SalesTaxScreen::setupStates() {
    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    spin->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    spin->addWidget(new Spinner(kSalesTaxSpinnerSize, ColorRole::Primary, m_spinnerBox), 0, Qt::AlignCenter);
    body()->addWidget(m_spinnerBox);
    m_errorText = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, this);
    m_errorText->setObjectName(QStringLiteral("salesTaxError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    body()->addWidget(m_errorText);
}

void SalesTaxScreen::setupIntro() {
    m_intro = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_list);
    m_intro->setWordWrap(true);
    salesTaxColumn(m_list)->addWidget(m_intro);
}

// Builds the tax switch and, below it, the choice of the counter's state. Both write their member
// first and then call saveActivity, which sends the two together.
void SalesTaxScreen::setupActivity() {
    auto *card = new Card(m_list);
    card->body()->setSpacing(Metrics::kSpace12);
    m_collectRow = new LabelledRow(QString(), card);
    m_collectRow->setObjectName(QStringLiteral("salesTaxCollect"));
    m_collectRow->addSwitch();
    // Qt emits clicked for a press but not for setChecked, so renderActivity can set the switch
    // without starting a save.
    connect(m_collectRow, &QAbstractButton::clicked, this, [this](bool on) {
        m_collecting = on;
        saveActivity();
    });
    card->body()->addWidget(m_collectRow);
    // The divider and the state row share one box, so hiding it removes both.
    m_homeBox = new QWidget(card);
    auto *home = new QVBoxLayout(m_homeBox);
    home->setContentsMargins(0, 0, 0, 0);
    home->setSpacing(Metrics::kSpace12);
    home->addWidget(new DividerLine(Qt::Horizontal, 0, m_homeBox));
    m_homeRow = new LabelledRow(QString(), m_homeBox);
    m_homePicker = new QComboBox(m_homeRow);
    m_homePicker->setObjectName(QStringLiteral("salesTaxHomeState"));
    m_homePicker->setMinimumWidth(kSalesTaxHomeWidth);
    // Activated comes only from a person's choice. A signal such as currentIndexChanged would also
    // fire while renderActivity refills the list, and each redraw would then save.
    connect(m_homePicker, &QComboBox::activated, this, [this](int index) {
        // The entries are the states themselves, untranslated, so the text can be stored as it is.
        m_homeState = m_homePicker->itemText(index);
        saveActivity();
    });
    m_homeRow->setTrailing(m_homePicker);
    home->addWidget(m_homeRow);
    card->body()->addWidget(m_homeBox);
    salesTaxColumn(m_list)->addWidget(card);
}

// Builds the address fields and the lookup button. Editing a field sends nothing by itself; the
// text is read by addressChanges when a lookup or a change of activity is saved.
void SalesTaxScreen::setupAddress() {
    auto *card = new Card(m_list);
    m_addressCard = card;
    card->body()->setSpacing(Metrics::kSpace10);
    m_addressTitle = new TextLabel(QString(), TextStyle::TitleMedium, ColorRole::Text, card);
    m_addressLine = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, card);
    m_addressLine->setWordWrap(true);
    card->body()->addWidget(m_addressTitle);
    card->body()->addWidget(m_addressLine);
    m_street = new TextField(QString(), card);
    m_street->setName(QStringLiteral("salesTaxStreet"));
    card->body()->addWidget(m_street);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace12);
    m_city = new TextField(QString(), card);
    m_city->setName(QStringLiteral("salesTaxCity"));
    m_zip = new TextField(QStringLiteral("ZIP"), card);
    m_zip->setName(QStringLiteral("salesTaxZip"));
    // A hint for on-screen keyboards to offer digits; it does not filter what is typed.
    m_zip->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    row->addWidget(m_city, 3);
    row->addWidget(m_zip, 2);
    card->body()->addLayout(row);
    m_lookupButton = new Button(QString(), Button::Kind::Outline, card);
    m_lookupButton->setObjectName(QStringLiteral("salesTaxLookup"));
    m_lookupButton->setIconName(QStringLiteral("my_location"));
    connect(m_lookupButton, &QAbstractButton::clicked, this, &SalesTaxScreen::lookup);
    card->body()->addWidget(m_lookupButton);
    m_lookupNote = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, card);
    m_lookupNote->setWordWrap(true);
    card->body()->addWidget(m_lookupNote);
    salesTaxColumn(m_list)->addWidget(card);
}

// Places the rate rows in a layout of their own between the heading and the empty message, so
// renderRates can clear them alone.
void SalesTaxScreen::setupRates() {
    m_ratesHeading = new TextLabel(QString(), TextStyle::Overline, ColorRole::Muted, m_list);
    salesTaxColumn(m_list)->addWidget(m_ratesHeading);
    m_rates = new QVBoxLayout;
    m_rates->setSpacing(Metrics::kSpace10);
    salesTaxColumn(m_list)->addLayout(m_rates);
    m_noRates = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, m_list);
    m_noRates->setObjectName(QStringLiteral("salesTaxNoRates"));
    m_noRates->setAlignment(Qt::AlignCenter);
    salesTaxColumn(m_list)->addWidget(m_noRates);
}

void SalesTaxScreen::retranslate() {
    appBar()->setTitle(QStringLiteral("Sales tax"));
    m_intro->setText(tr2(
        "La app no sabe tu tasa y no la inventa: al estado se le suman condado y ciudad, así que la misma tienda paga "
        "6.5% en una dirección y 10.25% dos millas más allá. Pon la tasa que cobras en cada estado; te proponemos la "
        "tasa base del estado como punto de partida.",
        "The app does not know your rate and will not invent one: counties and cities add to the state's, so the same "
        "shop pays 6.5% at one address and 10.25% two miles away. Enter what you charge in each state; we offer the "
        "state's own base rate as a starting point."));
    m_collectRow->setTitle(tr2("Cobrar sales tax", "Charge sales tax"));
    m_collectRow->setCaption(tr2("Apagado, ninguna venta lleva impuesto — que no es lo mismo que llevarlo en cero.",
                                 "Off, no sale carries tax — which is not the same as carrying zero."));
    m_homeRow->setTitle(tr2("Estado del mostrador", "Counter's state"));
    m_homeRow->setCaption(tr2("El que se usa cuando la venta no dice otro.", "Used when a sale does not name another."));
    m_addressTitle->setText(tr2("Dirección de la tienda", "Shop address"));
    m_addressLine->setText(
        tr2("La tasa la decide la dirección hasta la calle: dos cajas a una milla pueden deber distinto.",
            "A rate is decided by the address down to the street: two counters a mile apart can owe "
            "different money."));
    m_street->setLabel(tr2("Calle y número", "Street"));
    m_city->setLabel(tr2("Ciudad", "City"));
    m_lookupButton->setCaption(tr2("Leer la tasa de mi dirección", "Read the rate from my address"));
    m_lookupNote->setText(
        tr2("Se consulta al guardar, no en cada venta: la caja tiene que seguir funcionando sin señal.",
            "Looked up when you save, not on every sale: the till has to keep working with no signal."));
    m_ratesHeading->setText(tr2("TASAS POR ESTADO", "RATES BY STATE"));
    m_noRates->setText(tr2("Aún no has agregado ningún estado.", "No states added yet."));
    m_add->setCaption(tr2("Agregar estado", "Add a state"));
    // A new caption changes the button's width, so it is measured and placed again.
    placeAdd();
}

void SalesTaxScreen::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    // No layout moves the button, so each resize has to bring it back to the corner.
    placeAdd();
}

// Sizes the button to its caption, with kFabHeight as the least height, and sets it kSpace16 from
// the right and bottom edges. On a page 400 wide, a button 140 wide starts at 260 less that gap.
// Raising it keeps it above the list it overlaps.
void SalesTaxScreen::placeAdd() {
    const QSize size = m_add->sizeHint().expandedTo(QSize(0, Metrics::kFabHeight));
    m_add->setFixedSize(size);
    m_add->move(width() - size.width() - Metrics::kSpace16, height() - size.height() - Metrics::kSpace16);
    m_add->raise();
}

// ---- Loading and saving ---------------------------------------------------------------

void SalesTaxScreen::load() {
    // Does not turn the loading flag on, so a reload leaves the rates on view until the answer
    // comes. A failure keeps the older m_settings but sets m_error, and render then hides the list
    // and the add button until a load succeeds.
    QPointer<SalesTaxScreen> self(this);
    m_loadCall = m_api.tax().fetchSalesTaxSettings(this, [self](Result<SalesTaxSettings> r) {
        if (!self)
            return;
        self->m_loading = false;
        if (r.ok()) {
            const SalesTaxSettings &s = r.value();
            self->m_settings = s;
            self->m_collecting = s.collecting;
            self->m_homeState = s.homeState;
            // What is stored replaces what was typed and not saved.
            self->m_street->setText(s.street.value_or(QString()));
            self->m_city->setText(s.city.value_or(QString()));
            self->m_zip->setText(s.postalCode.value_or(QString()));
            self->m_error.reset();
        } else {
            self->m_error = errorText(r.error());
        }
        self->render();
        // Sent after the drawing, and for failed loads as well.
        emit self->loaded();
    });
}

// Collects the counter's state and the address as typed, trimmed. It leaves collectsSalesTax
// alone, so a lookup does not send the switch; saveActivity adds it to its own copy.
IssueToTrackChanges SalesTaxScreen::addressChanges() const {
    IssueToTrackChanges changes;
    changes.country = QStringLiteral("US");
    changes.salesTaxState = m_homeState;
    changes.salesTaxStreet = m_street->trimmedText();
    changes.salesTaxCity = m_city->trimmedText();
    changes.salesTaxPostalCode = m_zip->trimmedText();
    return changes;
}

// Sends the switch and the counter's state along with the address fields. The address goes too
// because the reload after a success overwrites those fields, and text typed but not sent would be
// lost.
void SalesTaxScreen::saveActivity() {
    IssueToTrackChanges changes = addressChanges();
    changes.collectsSalesTax = m_collecting;
    // Drawn at once to disable the switch and the picker, so a second change cannot start while
    // this one is under way.
    m_saving = true;
    render();
    QPointer<SalesTaxScreen> self(this);
    m_activityCall = m_api.books().updateIssueToTrack(changes, this, [self](Result<void> r) {
        if (!self)
            return;
        self->m_saving = false;
        if (r.ok()) {
            // Marked only after the server has accepted the change.
            Navigator::markChanged(self);
            self->load();
        } else {
            SnackBar::show(self, errorText(r.error()));
        }
        // Gives the controls back after either outcome, without waiting for the reload's answer.
        self->render();
    });
}

// The address is stored on the book first: the server reads the rate from what it holds.
void SalesTaxScreen::lookup() {
    // Stays set through both requests, so the button is busy until the rate has been read or one
    // of the two has failed.
    m_lookingUp = true;
    render();
    QPointer<SalesTaxScreen> self(this);
    // The shared way out for both requests. The callbacks keep copies of it, since they run after
    // lookup has returned.
    auto fail = [self](const CallError &error) {
        if (!self)
            return;
        self->m_lookingUp = false;
        SnackBar::show(self, errorText(error));
        self->render();
    };
    m_lookupCall = m_api.books().updateIssueToTrack(addressChanges(), this, [self, fail](Result<void> saved) {
        if (!self)
            return;
        if (!saved.ok())
            return fail(saved.error());
        // The address is stored by now, so the page counts as changed even if reading the rate
        // fails.
        Navigator::markChanged(self);
        self->m_lookupCall = self->m_api.tax().lookupSalesTaxRate(self, [self, fail](Result<SalesTaxLookupResult> found) {
            if (!self)
                return;
            if (!found.ok())
                return fail(found.error());
            // The rate is only shown, not put into a field or saved from here. For TX at 8.25 the
            // message begins "TX: 8.25% at your address" and ends with the source.
            const SalesTaxLookupResult &r = found.value();
            QString text = r.state + QStringLiteral(": ") + rateText(r.rate) +
                           tr2("% según tu dirección", "% at your address") + QStringLiteral(" · ") + r.source;
            if (!r.exact)
                text += QLatin1Char('\n') + tr2("Solo coincidió el ZIP, no la calle. Revisa la tasa: una ciudad "
                                                "puede tener dos.",
                                                "Only the ZIP matched, not the street. Check the rate — a city can "
                                                "span two.");
            SnackBar::show(self, text, r.exact ? kSalesTaxExactMs : kSalesTaxZipOnlyMs);
            self->m_lookingUp = false;
            // Starts the reload; the render after it frees the button at once.
            self->load();
            self->render();
        });
    });
}

// ---- Rates --------------------------------------------------------------------------------

QStringList SalesTaxScreen::addableStates() const {
    if (!m_settings)
        return {};
    QStringList used;
    for (const SalesTaxRate &r : m_settings->items)
        used << r.state;
    QStringList states;
    for (auto it = m_settings->baseRates.cbegin(); it != m_settings->baseRates.cend(); ++it)
        if (!used.contains(it.key()))
            states << it.key();
    states.sort();
    return states;
}

// Opens the rate dialog, at once for a rate that exists, or after a state is picked for a new one.
// Leaving the picker without a state ends it there. The check for settings also covers askRate,
// which reads them unchecked: load replaces them but does not clear them.
void SalesTaxScreen::editRate(const std::optional<SalesTaxRate> &existing) {
    if (!m_settings)
        return;
    if (existing)
        return askRate(existing->state, existing);
    QPointer<SalesTaxScreen> self(this);
    StatePickerSheet::pick(this, addableStates(), m_settings->baseRates, this, [self](std::optional<QString> state) {
        if (self && state)
            self->askRate(*state, std::nullopt);
    });
}

void SalesTaxScreen::askRate(const QString &state, const std::optional<SalesTaxRate> &existing) {
    // A reference into m_settings, which a reload may replace, so it is used only before the
    // dialog's answer and is not captured.
    const QMap<QString, double> &base = m_settings->baseRates;
    // A saved rate wins over the base rate. With a base of 6.25, a new state opens at "6.25" and
    // one saved at 8.25 opens at "8.25"; a state with neither opens at "0.0".
    const double prefill = existing ? existing->rate : base.value(state, 0);
    const QString note = existing ? existing->note.value_or(QString()) : QString();
    // Kept apart from the prefill so that a state without a base rate gives no reminder, while a
    // base rate of 0 still counts as one.
    const std::optional<double> own = base.contains(state) ? std::optional<double>(base.value(state)) : std::nullopt;
    QPointer<SalesTaxScreen> self(this);
    SalesTaxRateDialog::ask(this, state, rateText(prefill), note, own, this,
                            [self, state](std::optional<TypedRate> typed) {
                                if (!self || !typed)
                                    return;
                                // A rate that reads as no number closes the dialog and saves nothing.
                                if (const std::optional<double> rate = typedRate(typed->rate))
                                    self->saveRate(state, *rate, typed->note.trimmed());
                            });
}

// No busy state: each save runs to its end on its own and ends in a reload.
void SalesTaxScreen::saveRate(const QString &state, double rate, const QString &note) {
    // The counter's state comes with the first rate, as its answer arrives:
    // its room is made now, as the rate's dialog closes, so the address
    // fields under the pointer stay put when the row shows. A book with no
    // rate yet shows no empty room for it.
    if (m_settings->items.isEmpty())
        keepRoomWhenHidden(m_homeBox);
    QPointer<SalesTaxScreen> self(this);
    // askRate has trimmed the note, so one made of spaces is empty here and goes as no note
    // instead of an empty string.
    m_api.tax().saveSalesTaxRate(state, rate, note.isEmpty() ? std::nullopt : std::optional<QString>(note), this,
                                 [self, state](Result<SalesTaxRate> saved) {
                                     if (!self)
                                         return;
                                     if (!saved.ok())
                                         return SnackBar::show(self, errorText(saved.error()));
                                     // The rate is stored at this point, whatever becomes of the
                                     // request for the counter's state.
                                     Navigator::markChanged(self);
                                     // Looked at when the answer arrives, not when the save began,
                                     // so a counter's state set in between is kept.
                                     if (self->m_homeState)
                                         return self->load();
                                     // The first rate saved with no counter's state makes its state the counter's.
                                     self->m_homeState = state;
                                     // Shows the new counter's state before the server has
                                     // confirmed it; the load that follows a success brings the
                                     // stored one.
                                     self->render();
                                     // Only the country and the state are filled in, so a
                                     // half-typed address is not sent with a rate.
                                     IssueToTrackChanges changes;
                                     changes.country = QStringLiteral("US");
                                     changes.salesTaxState = state;
                                     self->m_api.books().updateIssueToTrack(changes, self, [self](Result<void> r) {
                                         if (!self)
                                             return;
                                         if (r.ok())
                                             self->load();
                                         else
                                             SnackBar::show(self, errorText(r.error()));
                                     });
                                 });
}

// Asks before deleting the rate, and changes nothing on a refusal. The row disappears through the
// reload, so a failed deletion leaves the list as it was.
void SalesTaxScreen::remove(const SalesTaxRate &rate) {
    ConfirmOptions question;
    question.title = tr2("¿Dejar de cobrar en %1?", "Stop collecting in %1?").arg(rate.state);
    question.message = tr2("Las ventas ya registradas conservan el impuesto que cobraron: se cobró, y se sigue debiendo.",
                           "Sales already written keep the tax they charged: it was charged, and it is still owed.");
    question.confirmText = tr2("Eliminar", "Delete");
    question.destructive = true;
    QPointer<SalesTaxScreen> self(this);
    // Copied because the answer comes after this method has returned, when the row that owns the
    // rate may already have been rebuilt.
    const QString state = rate.state;
    ConfirmDialog::ask(this, question, this, [self, state](bool yes) {
        if (!self || !yes)
            return;
        self->m_api.tax().deleteSalesTaxRate(state, self, [self](Result<void> r) {
            if (!self)
                return;
            if (!r.ok())
                return SnackBar::show(self, errorText(r.error()));
            Navigator::markChanged(self);
            self->load();
        });
    });
}

// ---- Drawing ----------------------------------------------------------------------------

void SalesTaxScreen::render() {
    m_spinnerBox->setVisible(m_loading);
    m_errorText->setVisible(!m_loading && m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_list->setVisible(!m_loading && !m_error && m_settings);
    // The button is outside the list, so hiding the list does not hide it and it needs its own
    // condition: settings to pick states from, and no error on view.
    m_add->setVisible(m_settings.has_value() && !m_error);
    if (!m_settings)
        return;
    renderActivity();
    // The address card serves the lookup alone, so it shows only if lookups are available or some
    // states are listed as free.
    m_addressCard->setVisible(m_settings->lookupAvailable || !m_settings->lookupFreeStates.isEmpty());
    m_lookupButton->setBusy(m_lookingUp);
    m_lookupButton->setEnabled(!m_lookingUp);
    renderRates();
    // Run last, so the button is measured and raised after everything else has been drawn.
    placeAdd();
}

// Brings the switch and the picker in line with the members. The picker offers only states that
// have a rate, so its box is hidden while there are none.
void SalesTaxScreen::renderActivity() {
    m_collectRow->setChecked(m_collecting);
    m_collectRow->setEnabled(!m_saving);
    m_homeBox->setVisible(!m_settings->items.isEmpty());
    QStringList states;
    for (const SalesTaxRate &r : m_settings->items)
        states << r.state;
    m_homePicker->clear();
    // Filling an empty combo box makes Qt select the first entry, so the index has to be set after
    // this. With CA and TX listed, a counter's state of TX selects index 1 and WA, not found,
    // gives -1.
    m_homePicker->addItems(states);
    // A counter's state without a rate among these shows no choice.
    m_homePicker->setCurrentIndex(m_homeState ? int(states.indexOf(*m_homeState)) : -1);
    m_homePicker->setEnabled(!m_saving);
}

void SalesTaxScreen::renderRates() {
    // The rows are made anew on each render, so a rate deleted or changed on the server leaves no
    // old row behind.
    clearLayout(m_rates);
    for (const SalesTaxRate &rate : m_settings->items)
        m_rates->addWidget(rateRow(rate));
    m_noRates->setVisible(m_settings->items.isEmpty());
}

// Builds one row: state, rate and counter mark above an optional note, with the delete button at
// the right. The click handlers capture the rate by value, because load can replace the settings
// the reference points into while the row still exists.
QWidget *SalesTaxScreen::rateRow(const SalesTaxRate &rate) {
    auto *card = new ClickCard(m_list, [this, rate] { editRate(rate); });
    card->setObjectName(QStringLiteral("salesTaxRate_") + rate.state);
    auto *line = new QHBoxLayout;
    line->setSpacing(Metrics::kSpace10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *title = new QHBoxLayout;
    title->setSpacing(Metrics::kSpace8);
    title->addWidget(new TextLabel(rate.state, TextStyle::TitleMedium, ColorRole::Text, card));
    auto *value = new TextLabel(rateText(rate.rate) + QStringLiteral("%"), TextStyle::Body, ColorRole::Text, card);
    value->setObjectName(QStringLiteral("salesTaxRateValue"));
    title->addWidget(value);
    // An unset counter's state equals no string, so then no row gets the mark.
    if (m_homeState == rate.state) {
        auto *pill = new StatusPill(tr2("Mostrador", "Counter"), ColorRole::Primary, card);
        pill->setObjectName(QStringLiteral("salesTaxCounterPill"));
        title->addWidget(pill);
    }
    // Takes up the spare width, so state, rate and mark stay together at the left.
    title->addStretch(1);
    texts->addLayout(title);
    // A missing note and an empty one both leave the line out.
    if (rate.note && !rate.note->isEmpty())
        texts->addWidget(new ElidedText(*rate.note, TextStyle::Small, ColorRole::Muted, card));
    line->addLayout(texts, 1);
    auto *remove = new IconButton(QStringLiteral("delete_outline"), tr2("Eliminar", "Delete"), card);
    remove->setObjectName(QStringLiteral("salesTaxRemove"));
    remove->setRole(ColorRole::Muted);
    // Written with this-> because the local button of the same name hides the method.
    connect(remove, &QAbstractButton::clicked, this, [this, rate] { this->remove(rate); });
    line->addWidget(remove);
    card->body()->addLayout(line);
    return card;
}
