#pragma once

// What the event's pages share: the column their bottom bar lines up with,
// the bar with the page's one main action, and the counter's plates (sell and
// hand over start from the same basket).

#include "ui/kit/card.h"

#include <QString>
#include <QStringList>

#include <functional>

class Button;
class Page;
class QWidget;
class QVBoxLayout;
class TicketBasket;
struct TicketEvent;

namespace ticket_parts {

// The page's column, which the bars at its foot match.
constexpr int kColumnWidth = 720;

// Makes the page's footer: one primary button as wide as the column above it,
// inside the page's side margins. The caption and what a click does are the
// page's.
Button *footerAction(Page *page, const QString &objectName);

// In place of the form when the event has no plate to sell: what is missing,
// and the way back to add one (the page finishes with false). Object names
// start with the prefix ("sell": "sellEmpty", "sellAddSomething").
void addNothingToSell(Page *page, const TicketEvent &event, const QString &prefix);

// A card of the event's pages in their tighter rhythm (less air above and
// below, and between its lines, than a list's card), so a page of several
// reads as one column: the event's summary, what is owed, the stock.
Card *panel(Card::Look look, ColorRole role, QWidget *parent);

// Fills the slot with a stepper per plate of the basket, dropping the ones it
// held; changed runs after every step.
void showPlates(QVBoxLayout *slot, TicketBasket &basket, const std::function<void()> &changed);

// Why a basket with nothing counted is not sold nor handed over.
QString nothingCounted();
// The codes the server refuses a basket with (sold or handed over), whose
// sentences the app words itself: its refusal line keeps their room.
QStringList basketRefusals();

// Guards a sheet or dialog that asks who bought some numbers: a name or a
// phone typed there is not dropped by Escape.
void guardBuyer(QWidget *form);

} // namespace ticket_parts
