// The event page's detail view: the summary with its Edit button, the card
// that says what to do first, the numbers still to make and the raffle's winner.

#include "screens/tickets/event_details_section.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_look.h"
#include "screens/tickets/event_page_draft.h"
#include "screens/tickets/event_products_section.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_page_parts.h"
#include "ui/clear_layout.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Shows a saved event as a column of cards made from the page's draft. The constructor places one
// lasting container in the page's column, and each render() builds a fresh inner widget, then
// swaps it in for the last one. The card builders read m_draft.event without checking it, so they
// are called from inside render()'s own check. Nothing here changes the draft: the buttons emit
// signals, and a change to the draft shows at the next render().
constexpr int kStepCircle = 26;       // the filled circle holding the "1"

// A small filled circle in the palette's colour with a white digit.
class StepCircle : public QWidget {
public:
    explicit StepCircle(QWidget *parent) : QWidget(parent) {
        setFixedSize(kStepCircle, kStepCircle);
        // The colours and the font are looked up in paintEvent(), so a repaint is enough to follow
        // a change of theme; nothing is cached here.
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::Primary));
        p.drawEllipse(rect());
        // The pen was switched off so that the circle gets no outline. Text is drawn with the pen,
        // so it has to be set again before the digit.
        p.setPen(themeColor(ColorRole::OnPrimary));
        p.setFont(themeFont(TextStyle::BodyStrong));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("1"));
    }
};

// An icon over wrapping grey text: one fact of the summary.
QWidget *summaryFact(QWidget *parent, const QString &icon, const QString &text, const QString &name) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace8);
    // Aligned to the top, the icon stays beside the first line when the text wraps over several.
    line->addWidget(new IconView(icon, Metrics::kIconSmall, ColorRole::Hint, row), 0, Qt::AlignTop);
    auto *label = new TextLabel(text, TextStyle::Small, ColorRole::Muted, row);
    label->setObjectName(name);
    label->setWordWrap(true);
    line->addWidget(label, 1);
    return row;
}

// "10 de marzo de 2025 · 18:00 – 22:00", either part alone, or empty.
QString eventWhenLine(const TicketEvent &event) {
    QStringList parts;
    if (event.heldOn)
        parts << DateText::fullDate(event.heldOn->date());
    // Hours that are unset or only spaces add no part, so no stray dot is left by the join. The
    // copy is there because replace() changes its string in place and hours is const:
    // "18:00-22:00" becomes "18:00 – 22:00".
    if (const QString hours = event.heldAtText.value_or(QString()).trimmed(); !hours.isEmpty())
        parts << QString(hours).replace(u'-', QStringLiteral(" – "));
    // With one part the join gives that part alone, and with none an empty string, which
    // summaryCard() takes as a sign to leave the row out.
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// The draft is held by reference and read at every render, so it must outlive this section. The
// section and the container are both children of parent, while the products' section belongs to
// this one.
EventDetailsSection::EventDetailsSection(const EventPageDraft &draft, QWidget *parent, QVBoxLayout *column)
    : QObject(parent), m_draft(draft), m_products(new EventProductsSection(draft, this)) {
    m_details = new QWidget(parent);
    m_detailsLayout = new QVBoxLayout(m_details);
    m_detailsLayout->setContentsMargins(0, 0, 0, 0);
    // The container joins the page's column once, so the blocks keep their place on the page
    // however often they are rebuilt.
    column->addWidget(m_details);
}

// The blocks are drawn again from the event each time; the old ones go once
// control is back in the event loop, so a click inside them may cause it.
void EventDetailsSection::render() {
    // Everything is built into this new widget first. With no event in the draft it stays empty,
    // and the swap below then clears the view.
    auto *inner = new QWidget(m_details);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSectionGap);
    if (const std::optional<TicketEvent> &event = m_draft.event) {
        // The cards are created as children of m_details, but adding them to this layout makes
        // them children of inner, so they go away together with it.
        column->addWidget(summaryCard());
        // Without products the first step comes above the products' block, and neither the numbers
        // nor a winner is shown, even if the event has one.
        if (event->products.isEmpty()) {
            column->addWidget(firstStepCard());
            column->addWidget(m_products->build(m_details));
        } else {
            column->addWidget(m_products->build(m_details));
            // Other kinds of event get no numbers card, whatever the count says. A count of 0
            // leaves it out as well, so the button never offers to make 0 numbers.
            if ((event->isRaffle() || event->isEntry()) && TicketEventPage::missingNumbers(*event) > 0)
                column->addWidget(numbersCard());
            if (event->winningNumber)
                column->addWidget(winnerBanner());
        }
    }
    // The old blocks leave the layout before the new ones enter, so the container holds one inner
    // widget at a time.
    clearLayout(m_detailsLayout);
    m_detailsLayout->addWidget(inner);
}

