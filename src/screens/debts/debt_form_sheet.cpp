/*
 * Collects one new debt in a sheet and sends it to the debts API as a NewDebt. Direction,
 * currency, dates, plan and contact link live in members; their setters store the value and call
 * render() or renderPlan(), which write the state back to the controls. Typed texts have no member
 * of their own: preview() and request() read them from the fields. A contact, a date or an AI
 * draft arrives later through a callback, which first checks that the form still exists. Saving
 * runs validate(), request(), an idempotency key and createDebt() in that order; success closes
 * the sheet with true, failure unlocks it with the entries in place.
 */
#include "screens/debts/debt_form_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/sales_api.h"
#include "api/session.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/debts/suggest_field.h"
#include "shell/ai_draft_sheet.h"
#include "shell/customer_editor.h"
#include "shell/customer_picker_sheet.h"
#include "ui/date_picker_dialog.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/keep_room.h"
#include "ui/kit/button.h"
#include "ui/kit/chip_bar.h"
#include "ui/kit/field_button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/natural_scroll_area.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/natural_height.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/toast.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both limits count calendar years from the year of today, and the pickers use 1 January of the
// year they reach.
constexpr int kDebtFormYearsBack = 5;
constexpr int kDebtFormYearsAhead = 5;
constexpr double kDebtFormHeight = 0.92;

// A function rather than a constant, so that tr2() runs again at each use and the text can follow
// a change of language.
QString requiredText() { return tr2("Obligatorio", "Required"); }

// The order is shared with the segments of m_frequencyControl and their labels in retranslate():
// an index is turned into a frequency when clicked and back into an index in renderPlan(). Change
// all of them together.
const QStringList kDebtFrequencies{QStringLiteral("daily"), QStringLiteral("weekly"), QStringLiteral("monthly")};

// Works on its own copy of the list. Duplicates are exact matches, so "Ana" and "ana" both stay.
QStringList sortedUnique(QStringList texts) {
    texts.removeDuplicates();
    // Plain code-unit order, as the suggestions are meant: capitals first, accents after z.
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return a < b; });
    return texts;
}

// Two fields side by side, each half the width.
QWidget *debtFormPair(QWidget *left, QWidget *right, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace12);
    line->addWidget(left, 1);
    line->addWidget(right, 1);
    return row;
}

} // namespace

void DebtFormSheet::show(ApiService &api, Session &session, QWidget *from, const QList<Debt> &debts, QObject *context,
                         std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    // Without a navigator no form is built and done is never called, so a caller must not count on
    // hearing back.
    if (!navigator)
        return;
    SheetOptions options;
    options.maxHeightFraction = kDebtFormHeight;
    // The form brings its own scroll area, which keeps the title and Save in view.
    options.scrollable = false;
    navigator->showSheet(
        new DebtFormSheet(api, session, debts), context,
        [done = std::move(done)](const QVariant &result) {
            // An invalid QVariant converts to false, so a close that carries no result is heard as
            // "nothing changed".
            if (done)
                done(result.toBool());
        },
        options);
}

// Reads a percentage typed with a comma or a dot: "2,5" gives 2.5. Blank or unreadable text gives
// 0, as does "1.234,5", which turns into "1.234.5". The finite check turns "inf" and "nan" into 0
// too, so neither can reach the plan's sums. A negative number is returned as it is.
double DebtFormSheet::number(const QString &text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Merges the names on file with those written in earlier debts. Blank names are dropped, but the
// others keep their exact spelling and spaces, because linkPicked() finds the contact by comparing
// the whole name.
QStringList DebtFormSheet::pastNames(const QList<Customer> &contacts, const QList<Debt> &debts) {
    QStringList names;
    for (const Customer &c : contacts)
        names << c.name;
    for (const Debt &d : debts)
        names << d.partyName;
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &n) { return n.trimmed().isEmpty(); }),
                names.end());
    return sortedUnique(names);
}

// Concepts are trimmed before duplicates are removed, so "rent" and "rent " give one suggestion. A
// debt without a description adds none.
QStringList DebtFormSheet::pastConcepts(const QList<Debt> &debts) {
    QStringList concepts;
    for (const Debt &d : debts) {
        const QString c = d.description.value_or(QString()).trimmed();
        if (!c.isEmpty())
            concepts << c;
    }
    return sortedUnique(concepts);
}

