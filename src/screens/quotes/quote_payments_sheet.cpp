/*
 * Shows what a quote has collected and still has outstanding, and registers payments of its
 * instalments. QuotePaymentsSheet draws itself from m_budget: row() puts a button on an unpaid
 * instalment, pay() asks PaymentDialog for the details and sends them, and the budget in the
 * answer replaces m_budget before render() runs again. PaymentDialog makes no call itself; it
 * gathers the date, the means of payment and, where receipts are issued, the receipt's details,
 * and hands them back through the navigator. m_busy spans the time from the dialog's answer to the
 * server's.
 */
#include "screens/quotes/quote_payments_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "screens/quotes/quote_routes.h"
#include "ui/date_picker_dialog.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/chip_bar.h"
#include "ui/kit/field_button.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/spinner.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
constexpr double kPaymentsSheetHeight = 0.85;
constexpr int kPaymentsYearsBack = 3;

// Same order as the affectation chips in PaymentDialog: the chip's index picks the code, so the
// two lists must change together.
const QStringList kPaymentAffectations{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                       QStringLiteral("40")};

// Collected on the left and outstanding on the right, on the palette's gradient.
Card *paymentsBand(const QString &collected, const QString &outstanding, QWidget *parent) {
    auto *band = new Card(Card::Look::Brand, parent);
    band->setCornerRadius(Metrics::kRadius16);
    auto *line = new QHBoxLayout;
    band->body()->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kCardPadding, Metrics::kSpace14);
    band->body()->addLayout(line);
    // Makes one half of the band. Both halves go in with stretch 1, so they share the width evenly
    // whatever the length of the amounts.
    auto side = [band, line](const QString &caption, const QString &amount, const QString &name, Qt::Alignment align) {
        auto *box = new QVBoxLayout;
        box->setSpacing(Metrics::kTextGap);
        auto *top = new TextLabel(caption, TextStyle::Overline, ColorRole::OnPrimary, band);
        top->setFaded(true);
        top->setAlignment(align);
        box->addWidget(top);
        auto *value = new TextLabel(amount, TextStyle::Title, ColorRole::OnPrimary, band);
        value->setObjectName(name);
        value->setAlignment(align);
        box->addWidget(value);
        line->addLayout(box, 1);
    };
    side(tr2(QStringLiteral("COBRADO"), QStringLiteral("COLLECTED")), collected, QStringLiteral("paymentsCollected"),
         Qt::AlignLeft);
    side(tr2(QStringLiteral("POR COBRAR"), QStringLiteral("OUTSTANDING")), outstanding,
         QStringLiteral("paymentsOutstanding"), Qt::AlignRight);
    return band;
}

// Lets isRuc() count digits however the number is written: "20-12345678-9" gives 11 of them and
// passes.
QString paymentsDigits(const QString &text) {
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out.append(c);
    return out;
}

// Serves both as the refusal that submit() shows and as the text the error label keeps room for,
// so the room fits the message.
QString facturaNeedsRuc() {
    return tr2(QStringLiteral("Una factura necesita el RUC del cliente: 11 dígitos."),
               QStringLiteral("A factura needs the customer's RUC: 11 digits."));
}

} // namespace

// ---- PaymentDialog ----

bool PaymentDialog::isRuc(const QString &document) { return paymentsDigits(document).size() == 11; }

// Goes back to 1 January of the year, not to the same day: any today in 2025 gives the first day
// of 2022. Both ends of the range are allowed, and a day after today is not.
QDate PaymentDialog::firstDay() const { return QDate(m_today.year() - kPaymentsYearsBack, 1, 1); }

QDate PaymentDialog::lastDay() const { return m_today; }

void PaymentDialog::ask(QWidget *from, const QString &amountText, bool withReceipt,
                        const std::optional<QString> &customerDocument, const QDate &today, QObject *context,
                        std::function<void(std::optional<InstalmentPayment>)> done) {
    // Without a navigator no dialog appears and done is not called at all, not even with nothing.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showDialog(new PaymentDialog(amountText, withReceipt, customerDocument, today), context,
                          [done = std::move(done)](const QVariant &result) {
                              if (!done)
                                  return;
                              // Only submit() finishes the dialog with an InstalmentPayment. Any
                              // other result, as after Cancel, is told apart by its type and
                              // reaches done as nothing.
                              if (result.metaType() == QMetaType::fromType<InstalmentPayment>())
                                  done(result.value<InstalmentPayment>());
                              else
                                  done(std::nullopt);
                          });
}

