// The event page's products: one row per plate with the extras offered with
// it and its ways to its tickets, its board and its draw.

#include "screens/tickets/event_products_section.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_page_draft.h"
#include "screens/tickets/ticket_product_sheet.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A minimum, not a fixed height: the plate's opening line, with its name, price and perhaps a
// winner stacked, can grow past it.
constexpr int kProductRowHeight = 40;

// A flat row that opens something, holding its own line of content.
Button *productLine(QWidget *parent, const QString &name) {
    auto *button = new Button({}, Button::Kind::Row, parent);
    button->setObjectName(name);
    button->setMinimumHeight(kProductRowHeight);
    // The layout is installed on the button itself, and callers fetch it back through layout()
    // with a static_cast to QHBoxLayout. Changing its type here would break those casts without a
    // compile error.
    auto *line = new QHBoxLayout(button);
    line->setContentsMargins(Metrics::kSpace8, Metrics::kSpace6, Metrics::kSpace8, Metrics::kSpace6);
    line->setSpacing(Metrics::kSpace8);
    return button;
}

// Lets the mouse through a text or icon lying on a row, so that the button underneath gets the
// press wherever it lands. The widget comes back with its own type, so it can be created, made
// passive and added to a layout in one expression.
template <typename W>
W *passive(W *widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

} // namespace

// A quantity below 1 means there is no limit, and it is tested first so that the remaining count
// plays no part for such a product. With a quantity of 10 and 3 remaining the label is "3 left to
// sell"; with 0 remaining it is "Sold out".
QString TicketProductSheet::stockLabel(const TicketEventProduct &plate) {
    if (plate.quantity < 1)
        return tr2("Sin tope", "No limit");
    if (plate.remaining && *plate.remaining == 0)
        return tr2("Agotado", "Sold out");
    return tr2("%1 por vender", "%1 left to sell").arg(plate.remaining.value_or(0));
}

EventProductsSection::EventProductsSection(const EventPageDraft &draft, QObject *parent)
    : QObject(parent), m_draft(draft) {}

// Builds a new widget from what the draft holds at this moment; a later change to the draft shows
// only after another build. The draft must hold a saved event, because it is dereferenced here and
// in the row and action builders without a check.
QWidget *EventProductsSection::build(QWidget *parent) {
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace10);
    const TicketEvent &event = *m_draft.event;
    const QString heading = event.isRaffle()  ? tr2("Qué se rifa", "What is being raffled")
                            : event.isEntry() ? tr2("La entrada", "The ticket")
                                              : tr2("Lo que vendes", "What you sell");
    column->addWidget(new TextLabel(heading, TextStyle::Label, ColorRole::Muted, section));
    if (event.products.isEmpty()) {
        const QString none =
            event.isRaffle()
                ? tr2("Todavía no dices qué se rifa. Agrega el premio y cuántos números vas a vender.",
                      "You have not said what is being raffled. Add the prize and how many numbers you are selling.")
            : event.isEntry()
                ? tr2("Todavía no dices qué se cobra. Agrega la entrada, su precio y cuántas hay.",
                      "You have not said what is being charged for. Add the ticket, its price and how many there are.")
                : tr2("Nada todavía. Agrega el primer plato o bebida.", "Nothing yet. Add the first plate or drink.");
        auto *text = new TextLabel(none, TextStyle::Small, ColorRole::Muted, section);
        text->setObjectName(QStringLiteral("eventNoProducts"));
        text->setWordWrap(true);
        column->addWidget(text);
    }
    // Extras get no card of their own here; productRow looks through the same list again and
    // places them under their plate.
    for (const TicketEventProduct &p : event.products)
        if (p.isPlate())
            column->addWidget(productRow(p, section));
    const QString add = event.isRaffle()  ? tr2("Agregar lo que se rifa", "Add what is being raffled")
                        : event.isEntry() ? tr2("Agregar la entrada", "Add the ticket")
                                          : tr2("Agregar algo a vender", "Add something to sell");
    auto *addButton = new Button(add, Button::Kind::Text, section);
    addButton->setObjectName(QStringLiteral("eventAddProduct"));
    addButton->setIconName(QStringLiteral("add"));
    // Read once while building, so the button changes with the busy flag only when the section is
    // built again.
    addButton->setEnabled(!m_draft.busy);
    connect(addButton, &QPushButton::clicked, this, &EventProductsSection::addAsked);
    // The stretch after the button takes the spare width, which keeps the button at its own size
    // on the left.
    auto *addLine = new QHBoxLayout;
    addLine->addWidget(addButton);
    addLine->addStretch(1);
    column->addLayout(addLine);
    return section;
}