// The lent day starts as today and the currency as the book's own. bookCurrency() reads m_session,
// so m_session has to be initialised before m_currency, which depends on the order the members are
// declared in.
DebtFormSheet::DebtFormSheet(ApiService &api, Session &session, const QList<Debt> &debts, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_debts(debts), m_issued(session.today()),
      m_currency(bookCurrency()) {
    setObjectName(QStringLiteral("debtForm"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, Metrics::kSpace16);
    m_column->setSpacing(Metrics::kSpace12);
    // The order of these calls is the order on screen. setupTitle() has to come before the field
    // steps because it creates the m_formLayout they add to; setupSave() adds to m_column instead,
    // which puts the button below the scrolling part.
    setupTitle();
    setupAssistant();
    setupParty();
    setupAmount();
    setupDates();
    setupPlan();
    setupCash();
    setupSave();
    // The widgets are built with empty texts. retranslate() fills in the ones that depend on the
    // language alone, render() the ones that also depend on the state, such as the titles of the
    // plan and cash switches, so a change of language needs both.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    loadContacts();
    Navigator::guardLeave(this,
                          [] { return LeaveQuestion::forNew(tr2("¿Descartar esta deuda?", "Discard this debt?")); });
    m_name->field()->edit()->setFocus();
}

// Adds up the three rows of m_column, title, fields and Save, with the two gaps between them. The
// fields count at their full natural height rather than at the scroll area's current one, so the
// sheet can grow until nothing needs scrolling. A new row in m_column must be added here too.
int DebtFormSheet::heightForWidth(int width) const {
    const QMargins m = m_column->contentsMargins();
    return m.top() + m.bottom() + m_title->heightForWidth(width) + naturalHeight(m_form, width) +
           m_save->sizeHint().height() + 2 * m_column->spacing();
}

QString DebtFormSheet::bookCurrency() const { return m_session.currencyCode(); }

void DebtFormSheet::setupTitle() {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, 0);
    m_title = new TextLabel(QString(), TextStyle::Title, ColorRole::Text, this);
    m_title->setObjectName(QStringLiteral("debtFormTitle"));
    row->addWidget(m_title, 1);
    auto *close = new IconButton(QStringLiteral("close"), QString(), this);
    close->setObjectName(QStringLiteral("debtFormClose"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->leave(this);
    });
    row->addWidget(close);
    m_column->addLayout(row);

    // The form scrolls between its title and Save, which stay in view.
    // As tall as the fields at its width: the sheet fits them and scrolls only on a short window.
    m_scroll = new NaturalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("debtFormScroll"));
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("debtFormFields"));
    m_formLayout = new QVBoxLayout(m_form);
    m_formLayout->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace8);
    m_formLayout->setSpacing(Metrics::kSectionGap);
    m_formLayout->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_form);
    // Has to come after setWidget(): QScrollArea turns on the background fill of the widget it is
    // given.
    m_form->setAutoFillBackground(false);
    // The stretch gives spare height to the fields, so the title and Save keep their own.
    m_column->addWidget(m_scroll, 1);
}

void DebtFormSheet::setupAssistant() {
    m_assistant = new LabelledRow(QString(), this);
    m_assistant->setObjectName(QStringLiteral("debtAssistant"));
    m_assistant->setIcon(QStringLiteral("auto_awesome"), ColorRole::Primary, true);
    m_assistant->setFramed(true);
    m_assistant->setClickable(true);
    connect(m_assistant, &QAbstractButton::clicked, this, &DebtFormSheet::draft);
    m_formLayout->addWidget(m_assistant);

    m_directionControl = new SegmentedControl({QString(), QString()}, this);
    m_directionControl->setObjectName(QStringLiteral("debtDirection"));
    m_directionControl->setSegmentNames({QStringLiteral("debtReceivable"), QStringLiteral("debtPayable")});
    // Segment 0 is receivable and segment 1 payable; render() maps the direction back with the
    // same numbers.
    connect(m_directionControl, &SegmentedControl::currentChanged, this,
            [this](int index) { setDirection(index == 1 ? QStringLiteral("payable") : QStringLiteral("receivable")); });
    m_formLayout->addWidget(m_directionControl);
}

