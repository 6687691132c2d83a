/*
 * Sells an event's tickets on one page that holds a basket, an optional buyer and an optional part
 * payment. Input changes m_basket, m_paid or m_error, and render() then redraws the page from
 * them. Charging runs in three steps: charge() checks the input and asks for confirmation, send()
 * makes the request, and its answer either shows an error or opens the sold sheet, whose closing
 * finishes the page with true. m_paid without a value means paid in full; with one, it is a part
 * payment held between zero and the basket's total.
 */
#include "screens/tickets/ticket_sell_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/tickets_api.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_page_parts.h"
#include "screens/tickets/ticket_sold_sheet.h"
#include "shell/refusal_room.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

// Paying 30 of 50 leaves 20; paying 50 or more, or having no part payment, leaves zero, so the
// result is never negative.
Cents TicketSellScreen::owing(Cents total, std::optional<Cents> paid) {
    return paid && total > *paid ? total - *paid : Cents();
}

// The upper bound is raised to at least zero because std::clamp is undefined when its low bound
// exceeds its high one. With a total of 50, an amount read as 80 becomes 50, and text that does
// not read becomes 0.
Cents TicketSellScreen::paidFromText(const QString &text, Cents total) {
    return std::clamp(Cents::typed(text).value_or(Cents()), Cents(), std::max(Cents(), total));
}

void TicketSellScreen::open(ApiService &api, QWidget *from, const TicketEvent &event, QObject *context,
                            Navigator::ResultFn done) {
    // Without a navigator above `from` no page is built and `done` is not called.
    if (Navigator *navigator = Navigator::of(from))
        navigator->push(new TicketSellScreen(api, event), context, std::move(done));
}

TicketSellScreen::TicketSellScreen(ApiService &api, const TicketEvent &event, QWidget *parent)
    : Page(tr2("Vender tickets", "Sell tickets"), parent), m_api(api), m_event(event), m_basket(event) {
    setObjectName(QStringLiteral("ticketSellScreen"));
    body()->setSpacing(Metrics::kSectionGap);
    // With no plates the page stops here and its field pointers stay null, so render(),
    // setPaidInFull() and charge() must not be called on it. No leave guard is set either, as
    // there is nothing to discard.
    if (m_basket.plates().isEmpty()) {
        ticket_parts::addNothingToSell(this, m_event, QStringLiteral("sell"));
        return;
    }
    setupNotices();
    setupPlates();
    setupBuyer();
    setupPaid();
    setupChargeBar();
    body()->addStretch(1);
    // The first render comes after all the setup steps because it dereferences the widgets each of
    // them creates.
    render();
    // Plates counted are input too, though clicked rather than typed.
    LeaveGuard *guard = Navigator::guardLeave(
        this, [] { return LeaveQuestion::forNew(tr2("¿Descartar esta venta?", "Discard this sale?")); });
    guard->setRule([this, guard] { return guard->typed() || !m_basket.isEmpty(); });
}

void TicketSellScreen::setupNotices() {
    // m_event is the copy taken when the page was built and nothing here updates it, so the
    // warning and the disabled Charge button hold for the page's whole life.
    if (!m_event.isSelling()) {
        auto *warning = new NoticeBox(NoticeBox::Tone::Warning, this);
        warning->setObjectName(QStringLiteral("sellNotSelling"));
        warning->setIconName(QStringLiteral("info"));
        warning->setText(tr2("El evento no está vendiendo. Cámbialo a “Vendiendo”.",
                             "The event is not selling. Set it to “Selling”."));
        body()->addWidget(warning);
        m_warning = warning;
    }
    m_errorLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Danger, this);
    m_errorLine->setObjectName(QStringLiteral("sellError"));
    m_errorLine->setWordWrap(true);
    body()->addWidget(m_errorLine);
}

void TicketSellScreen::setupPlates() {
    m_plates = new QWidget(this);
    m_platesLayout = new QVBoxLayout(m_plates);
    m_platesLayout->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_plates);
}

void TicketSellScreen::setupBuyer() {
    m_name = new TextField(tr2("A nombre de (opcional)", "In the name of (optional)"), this);
    m_name->setName(QStringLiteral("sellName"));
    m_name->edit()->setMaxLength(120);
    body()->addWidget(m_name);
    m_phone = new TextField(tr2("Teléfono (opcional)", "Phone (optional)"), this);
    m_phone->setName(QStringLiteral("sellPhone"));
    m_phone->edit()->setMaxLength(40);
    // The hint only suggests a keypad to on-screen keyboards. It filters nothing, so other
    // characters can still be typed or pasted.
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    body()->addWidget(m_phone);
}