PaymentDialog::PaymentDialog(const QString &amountText, bool withReceipt,
                             const std::optional<QString> &customerDocument, const QDate &today, QWidget *parent)
    : QWidget(parent), m_withReceipt(withReceipt), m_today(today), m_date(today) {
    setObjectName(QStringLiteral("paymentDialog"));
    const QString document = customerDocument.value_or(QString()).trimmed();
    // "01" is the factura and "03" the boleta, as the two buttons below set them. A customer
    // document with 11 digits starts on factura; one with 8 digits, or none, starts on boleta.
    m_type = isRuc(document) ? QStringLiteral("01") : QStringLiteral("03");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);
    auto *title = new TextLabel(
        tr2(QStringLiteral("Registrar pago de %1"), QStringLiteral("Register a payment of %1")).arg(amountText),
        TextStyle::TitleMedium, ColorRole::Text, this);
    title->setObjectName(QStringLiteral("paymentTitle"));
    title->setWordWrap(true);
    column->addWidget(title);

    column->addWidget(new TextLabel(tr2(QStringLiteral("Fecha en que se pagó"), QStringLiteral("Date it was paid")),
                                    TextStyle::Label, ColorRole::Muted, this));
    m_dateButton = new FieldButton(this);
    m_dateButton->setObjectName(QStringLiteral("paymentDate"));
    m_dateButton->setIconName(QStringLiteral("event"));
    connect(m_dateButton, &QAbstractButton::clicked, this, &PaymentDialog::pickDate);
    column->addWidget(m_dateButton);

    m_paidWith = new TextField(tr2(QStringLiteral("Cómo pagó (opcional)"), QStringLiteral("How they paid (optional)")),
                               this);
    m_paidWith->setName(QStringLiteral("paidWith"));
    m_paidWith->setPlaceholder(
        tr2(QStringLiteral("Efectivo, transferencia, Yape…"), QStringLiteral("Cash, transfer, Yape…")));
    connect(m_paidWith, &TextField::textChanged, this, [this](const QString &text) {
        // A capital at the start of each sentence, as a phone's keyboard would give.
        QString fixed = text;
        // For each letter, looks back over spaces to the character before it and capitalises when
        // that is a sentence end or the start of the text: "pagó. con yape" becomes "Pagó. Con
        // yape". Other letters are left alone, so capitals typed by hand survive.
        for (int i = 0; i < fixed.size(); ++i) {
            if (!fixed.at(i).isLetter())
                continue;
            int j = i - 1;
            while (j >= 0 && fixed.at(j).isSpace())
                --j;
            if (j < 0 || fixed.at(j) == u'.' || fixed.at(j) == u'!' || fixed.at(j) == u'?')
                fixed[i] = fixed.at(i).toUpper();
        }
        // Writing the text back may bring this handler round again, but by then nothing is left to
        // change and it stops here. QLineEdit puts the cursor at the end on setText(), so the
        // position is saved and restored; it still fits because the capitals replace letters one
        // for one.
        if (fixed != text) {
            const int at = m_paidWith->edit()->cursorPosition();
            m_paidWith->setText(fixed);
            m_paidWith->edit()->setCursorPosition(at);
        }
    });
    column->addWidget(m_paidWith);

    // Without a receipt none of these widgets are made, so refresh() and submit() must look at
    // m_withReceipt before they touch m_doc or the type buttons.
    if (m_withReceipt) {
        column->addWidget(new TextLabel(tr2(QStringLiteral("Comprobante"), QStringLiteral("Receipt")), TextStyle::Label,
                                        ColorRole::Muted, this));
        auto *types = new QHBoxLayout;
        types->setSpacing(Metrics::kSpace8);
        m_boleta = new Button(QStringLiteral("Boleta"), Button::Kind::Outline, this);
        m_boleta->setObjectName(QStringLiteral("receiptBoleta"));
        m_factura = new Button(QStringLiteral("Factura"), Button::Kind::Outline, this);
        m_factura->setObjectName(QStringLiteral("receiptFactura"));
        for (Button *b : {m_boleta, m_factura}) {
            b->setCompact(true);
            types->addWidget(b, 1);
        }
        connect(m_boleta, &QPushButton::clicked, this, [this] { chooseType(QStringLiteral("03")); });
        connect(m_factura, &QPushButton::clicked, this, [this] { chooseType(QStringLiteral("01")); });
        column->addLayout(types);
        column->addWidget(new TextLabel(tr2(QStringLiteral("Afectación IGV"), QStringLiteral("IGV treatment")),
                                        TextStyle::Label, ColorRole::Muted, this));
        m_affectations = new ChipBar({tr2(QStringLiteral("Gravado 18%"), QStringLiteral("Taxed 18%")),
                                      tr2(QStringLiteral("Exonerado"), QStringLiteral("Exempt")),
                                      tr2(QStringLiteral("Inafecto"), QStringLiteral("Out of scope")),
                                      tr2(QStringLiteral("Exportación"), QStringLiteral("Export"))},
                                     this);
        m_affectations->setChipNames({QStringLiteral("affectation10"), QStringLiteral("affectation20"),
                                      QStringLiteral("affectation30"), QStringLiteral("affectation40")});
        m_affectations->setCurrentIndex(0);
        // An index outside the list falls back to "10", the code of the first chip.
        connect(m_affectations, &ChipBar::currentChanged, this,
                [this](int index) { m_affectation = kPaymentAffectations.value(index, QStringLiteral("10")); });
        column->addWidget(m_affectations);
        m_doc = new TextField(QString(), this);
        m_doc->setName(QStringLiteral("customerDoc"));
        // Filled before the signal is connected, because refresh() writes to the error label,
        // which is only made further down.
        m_doc->setText(document);
        m_doc->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
        // Each edit withdraws an earlier refusal and lets refresh() judge again whether Factura
        // can be tapped.
        connect(m_doc, &TextField::textChanged, this, [this] {
            m_error.clear();
            refresh();
        });
        column->addWidget(m_doc);
        auto *note = new TextLabel(tr2(QStringLiteral("Se emitirá con la fecha del pago y se enviará a SUNAT."),
                                       QStringLiteral("Issued dated the day of payment and sent to SUNAT.")),
                                   TextStyle::Caption, ColorRole::Muted, this);
        note->setWordWrap(true);
        column->addWidget(note);
    }

    m_errorLabel = new TextLabel(QString(), TextStyle::Small, ColorRole::Danger, this);
    m_errorLabel->setObjectName(QStringLiteral("paymentError"));
    m_errorLabel->setWordWrap(true);
    // A refused factura says why over the buttons, in room kept for it: Cancel
    // and Register stay under the pointer.
    if (m_withReceipt)
        m_errorLabel->keepRoomFor({facturaNeedsRuc()});
    column->addWidget(m_errorLabel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Metrics::kSpace10);
    auto *cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Outline, this);
    cancel->setObjectName(QStringLiteral("paymentCancel"));
    cancel->setCompact(true);
    // Finishes without a payment, which ask() reports as nothing.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this);
    });
    auto *ok = new Button(tr2(QStringLiteral("Registrar"), QStringLiteral("Register")), Button::Kind::Primary, this);
    ok->setObjectName(QStringLiteral("paymentRegister"));
    ok->setCompact(true);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &PaymentDialog::submit);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    // Runs once all the widgets exist; it fills in the date, the type buttons and the label of the
    // document field.
    refresh();
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forNew(
            tr2(QStringLiteral("¿Descartar este pago?"), QStringLiteral("Discard this payment?")));
    });
}

