/*
 * Takes a seller's details and the counts of plates, sends them as one hand-over and shows what
 * went out. The basket holds the counts; a change in them leads to render, which writes the total,
 * the button and the error line from the screen's state. handOver checks the counts and the name,
 * marks the screen busy and sends; the answer either brings the form back with an error or opens
 * the closing sheet, whose end finishes the screen. For an event without plates the form is not
 * built.
 */
#include "screens/tickets/ticket_assign_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/tickets_api.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_page_parts.h"
#include "screens/tickets/ticket_send.h"
#include "shell/refusal_room.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// handOver shows this text and render keeps room for it; taking both from here keeps the room and
// the text in step.
QString nobodyNamed() { return tr2("Pon el nombre de quien se los lleva", "Say who is taking them"); }

} // namespace

// The list is taken by value, so sorting it leaves the caller's order alone. From three numbers on
// only the ends and the count are given, and gaps don't show: 20, 3 and 9 become "#3 – #20 · 3".
QString TicketAssignScreen::rangeText(QList<qint64> numbers) {
    std::sort(numbers.begin(), numbers.end());
    if (numbers.isEmpty())
        return {};
    if (numbers.size() <= 2) {
        QStringList written;
        for (qint64 n : numbers)
            written << QStringLiteral("#%1").arg(n);
        return written.join(QStringLiteral(" · "));
    }
    return QStringLiteral("#%1 – #%2 · %3").arg(numbers.first()).arg(numbers.last()).arg(numbers.size());
}

void TicketAssignScreen::open(ApiService &api, QWidget *from, const TicketEvent &event, QObject *context,
                              Navigator::ResultFn done) {
    // Without a navigator no screen is made and done is not called.
    if (Navigator *navigator = Navigator::of(from))
        navigator->push(new TicketAssignScreen(api, event), context, std::move(done));
}

TicketAssignScreen::TicketAssignScreen(ApiService &api, const TicketEvent &event, QWidget *parent)
    : Page(tr2("Entregar tickets", "Hand over tickets"), parent), m_api(api), m_event(event), m_basket(event) {
    setObjectName(QStringLiteral("ticketAssignScreen"));
    body()->setSpacing(Metrics::kSectionGap);
    // Here the widgets of the four setup calls stay null; render and handOver need them and belong
    // to the full form only.
    if (m_basket.plates().isEmpty()) {
        ticket_parts::addNothingToSell(this, m_event, QStringLiteral("assign"));
        return;
    }
    // The setup calls fill the same column, so their order is the order on the page. render comes
    // after all four because it writes into widgets that each of them makes.
    setupForm();
    setupPlates();
    setupOwed();
    setupBar();
    body()->addStretch(1);
    render();
    // Plates counted are input too, though clicked rather than typed.
    LeaveGuard *guard = Navigator::guardLeave(
        this, [] { return LeaveQuestion::forNew(tr2("¿Descartar esta entrega?", "Discard this hand-over?")); });
    guard->setRule([this, guard] { return guard->typed() || !m_basket.isEmpty(); });
    m_name->edit()->setFocus();
}

void TicketAssignScreen::setupForm() {
    auto *note = new NoticeBox(NoticeBox::Tone::Neutral, this);
    note->setIconName(QStringLiteral("info"));
    note->setText(tr2("Los tickets salen a nombre de esa persona. No es una venta: la plata entra cuando marques cada "
                      "ticket como vendido.",
                      "The tickets go out in that person's name. It is not a sale: the money lands when you mark each "
                      "one sold."));
    body()->addWidget(note);
    m_errorLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Danger, this);
    m_errorLine->setObjectName(QStringLiteral("assignError"));
    m_errorLine->setWordWrap(true);
    body()->addWidget(m_errorLine);
    m_name = new TextField(tr2("Quién los va a vender", "Who will sell them"), this);
    m_name->setName(QStringLiteral("assignName"));
    m_name->edit()->setMaxLength(120);
    body()->addWidget(m_name);
    m_phone = new TextField(tr2("Su WhatsApp", "Their WhatsApp"), this);
    m_phone->setName(QStringLiteral("assignPhone"));
    m_phone->edit()->setMaxLength(40);
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    body()->addWidget(m_phone);
    m_paysTo = new TextField(tr2("Le pagan a ella (opcional)", "They pay her (optional)"), this);
    m_paysTo->setName(QStringLiteral("assignPaysTo"));
    m_paysTo->edit()->setMaxLength(120);
    m_paysTo->setPlaceholder(QStringLiteral("Yape 999 888 777 · Nilda Tavemo"));
    m_paysTo->setHelper(tr2("Si lo llenas, sus tickets dirán esto en vez de tus formas de pago. Déjalo vacío si ella "
                            "cobra en efectivo y te lo trae.",
                            "Fill this in and her tickets say it instead of your own payment details. Leave it empty "
                            "if she collects cash and brings it to you."));
    body()->addWidget(m_paysTo);
}