void TicketSellScreen::setupPaid() {
    auto *row = new QHBoxLayout;
    auto *label = new TextLabel(tr2("Pagó todo", "Paid in full"), TextStyle::BodyStrong, ColorRole::Text, this);
    row->addWidget(label, 1);
    m_fullSwitch = new Switch(this);
    m_fullSwitch->setObjectName(QStringLiteral("sellPaidInFull"));
    // Set before the connect below: a toggled signal at this point would reach setPaidInFull()
    // while m_paidField is still null.
    m_fullSwitch->setChecked(true);
    connect(m_fullSwitch, &QAbstractButton::toggled, this, [this](bool on) { setPaidInFull(on); });
    row->addWidget(m_fullSwitch);
    body()->addLayout(row);
    m_paidField = new TextField(tr2("¿Cuánto te pagó?", "How much did they pay?"), this);
    m_paidField->setName(QStringLiteral("sellPaid"));
    m_paidField->setPlaceholder(tr2("Déjalo completo si pagó todo", "Leave it whole if they paid it all"));
    m_paidField->setPrefix(currencySymbol(m_event.currency) + QLatin1Char(' '));
    // Keeps signs and letters out while typing, yet lets through text such as "1.2.3", so the
    // amount still has to pass isUnreadableMoney().
    m_paidField->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), m_paidField));
    // Text that is no amount keeps the last amount read; charging then stops at it.
    connect(m_paidField, &TextField::textChanged, this, [this](const QString &text) {
        m_paidField->setError({});
        // Without a part payment the text is ignored, so emptying the field from setPaidInFull()
        // does not turn a full payment into a part payment of zero.
        if (m_paid && !isUnreadableMoney(text)) {
            m_paid = paidFromText(text, m_basket.total());
            render();
        }
    });
    body()->addWidget(m_paidField);
    m_owing = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Income, this);
    m_owing->setObjectName(QStringLiteral("sellOwing"));
    body()->addWidget(m_owing);
}

void TicketSellScreen::setupChargeBar() {
    m_charge = ticket_parts::footerAction(this, QStringLiteral("sellCharge"));
    connect(m_charge, &QPushButton::clicked, this, &TicketSellScreen::charge);
}

// Switches between the two kinds of payment, from the switch or from a caller. A part payment
// starts at the whole total, so nothing is owed until the amount is edited.
void TicketSellScreen::setPaidInFull(bool full) {
    if (full) {
        // Reset before the field is emptied, so that the field's text handler already finds no
        // part payment and leaves m_paid alone.
        m_paid.reset();
        m_paidField->setText(QString());
    } else {
        m_paid = m_basket.total();
        m_paidField->setText(m_basket.total().fixedText());
    }
    // When the switch itself made the call it already agrees. For other callers it is moved with
    // its signals blocked, or toggled would run this method a second time.
    if (m_fullSwitch->isChecked() != full) {
        const QSignalBlocker quiet(m_fullSwitch);
        m_fullSwitch->setChecked(full);
    }
    render();
}

// A part payment never stays above what the basket now costs: removing
// plates after typing the amount would otherwise record more money than the
// sale brings.
void TicketSellScreen::basketChanged() {
    // A refusal speaks of the basket as it was, so changing a count withdraws it.
    m_error.reset();
    if (m_paid)
        m_paid = std::min(*m_paid, m_basket.total());
    render();
}

// Brings the widgets in line with the state and is called after each change to it. It leaves the
// text of m_paidField alone, which lets it run on each keystroke without disturbing what is being
// typed.
void TicketSellScreen::render() {
    // The line comes as Charge is refused and goes with the next "+" or "-":
    // it keeps its room, so the plates under it stay under the pointer.
    keepRefusalRoom(m_errorLine, {ticket_parts::nothingCounted()}, ticket_parts::basketRefusals());
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    // The plates get a callback into basketChanged(), which lowers the part payment if needed and
    // comes back here to redraw the totals.
    ticket_parts::showPlates(m_platesLayout, m_basket, [this] { basketChanged(); });
    m_paidField->setVisible(m_paid.has_value());
    const Cents owed = owing(m_basket.total(), m_paid);
    m_owing->setVisible(m_paid.has_value());
    m_owing->setText(owed.isPositive() ? tr2("Queda debiendo %1", "Still owing %1").arg(money(owed, m_event.currency))
                                       : tr2("Pagó todo", "Paid in full"));
    m_owing->setColorRole(owed.isPositive() ? ColorRole::Danger : ColorRole::Income);
    m_charge->setText(tr2("Cobrar %1", "Charge %1").arg(money(m_basket.total(), m_event.currency)));
    m_charge->setBusy(m_busy);
    // An empty basket does not disable the button: charge() answers that case with a line saying
    // what is missing.
    m_charge->setEnabled(!m_busy && m_event.isSelling());
}