// A day that is invalid or out of range is ignored, and the date chosen before stays.
void PaymentDialog::setDate(const QDate &day) {
    if (!day.isValid() || day < firstDay() || day > lastDay())
        return;
    m_date = day;
    refresh();
}

void PaymentDialog::pickDate() {
    QPointer<PaymentDialog> self(this);
    // The picker is given the same limits that setDate() enforces. It answers later, so the dialog
    // may be gone by then, and a closed picker brings no day.
    DatePickerDialog::pick(this, m_date, firstDay(), lastDay(), this, [self](std::optional<QDate> day) {
        if (self && day)
            self->setDate(*day);
    });
}

void PaymentDialog::chooseType(const QString &type) {
    // A factura needs the customer's RUC: without one it takes no taps.
    if (type == u"01" && !isRuc(m_doc ? m_doc->text() : QString()))
        return;
    // Changing the type drops an earlier refusal but keeps the document number as typed.
    m_type = type;
    m_error.clear();
    refresh();
}

// Brings the widgets in line with m_date, m_error, m_type and the typed document; whatever changes
// one of these calls it afterwards.
void PaymentDialog::refresh() {
    m_dateButton->setValue(DateText::date(m_date));
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    if (!m_withReceipt)
        return;
    const bool ruc = isRuc(m_doc->text());
    m_boleta->setKind(m_type == u"03" ? Button::Kind::Primary : Button::Kind::Outline);
    m_factura->setKind(m_type == u"01" ? Button::Kind::Primary : Button::Kind::Outline);
    // Factura stays enabled while it is the chosen type, even when the number is cut from 11
    // digits to 10: the type does not switch by itself, and submit() does the refusing.
    m_factura->setEnabled(ruc || m_type == u"01");
    m_doc->setLabel(m_type == u"01"
                        ? tr2(QStringLiteral("RUC del cliente"), QStringLiteral("Customer's RUC"))
                        : tr2(QStringLiteral("DNI del cliente (opcional)"), QStringLiteral("Customer's DNI (optional)")));
    m_doc->setPlaceholder(m_type == u"01" ? QStringLiteral("20123456789") : QStringLiteral("45678912"));
}