// One card per plate, from top to bottom: the line that opens the plate, its extras, the line that
// adds an extra, and the actions. The whole event is needed besides the plate, for the currency
// and to find the extras among its products.
QWidget *EventProductsSection::productRow(const TicketEventProduct &plate, QWidget *parent) {
    const TicketEvent &event = *m_draft.event;
    auto *card = new Card(parent);
    card->setObjectName(QStringLiteral("productRow"));
    // The cards share one object name, so this property is what tells them apart.
    card->setProperty("productId", plate.id);
    card->body()->setContentsMargins(Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8);
    card->body()->setSpacing(Metrics::kSpace4);

    Button *top = productLine(card, QStringLiteral("productOpen"));
    auto *topLine = static_cast<QHBoxLayout *>(top->layout());
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    texts->addWidget(passive(new ElidedText(plate.name, TextStyle::TitleMedium, ColorRole::Text, top)));
    // Shown only once a number has won. A missing or blank winner's name leaves just the number,
    // as in "#27 won", with no dangling separator.
    if (plate.winningNumber) {
        QString won = tr2("Ganó el #%1", "#%1 won").arg(*plate.winningNumber);
        if (const QString who = plate.winner.value_or(QString()).trimmed(); !who.isEmpty())
            won += QStringLiteral(" · ") + who;
        auto *line = passive(new TextLabel(won, TextStyle::Small, ColorRole::Income, top));
        line->setObjectName(QStringLiteral("productWinner"));
        texts->addWidget(line);
    }
    // An absent remaining count is not the same as zero: only a known zero turns the line to the
    // danger colour.
    const bool soldOut = plate.remaining && *plate.remaining == 0;
    auto *price = passive(
        new TextLabel(money(plate.price, event.currency) + QStringLiteral(" · ") + TicketProductSheet::stockLabel(plate),
                      TextStyle::Small, soldOut ? ColorRole::Danger : ColorRole::Muted, top));
    price->setObjectName(QStringLiteral("productStock"));
    texts->addWidget(price);
    // The texts take the spare width, which pushes the chevron to the right edge.
    topLine->addLayout(texts, 1);
    topLine->addWidget(passive(new IconView(QStringLiteral("chevron_right"), Metrics::kIconMedium, ColorRole::Hint, top)));
    // The plate is captured by value: the reference belongs to the draft's list, which may have
    // changed by the time of the click. The signal therefore carries the product as it was when
    // the row was drawn.
    connect(top, &QPushButton::clicked, this, [this, plate] { emit productAsked(plate); });
    card->body()->addWidget(top);

    card->body()->addWidget(new DividerLine(Qt::Horizontal, 0, card));
    // An extra that names a parent appears only under that plate, while one without a parent is
    // offered with every plate. With plates A and B, an extra whose parent is B shows in B's card
    // alone, and a parentless one shows in both cards.
    for (const TicketEventProduct &x : event.products) {
        if (!x.isExtra() || (x.parentId && *x.parentId != plate.id))
            continue;
        Button *row = productLine(card, QStringLiteral("productExtra"));
        auto *line = static_cast<QHBoxLayout *>(row->layout());
        // Replaces the margins from productLine with a wider left one, so extras sit indented
        // below their plate.
        line->setContentsMargins(Metrics::kSpace16, Metrics::kSpace4, Metrics::kSpace8, Metrics::kSpace4);
        line->addWidget(passive(
            new IconView(QStringLiteral("subdirectory_arrow_right"), Metrics::kIconSmall, ColorRole::Hint, row)));
        line->addWidget(passive(new ElidedText(x.name, TextStyle::Body, ColorRole::Text, row)), 1);
        QString right = money(x.price, event.currency);
        // The remaining count follows the price only for an extra with a limit; otherwise the
        // price stands alone.
        if (x.quantity >= 1)
            right += QStringLiteral(" · %1").arg(x.remaining.value_or(0));
        const bool out = x.remaining && *x.remaining == 0;
        line->addWidget(passive(new TextLabel(right, TextStyle::Small, out ? ColorRole::Danger : ColorRole::Muted, row)));
        connect(row, &QPushButton::clicked, this, [this, x] { emit productAsked(x); });
        card->body()->addWidget(row);
    }
    Button *addExtra = productLine(card, QStringLiteral("productAddExtra"));
    auto *addLine = static_cast<QHBoxLayout *>(addExtra->layout());
    addLine->setContentsMargins(Metrics::kSpace16, Metrics::kSpace4, Metrics::kSpace8, Metrics::kSpace4);
    addLine->addWidget(passive(new IconView(QStringLiteral("add"), Metrics::kIconSmall, ColorRole::Primary, addExtra)));
    addLine->addWidget(passive(new TextLabel(tr2("Agregar un extra", "Add an extra"), TextStyle::BodyStrong,
                                             ColorRole::Primary, addExtra)),
                       1);
    // The plate goes along with the signal, so the receiver knows what the new extra belongs to.
    connect(addExtra, &QPushButton::clicked, this, [this, plate] { emit extraAsked(plate); });
    card->body()->addWidget(addExtra);
    card->body()->addWidget(new DividerLine(Qt::Horizontal, 0, card));
    card->body()->addWidget(productActions(plate, card));
    return card;
}

