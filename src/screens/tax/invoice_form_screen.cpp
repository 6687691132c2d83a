/*
 * Lets the user compose an invoice and issue it through the tax API. The members hold the whole
 * form (context, customer, document type, treatment, currency, rate and lines) and the widgets are
 * drawn from them: a choice changes a member, then calls the render functions it affects. The
 * constructor builds the widgets once and asks for the context, without which the form stays
 * hidden. render() redraws everything but the line boxes; renderLines() rebuilds those and is kept
 * out of the typing path, because it replaces the very field being typed in. issue() gathers the
 * complete lines, freezes the form through m_issuing and either closes the screen with the sale or
 * unfreezes it.
 */
#include "screens/tax/invoice_form_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "api/tax_api.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "models/sales.h"
#include "ui/clear_layout.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/keep_room.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/pill.h"
#include "ui/kit/quantity_stepper.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kInvoiceSpinnerSize = 32;
constexpr int kInvoicePriceWidth = 120;
constexpr int kInvoiceBadgeSide = 24;
// The treatment codes, in the order their chips appear. The chosen one is copied to each line
// sent, and "10" is the one renderTotals() counts as taxed. A code added here also needs its own
// text in treatmentText().
const char *const kInvoiceTreatments[] = {"10", "20", "30", "40"};

// "10" has no branch of its own: it falls through to the last text, and so would a code not listed
// here.
QString treatmentText(const QString &code) {
    if (code == u"20")
        return tr2("La ley libera esta operación del IGV. Ej. productos agrícolas, libros.",
                   "The law lets this operation off the IGV. Farm produce, books.");
    if (code == u"30")
        return tr2("El IGV nunca alcanzó esta operación; está fuera de su ámbito.",
                   "The IGV never reached this operation; it is outside its scope.");
    if (code == u"40")
        return tr2("Venta a un cliente del exterior. Tasa cero, y conservas el crédito fiscal.",
                   "A sale to a customer abroad. Zero-rated, and you keep the credit.");
    return tr2("Lo normal: el IGV va dentro del precio.", "The ordinary case: the IGV sits inside the price.");
}

} // namespace

// Text that cannot be read as money counts as no amount, so the totals keep working while a price
// is half typed. The raw text is kept apart in FormLine::priceText, which is how issue() can tell
// an unreadable price from an empty one.
Cents InvoiceFormScreen::typedPrice(const QString &text) { return Cents::typed(text).value_or(Cents()); }

// Counts every line, with or without a concept, so the figure follows the typing. Two at 11.80 and
// one at 5.00 make 28.60. Prices are taken as typed, with any tax already inside.
Cents InvoiceFormScreen::total(const QList<FormLine> &lines) {
    return Cents::sum(lines, [](const FormLine &l) { return l.line.unitPrice * l.line.quantity; });
}

// Returns the tax first and the net second, the order renderTotals() unpacks. The net is worked
// out per unit and then multiplied, and the tax is whatever is left of the total, so the two add
// up to it however the net was rounded. At 18 percent, three units at 11.80 give a total of 35.40,
// a net of 30.00 and a tax of 5.40.
std::pair<Cents, Cents> InvoiceFormScreen::breakdown(const QList<FormLine> &lines, bool taxed, const QString &currency) {
    const Cents all = total(lines);
    if (!taxed)
        return {Cents(), all};
    const Cents net = Cents::sum(lines, [&currency](const FormLine &l) {
        return l.line.unitPrice.withoutTax(kIgvPercent, currency) * l.line.quantity;
    });
    return {all - net, net};
}