void PaymentDialog::submit() {
    // Needed although chooseType() makes the same test: the number can be edited after factura was
    // chosen. The dialog stays open with the reason on show.
    if (m_withReceipt && m_type == u"01" && !isRuc(m_doc->text())) {
        m_error = facturaNeedsRuc();
        refresh();
        return;
    }
    InstalmentPayment answer;
    answer.paidAt = m_date;
    answer.paidWith = m_paidWith->trimmedText();
    // The receipt fields are filled only when a receipt is issued. A boleta passes with whatever
    // document was typed, blank included; only the factura is held to 11 digits.
    if (m_withReceipt) {
        answer.documentType = m_type;
        answer.affectation = m_affectation;
        answer.customerDoc = m_doc->trimmedText();
    }
    // The answer travels as a typed QVariant, which is how ask() recognises it.
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, QVariant::fromValue(answer));
}

// ---- QuotePaymentsSheet ----

void QuotePaymentsSheet::show(ApiService &api, Session &session, QWidget *from, const Budget &budget, QObject *context,
                              std::function<void(std::optional<Budget>)> done) {
    // With no navigator above from the sheet is not built and done is never called.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    options.maxHeightFraction = kPaymentsSheetHeight;
    auto *sheet = new QuotePaymentsSheet(api, session, budget);
    // A payment marks the sheet changed: whichever way it closes, it comes back true.
    navigator->showSheet(
        sheet, context,
        [done = std::move(done), sheet = QPointer<QuotePaymentsSheet>(sheet)](const QVariant &result) {
            // The result only tells that something changed; the new budget is read from the sheet
            // itself, through a QPointer in case the sheet no longer exists.
            if (done)
                done(result.toBool() && sheet ? std::optional<Budget>(sheet->budget()) : std::nullopt);
        },
        options);
}