void TicketAssignScreen::setupPlates() {
    body()->addWidget(new SectionHeader(tr2("Qué se lleva", "What goes with them"), this));
    // The steppers get a layout of their own: render hands it to showPlates each time, while the
    // heading above and the card below stay in place.
    m_plates = new QWidget(this);
    m_platesLayout = new QVBoxLayout(m_plates);
    m_platesLayout->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_plates);
}

// The amount starts empty and is written by render, so it follows the basket at each change.
void TicketAssignScreen::setupOwed() {
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Primary, this);
    card->setObjectName(QStringLiteral("assignOwed"));
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new IconView(QStringLiteral("account_balance_wallet"), Metrics::kIconLarge, ColorRole::Primary, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    texts->addWidget(new TextLabel(tr2("Te debe traer", "They owe you"), TextStyle::BodyStrong, ColorRole::Text, card));
    texts->addWidget(new TextLabel(tr2("Si vende todo el talonario", "If they sell the whole book"), TextStyle::Small,
                                   ColorRole::Muted, card));
    row->addLayout(texts, 1);
    m_owed = new TextLabel(QString(), TextStyle::Headline, ColorRole::Primary, card);
    m_owed->setObjectName(QStringLiteral("assignOwedAmount"));
    row->addWidget(m_owed);
    card->body()->addLayout(row);
    body()->addWidget(card);
}

void TicketAssignScreen::setupBar() {
    m_handOver = ticket_parts::footerAction(this, QStringLiteral("assignHandOver"));
    connect(m_handOver, &QPushButton::clicked, this, &TicketAssignScreen::handOver);
}

void TicketAssignScreen::render() {
    // The line comes as the hand-over is refused and goes with the next "+"
    // or "-": it keeps its room, so the fields and steppers under it stay
    // under the pointer.
    keepRefusalRoom(m_errorLine, {ticket_parts::nothingCounted(), nobodyNamed()}, ticket_parts::basketRefusals());
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    // The old refusal is dropped before rendering again, since render would otherwise write it
    // back from m_error.
    ticket_parts::showPlates(m_platesLayout, m_basket, [this] {
        m_error.reset();
        render();
    });
    m_owed->setText(money(m_basket.total(), m_event.currency));
    m_handOver->setText(tr2("Entregar %1", "Hand over %1").arg(m_basket.count()));
    m_handOver->setBusy(m_busy);
    m_handOver->setEnabled(!m_busy);
}