InvoiceFormScreen::InvoiceFormScreen(ApiService &api, Session &session, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("invoiceFormScreen"));
    // The form opens with one blank line, and removeLine() refuses to take the last one, so there
    // is always a row to type in.
    m_lines.append(FormLine{});
    body()->setSpacing(Metrics::kSectionGap);
    setupStates();
    // Must exist with its layout before the setup calls below, which parent their widgets to it
    // and append to that layout.
    m_form = new QWidget(this);
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, Metrics::kSpace16);
    column->setSpacing(Metrics::kSectionGap);
    body()->addWidget(m_form);
    // These calls run in the order the cards appear. The order also fills m_captions, which the
    // language callback matches by position with customer, document, currency and lines; swapping
    // two cards means swapping their captions too.
    setupNotice();
    setupCustomer();
    setupDocument();
    setupCurrency();
    setupLines();
    setupTotals();
    addRefreshKeys(this, [this] { loadContext(); });
    Navigator::guardLeave(
        this, [] { return LeaveQuestion::forNew(tr2("¿Descartar esta factura?", "Discard this invoice?")); });
    // Sets the texts of widgets that were built with empty strings. render() and renderLines()
    // follow because the hints, the row title, the placeholders and the remove buttons also hold
    // translated text.
    onLanguageChange(this, [this] {
        appBar()->setTitle(tr2("Nueva factura", "New invoice"));
        const QStringList captions{tr2("Cliente", "Customer"), tr2("Documento", "Document"), tr2("Moneda", "Currency"),
                                   tr2("Conceptos", "Lines")};
        for (int i = 0; i < m_captions.size(); ++i)
            m_captions.at(i)->setText(captions.at(i));
        m_notice->setText(tr2("Este asunto a controlar todavía no tiene su certificado cargado: la factura se registra y "
                              "el ingreso entra a tu libro, pero no se envía a SUNAT.",
                              "This issue to track has no certificate loaded yet: the invoice is recorded and the "
                              "income lands in your books, but nothing goes to SUNAT."));
        m_affectationCaption->setText(tr2("Afectación IGV", "IGV treatment"));
        for (Pill *chip : m_affectationChips)
            chip->setText(SaleCustomerSheet::affectationLabel(chip->property("code").toString()));
        m_addLine->setCaption(tr2("Agregar concepto", "Add a line"));
        m_totalCaption->setText(tr2("Total a facturar", "Invoice total"));
        // This caption has no member and is found by name. setupTotals() forms that name from
        // "invoiceNet" and "Caption", so the two places have to agree.
        findChild<TextLabel *>(QStringLiteral("invoiceNetCaption"))->setText(tr2("Valor de venta", "Net amount"));
        m_issue->setCaption(tr2("Emitir", "Issue"));
        render();
        renderLines();
    });
    // Last, because the answer redraws widgets that all the setup calls above have to have made.
    loadContext();
}

// The spinner and the error text go into the page body ahead of the form. They are siblings of
// m_form, so render() can show either of them while the form is hidden.
void InvoiceFormScreen::setupStates() {
    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    spin->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    spin->addWidget(new Spinner(kInvoiceSpinnerSize, ColorRole::Primary, m_spinnerBox), 0, Qt::AlignCenter);
    body()->addWidget(m_spinnerBox);
    m_errorText = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, this);
    m_errorText->setObjectName(QStringLiteral("invoiceError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    body()->addWidget(m_errorText);
}

// Stacks a caption over a card in a named box, adds the box to the form and returns the card's
// inner layout. setupDocument() and setupCurrency() climb back from that layout by two
// parentWidget() steps to find what they hide, so a level added here would change which widget
// disappears.
QVBoxLayout *InvoiceFormScreen::cardWithCaption(const QString &name, TextLabel **caption) {
    auto *box = new QWidget(m_form);
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace8);
    *caption = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, box);
    m_captions << *caption;
    column->addWidget(*caption);
    auto *card = new Card(box);
    card->body()->setSpacing(Metrics::kSpace10);
    column->addWidget(card);
    // The cast is unchecked and relies on the constructor having given m_form a QVBoxLayout.
    static_cast<QVBoxLayout *>(m_form->layout())->addWidget(box);
    return card->body();
}

void InvoiceFormScreen::setupNotice() {
    m_notice = new NoticeBox(NoticeBox::Tone::Warning, m_form);
    m_notice->setObjectName(QStringLiteral("invoiceNotFiling"));
    m_notice->setIconName(QStringLiteral("info"));
    static_cast<QVBoxLayout *>(m_form->layout())->addWidget(m_notice);
}

// Only builds the row; its icon, title and document line come from render(), which knows whether a
// customer is chosen.
void InvoiceFormScreen::setupCustomer() {
    TextLabel *caption = nullptr;
    QVBoxLayout *card = cardWithCaption(QStringLiteral("invoiceCustomerCard"), &caption);
    m_customerRow = new LabelledRow(QString(), m_form);
    m_customerRow->setObjectName(QStringLiteral("invoiceCustomer"));
    m_customerRow->setClickable(true);
    m_customerRow->setTrailing(new IconView(QStringLiteral("chevron_right"), Metrics::kIconMedium, ColorRole::Muted));
    connect(m_customerRow, &QAbstractButton::clicked, this, &InvoiceFormScreen::pickCustomer);
    // A customer picked with a document shows it under the name; without one
    // the line keeps its room, so the form below stays where the user saw it.
    m_customerRow->captionLabel()->keepRoomFor({QStringLiteral("RUC 20000000000")});
    card->addWidget(m_customerRow);
}

