/*
 * Shows a short form with the values read off an invoice and hands back what the user confirms.
 * show() gives the sheet to the Navigator, and the constructor fills one column, texts first and
 * then fields. The chosen side lives in m_type, while amount and description stay in their text
 * fields until confirm() reads them. confirm() either puts an error under the amount or finishes
 * the sheet with a Confirmed, which show() unpacks for its caller. Nothing is sent to the server
 * from here.
 */
#include "screens/market/inbox_accept_sheet.h"

#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/side_pills.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

std::optional<Cents> InboxAcceptSheet::amountOf(const QString &text) {
    const std::optional<Cents> cents = Cents::typed(text);
    // A text that parses to zero or less gives nothing, just like one that does not parse, so
    // callers need a single test. The message that fits the refusal is picked separately in
    // confirm().
    if (!cents || *cents <= 0)
        return std::nullopt;
    return cents;
}

QString InboxAcceptSheet::foreignCurrency(const InboxDocument &document, const QString &bookCode) {
    const QString currency = document.currency.value_or(QString());
    // An invoice without a currency counts as being in the book's own. With "USD" on the invoice,
    // a book code "usd" gives empty and "pen" gives "USD".
    return !currency.isEmpty() && currency != bookCode.toUpper() ? currency : QString();
}

QString InboxAcceptSheet::currencyNote(const QString &currency, const QString &bookCode) {
    const QString code = bookCode.toUpper();
    return tr2(QStringLiteral("La factura está en %1. Al registrarla se convierte a %2 con el tipo de cambio del día.")
                   .arg(currency, code),
               QStringLiteral("The invoice is in %1. Recording it converts to %2 at the day's rate.").arg(currency, code));
}

InboxAcceptSheet::InboxAcceptSheet(const InboxDocument &document, const QString &bookCode, QWidget *parent)
    : QWidget(parent), m_type(document.isIncome() ? TxnType::Income : TxnType::Expense) {
    setObjectName(QStringLiteral("inboxAcceptSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace8, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kFieldGap);
    // Both setup calls fetch the column through layout(), so it has to exist by now, and their
    // order is the order on screen.
    setupTexts(document, bookCode);
    setupFields(document, bookCode);
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(tr2("¿Descartar tus correcciones?", "Discard your corrections?"));
    });
    // The zero timer runs once control is back in the event loop, after the constructor has
    // returned. The edit is also the timer's context object, so the call is dropped if the edit is
    // destroyed first. Selecting the whole text lets the first key typed replace the amount that
    // was read.
    QTimer::singleShot(0, m_amount->edit(), [edit = m_amount->edit()] {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    });
}

void InboxAcceptSheet::setupTexts(const InboxDocument &document, const QString &bookCode) {
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addWidget(new TextLabel(tr2("Revisa antes de registrar", "Check before recording"), TextStyle::Title,
                                    ColorRole::Text, this));
    auto *lead = new TextLabel(tr2("Estos datos se leyeron de la factura. Corrige lo que haga falta.",
                                   "These were read off the invoice. Change whatever needs it."),
                               TextStyle::Body, ColorRole::Muted, this);
    lead->setWordWrap(true);
    column->addWidget(lead);
    const QString foreign = foreignCurrency(document, bookCode);
    if (!foreign.isEmpty()) {
        auto *note = new NoticeBox(NoticeBox::Tone::Warning, this);
        note->setObjectName(QStringLiteral("inboxCurrencyNote"));
        note->setIconName(QStringLiteral("currency_exchange"));
        note->setText(currencyNote(foreign, bookCode));
        column->addWidget(note);
    }
}

void InboxAcceptSheet::setupFields(const InboxDocument &document, const QString &bookCode) {
    auto *column = static_cast<QVBoxLayout *>(layout());
    m_pills = new SidePills(this);
    m_pills->setSide(m_type);
    // The handler updates m_type and the pills together. confirm() reads m_type, so changing just
    // one of them would record a side other than the one on view.
    connect(m_pills, &SidePills::otherPicked, this, [this](TxnType type) {
        m_type = type;
        m_pills->setSide(type);
    });
    column->addWidget(m_pills);

    m_amount = new TextField(tr2("Monto", "Amount"), this);
    m_amount->setName(QStringLiteral("inboxAmount"));
    m_amount->setPrefix(currencySymbol(bookCode) + QLatin1Char(' '));
    m_amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // An earlier refusal goes away as soon as the text changes; confirm() sets it again if the new
    // text does not read either.
    connect(m_amount, &TextField::textChanged, m_amount, [this] { m_amount->setError({}); });
    // Record's refusal stands under the amount in room kept for it: the
    // description and Record stay under the pointer.
    m_amount->keepRoomFor({AppLocalizations::current().amountMissing(), AppLocalizations::current().unreadableAmount()});
    // A missing amount is treated as zero, and zero leaves the field empty instead of prefilled.
    // confirm() then refuses until an amount is typed.
    const Cents amount = document.amount.value_or(Cents());
    m_amount->setText(amount > 0 ? amount.fixedText() : QString());
    column->addWidget(m_amount);

    m_description = new TextField(tr2("Descripción", "Description"), this);
    m_description->setName(QStringLiteral("inboxDescription"));
    // The subject stands in when there is no description at all; a description that is present but
    // empty stays empty.
    m_description->setText(document.description.value_or(document.subject));
    column->addWidget(m_description);

    m_record = new Button(tr2("Registrar", "Record it"), Button::Kind::Primary, this);
    m_record->setObjectName(QStringLiteral("inboxRecord"));
    m_record->setIconName(QStringLiteral("check"));
    m_record->setDefault(true);
    column->addSpacing(Metrics::kSpace4);
    column->addWidget(m_record);
    // The button and a submit from either field all end in confirm(), so the amount check cannot
    // be bypassed by one of them.
    connect(m_record, &QPushButton::clicked, this, &InboxAcceptSheet::confirm);
    connect(m_amount, &TextField::submitted, this, &InboxAcceptSheet::confirm);
    connect(m_description, &TextField::submitted, this, &InboxAcceptSheet::confirm);
}

void InboxAcceptSheet::confirm() {
    const std::optional<Cents> amount = amountOf(m_amount->text());
    if (!amount) {
        m_amount->setError(isUnreadableMoney(m_amount->text()) ? AppLocalizations::current().unreadableAmount()
                                                               : AppLocalizations::current().amountMissing());
        return;
    }
    // The values travel as a QVariant holding a Confirmed, the very type show() tests for. The
    // description may be empty; the amount is above zero at this point.
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, QVariant::fromValue(Confirmed{m_type, *amount, m_description->trimmedText()}));
}

void InboxAcceptSheet::show(QWidget *from, const InboxDocument &document, const QString &bookCode, QObject *context,
                            std::function<void(std::optional<Confirmed>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    // A result of another type, such as an invalid QVariant, reaches done as nothing. Comparing
    // the meta type first matters because value() would otherwise return a default Confirmed,
    // which looks like a confirmed expense.
    navigator->showSheet(new InboxAcceptSheet(document, bookCode), context, [done](const QVariant &result) {
        if (done)
            done(result.metaType() == QMetaType::fromType<Confirmed>() ? std::optional(result.value<Confirmed>())
                                                                       : std::nullopt);
    });
}