void TicketSellScreen::charge() {
    // Being public, charge() can be called without the button, so the disabled button alone would
    // not stop a second sale during a running one.
    if (m_busy)
        return;
    if (m_basket.isEmpty()) {
        m_error = ticket_parts::nothingCounted();
        render();
        return;
    }
    // m_paid still holds the last amount that could be read. Going on would charge a figure the
    // field no longer shows.
    if (m_paid && isUnreadableMoney(m_paidField->text())) {
        m_paidField->setError(AppLocalizations::current().unreadableAmount());
        return;
    }
    const Cents total = m_basket.total();
    if (m_paid)
        m_paid = std::min(*m_paid, total);
    // With a total of 50 and a part payment of 30, the title asks to charge 30 and the message
    // adds that 20 is still owed. Without a part payment, charged is 50 and the line about owing
    // is left out.
    const Cents charged = m_paid.value_or(total);
    const Cents owed = total - charged;
    const int count = m_basket.count();
    ConfirmOptions ask;
    ask.title = tr2("¿Cobrar %1?", "Charge %1?").arg(moneyInText(charged, m_event.currency));
    ask.message = count == 1 ? tr2("Se emite 1 ticket y el cobro queda registrado. Los tickets emitidos no se borran.",
                                   "1 ticket is issued and the money is recorded. Issued tickets are not deleted.")
                             : tr2("Se emiten %1 tickets y el cobro queda registrado. Los tickets emitidos no se borran.",
                                   "%1 tickets are issued and the money is recorded. Issued tickets are not deleted.")
                                   .arg(count);
    if (owed.isPositive())
        ask.message += QStringLiteral("\n\n") +
                       tr2("Queda debiendo %1", "Still owing %1").arg(moneyInText(owed, m_event.currency));
    ask.confirmText = tr2("Sí, cobrar", "Yes, charge");
    ask.cancelText = tr2("Cancelar", "Cancel");
    // The answer comes later, when the page may be gone; the guarded pointer is then null and
    // nothing is sent.
    QPointer<TicketSellScreen> self(this);
    ConfirmDialog::ask(this, ask, this, [self, charged](bool yes) {
        if (self && yes)
            self->send(charged);
    });
}

void TicketSellScreen::send(Cents) {
    // Set and rendered before the request starts, so Charge is already disabled while the answer
    // is awaited.
    m_busy = true;
    m_error.reset();
    render();
    const QString phone = m_phone->trimmedText();
    QPointer<TicketSellScreen> self(this);
    const QList<TicketOrderLine> lines = m_basket.lines();
    const QString name = m_name->trimmedText();
    const std::optional<Cents> paid = m_paid;
    // The key is asked for with the same values that go into the request below. A field added to
    // the request belongs in saleContent() too, or two different sales could present the same
    // content.
    const QString key = m_saleKey.forContent(TicketsApi::saleContent(m_event.id, lines, name, phone, paid));
    m_sale = m_api.tickets().sellTickets(m_event.id, lines, name, phone, paid, key, this,
        [self, phone](Result<QList<Ticket>> r) {
            if (!self)
                return;
            emit self->answered();
            // On failure the key is not settled and the basket and fields stay as they are, so the
            // same sale can be charged again.
            if (!r.ok()) {
                self->m_error = errorText(r.error());
                self->m_busy = false;
                self->render();
                return;
            }
            // Settled only once the sale is known to have succeeded. m_busy stays true from here
            // on, which keeps charge() from selling the same basket again behind the open sheet.
            self->m_saleKey.settle();
            Navigator::markChanged(self);
            TicketSoldSheet::show(self->m_api, self, self->m_event, r.value(), phone, TicketSoldSheet::Order::AsSold, self,
                                  [self] {
                                      // Checked again because the sheet closes well after the
                                      // answer, and the page may have gone in between.
                                      if (!self)
                                          return;
                                      if (Navigator *nav = Navigator::of(self))
                                          nav->finish(self, true);
                                  });
        });
}