void InvoiceFormScreen::setupDocument() {
    TextLabel *caption = nullptr;
    QVBoxLayout *card = cardWithCaption(QStringLiteral("invoiceDocumentCard"), &caption);
    // Kept so that render() can hide this part in a book that is not Peruvian.
    m_documentCard = card->parentWidget()->parentWidget();
    m_documentPicker = new SegmentedControl({QStringLiteral("Boleta"), QStringLiteral("Factura")}, m_form);
    m_documentPicker->setObjectName(QStringLiteral("invoiceDocument"));
    m_documentPicker->setSegmentNames({QStringLiteral("invoiceBoleta"), QStringLiteral("invoiceFactura")});
    m_documentPicker->segment(0)->setIconName(QStringLiteral("receipt"));
    m_documentPicker->segment(1)->setIconName(QStringLiteral("description"));
    // Segment 1 stands for "01" and segment 0 for "03". renderDocument() makes the same match in
    // the other direction, so the two must be changed together.
    connect(m_documentPicker, &SegmentedControl::currentChanged, this,
            [this](int index) { chooseDocument(index == 1 ? QStringLiteral("01") : QStringLiteral("03")); });
    card->addWidget(m_documentPicker);
    m_documentHint = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_form);
    m_documentHint->setObjectName(QStringLiteral("invoiceDocumentHint"));
    m_documentHint->setWordWrap(true);
    card->addWidget(m_documentHint);
    card->addWidget(new DividerLine(Qt::Horizontal, 0, m_form));
    m_affectationCaption = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, m_form);
    card->addWidget(m_affectationCaption);
    auto *chips = new QWidget(m_form);
    auto *flow = new FlowLayout(chips, Metrics::kSpace8);
    for (const char *code : kInvoiceTreatments) {
        auto *chip = new Pill(QString(), Pill::Kind::Choice, chips);
        chip->setObjectName(QStringLiteral("invoiceTreatment_") + QLatin1String(code));
        // The code travels on the chip as a property: the language callback reads it to label the
        // chip, and renderDocument() to mark the chosen one.
        chip->setProperty("code", QString::fromLatin1(code));
        chip->setCompact(true);
        // Capturing the bare pointer works because it points to a string literal, which lives as
        // long as the program.
        connect(chip, &QAbstractButton::clicked, this, [this, code] { chooseAffectation(QString::fromLatin1(code)); });
        flow->addWidget(chip);
        m_affectationChips << chip;
    }
    card->addWidget(chips);
    m_affectationText = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_form);
    m_affectationText->setObjectName(QStringLiteral("invoiceTreatmentText"));
    m_affectationText->setWordWrap(true);
    card->addWidget(m_affectationText);
}

void InvoiceFormScreen::setupCurrency() {
    TextLabel *caption = nullptr;
    QVBoxLayout *card = cardWithCaption(QStringLiteral("invoiceCurrencyCard"), &caption);
    m_currencyCard = card->parentWidget()->parentWidget();
    // Left empty here, since the currencies are known only once the context has arrived;
    // renderCurrencies() fills it through the widget's layout().
    m_currencyChips = new QWidget(m_form);
    new FlowLayout(m_currencyChips, Metrics::kSpace8);
    card->addWidget(m_currencyChips);
}

void InvoiceFormScreen::setupLines() {
    TextLabel *caption = nullptr;
    QVBoxLayout *card = cardWithCaption(QStringLiteral("invoiceLinesCard"), &caption);
    // Holds the line boxes and nothing else, because renderLines() clears it whole. The add button
    // sits beside it in the card and so survives each rebuild.
    m_lineBoxes = new QVBoxLayout;
    m_lineBoxes->setSpacing(Metrics::kSpace12);
    card->addLayout(m_lineBoxes);
    m_addLine = new Button(QString(), Button::Kind::Text, m_form);
    m_addLine->setObjectName(QStringLiteral("invoiceAddLine"));
    m_addLine->setIconName(QStringLiteral("add"));
    connect(m_addLine, &QAbstractButton::clicked, this, &InvoiceFormScreen::addLine);
    card->addWidget(m_addLine, 0, Qt::AlignLeft);
}