QWidget *EventDetailsSection::summaryCard() {
    const TicketEvent &event = *m_draft.event;
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Muted, m_details);
    card->setObjectName(QStringLiteral("eventSummary"));
    auto *head = new QHBoxLayout;
    auto *name = new TextLabel(event.name, TextStyle::Headline, ColorRole::Text, card);
    name->setWordWrap(true);
    // The name takes the spare width and wraps, while Edit keeps its own width at the top right.
    head->addWidget(name, 1);
    auto *edit = new Button(tr2("Editar", "Edit"), Button::Kind::Text, card);
    edit->setObjectName(QStringLiteral("eventEdit"));
    edit->setIconName(QStringLiteral("edit"));
    // The busy flag is read when the button is built. A later change reaches it only through
    // another render().
    edit->setEnabled(!m_draft.busy);
    connect(edit, &QPushButton::clicked, this, &EventDetailsSection::editAsked);
    head->addWidget(edit, 0, Qt::AlignTop);
    card->body()->addLayout(head);
    if (const QString when = eventWhenLine(event); !when.isEmpty())
        card->body()->addWidget(summaryFact(card, QStringLiteral("calendar_today"), when, QStringLiteral("eventWhen")));
    // The table points at the event's own optional strings instead of copying them. Its order is
    // the order of the rows on the card.
    const std::pair<const std::optional<QString> *, const char *> facts[] = {
        {&event.location, "place"}, {&event.organiser, "groups"}, {&event.notes, "sticky_note_2"}};
    // An unset text and one of only spaces are treated alike: no row. A place of "  " therefore
    // leaves no icon standing beside nothing.
    for (const auto &[text, icon] : facts)
        if (const QString t = text->value_or(QString()).trimmed(); !t.isEmpty())
            card->body()->addWidget(summaryFact(card, QString::fromLatin1(icon), t, QStringLiteral("eventFact")));
    auto *chip = new StatusPill(EventLook::statusWord(event.status).toUpper(), EventLook::statusRole(event.status), card);
    chip->setObjectName(QStringLiteral("eventStatusChip"));
    auto *chipLine = new QHBoxLayout;
    chipLine->addWidget(chip);
    // The stretch takes up the rest of the line, so the pill keeps its own width at the left.
    chipLine->addStretch(1);
    card->body()->addLayout(chipLine);
    return card;
}

QWidget *EventDetailsSection::firstStepCard() {
    const TicketEvent &event = *m_draft.event;
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Primary, m_details);
    card->setObjectName(QStringLiteral("eventFirstStep"));
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new StepCircle(card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    // Raffles and admissions have their own wording; every other kind falls to the last one, so an
    // unknown kind still gets a usable first step.
    const QString step = event.isRaffle()
                             ? tr2("Di qué se rifa y cuántos números", "Say what is being raffled and how many numbers")
                         : event.isEntry() ? tr2("Agrega la entrada y su precio", "Add the ticket and its price")
                                           : tr2("Agrega lo que vas a vender", "Add what you are selling");
    auto *title = new TextLabel(step, TextStyle::BodyStrong, ColorRole::Primary, card);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *then = new TextLabel(tr2("Después podrás vender, entregar talonarios y controlar la puerta.",
                                   "Then you can sell, hand out books and work the door."),
                               TextStyle::Small, ColorRole::Muted, card);
    then->setWordWrap(true);
    texts->addWidget(then);
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    return card;
}

QWidget *EventDetailsSection::numbersCard() {
    const TicketEvent &event = *m_draft.event;
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Attention, m_details);
    card->setObjectName(QStringLiteral("eventNumbersCard"));
    auto *head = new QHBoxLayout;
    head->setSpacing(Metrics::kSpace8);
    head->addWidget(new IconView(QStringLiteral("sell"), Metrics::kIconMedium, ColorRole::Attention, card));
    head->addWidget(new TextLabel(tr2("Falta generar los números", "The numbers are not made yet"),
                                  TextStyle::BodyStrong, ColorRole::Text, card),
                    1);
    card->body()->addLayout(head);
    auto *note = new TextLabel(tr2("Los números se imprimen una sola vez. Después de esto el comprador elige el suyo en "
                                   "el tablero.",
                                   "They are printed once. After this the buyer picks their own off the board."),
                               TextStyle::Small, ColorRole::Muted, card);
    note->setWordWrap(true);
    card->body()->addWidget(note);
    // The count in the label is worked out from the event at build time. It is text only:
    // numbersAsked carries no count.
    auto *make = new Button(
        tr2("Generar los %1 números", "Make the %1 numbers").arg(TicketEventPage::missingNumbers(event)),
        Button::Kind::Primary, card);
    make->setObjectName(QStringLiteral("eventMakeNumbers"));
    make->setIconName(QStringLiteral("playlist_add"));
    // Since the numbers are made only once, the button is disabled when drawn during a running
    // action, so a second click cannot ask again.
    make->setEnabled(!m_draft.busy);
    connect(make, &QPushButton::clicked, this, &EventDetailsSection::numbersAsked);
    card->body()->addWidget(make);
    return card;
}

QWidget *EventDetailsSection::winnerBanner() {
    const TicketEvent &event = *m_draft.event;
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Primary, m_details);
    card->setObjectName(QStringLiteral("eventWinner"));
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    row->addWidget(new IconView(QStringLiteral("emoji_events"), Metrics::kIconLarge, ColorRole::Primary, card));
    const QString holder = event.winningHolder.value_or(QString()).trimmed();
    // render() has checked that there is a winning number; calling this builder without one would
    // read an empty value.
    const qint64 number = *event.winningNumber;
    // A blank holder counts as none. With number 37 the banner reads "#37 won", and with the
    // holder Ana "Ana won, with #37".
    const QString text = holder.isEmpty() ? tr2("Ganó el #%1", "#%1 won").arg(number)
                                          : tr2("Ganó %1, con el #%2", "%1 won, with #%2").arg(holder).arg(number);
    auto *label = new TextLabel(text, TextStyle::BodyStrong, ColorRole::Primary, card);
    label->setObjectName(QStringLiteral("eventWinnerText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    card->body()->addLayout(row);
    return card;
}