QuotePaymentsSheet::QuotePaymentsSheet(ApiService &api, Session &session, const Budget &budget, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_budget(budget) {
    setObjectName(QStringLiteral("quotePaymentsSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace10);
    auto *title = new TextLabel(tr2(QStringLiteral("Cobros de la cotización"), QStringLiteral("Payments on this quote")),
                                TextStyle::TitleMedium, ColorRole::Text, this);
    column->addWidget(title);
    // Holds all that render() throws away and rebuilds. The title, the spinner and the Close
    // button lie outside it and live as long as the sheet.
    auto *content = new QWidget(this);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(Metrics::kSpace10);
    column->addWidget(content);
    m_spinner = new Spinner(28, ColorRole::Primary, this);
    m_spinner->setObjectName(QStringLiteral("paymentsBusy"));
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    auto *closeButton = new Button(tr2(QStringLiteral("Cerrar"), QStringLiteral("Close")), Button::Kind::Outline, this);
    closeButton->setObjectName(QStringLiteral("paymentsClose"));
    connect(closeButton, &QPushButton::clicked, this, &QuotePaymentsSheet::closeSheet);
    column->addWidget(closeButton);
    render();
}

// The active book's currency, or PEN when no book is active.
QString QuotePaymentsSheet::bookCurrency() const {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    return book ? book->currency : QStringLiteral("PEN");
}

// The active book decides by its country; with no active book, the quote's own flag does.
bool QuotePaymentsSheet::withReceipt() const {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    return book ? book->isPeru() : m_budget.issuesReceipts;
}

// Rebuilds the whole content from m_budget and m_busy, so a change to either shows only after
// another call. No row is updated in place.
void QuotePaymentsSheet::render() {
    // takeAt() hands over the layout item, which must be deleted here, while its widget is a
    // separate object. deleteLater() leaves the widget alive until control is back in the event
    // loop, so a button whose click led here is not destroyed in the middle of its own signal.
    while (QLayoutItem *item = m_content->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    QWidget *host = m_content->parentWidget();
    const QString currency = bookCurrency();
    m_content->addWidget(paymentsBand(money(m_budget.paidTotal, currency), money(m_budget.outstanding, currency), host));
    // The two states differ in more than tone: a cancelled quote gets no pay buttons from row()
    // and is turned away by pay(), while an abandoned one can still be paid.
    if (m_budget.status == u"cancelled" || m_budget.status == u"abandoned") {
        const bool cancelled = m_budget.status == u"cancelled";
        auto *notice = new NoticeBox(cancelled ? NoticeBox::Tone::Danger : NoticeBox::Tone::Warning, host);
        notice->setObjectName(cancelled ? QStringLiteral("paymentsCancelled") : QStringLiteral("paymentsAbandoned"));
        notice->setIconName(cancelled ? QStringLiteral("block") : QStringLiteral("hourglass_empty"));
        notice->setText(
            cancelled
                ? tr2(QStringLiteral("Esta cotización está cancelada: no se pueden registrar pagos. Reactívala desde "
                                     "el menú de la cotización si el trabajo vuelve."),
                      QStringLiteral("This quote is cancelled, so payments cannot be registered. Reactivate it from "
                                     "the quote's menu if the job is back on."))
                : tr2(QStringLiteral("Cotización abandonada. Si el cliente aparece con el dinero, registra el pago y "
                                     "vuelve a quedar activa."),
                      QStringLiteral("Quote abandoned. If the customer turns up with the money, register the payment "
                                     "and it becomes active again.")));
        m_content->addWidget(notice);
    }
    // With no instalments the loop below adds nothing, so this text stands in for the rows.
    if (m_budget.instalments.isEmpty()) {
        auto *single = new TextLabel(tr2(QStringLiteral("Esta cotización se registró en un solo pago, así que no hay "
                                                        "cuotas que cobrar."),
                                         QStringLiteral("This quote was recorded as a single payment, so there are no "
                                                        "instalments to collect.")),
                                     TextStyle::Body, ColorRole::Muted, host);
        single->setObjectName(QStringLiteral("paymentsSingle"));
        single->setWordWrap(true);
        single->setAlignment(Qt::AlignCenter);
        m_content->addWidget(single);
    }
    for (const QuoteInstalment &i : m_budget.instalments)
        m_content->addWidget(row(i));
    m_spinner->setVisible(m_busy);
}

QWidget *QuotePaymentsSheet::row(const QuoteInstalment &instalment) {
    const bool paid = instalment.isPaid();
    // Paid is asked before overdue, so a paid instalment has the income colour on its badge and
    // subtitle even if it is also marked overdue.
    const ColorRole role = paid ? ColorRole::Income : instalment.overdue ? ColorRole::Danger : ColorRole::Muted;
    // Positions count from 0 and people from 1: position 0 is shown as 1, while its object name
    // stays instalment0.
    const int n = int(instalment.position) + 1;
    // An overdue instalment is bordered in red.
    auto *card = new Card(Card::Look::Bordered, m_content->parentWidget());
    card->setLook(Card::Look::Bordered, instalment.overdue ? ColorRole::Danger : ColorRole::Divider);
    card->setCornerRadius(Metrics::kControlRadius);
    card->setObjectName(QStringLiteral("instalment%1").arg(instalment.position));
    card->body()->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    auto *line = new QHBoxLayout;
    line->setSpacing(Metrics::kRowGap);
    card->body()->addLayout(line);
    // The instalment's number, or a check mark once paid, on a wash of its colour.
    auto *badge = new InitialsTile(QString::number(n), Metrics::kLeadTile, card);
    badge->setRole(role);
    badge->setCornerRadius(Metrics::kRadius10);
    if (paid)
        badge->setIconName(QStringLiteral("check"));
    badge->setObjectName(paid ? QStringLiteral("instalmentPaidMark") : QStringLiteral("instalmentNumber"));
    line->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    // A note of nothing but spaces counts as none, and the title falls back to the number, such as
    // "Instalment 1".
    const QString note = instalment.note.value_or(QString()).trimmed();
    auto *title = new ElidedText(note.isEmpty() ? tr2(QStringLiteral("Cuota %1"), QStringLiteral("Instalment %1")).arg(n)
                                                : note,
                                 TextStyle::BodyStrong, ColorRole::Text, card);
    title->setObjectName(QStringLiteral("instalmentTitle"));
    texts->addWidget(title);
    QStringList parts;
    // A paid instalment shows its day and, if known, the means: "Paid … · Yape". An unpaid one
    // shows its due date, or no subtitle at all when it has none. paidAt is dereferenced without a
    // test, so isPaid() has to imply that it is set.
    if (paid) {
        parts << tr2(QStringLiteral("Pagada el %1"), QStringLiteral("Paid %1")).arg(DateText::date(*instalment.paidAt));
        const QString with = instalment.paidWith.value_or(QString()).trimmed();
        if (!with.isEmpty())
            parts << with;
    } else if (instalment.dueDate) {
        parts << tr2(QStringLiteral("Vence el %1"), QStringLiteral("Due %1")).arg(DateText::date(*instalment.dueDate));
    }
    if (!parts.isEmpty()) {
        auto *subtitle = new ElidedText(parts.join(QStringLiteral(" · ")), TextStyle::Caption, role, card);
        subtitle->setObjectName(QStringLiteral("instalmentSubtitle"));
        texts->addWidget(subtitle);
    }
    if (instalment.receiptNumber) {
        // The number is shown in any case, but the pill can be clicked only when there is a
        // document id and a screen registered to share it.
        const bool opens = instalment.documentId.has_value() && QuoteRoutes::has(QuoteRoutes::Target::ReceiptShare);
        auto *pill = new Button(*instalment.receiptNumber, Button::Kind::Chip, card);
        pill->setObjectName(QStringLiteral("instalmentReceipt"));
        pill->setCompact(true);
        pill->setEnabled(opens);
        if (opens) {
            pill->setIconName(QStringLiteral("ios_share"), true);
            // Copied out because the instalment belongs to m_budget, which is replaced after a
            // payment; the click may come long after this call has returned.
            const qint64 documentId = *instalment.documentId;
            connect(pill, &QPushButton::clicked, this, [this, documentId] {
                QuoteRoutes::open(QuoteRoutes::Target::ReceiptShare, this, documentId, this);
            });
        }
        texts->addWidget(pill, 0, Qt::AlignLeft);
    }
    line->addLayout(texts, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(Metrics::kSpace4);
    auto *amount = new TextLabel(money(instalment.amount, bookCurrency()), TextStyle::CardTitle, ColorRole::Text, card);
    amount->setObjectName(QStringLiteral("instalmentAmount"));
    right->addWidget(amount, 0, Qt::AlignRight);
    // Only a cancelled quote withholds the button, so unpaid instalments of an abandoned one keep
    // it.
    if (!paid && m_budget.status != u"cancelled") {
        auto *pay = new Button(tr2(QStringLiteral("Registrar pago"), QStringLiteral("Register payment")),
                               Button::Kind::Tonal, card);
        pay->setObjectName(QStringLiteral("instalmentPay"));
        pay->setCompact(true);
        // Off while a payment is on its way, so that only one is sent at a time.
        pay->setEnabled(!m_busy);
        // The button remembers the position alone, and pay() looks the instalment up again in the
        // budget of that moment.
        const qint64 position = instalment.position;
        connect(pay, &QPushButton::clicked, this, [this, position] { this->pay(position); });
        right->addWidget(pay, 0, Qt::AlignRight);
    }
    line->addLayout(right);
    return card;
}

// Repeats the conditions under which row() offers the button, so a direct call is held to them
// too. An unknown position or an instalment already paid ends it without a word.
void QuotePaymentsSheet::pay(qint64 position) {
    if (m_busy || m_budget.status == u"cancelled")
        return;
    // Searched by position and not by list index, so the order of the list does not matter. The
    // loop runs to the end: if a position came twice, the last one would count.
    const QuoteInstalment *instalment = nullptr;
    for (const QuoteInstalment &i : m_budget.instalments)
        if (i.position == position)
            instalment = &i;
    if (!instalment || instalment->isPaid())
        return;
    // The pointer found above is used only until the dialog is up. The callback carries the
    // position instead, since m_budget may be replaced before the answer comes.
    QPointer<QuotePaymentsSheet> self(this);
    PaymentDialog::ask(this, money(instalment->amount, bookCurrency()), withReceipt(), m_budget.customerDocument,
                       m_session.today(), this, [self, position](std::optional<InstalmentPayment> answer) {
                           // A dismissed dialog brings no answer: nothing is sent, and m_busy was
                           // never set.
                           if (!self || !answer)
                               return;
                           // Set only now, not while the dialog is open. The redraw that follows
                           // disables the pay buttons and shows the spinner.
                           self->m_busy = true;
                           self->render();
                           self->m_pay = self->m_api.quotes().payInstalment(
                               self->m_budget.id, position, *answer, self, [self](Result<InstalmentPaid> r) {
                                   if (!self)
                                       return;
                                   // Cleared on success and failure alike, and before the render()
                                   // below, which would otherwise draw the buttons disabled and
                                   // keep the spinner.
                                   self->m_busy = false;
                                   if (r.ok()) {
                                       // The server's budget replaces the old one whole, so the
                                       // totals, the status and the rows all come from the same
                                       // answer and nothing is worked out here.
                                       self->m_budget = r.value().budget;
                                       Navigator::markChanged(self);
                                       // A payment may come back without a receipt number, and the
                                       // message then leaves it out.
                                       const std::optional<QString> receipt = r.value().receipt;
                                       SnackBar::show(self, receipt
                                                                ? tr2(QStringLiteral("Pago registrado · comprobante %1"),
                                                                      QStringLiteral("Payment registered · receipt %1"))
                                                                      .arg(*receipt)
                                                                : tr2(QStringLiteral("Pago registrado"),
                                                                      QStringLiteral("Payment registered")));
                                   } else {
                                       // m_budget is untouched on failure, so the redrawn row
                                       // offers the same payment again.
                                       Haptics::heavy();
                                       SnackBar::show(self, failureText(r.error()));
                                   }
                                   self->render();
                                   // Emitted after the redraw whether the call succeeded or
                                   // failed: it tells that the attempt is over, not that money was
                                   // registered.
                                   emit self->paid();
                               });
                       });
}

// Passes no value of its own; whether the caller hears of a change rests on the mark that pay()
// made.
void QuotePaymentsSheet::closeSheet() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this);
}