void DebtFormSheet::setupParty() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    m_name = new SuggestField(QString(), this);
    m_name->setName(QStringLiteral("debtName"));
    connect(m_name, &SuggestField::typed, this, [this] {
        // A name typed by hand is nobody on file.
        m_contactId.reset();
        m_name->field()->setError(QString());
        render();
    });
    connect(m_name, &SuggestField::picked, this, &DebtFormSheet::linkPicked);
    row->addWidget(m_name, 1);
    m_pickContact = new IconButton(QStringLiteral("contacts"), QString(), this);
    m_pickContact->setObjectName(QStringLiteral("debtPickContact"));
    m_pickContact->setCircle(true);
    m_pickContact->setDiameter(Metrics::kControlHeight);
    connect(m_pickContact, &QAbstractButton::clicked, this, &DebtFormSheet::pickContact);
    // The line under the name's box keeps its room for "Required": the
    // button stands beside the box, not beside that room.
    row->addLayout(TextField::besideBox(m_pickContact));
    m_formLayout->addLayout(row);

    m_linkedLine = new QWidget(this);
    m_linkedLine->setObjectName(QStringLiteral("debtLinked"));
    auto *linked = new QHBoxLayout(m_linkedLine);
    linked->setContentsMargins(0, 0, 0, 0);
    linked->setSpacing(Metrics::kSpace6);
    linked->addWidget(new IconView(QStringLiteral("link"), Metrics::kIconSmall, ColorRole::Income, m_linkedLine));
    m_linkedText = new TextLabel(QString(), TextStyle::Label, ColorRole::Income, m_linkedLine);
    linked->addWidget(m_linkedText);
    m_editContact = new Button(QString(), Button::Kind::Link, m_linkedLine);
    m_editContact->setObjectName(QStringLiteral("debtEditContact"));
    connect(m_editContact, &QPushButton::clicked, this, &DebtFormSheet::editLinkedContact);
    linked->addWidget(m_editContact);
    linked->addStretch(1);
    // A pick links as the user moves on to the amount: the line keeps its
    // room whether a contact is linked or not.
    keepRoomWhenHidden(m_linkedLine);
    m_formLayout->addWidget(m_linkedLine);
}

void DebtFormSheet::setupAmount() {
    m_amount = new TextField(QString(), this);
    m_amount->setName(QStringLiteral("debtAmount"));
    m_amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The amount changes nothing outside the plan preview, so typing redraws only that part. The
    // error goes at the first change and comes back only when Save checks again.
    connect(m_amount, &TextField::textChanged, this, [this] {
        m_amount->setError(QString());
        renderPlan();
    });
    m_formLayout->addWidget(m_amount);

    m_concept = new SuggestField(QString(), this);
    m_concept->setName(QStringLiteral("debtConcept"));
    // Set once: the concepts come from the debts handed to the constructor, which do not change
    // while the form is open.
    m_concept->setSuggestions(pastConcepts(m_debts));
    m_formLayout->addWidget(m_concept);

    auto *currency = new QHBoxLayout;
    currency->setSpacing(Metrics::kSpace8);
    currency->addWidget(new IconView(QStringLiteral("payments"), Metrics::kIconMedium, ColorRole::Muted, this));
    m_currencyLabel = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Text, this);
    currency->addWidget(m_currencyLabel);
    // The book's currency comes first and USD is added only when it is another one: a book in PEN
    // offers PEN and USD, a book in USD just USD. The chips are built in this order, so a chip's
    // index is also the index of its code.
    m_currencyCodes = QStringList{bookCurrency()};
    if (!m_currencyCodes.contains(QStringLiteral("USD")))
        m_currencyCodes << QStringLiteral("USD");
    QStringList labels, names;
    for (const QString &code : std::as_const(m_currencyCodes)) {
        labels << currencySymbol(code) + QLatin1Char(' ') + code;
        names << QStringLiteral("debtCurrency_") + code;
    }
    m_currencyChips = new ChipBar(labels, this);
    m_currencyChips->setChipNames(names);
    // An index outside the list, such as -1 for no chip, falls back to the book's currency.
    connect(m_currencyChips, &ChipBar::currentChanged, this,
            [this](int index) { setCurrency(m_currencyCodes.value(index, bookCurrency())); });
    // The rest of the line is the chips' to flow in: at their own width they would stand one per line.
    currency->addWidget(m_currencyChips, 1);
    m_formLayout->addLayout(currency);
}

void DebtFormSheet::setupDates() {
    m_issuedRow = new FieldButton(this);
    m_issuedRow->setObjectName(QStringLiteral("debtIssued"));
    m_issuedRow->setIconName(QStringLiteral("event_available"));
    connect(m_issuedRow, &QAbstractButton::clicked, this, &DebtFormSheet::pickIssued);
    m_dueRow = new FieldButton(this);
    m_dueRow->setObjectName(QStringLiteral("debtDue"));
    m_dueRow->setIconName(QStringLiteral("event"));
    connect(m_dueRow, &QAbstractButton::clicked, this, &DebtFormSheet::pickDue);
    m_formLayout->addWidget(m_issuedRow);
    m_formLayout->addWidget(m_dueRow);
}