// Board and Draw for a raffle's prize with numbers (Draw until it has a
// winner), and always its tickets; two to a line.
QWidget *EventProductsSection::productActions(const TicketEventProduct &plate, QWidget *parent) {
    // Actions are collected first and laid out afterwards, so the grid below works for however
    // many of them apply.
    struct Action {
        QString icon;
        QString label;
        QString name;
        std::function<void()> run;
    };
    QList<Action> actions;
    // Both conditions are needed: a raffle's plate with nothing printed yet gets neither board nor
    // draw.
    const bool numbered = m_draft.event->isRaffle() && plate.printed > 0;
    if (numbered)
        actions << Action{QStringLiteral("grid_view"), tr2("Tablero", "Board"), QStringLiteral("productBoard"),
                          [this, id = plate.id] { emit boardAsked(id); }};
    if (numbered && !plate.winningNumber)
        actions << Action{QStringLiteral("casino"), tr2("Sortear", "Draw"), QStringLiteral("productDraw"),
                          [this, plate] { emit drawAsked(plate); }};
    // Added last, so it follows the raffle actions and is the sole entry when there are none.
    actions << Action{QStringLiteral("confirmation_number"),
                      QStringLiteral("Tickets · %1/%2").arg(plate.sold).arg(plate.quantity),
                      QStringLiteral("productTickets"), [this, id = plate.id] { emit ticketsAsked(id); }};
    auto *part = new QWidget(parent);
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Takes the actions in pairs. An undrawn raffle has three: the first pass places Board and
    // Draw, the second a divider and then Tickets with an empty half beside it. After the draw,
    // Board and Tickets fill a single line.
    for (int i = 0; i < actions.size(); i += 2) {
        if (i > 0)
            column->addWidget(new DividerLine(Qt::Horizontal, 0, part));
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        for (int j = i; j < i + 2; ++j) {
            if (j == i + 1)
                line->addWidget(new DividerLine(Qt::Vertical, 0, part));
            // An odd last action has no neighbour. A stretch of the same weight as a cell fills
            // the other half, so the lone button does not spread over the full width.
            if (j >= actions.size()) {
                line->addStretch(1);
                continue;
            }
            const Action &a = actions.at(j);
            auto *cell = new Button(a.label, Button::Kind::Text, part);
            cell->setObjectName(a.name);
            cell->setIconName(a.icon);
            // connect keeps its own copy of the function, so the click still works after the local
            // list is gone.
            connect(cell, &QPushButton::clicked, this, a.run);
            line->addWidget(cell, 1);
        }
        column->addLayout(line);
    }
    return part;
}

// Assembles the announcement of a drawn ticket and shows it over the given widget, whose navigator
// does the showing. The contents are complete before showDialog is called at the end.
void EventProductsSection::showWinner(QWidget *over, const TicketEventProduct &product, const Ticket &winner) {
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("winnerDialog"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace8);
    // Adds each label to the column as it is called, so the order of the calls below is the order
    // on screen. The object name is passed as plain Latin-1 text.
    auto centred = [dialog, column](const QString &text, TextStyle style, ColorRole role, const char *name) {
        auto *label = new TextLabel(text, style, role, dialog);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    };
    centred(tr2("El número ganador", "The winning number"), TextStyle::TitleMedium, ColorRole::Text, "winnerTitle");
    centred(product.name, TextStyle::Body, ColorRole::Muted, "winnerProduct");
    centred(QStringLiteral("#%1").arg(winner.number), TextStyle::Display, ColorRole::Primary, "winnerNumber");
    // A ticket without a holder, or with only spaces as the name, gets no line at all instead of
    // an empty one.
    if (const QString holder = winner.holderName.value_or(QString()).trimmed(); !holder.isEmpty())
        centred(holder, TextStyle::TitleMedium, ColorRole::Text, "winnerHolder");
    auto *close = new Button(tr2("Cerrar", "Close"), Button::Kind::Primary, dialog);
    close->setObjectName(QStringLiteral("winnerClose"));
    close->setCompact(true);
    close->setDefault(true);
    // The navigator is looked up at the click, because the dialog is handed to one only after this
    // connection is made. With the dialog as context, the connection ends when the dialog is
    // destroyed.
    connect(close, &QPushButton::clicked, dialog, [dialog] {
        if (Navigator *nav = Navigator::of(dialog))
            nav->finish(dialog);
    });
    column->addWidget(close);
    if (Navigator *nav = Navigator::of(over))
        nav->showDialog(dialog, over, {});
}