void InvoiceFormScreen::setupTotals() {
    // Below the list, under a line, as wide as the page's column above it.
    auto *bar = new QWidget(this);
    auto *barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    barColumn->addWidget(new DividerLine(Qt::Horizontal, 0, bar));
    auto *centre = new QHBoxLayout;
    centre->setContentsMargins(Metrics::kPageSide, Metrics::kSpace12, Metrics::kPageSide, Metrics::kSpace12);
    barColumn->addLayout(centre);
    m_totals = new QWidget(bar);
    m_totals->setObjectName(QStringLiteral("invoiceTotals"));
    // Takes the limit from the page's own column, so the totals line up with the cards when the
    // window is wide.
    m_totals->setMaximumWidth(body()->parentWidget()->maximumWidth());
    centre->addWidget(m_totals);
    auto *column = new QVBoxLayout(m_totals);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace6);
    m_breakdownBox = new QWidget(m_totals);
    auto *figures = new QVBoxLayout(m_breakdownBox);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(Metrics::kSpace4);
    // Adds one caption and figure row and stores the figure's label through the pointer it is
    // given, so m_net and m_igv are set by the two calls below. It captures by reference and is
    // used only within this method.
    auto figure = [&](const QString &name, TextLabel **value, const QString &label) {
        auto *row = new QHBoxLayout;
        auto *caption = new TextLabel(label, TextStyle::Small, ColorRole::Muted, m_breakdownBox);
        caption->setObjectName(name + QStringLiteral("Caption"));
        row->addWidget(caption, 1);
        *value = new TextLabel(QString(), TextStyle::Small, ColorRole::Text, m_breakdownBox);
        (*value)->setObjectName(name);
        row->addWidget(*value);
        figures->addLayout(row);
    };
    figure(QStringLiteral("invoiceNet"), &m_net, QString());
    figure(QStringLiteral("invoiceIgv"), &m_igv, QStringLiteral("IGV 18%"));
    figures->addWidget(new DividerLine(Qt::Horizontal, 0, m_breakdownBox));
    column->addWidget(m_breakdownBox);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace12);
    auto *amount = new QVBoxLayout;
    amount->setSpacing(Metrics::kTextGap);
    m_totalCaption = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_totals);
    m_total = new TextLabel(QString(), TextStyle::Headline, ColorRole::Text, m_totals);
    m_total->setObjectName(QStringLiteral("invoiceTotal"));
    amount->addWidget(m_totalCaption);
    amount->addWidget(m_total);
    row->addLayout(amount, 1);
    m_issue = new Button(QString(), Button::Kind::Primary, m_totals);
    m_issue->setObjectName(QStringLiteral("invoiceIssue"));
    m_issue->setIconName(QStringLiteral("receipt_long"));
    m_issue->setCompact(true);
    m_issue->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_issue, &QAbstractButton::clicked, this, &InvoiceFormScreen::issue);
    row->addWidget(m_issue, 0, Qt::AlignVCenter);
    column->addLayout(row);
    m_inBooks = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_totals);
    m_inBooks->setObjectName(QStringLiteral("invoiceInBooks"));
    column->addWidget(m_inBooks);
    // The bar has no member: render() shows and hides it as the parent of m_totals, so m_totals
    // has to stay its direct child.
    setFooter(bar);
}

// ---- Loading -------------------------------------------------------------------------

void InvoiceFormScreen::loadContext() {
    // The answer can arrive after the screen is gone, so the callback holds a guarded pointer and
    // checks it before touching anything.
    QPointer<InvoiceFormScreen> self(this);
    m_contextCall = m_api.tax().invoiceContext(this, [self](Result<InvoiceContext> r) {
        if (!self)
            return;
        if (r.ok()) {
            self->m_context = r.value();
            // A reload keeps the chosen currency, the customer and the lines.
            if (self->m_currency.isEmpty())
                self->m_currency = self->m_context->currency;
        } else if (!self->m_context) {
            // With nothing loaded yet, the error takes the place of the form. A reload that fails
            // goes to the branch below instead: the form stays as it was and the error is only a
            // passing message.
            self->m_error = errorText(r.error());
        } else {
            self->complain(errorText(r.error()));
        }
        // Worked out before drawing but acted on after it, because the concept field exists only
        // once renderLines() has made it. The flag makes this happen once, on the first context
        // that arrives.
        const bool first = !self->m_focusGiven && self->m_context;
        self->render();
        self->renderLines();
        if (first) {
            self->m_focusGiven = true;
            if (auto *what = self->findChild<QLineEdit *>(QStringLiteral("invoiceConcept_0")))
                what->setFocus(Qt::OtherFocusReason);
        }
        // Sent after a failed load as well as a good one, when the screen has already been
        // redrawn.
        emit self->loaded();
    });
}

void InvoiceFormScreen::complain(const QString &text) { SnackBar::show(this, text); }

// ---- Choices ---------------------------------------------------------------------------

QString InvoiceFormScreen::rucOf() const { return m_customer ? m_customer->ruc.value_or(QString()) : QString(); }

// Does nothing while an invoice is being sent, so the customer cannot change under the request.
// Coming back without a customer leaves the present one in place.
void InvoiceFormScreen::pickCustomer() {
    if (m_issuing)
        return;
    QPointer<InvoiceFormScreen> self(this);
    SaleCustomerSheet::show(
        m_api, m_session, this, tr2("Usar este cliente", "Use this customer"), this,
        [self](std::optional<SaleCustomer> customer) {
            if (self && customer)
                self->setCustomer(*customer);
        },
        false);
}

// In any book a customer with an 11-character RUC turns the document to a factura.
void InvoiceFormScreen::setCustomer(const SaleCustomer &customer) {
    m_customer = customer;
    // A RUC of 11 characters brings the customer's own document type, or "01" if there is none;
    // everyone else gets "03". A customer with a DNI alone therefore always starts on a boleta.
    // This replaces a type chosen by hand for the previous customer.
    m_documentType = rucOf().size() == 11 ? customer.documentType.value_or(QStringLiteral("01")) : QStringLiteral("03");
    render();
}

// A refused choice still redraws the picker, because the control may already have moved to the
// segment pressed while m_documentType has not changed.
void InvoiceFormScreen::chooseDocument(const QString &type) {
    if (m_issuing || (type == u"01" && rucOf().size() != 11)) {
        renderDocument();
        return;
    }
    m_documentType = type;
    render();
}