void DebtFormSheet::setupPlan() {
    m_planRow = new LabelledRow(QString(), this);
    m_planRow->setObjectName(QStringLiteral("debtPlanSwitch"));
    m_planRow->setIcon(QStringLiteral("calendar_month"));
    m_planRow->addSwitch();
    connect(m_planRow, &QAbstractButton::toggled, this, [this](bool on) { setPlan(on); });
    m_formLayout->addWidget(m_planRow);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("debtPlanBox"));
    box->setProperty("card", true);
    m_planBox = box;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kCardPadding, Metrics::kSpace14);
    column->setSpacing(Metrics::kSpace12);
    setupPlanFields(column);
    m_formLayout->addWidget(box);
}

void DebtFormSheet::setupPlanFields(QVBoxLayout *box) {
    auto *stepper = new QHBoxLayout;
    m_countCaption = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, m_planBox);
    stepper->addWidget(m_countCaption, 1);
    m_minus = new IconButton(QStringLiteral("remove"), QString(), m_planBox);
    m_minus->setObjectName(QStringLiteral("debtCountMinus"));
    m_minus->setCircle(true);
    connect(m_minus, &QAbstractButton::clicked, this, [this] { setCount(m_count - 1); });
    m_countLabel = new TextLabel(QString(), TextStyle::Headline, ColorRole::Text, m_planBox);
    m_countLabel->setObjectName(QStringLiteral("debtCount"));
    m_countLabel->setAlignment(Qt::AlignCenter);
    m_countLabel->setMinimumWidth(Metrics::kSpace40);
    m_plus = new IconButton(QStringLiteral("add"), QString(), m_planBox);
    m_plus->setObjectName(QStringLiteral("debtCountPlus"));
    m_plus->setCircle(true);
    connect(m_plus, &QAbstractButton::clicked, this, [this] { setCount(m_count + 1); });
    stepper->addWidget(m_minus);
    stepper->addWidget(m_countLabel);
    stepper->addWidget(m_plus);
    box->addLayout(stepper);

    m_frequencyControl = new SegmentedControl({QString(), QString(), QString()}, m_planBox);
    m_frequencyControl->setObjectName(QStringLiteral("debtFrequency"));
    m_frequencyControl->setSegmentNames(
        {QStringLiteral("debtDaily"), QStringLiteral("debtWeekly"), QStringLiteral("debtMonthly")});
    connect(m_frequencyControl, &SegmentedControl::currentChanged, this,
            [this](int index) { setFrequency(kDebtFrequencies.value(index, QStringLiteral("monthly"))); });
    box->addWidget(m_frequencyControl);

    m_interest = new TextField(QString(), m_planBox);
    m_interest->setName(QStringLiteral("debtInterest"));
    m_lateFee = new TextField(QString(), m_planBox);
    m_lateFee->setName(QStringLiteral("debtLateFee"));
    for (TextField *f : {m_interest, m_lateFee})
        f->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Interest changes the preview. The late fee has no such connection because preview() does not
    // use it; it is read only when the request is built.
    connect(m_interest, &TextField::textChanged, this, &DebtFormSheet::renderPlan);
    box->addWidget(debtFormPair(m_interest, m_lateFee, m_planBox));

    m_planNote = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_planBox);
    m_planNote->setWordWrap(true);
    box->addWidget(m_planNote);

    m_previewLine = new QWidget(m_planBox);
    m_previewLine->setObjectName(QStringLiteral("debtPreview"));
    // Side by side while they fit; the total goes under the instalments when they do not.
    auto *preview = new FlowLayout(m_previewLine, Metrics::kSpace12);
    preview->setContentsMargins(0, 0, 0, 0);
    m_previewEach = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Text, m_previewLine);
    m_previewEach->setObjectName(QStringLiteral("debtPreviewEach"));
    m_previewTotal = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_previewLine);
    m_previewTotal->setObjectName(QStringLiteral("debtPreviewTotal"));

    preview->addWidget(m_previewEach);
    preview->addWidget(m_previewTotal);
    box->addWidget(m_previewLine);
}

