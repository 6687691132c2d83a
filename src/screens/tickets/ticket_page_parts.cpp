/*
 * Builds the pieces the ticket pages have in common and puts them in a page's footer or body, or
 * in a layout passed in by the caller. The page finishes what it gets: the footer's button comes
 * back with no caption and no click. The plate steppers are made anew from the basket on each
 * call, and the keyboard's place is carried over from the old set to the new one. The remaining
 * functions supply shared wording, refusal codes and the question asked on leaving a buyer form.
 */
#include "screens/tickets/ticket_page_parts.h"

#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_basket.h"
#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/page.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ticket_parts {

Button *footerAction(Page *page, const QString &objectName) {
    auto *bar = new QWidget(page);
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(Metrics::kPageSide, Metrics::kSpace10, Metrics::kPageSide, Metrics::kSpace16);
    auto *action = new Button(QString(), Button::Kind::Primary, bar);
    action->setObjectName(objectName);
    action->setMaximumWidth(kColumnWidth);
    line->addWidget(action);
    page->setFooter(bar);
    return action;
}

// Expects an event without plates: it only tests whether there are products, and reads a list that
// is not empty as extras alone.
void addNothingToSell(Page *page, const TicketEvent &event, const QString &prefix) {
    auto *empty = new EmptyState(QStringLiteral("restaurant_menu"), page);
    empty->setObjectName(prefix + QStringLiteral("Empty"));
    empty->setTitle(
        event.products.isEmpty()
            ? tr2("Nada todavía. Agrega el primer plato o bebida.", "Nothing yet. Add the first plate or drink.")
            : tr2("Solo tienes extras. Un extra va con un plato, nunca es un ticket por su cuenta.",
                  "You only have extras. An extra goes with a plate; it is never a ticket on its own."));
    // The stretches of 1 here and 2 at the end share out the spare height: a third above the
    // message, two thirds below the button.
    page->body()->addStretch(1);
    page->body()->addWidget(empty);
    auto *add = new Button(tr2("Agregar algo a vender", "Add something to sell"), Button::Kind::Outline, page);
    add->setObjectName(prefix + QStringLiteral("AddSomething"));
    // With the page as the connection's context, the click handler goes when the page does, so the
    // captured pointer is not used after it.
    QObject::connect(add, &QPushButton::clicked, page, [page] {
        if (Navigator *nav = Navigator::of(page))
            nav->finish(page, false);
    });
    page->body()->addWidget(add);
    page->body()->addStretch(2);
}

Card *panel(Card::Look look, ColorRole role, QWidget *parent) {
    auto *card = new Card(look, role, parent);
    card->setCornerRadius(Metrics::kRadius16);
    card->body()->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kCardPadding, Metrics::kSpace14);
    card->body()->setSpacing(Metrics::kSpace6);
    return card;
}

void showPlates(QVBoxLayout *slot, TicketBasket &basket, const std::function<void()> &changed) {
    auto *inner = new QWidget(slot->parentWidget());
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace10);
    for (const TicketEventProduct &plate : basket.plates())
        column->addWidget(new PlateStepper(basket, plate, changed, inner));
    QList<QWidget *> old;
    // The new widget is not in the slot yet, so this takes out just the old content. Deleting a
    // layout item leaves its widget alive, and the focus step below still needs it.
    while (QLayoutItem *item = slot->takeAt(0)) {
        if (QWidget *w = item->widget())
            old << w;
        delete item;
    }
    slot->addWidget(inner);
    // Shown before focus is moved into it, as a hidden widget cannot take the focus at once.
    inner->show();
    // The control the keyboard was on goes on in the new cards before the old
    // ones go: a focus left to find its own way would scroll the page.
    QWidget *focus = QApplication::focusWidget();
    for (QWidget *w : std::as_const(old)) {
        if (focus && w->isAncestorOf(focus)) {
            // The match is by object name and position: if the focus was on the third control of
            // that name, it goes to the third one in the new cards. When there are fewer now, or
            // that one is disabled, the fallback below runs.
            const qsizetype at = w->findChildren<QWidget *>(focus->objectName()).indexOf(focus);
            const QList<QWidget *> now = inner->findChildren<QWidget *>(focus->objectName());
            if (at >= 0 && at < now.size() && now[at]->isEnabled())
                now[at]->setFocus(Qt::TabFocusReason);
            else
                Navigator::takeFocusFromField(inner);
        }
        // Hidden only after the focus has moved, because Qt passes on the focus of a widget being
        // hidden by itself.
        w->hide();
        // Deletion waits for the event loop, so a call that starts in one of these cards' own
        // handlers can still return into it.
        w->deleteLater();
    }
}

QString nothingCounted() { return tr2("Elige cuántos vas a vender", "Choose how many you are selling"); }

QStringList basketRefusals() {
    return {QStringLiteral("nothing_to_sell"), QStringLiteral("event_not_selling"),
            QStringLiteral("extra_needs_a_plate"), QStringLiteral("not_an_extra"), QStringLiteral("not_enough_left")};
}

void guardBuyer(QWidget *form) {
    // The question is worded inside the function, at the time it is called, not when the guard is
    // set.
    Navigator::guardLeave(form, [] {
        return LeaveQuestion::forNew(tr2("¿Descartar los datos del comprador?", "Discard the buyer's details?"));
    });
}

} // namespace ticket_parts