// One treatment serves the whole invoice; issue() copies it to the lines it sends. The full
// render() is needed because the breakdown in the totals depends on it.
void InvoiceFormScreen::chooseAffectation(const QString &code) {
    if (m_issuing)
        return;
    m_affectation = code;
    render();
}

// The typed prices keep their figures and are not converted; only the currency they are in
// changes. The lines are rebuilt because each one shows the currency's mark beside its price and
// in its amount.
void InvoiceFormScreen::chooseCurrency(const QString &code) {
    if (m_issuing)
        return;
    m_currency = code;
    render();
    renderLines();
    lookUpRate();
}

// One handle: a newer choice drops the answer still due for the older one, so
// the rate shown is always the chosen currency's.
void InvoiceFormScreen::lookUpRate() {
    // In the book's own currency no rate is needed. The pending call is abandoned first, so a late
    // answer for another currency cannot put a rate back.
    if (!m_context || m_currency == m_context->currency) {
        m_rateCall.abandon();
        m_rate.reset();
        renderTotals();
        return;
    }
    // Cleared before asking, so the previous currency's rate is not shown against the new one
    // while the answer is due.
    m_rate.reset();
    renderTotals();
    QPointer<InvoiceFormScreen> self(this);
    m_rateCall = m_api.ledger().exchangeRate(m_currency, m_context->currency, this,
                                             [self](Result<std::optional<double>> r) {
                                                 if (!self)
                                                     return;
                                                 // A failed call and an answer without a rate end the
                                                 // same way: the line with the book amount stays
                                                 // hidden. The rate is for display only and issue()
                                                 // does not send it, so nothing is said about it.
                                                 self->m_rate = r.ok() ? r.value() : std::nullopt;
                                                 self->renderTotals();
                                             });
}

// The focus has to wait for renderLines(), which creates the new line's field. Its index is the
// last one, so a second line is found as invoiceConcept_1.
void InvoiceFormScreen::addLine() {
    if (m_issuing)
        return;
    m_lines.append(FormLine{});
    renderLines();
    renderTotals();
    if (auto *what = findChild<QLineEdit *>(QStringLiteral("invoiceConcept_%1").arg(m_lines.size() - 1)))
        what->setFocus(Qt::OtherFocusReason);
}

// The boxes are all rebuilt because each one's handlers hold its index. With three lines, removing
// the one at 1 moves the last from 2 to 1, and its old handlers would still point at 2.
void InvoiceFormScreen::removeLine(int index) {
    if (m_issuing || index < 0 || index >= m_lines.size() || m_lines.size() < 2)
        return;
    m_lines.removeAt(index);
    renderLines();
    renderTotals();
    // The focus stays in the lines: on the concept that took the removed one's place.
    const int next = std::min(index, int(m_lines.size()) - 1);
    // When the last line was the one removed, the focus goes to the line before it: removing 2 out
    // of 0 to 2 gives min(2, 1) = 1.
    if (auto *what = findChild<QLineEdit *>(QStringLiteral("invoiceConcept_%1").arg(next)))
        what->setFocus(Qt::OtherFocusReason);
}

// ---- Issuing -----------------------------------------------------------------------------

void InvoiceFormScreen::issue() {
    // Needed besides the disabled button, because submitting a concept or price field calls this
    // directly.
    if (!m_context || m_issuing)
        return;
    QList<InvoiceLine> complete;
    for (const FormLine &l : m_lines) {
        // Checked on every line, even one that would be left out. Such a price counts as no amount
        // in m_lines, so the line could otherwise drop out of the invoice without a word.
        if (isUnreadableMoney(l.priceText))
            return complain(AppLocalizations::current().unreadableAmount());
        // A line that is not complete is left out quietly: with two filled lines and a blank
        // third, two items are sent.
        if (l.line.isComplete())
            complete << l.line;
    }
    // The checks stop at the first that fails, so one message shows at a time. The RUC check comes
    // after this one because rucOf() is also empty when there is no customer.
    if (!m_customer)
        return complain(tr2("Elige a quién le facturas", "Choose who you are billing"));
    if (complete.isEmpty())
        return complain(tr2("Escribe al menos un concepto con su monto", "Write at least one line with an amount"));
    if (m_documentType == u"01" && rucOf().size() != 11)
        return complain(tr2("Una factura necesita el RUC del cliente", "A factura needs the customer's RUC"));
    // Set only after the last check, so a refusal leaves the form open to editing. From here on
    // the handlers that change the form turn back.
    m_issuing = true;
    // Written to the copies about to be sent; the lines in m_lines are not touched.
    for (InvoiceLine &line : complete)
        line.affectation = m_affectation;
    InvoiceForm form;
    form.items = complete;
    form.customerId = m_customer->id;
    form.customerName = m_customer->name;
    // The RUC goes first when the customer has both, in the same order of preference as the row in
    // render().
    form.customerDocument = m_customer->ruc ? m_customer->ruc : m_customer->dni;
    form.customerPhone = m_customer->phone;
    form.customerEmail = m_customer->email;
    // Only a Peruvian book shows the document picker, so elsewhere the customer's own type is
    // sent, which may be none.
    form.documentType = m_context->isPeru() ? std::optional<QString>(m_documentType) : m_customer->documentType;
    form.currency = m_currency;
    render();
    renderLines();
    QPointer<InvoiceFormScreen> self(this);
    // The key is derived from the finished form, so everything that belongs in the invoice must be
    // set before this line. It is settled on success alone; after a failure it stays open for the
    // next attempt.
    const QString key = m_invoiceKey.forContent(TaxApi::invoiceContent(form));
    m_issueCall = m_api.tax().createInvoice(form, key, this, [self](Result<Sale> r) {
        if (!self)
            return;
        if (r.ok()) {
            self->m_invoiceKey.settle();
            // Closes the screen and hands the sale to whoever opened it. m_issuing stays true on
            // this path, so nothing can be sent a second time while the screen goes away.
            if (Navigator *navigator = Navigator::of(self))
                navigator->finish(self, QVariant::fromValue(r.value()));
            return;
        }
        // Cleared before the redraw, since render() and renderLines() read it to decide what is
        // enabled. The customer, the lines and the choices are still there for another try.
        self->m_issuing = false;
        self->complain(errorText(r.error()));
        self->render();
        self->renderLines();
    });
}