void DebtFormSheet::setupCash() {
    m_cashRow = new LabelledRow(QString(), this);
    m_cashRow->setObjectName(QStringLiteral("debtCashSwitch"));
    m_cashRow->setIcon(QStringLiteral("point_of_sale"));
    m_cashRow->addSwitch();
    // Only stored for request(). No other control depends on it, so nothing is redrawn.
    connect(m_cashRow, &QAbstractButton::toggled, this, [this](bool on) { m_withCash = on; });
    m_formLayout->addWidget(m_cashRow);
}

void DebtFormSheet::setupSave() {
    m_save = new Button(QString(), Button::Kind::Primary, this);
    m_save->setObjectName(QStringLiteral("debtSave"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &DebtFormSheet::save);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, 0);
    row->addWidget(m_save);
    m_column->addLayout(row);
}

void DebtFormSheet::retranslate() {
    m_title->setText(tr2("Anotar una deuda", "Write down a debt"));
    m_assistant->setTitle(tr2("Dilo y yo lo anoto", "Say it and I write it down"));
    m_assistant->setCaption(
        tr2("Cuéntale la deuda y llena el formulario por ti", "Tell it the debt and it fills the form in"));
    m_directionControl->setLabels({tr2("Me deben", "They owe me"), tr2("Yo debo", "I owe")});
    m_name->field()->setLabel(tr2("¿Con quién?", "Who with?"));
    m_pickContact->setToolTip(tr2("Elegir un contacto", "Choose a contact"));
    m_linkedText->setText(tr2("Contacto enlazado", "Linked contact"));
    m_editContact->setCaption(tr2("Editar", "Edit"));
    m_amount->setLabel(tr2("Monto", "Amount"));
    // Save checks the form: what it may say under a field keeps its room, so
    // the fields below stay where the user saw them, before and after.
    m_name->field()->keepRoomFor({requiredText()});
    m_amount->keepRoomFor({requiredText(), AppLocalizations::current().unreadableAmount()});
    m_concept->field()->setLabel(tr2("¿De qué?", "What for?"));
    m_currencyLabel->setText(tr2("Moneda", "Currency"));
    m_countCaption->setText(tr2("Número de cuotas", "How many instalments"));
    m_frequencyControl->setLabels({tr2("Diario", "Daily"), tr2("Semanal", "Weekly"), tr2("Mensual", "Monthly")});
    m_interest->setLabel(tr2("Interés (%)", "Interest (%)"));
    m_lateFee->setLabel(tr2("Mora diaria (%)", "Late fee/day (%)"));
    m_planNote->setText(tr2("El interés se cobra sobre el monto prestado, una vez por cuota. La mora, por cada día "
                            "de atraso.",
                            "Interest is charged on the amount borrowed, once per instalment. The late fee, for "
                            "each day of delay."));
    m_save->setCaption(tr2("Guardar", "Save"));
}

// Writes the whole state to the controls and ends with renderPlan(). It may run at any time and
// more than once, so it must only show state and never decide it.
void DebtFormSheet::render() {
    const bool payable = m_direction == u"payable";
    m_directionControl->setCurrentIndex(payable ? 1 : 0);
    m_linkedLine->setVisible(m_contactId.has_value());
    m_currencyChips->setCurrentIndex(int(m_currencyCodes.indexOf(m_currency)));
    const bool today = m_issued == m_session.today();
    // A debt lent today passes an empty value and leaves the row to its second text, "Lent on ·
    // Today"; another day passes its date as the value. The due row below does the same with "No
    // date".
    m_issuedRow->setValue(today ? QString()
                                : tr2("Prestado el", "Lent on") + QStringLiteral(" · ") + DateText::date(m_issued),
                          tr2("Prestado el", "Lent on") + QStringLiteral(" · ") + tr2("Hoy", "Today"));
    m_dueRow->setValue(m_due ? DateText::date(*m_due) : QString(),
                       tr2("Vence", "Due") + QStringLiteral(" · ") + tr2("Sin fecha", "No date"));
    // Set only when it differs: the switch's toggle comes back here through setPlan.
    if (m_planRow->isChecked() != m_plan)
        m_planRow->setChecked(m_plan);
    m_planRow->setTitle(payable ? tr2("Pagar en cuotas", "Pay in instalments")
                                : tr2("Cobrar en cuotas", "Collect in instalments"));
    m_cashRow->setTitle(payable ? tr2("La plata entró a la caja hoy", "The money came into the till today")
                                : tr2("La plata salió de la caja hoy", "The money left the till today"));
    // While a save is under way both Save and the assistant are off, so that a draft cannot
    // rewrite the fields after the request was read from them. save() and draft() check m_saving
    // themselves as well.
    m_save->setBusy(m_saving);
    m_save->setEnabled(!m_saving);
    m_assistant->setEnabled(!m_saving);
    renderPlan();
}