void TicketAssignScreen::handOver() {
    // handOver can be called without the button, so a disabled button alone would not stop a
    // second request while one is under way.
    if (m_busy)
        return;
    m_error.reset();
    // One refusal is told at a time, the counts first: with no tickets and no name, the user reads
    // about the tickets and learns of the name at the next try.
    if (m_basket.count() == 0)
        m_error = ticket_parts::nothingCounted();
    else if (m_name->trimmedText().isEmpty())
        m_error = nobodyNamed();
    // Nothing has been sent and m_busy is still false, so the user can correct the form and press
    // again.
    if (m_error) {
        render();
        return;
    }
    m_busy = true;
    render();
    // The values are taken once, before the call, so the closing sheet shows what was sent even if
    // a field or a count changes while the answer is awaited.
    const QString name = m_name->trimmedText();
    const QString phone = m_phone->trimmedText();
    const QString paysTo = m_paysTo->trimmedText();
    const Cents owed = m_basket.total();
    QPointer<TicketAssignScreen> self(this);
    // A blank payment text goes out as no value rather than as an empty string; the phone is
    // passed as it is, even when empty.
    m_call = m_api.tickets().assignTickets(
        m_event.id, m_basket.lines(), name, phone, paysTo.isEmpty() ? std::nullopt : std::optional<QString>(paysTo),
        this, [self, name, phone, owed](Result<QList<Ticket>> r) {
            // The answer may arrive after the screen is gone, and nothing of it may be touched
            // then.
            if (!self)
                return;
            // This comes before the result is looked at: a slot called directly still finds isBusy
            // true and no error set.
            emit self->answered();
            if (!r.ok()) {
                // The error is stored and the busy state lifted before one render, which shows the
                // line and enables the button together. The name and the counts are kept for
                // another try.
                self->m_error = errorText(r.error());
                self->m_busy = false;
                self->render();
                return;
            }
            // From here on m_busy stays true, so handOver returns at once while the sheet is open
            // and the same basket is not sent twice.
            Navigator::markChanged(self);
            Navigator *nav = Navigator::of(self);
            if (!nav)
                return;
            SheetOptions options;
            options.maxHeightFraction = 1.0;
            // The numbers shown come from the tickets in the answer, while the amount is the
            // basket's total taken before the call.
            nav->showSheet(new TicketHandedSheet(self->m_api, self->m_event, r.value(), name, phone, owed), self,
                           [self](const QVariant &) {
                               // The sheet's own result is ignored: the hand-over is already made,
                               // so the screen finishes with true whatever the sheet was closed
                               // with.
                               if (!self)
                                   return;
                               if (Navigator *navigator = Navigator::of(self))
                                   navigator->finish(self, true);
                           },
                           options);
        });
}

// The amount owed is shown as given and not added up from the tickets, so the caller must pass the
// total that belongs to them.
TicketHandedSheet::TicketHandedSheet(ApiService &api, const TicketEvent &event, const QList<Ticket> &tickets,
                                     const QString &sellerName, const QString &sellerPhone, Cents owed, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ticketHandedSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kPageSide);
    column->setSpacing(Metrics::kSpace12);
    auto *with = new TextLabel(tr2("Con %1", "With %1").arg(sellerName), TextStyle::TitleMedium, ColorRole::Text, this);
    with->setObjectName(QStringLiteral("handedWith"));
    with->setWordWrap(true);
    column->addWidget(with);
    QList<qint64> numbers;
    for (const Ticket &t : tickets)
        numbers << t.number;
    auto *range = new TextLabel(TicketAssignScreen::rangeText(numbers), TextStyle::BodyStrong, ColorRole::Primary, this);
    range->setObjectName(QStringLiteral("handedNumbers"));
    column->addWidget(range);
    auto *owes = ticket_parts::panel(Card::Look::Tinted, ColorRole::Primary, this);
    auto *line = new QHBoxLayout;
    line->addWidget(new TextLabel(tr2("Te debe traer", "They owe you"), TextStyle::BodyStrong, ColorRole::Text, owes), 1);
    auto *amount = new TextLabel(money(owed, event.currency), TextStyle::BodyStrong, ColorRole::Primary, owes);
    amount->setObjectName(QStringLiteral("handedOwed"));
    line->addWidget(amount);
    owes->body()->addLayout(line);
    column->addWidget(owes);
    column->addWidget(new TicketSendBlock(api, event, tickets, sellerPhone, this));
    auto *close = new Button(tr2("Cerrar", "Close"), Button::Kind::Text, this);
    close->setObjectName(QStringLiteral("handedClose"));
    // The sheet finishes without a value.
    connect(close, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
    });
    column->addWidget(close, 0, Qt::AlignHCenter);
}