// ---- Drawing ---------------------------------------------------------------------------

void InvoiceFormScreen::render() {
    // Settles first which part of the page shows, then stops if there is no context, because
    // everything below reads from it. It can be called at any time, also before the first answer.
    m_spinnerBox->setVisible(isLoading());
    m_errorText->setVisible(m_error.has_value() && !m_context);
    m_errorText->setText(m_error.value_or(QString()));
    m_form->setVisible(m_context.has_value());
    m_totals->parentWidget()->setVisible(m_context.has_value());
    if (!m_context)
        return;
    // Anything but a clear true counts as not ready and brings the notice up.
    m_notice->setVisible(m_context->isPeru() && m_context->ready != true);
    m_customerRow->setEnabled(!m_issuing);
    m_customerRow->setIcon(m_customer ? QStringLiteral("person") : QStringLiteral("person_search"), ColorRole::Primary);
    m_customerRow->setTitle(m_customer ? m_customer->name : tr2("Elegir cliente", "Choose a customer"));
    m_customerRow->titleLabel()->setColorRole(m_customer ? ColorRole::Text : ColorRole::Muted);
    QString doc;
    if (m_customer && m_customer->ruc)
        doc = QStringLiteral("RUC ") + *m_customer->ruc;
    else if (m_customer && m_customer->dni)
        doc = QStringLiteral("DNI ") + *m_customer->dni;
    // Empty when the customer has no document or none is chosen; the row keeps the room for this
    // line either way.
    m_customerRow->setCaption(doc);
    m_documentCard->setVisible(m_context->isPeru());
    renderDocument();
    // With a single currency there is nothing to choose, so the card is hidden.
    m_currencyCard->setVisible(m_context->currencies.size() >= 2);
    renderCurrencies();
    m_addLine->setEnabled(!m_issuing);
    renderTotals();
}

// The first text explains how the two documents differ; the second tells why the factura segment
// is disabled. Both are at hand at any time so renderDocument() can reserve room for the longer
// one.
QString InvoiceFormScreen::documentHint(bool ruc) {
    return ruc ? tr2("En la boleta el IGV va dentro del precio y no se detalla. En la factura sí, "
                     "porque tu cliente lo usa como crédito fiscal.",
                     "On a boleta the IGV sits inside the price and is not broken out. On a factura "
                     "it is, because your customer claims it back.")
               : tr2("Una factura necesita el RUC del cliente", "A factura needs the customer's RUC");
}

// Separate from render() so that chooseDocument() can put the picker back without redrawing the
// rest.
void InvoiceFormScreen::renderDocument() {
    const bool ruc = rucOf().size() == 11;
    // Picking a customer (or a treatment) changes these texts: each keeps the
    // room of its longest, so the lines below stay where the user saw them.
    m_documentHint->keepRoomFor({documentHint(true), documentHint(false)});
    QStringList treatments;
    for (const char *code : kInvoiceTreatments)
        treatments << treatmentText(QString::fromLatin1(code));
    m_affectationText->keepRoomFor(treatments);
    m_documentPicker->setCurrentIndex(m_documentType == u"01" ? 1 : 0);
    // A factura can be picked only with an 11-character RUC, the same condition that
    // chooseDocument() and issue() test.
    m_documentPicker->segment(1)->setEnabled(ruc && !m_issuing);
    m_documentPicker->segment(0)->setEnabled(!m_issuing);
    m_documentHint->setText(documentHint(ruc));
    m_documentHint->setColorRole(ruc ? ColorRole::Muted : ColorRole::Warning);
    for (Pill *chip : m_affectationChips) {
        chip->setChosen(chip->property("code").toString() == m_affectation);
        chip->setEnabled(!m_issuing);
    }
    m_affectationText->setText(treatmentText(m_affectation));
}