// The part of render() that depends on the plan and the amount. Typing and the stepper call it
// directly, without touching the rest of the form.
void DebtFormSheet::renderPlan() {
    // isVisibleTo() tells whether the box would show once the sheet does. isVisible() would be
    // false until the sheet is on screen, and a first render would misjudge the box. The
    // comparison also limits the new layout pass to real changes.
    if (m_planBox->isVisibleTo(this) != m_plan) {
        m_planBox->setVisible(m_plan);
        // The sheet sizes itself to the fields: a part that shows or hides asks again.
        m_form->updateGeometry();
        m_scroll->updateGeometry();
        // Posted rather than sent, so the sheet measures itself after this call has finished its
        // changes. The event queue takes ownership of the event and deletes it.
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    m_countLabel->setText(QString::number(m_count));
    m_minus->setEnabled(m_count > kMinCount);
    m_plus->setEnabled(m_count < kMaxCount);
    // indexOf() gives -1 for a frequency that is not in the list; the control then shows the first
    // segment.
    m_frequencyControl->setCurrentIndex(std::max<qsizetype>(0, kDebtFrequencies.indexOf(m_frequency)));
    const DebtPlanPreview p = preview();
    m_previewLine->setVisible(p.total > 0);
    // The currency chosen here: a plan in dollars previews in dollars.
    const QString each = money(p.each, m_currency);
    const AppLocalizations &l = AppLocalizations::current();
    // The plural form is picked by the count, so 1 reads "1 instalment of" and 3 reads "3
    // instalments of". Both values go into a single arg() call, which fills %1 and %2 in one pass
    // and never searches the inserted texts for markers.
    m_previewEach->setText(
        tr2(l.plural(m_count, QStringLiteral("%1 cuota de %2"), QStringLiteral("%1 cuotas de %2")),
            l.plural(m_count, QStringLiteral("%1 instalment of %2"), QStringLiteral("%1 instalments of %2")))
            .arg(QString::number(m_count), each));
    m_previewTotal->setText(tr2("Total a pagar: %1", "Total to pay: %1").arg(money(p.total, m_currency)));
}

// Works on half-typed input: an amount that cannot be read counts as an empty Cents and unreadable
// interest as 0. Refusing a bad amount is left to validate().
DebtPlanPreview DebtFormSheet::preview() const {
    return debtPlanPreview(Cents::typed(m_amount->text()).value_or(Cents()), number(m_interest->text()), m_count);
}

void DebtFormSheet::setDirection(const QString &direction) {
    m_direction = direction;
    render();
}

void DebtFormSheet::setCurrency(const QString &code) {
    m_currency = code;
    render();
}

void DebtFormSheet::setPlan(bool on) {
    m_plan = on;
    render();
}

// The clamp holds the range for every caller; renderPlan() also turns off the stepper button that
// has reached its end.
void DebtFormSheet::setCount(int count) {
    m_count = std::clamp(count, kMinCount, kMaxCount);
    renderPlan();
}

void DebtFormSheet::setFrequency(const QString &frequency) {
    m_frequency = frequency;
    renderPlan();
}

void DebtFormSheet::setIssued(const QDate &day) {
    m_issued = day;
    render();
}

void DebtFormSheet::setDue(const QDate &day) {
    m_due = day;
    render();
}

// The lent day runs from 1 January five years back up to today, never later: on 10 June 2025 that
// is 1 January 2020 to 10 June 2025. Closing the picker without a day leaves the old one in place.
void DebtFormSheet::pickIssued() {
    const QDate today = m_session.today();
    QPointer<DebtFormSheet> self(this);
    DatePickerDialog::pick(this, m_issued, QDate(today.year() - kDebtFormYearsBack, 1, 1), today, this,
                           [self](std::optional<QDate> day) {
                               if (self && day)
                                   self->setIssued(*day);
                           });
}

// A due day may lie in the past, so a debt already late can be written down: in 2025 the range is
// 1 January 2024 to 1 January 2030. The picker opens on today while no day is chosen.
void DebtFormSheet::pickDue() {
    const QDate today = m_session.today();
    QPointer<DebtFormSheet> self(this);
    DatePickerDialog::pick(this, m_due.value_or(today), QDate(today.year() - 1, 1, 1),
                           QDate(today.year() + kDebtFormYearsAhead, 1, 1), this, [self](std::optional<QDate> day) {
                               if (self && day)
                                   self->setDue(*day);
                           });
}

// Suggestions are set twice: at once from the names in the debts, so the field is useful while the
// request runs, and again when it ends. contactsLoaded() is emitted after a failure as well, so it
// means the request is over, not that there are contacts.
void DebtFormSheet::loadContacts() {
    QPointer<DebtFormSheet> self(this);
    m_contactsCall = m_api.sales().fetchCustomers(
        CustomerFilter{true, kContactLimit, QString()}, this, [self](Result<QList<Customer>> r) {
            if (!self)
                return;
            // Without them the names of the debts still help.
            if (r.ok())
                self->m_contacts = r.value();
            self->m_name->setSuggestions(pastNames(self->m_contacts, self->m_debts));
            emit self->contactsLoaded();
        });
    m_name->setSuggestions(pastNames(m_contacts, m_debts));
}

// Links the first contact whose name equals the picked text exactly; with two contacts of the same
// name the earlier one in the list wins. A name known only from an old debt matches nobody and
// clears the link, and the debt is then saved with the name alone.
void DebtFormSheet::linkPicked(const QString &name) {
    std::optional<Customer> contact;
    for (const Customer &c : std::as_const(m_contacts))
        if (c.name == name) {
            contact = c;
            break;
        }
    m_contactId = contact ? std::optional(contact->id) : std::nullopt;
    render();
    warnIfBlocked(contact);
}

// Applies only when the user is the lender, since the block is about giving credit to this
// contact. It informs and nothing more: the link stays and saving is not stopped. The contact's
// own note, if there is one, follows the sentence.
void DebtFormSheet::warnIfBlocked(const std::optional<Customer> &contact) {
    if (!contact || !contact->lendingBlocked || m_direction != u"receivable")
        return;
    QString text = tr2("Este contacto está bloqueado para préstamos.", "This contact is blocked from taking credit.");
    const QString note = contact->blockedNote.value_or(QString()).trimmed();
    if (!note.isEmpty())
        text += QLatin1Char(' ') + note;
    say(this, text, true);
}

void DebtFormSheet::pickContact() {
    QPointer<DebtFormSheet> self(this);
    CustomerPickerSheet::pick(
        m_api, m_session, this, this,
        [self](std::optional<Customer> contact) {
            if (!self || !contact)
                return;
            // The link is set before the name, which relies on setText() not raising typed: that
            // handler would clear the link again.
            self->m_contactId = contact->id;
            self->m_name->setText(contact->name);
            self->m_name->field()->setError(QString());
            // The picker can return a contact that is not in the loaded list, for one because that
            // list is fetched with a limit. Adding it lets editLinkedContact() find it by its id.
            const bool known = std::any_of(self->m_contacts.begin(), self->m_contacts.end(),
                                           [&](const Customer &c) { return c.id == contact->id; });
            if (!known)
                self->m_contacts << *contact;
            self->render();
            self->warnIfBlocked(contact);
        },
        true);
}

void DebtFormSheet::editLinkedContact() {
    if (!m_contactId)
        return;
    // The editor needs the whole contact, not just its id, so a link whose contact is not in
    // m_contacts opens nothing.
    const auto found = std::find_if(m_contacts.begin(), m_contacts.end(),
                                    [this](const Customer &c) { return c.id == *m_contactId; });
    if (found == m_contacts.end())
        return;
    QPointer<DebtFormSheet> self(this);
    CustomerEditor::edit(m_api, m_session, this, *found, this, [self](std::optional<Customer> saved) {
        if (!self || !saved)
            return;
        self->m_name->setText(saved->name);
        // The list gets the saved contact in place of the old one before the suggestions are
        // rebuilt; otherwise the old name would still be offered. The link needs no change, as it
        // holds the id.
        for (Customer &c : self->m_contacts)
            if (c.id == saved->id)
                c = *saved;
        self->m_name->setSuggestions(pastNames(self->m_contacts, self->m_debts));
        self->render();
    });
}

void DebtFormSheet::draft() {
    if (m_saving)
        return;
    QPointer<DebtFormSheet> self(this);
    // Lets the request lambda below hold the service itself instead of this form. Capturing a
    // reference by reference binds to the ApiService, not to the local name, so it stays valid
    // after draft() returns.
    ApiService &api = m_api;
    AiDraftSheet::show<DebtDraft>(
        m_api, this,
        [&api](const QString &said, const std::optional<QString> &, QObject *ctx, Callback<DebtDraft> cb) {
            return api.debts().draftDebt(said, ctx, std::move(cb));
        },
        tr2("ej. le presté 200 soles a Nilda para su negocio, me paga el viernes",
            "e.g. I lent Nilda 200 for her business, she pays me Friday"),
        tr2("Dilo y yo lo anoto", "Say it and I write it down"), this,
        [self](std::optional<DebtDraft> d) {
            if (self && d)
                self->applyDraft(*d);
        });
}

// The direction is always taken from the draft; name, concept, amount and due day replace the
// form's only when the draft has them, so what the user had already typed survives a sparse draft.
void DebtFormSheet::applyDraft(const DebtDraft &d) {
    m_direction = d.isReceivable() ? QStringLiteral("receivable") : QStringLiteral("payable");
    if (!d.partyName.isEmpty())
        m_name->setText(d.partyName);
    if (!d.description.isEmpty())
        m_concept->setText(d.description);
    if (d.amount > 0)
        m_amount->setText(d.amount.fixedText());
    // A day told in relative words needs a starting point, so it is resolved against the session's
    // today.
    if (const std::optional<QDateTime> due = d.resolvedDue(m_session.today()))
        m_due = due->date();
    // A draft carries a name but no contact id. Keeping the earlier link could tie the debt to a
    // different person than the one named.
    m_contactId.reset();
    render();
}

// Checks both fields before answering, so one press of Save marks everything that is missing. A
// name of spaces counts as empty.
bool DebtFormSheet::validate() {
    const QString required = requiredText();
    bool ok = true;
    if (m_name->text().trimmed().isEmpty()) {
        m_name->field()->setError(required);
        ok = false;
    }
    const std::optional<qint64> amount = typedCents(m_amount->text());
    // Zero and negative amounts are refused along with text that has no reading. "0" is readable
    // but pays for nothing, so it gets the same "Required" as a blank field unless
    // isUnreadableMoney() says otherwise.
    if (!amount || *amount <= 0) {
        m_amount->setError(isUnreadableMoney(m_amount->text()) ? AppLocalizations::current().unreadableAmount()
                                                               : required);
        ok = false;
    }
    return ok;
}

// Meant to run after validate(): here an unreadable amount would quietly become an empty Cents.
NewDebt DebtFormSheet::request() const {
    NewDebt d;
    d.direction = m_direction;
    d.partyName = m_name->text().trimmed();
    d.amount = Cents::typed(m_amount->text()).value_or(Cents());
    d.partyId = m_contactId;
    const QString what = m_concept->text().trimmed();
    // A blank concept leaves the description unset instead of sending an empty text.
    if (!what.isEmpty())
        d.description = what;
    d.dueAt = m_due;
    d.issuedAt = m_issued;
    d.currency = m_currency;
    d.withCash = m_withCash;
    // Plan values are sent only while the switch is on, so a count or rate entered before turning
    // it off stays out of the request. With a plan, the chosen due day is also the day of the
    // first instalment.
    if (m_plan) {
        d.instalments = m_count;
        d.frequency = m_frequency;
        d.interestRate = number(m_interest->text());
        d.lateFeeRate = number(m_lateFee->text());
        d.firstDueAt = m_due;
    }
    return d;
}

void DebtFormSheet::save() {
    if (m_saving || !validate())
        return;
    // Set before the request goes out, so a second click returns at the check above instead of
    // creating another debt.
    m_saving = true;
    render();
    QPointer<DebtFormSheet> self(this);
    const NewDebt debt = request();
    // The key is tied to the content of the debt: the same debt sent again after a lost answer
    // goes out under the same key, while an edited one counts as a new request.
    const QString key = m_saveKey.forContent(DebtsApi::debtContent(debt));
    m_saveCall = m_api.debts().createDebt(debt, key, this, [self](Result<Debt> r) {
        if (!self)
            return;
        if (r.ok()) {
            // The key is settled only on success. After a failure it is kept, since the server may
            // have recorded the debt even though its answer did not arrive.
            self->m_saveKey.settle();
            Navigator::markChanged(self);
            if (Navigator *navigator = Navigator::of(self))
                navigator->finish(self, true);
            // m_saving stays true on this path, so the form cannot be sent again while it closes.
            return;
        }
        // Unlock before rendering, because render() reads m_saving to turn Save and the assistant
        // back on. The fields are left alone, so the user can simply try again.
        self->m_saving = false;
        self->render();
        SnackBar::show(self, errorText(r.error()));
    });
}