void InvoiceFormScreen::renderCurrencies() {
    QLayout *flow = m_currencyChips->layout();
    QStringList shown;
    for (Pill *chip : m_currencyChips->findChildren<Pill *>())
        shown << chip->property("code").toString();
    // The chips are rebuilt only when the list of codes differs. render() also runs from a click
    // on one of these chips, and an unconditional rebuild would remove the chip whose click is
    // still being handled.
    if (shown != m_context->currencies) {
        clearLayout(flow);
        for (const QString &code : m_context->currencies) {
            const QString mark = currencyMark(code);
            // Where currencyMark() gives back the code itself, the code is shown once and not
            // twice.
            auto *chip = new Pill(mark == code ? code : mark + QLatin1Char(' ') + code, Pill::Kind::Choice,
                                  m_currencyChips);
            chip->setObjectName(QStringLiteral("invoiceCurrency_") + code);
            chip->setProperty("code", code);
            chip->setCompact(true);
            connect(chip, &QAbstractButton::clicked, this, [this, code] { chooseCurrency(code); });
            flow->addWidget(chip);
        }
    }
    for (Pill *chip : m_currencyChips->findChildren<Pill *>()) {
        chip->setChosen(chip->property("code").toString() == m_currency);
        chip->setEnabled(!m_issuing);
    }
}

void InvoiceFormScreen::renderTotals() {
    if (!m_context)
        return;
    const Cents all = total(m_lines);
    const bool taxed = m_affectation == u"10";
    const auto [igv, net] = breakdown(m_lines, taxed, m_currency);
    // The net and the tax are shown only for a taxed factura with an amount. A boleta for 118.00
    // shows just the total, while a factura at 18 percent also shows 100.00 and 18.00.
    m_breakdownBox->setVisible(m_documentType == u"01" && all.isPositive() && taxed);
    m_net->setText(money(net, m_currency));
    m_igv->setText(money(igv, m_currency));
    m_total->setText(money(all, m_currency));
    m_issue->setBusy(m_issuing);
    // An amount is enough to enable the button; a missing customer or concept is left to issue(),
    // which can say what is wrong.
    m_issue->setEnabled(!m_issuing && all.isPositive());
    const bool converts = m_currency != m_context->currency;
    // The rate comes after the currency is picked: the line keeps its room
    // from the pick on, so Issue stays under the pointer when it shows.
    const QString inBooks = tr2("En tu libro", "In your books") + QStringLiteral(": ≈ ");
    m_inBooks->keepRoomFor(converts ? QStringList{inBooks} : QStringList());
    // Needs a foreign currency, an amount and a rate that has arrived; until then only the room is
    // held.
    m_inBooks->setVisible(converts && all.isPositive() && m_rate);
    if (m_rate)
        m_inBooks->setText(inBooks + money(all.converted(*m_rate), m_context->currency));
}

// Throws away all boxes and builds them again from m_lines, which loses the focus and the cursor.
// It is meant for changes to the number of lines, the currency, the language or the frozen state;
// a caller that wants the focus in a line sets it afterwards.
void InvoiceFormScreen::renderLines() {
    clearLayout(m_lineBoxes);
    for (int i = 0; i < m_lines.size(); ++i)
        m_lineBoxes->addWidget(lineBox(i));
}

// Builds one line from m_lines. The handlers keep the index, not the reference below, and look the
// line up each time, because a list that grows or shrinks may move its items.
QWidget *InvoiceFormScreen::lineBox(int index) {
    const FormLine &form = m_lines.at(index);
    auto *box = new QFrame(m_form);
    box->setObjectName(QStringLiteral("invoiceLine_%1").arg(index));
    box->setProperty("field", true);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    column->setSpacing(Metrics::kSpace8);

    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kSpace10);
    auto *badge = new TextLabel(QString::number(index + 1), TextStyle::Label, ColorRole::Primary, box);
    badge->setFixedSize(kInvoiceBadgeSide, kInvoiceBadgeSide);
    badge->setAlignment(Qt::AlignCenter);
    top->addWidget(badge);
    auto *what = new TextField(QString(), box);
    what->setName(QStringLiteral("invoiceConcept_%1").arg(index));
    what->setCompact(true);
    what->setText(form.line.conceptText);
    what->setPlaceholder(tr2("Ej. Consultoría de sistemas — agosto", "e.g. Systems consultancy — August"));
    what->setEnabled(!m_issuing);
    // textEdited reports only what the user types, so filling the field from m_lines above does
    // not come back through here. The index test ignores a box whose line has gone.
    connect(what->edit(), &QLineEdit::textEdited, this, [this, index](const QString &text) {
        if (index < m_lines.size())
            m_lines[index].line.conceptText = text;
    });
    connect(what, &TextField::submitted, this, &InvoiceFormScreen::issue);
    top->addWidget(what, 1);
    // Offered from two lines up, the same limit that removeLine() applies.
    if (m_lines.size() >= 2) {
        auto *close = new IconButton(QStringLiteral("close"), tr2("Quitar", "Remove"), box);
        close->setObjectName(QStringLiteral("invoiceRemoveLine_%1").arg(index));
        close->setEnabled(!m_issuing);
        // Out of the Tab path: a Space meant for the form never deletes a line.
        close->setFocusPolicy(Qt::NoFocus);
        connect(close, &QAbstractButton::clicked, this, [this, index] { removeLine(index); });
        top->addWidget(close);
    }
    column->addLayout(top);
    column->addWidget(new DividerLine(Qt::Horizontal, 0, box));

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(Metrics::kSpace8);
    // One stop for the keyboard between the concept and the price.
    auto *quantity = new QuantityStepper(form.line.quantity, box);
    quantity->setObjectName(QStringLiteral("invoiceStepper_%1").arg(index));
    quantity->setNames(QStringLiteral("invoiceMinus_%1").arg(index), QStringLiteral("invoiceQuantity_%1").arg(index),
                       QStringLiteral("invoicePlus_%1").arg(index));
    quantity->setRange(1);
    quantity->setEnabled(!m_issuing);
    bottom->addWidget(quantity);
    bottom->addStretch(1);
    bottom->addWidget(new TextLabel(currencyMark(m_currency), TextStyle::Body, ColorRole::Muted, box));
    auto *price = new TextField(QString(), box);
    price->setName(QStringLiteral("invoicePrice_%1").arg(index));
    price->setCompact(true);
    // Shows the text as it was typed, not the amount read from it, so a rebuild does not rewrite
    // an entry such as "12.".
    price->setText(form.priceText);
    price->setPlaceholder(QStringLiteral("0.00"));
    price->setFixedWidth(kInvoicePriceWidth);
    price->setEnabled(!m_issuing);
    // The validator below filters characters, not amounts: "1..2" gets past it, and typedPrice()
    // and isUnreadableMoney() judge the text after that.
    QLineEdit *priceEdit = price->edit();
    priceEdit->setAlignment(Qt::AlignRight);
    priceEdit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Digits, "." and "," only, as the price is read.
    priceEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), priceEdit));
    auto *amount = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, box);
    amount->setObjectName(QStringLiteral("invoiceLineAmount_%1").arg(index));
    amount->setAlignment(Qt::AlignRight);
    // The amount comes with the first figure typed: its room is kept before.
    keepRoomWhenHidden(amount);
    // Under a price that is no amount, the line says so in place of its amount
    // once the typing stops ("12." is on its way to 12.50).
    auto showAmount = [this, index, amount, priceEdit] {
        const InvoiceLine &l = m_lines.at(index).line;
        const Cents value = l.unitPrice * l.quantity;
        // Held back while the price field has the focus, so a half-typed price is not marked as an
        // error. Otherwise the amount is price times quantity: three at 12.50 show 37.50.
        const bool unreadable = !priceEdit->hasFocus() && isUnreadableMoney(m_lines.at(index).priceText);
        amount->setVisible(value.isPositive() || unreadable);
        amount->setColorRole(unreadable ? ColorRole::Danger : ColorRole::Muted);
        amount->setText(unreadable ? AppLocalizations::current().unreadableAmount() : money(value, m_currency));
    };
    connect(priceEdit, &QLineEdit::textEdited, this, [this, index, showAmount](const QString &text) {
        if (index >= m_lines.size())
            return;
        // The raw text and the amount read from it are stored together, and before the two
        // redraws, which take both from m_lines.
        m_lines[index].priceText = text;
        m_lines[index].line.unitPrice = typedPrice(text);
        showAmount();
        renderTotals();
    });
    // Leaving the field sends this signal with the focus already gone, which is when the message
    // about an unreadable price may appear. The label is the context object, so the connection
    // ends with it.
    connect(priceEdit, &QLineEdit::editingFinished, amount, showAmount);
    connect(price, &TextField::submitted, this, &InvoiceFormScreen::issue);
    // A step redraws only its own line's amount and the totals: the stepper keeps the focus.
    connect(quantity, &QuantityStepper::valueChanged, this, [this, index, showAmount](int value) {
        if (m_issuing || index >= m_lines.size())
            return;
        m_lines[index].line.quantity = value;
        showAmount();
        renderTotals();
    });
    bottom->addWidget(price);
    column->addLayout(bottom);
    column->addWidget(amount);
    // Run once by hand, so a rebuilt line shows its amount or its error at once and not only after
    // the next edit.
    showAmount();
    return box;
}
