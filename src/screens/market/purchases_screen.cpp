/*
 * Shows the buyer's orders as a searchable grid of cards, either the main list or the filed one,
 * as m_filedView says. load() fetches that list into m_purchases, render() narrows it by the query
 * into m_shown, and cardAt() builds each card from m_shown. Answers from the network and from
 * dialogs arrive in callbacks that hold a QPointer to the screen and do nothing once it is gone.
 * Filing a purchase edits the loaded list in place when its answer comes, while closing a chat
 * fetches the list again.
 */
#include "screens/market/purchases_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/market/chat_screen.h"
#include "ui/auto_paging.h"
#include "ui/confirm_dialog.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/pill.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/search_sort_bar.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/two_line_text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kPurchasesSwitchWidth = 76;

// Keep these words in step with PurchasesScreen::statusText(). A status outside the three, an
// empty one included, falls through to Warning here and to the waiting words there, so the chip's
// colour and text agree.
ColorRole purchaseStatusRole(const QString &status) {
    if (status == u"confirmed")
        return ColorRole::Income;
    if (status == u"delivered")
        return ColorRole::AccentBlue;
    if (status == u"cancelled")
        return ColorRole::Danger;
    return ColorRole::Warning;
}

// Lines are joined in their given order: quantities 2 and 1 with labels A and B give "2× A, 1× B".
// A purchase without lines gives an empty string, which cardAt() takes as the sign to leave the
// row out.
QString purchaseItemsText(const Purchase &p) {
    QStringList parts;
    for (const PurchaseLine &l : p.items)
        parts << QString::number(l.quantity) + QStringLiteral("× ") + l.label();
    return parts.join(QStringLiteral(", "));
}

// An icon before a short text, both in one colour role.
QWidget *purchaseIconLine(const QString &icon, const QString &text, ColorRole role, TextStyle style, QWidget *parent) {
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace6);
    row->addWidget(new IconView(icon, Metrics::kIconSmall, role, line));
    // The stretch hands the text all the width that the icon and the spacing leave.
    row->addWidget(new ElidedText(text, style, role, line), 1);
    return line;
}

// The thread's state on the card: the unread number in blue, or an
// invitation in grey. Only shows: a click on it opens the card's thread.
QWidget *purchaseChatChip(qint64 unread, QWidget *parent) {
    // Zero or a negative number counts as nothing waiting and gives the invitation.
    const bool waiting = unread >= 1;
    auto *chip = new Pill(waiting ? QString::number(unread) : tr2("Escribir al vendedor", "Message the seller"),
                          Pill::Kind::Choice, parent);
    chip->setObjectName(QStringLiteral("purchaseChat"));
    chip->setCompact(true);
    chip->setIconName(waiting ? QStringLiteral("mark_chat_unread") : QStringLiteral("chat_bubble_outline"));
    chip->setAccent(waiting ? ColorRole::AccentBlue : ColorRole::Muted);
    chip->setChosen(true);
    chip->setFocusPolicy(Qt::NoFocus);
    // Lets the mouse through to the parent card, whose own click handler opens the thread; without
    // this the chip would take the press itself.
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    return chip;
}

} // namespace

QString PurchasesScreen::statusText(const QString &status) {
    if (status == u"confirmed")
        return tr2("Confirmado", "Confirmed");
    if (status == u"delivered")
        return tr2("Entregado", "Delivered");
    if (status == u"cancelled")
        return tr2("Rechazado", "Turned down");
    return tr2("Esperando al vendedor", "Waiting on the seller");
}

// The query is looked up as one piece of text in the shop name followed by the item names, with
// single spaces between them. Shop "Sol" with items "Pan" and "Miel" is searched as "sol pan
// miel", so "sol pan" finds it and "miel pan" does not. An empty or blank query returns the whole
// list, and matches keep the list's order.
QList<Purchase> PurchasesScreen::matching(const QList<Purchase> &purchases, const QString &query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return purchases;
    QList<Purchase> out;
    for (const Purchase &p : purchases) {
        // The search reads each line's name, whereas the card prints label(), so text found only
        // in the label does not match.
        QStringList names;
        for (const PurchaseLine &l : p.items)
            names << l.name;
        if ((p.shop + u' ' + names.join(u' ')).toLower().contains(q))
            out.append(p);
    }
    return out;
}

PurchasesScreen::PurchasesScreen(ApiService &api, QWidget *parent)
    : ListPage(QStringLiteral("purchases"), QStringLiteral("shopping_bag"), parent), m_api(api) {
    setObjectName(QStringLiteral("purchasesScreen"));
    addSearch(QStringLiteral("purchaseSearch"));
    // A delivery's address makes its card taller; the one beside it keeps its own height.
    grid()->setEqualHeights(false);
    m_switch = new LabelledAction(QStringLiteral("archive"), QString(), kPurchasesSwitchWidth, appBar());
    m_switch->setObjectName(QStringLiteral("purchasesFiled"));
    appBar()->addWidget(m_switch);
    connect(m_switch, &QAbstractButton::clicked, this, &PurchasesScreen::switchView);
    listBody()->errorState()->retryButton()->hide();
    // Both calls are needed: retranslate() covers the bar and the search hint, while the empty
    // texts and the cards get their words on the way through render().
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    // Must come after m_switch is made, since retranslate() writes to it straight away.
    retranslate();
    load();
}

// Writes everything in the bar that hangs on the language, the view or the filed count, so it runs
// again after a view switch, a fetch and a filing. The title names the view on screen, the switch
// the one it leads to.
void PurchasesScreen::retranslate() {
    appBar()->setTitle(m_filedView ? tr2("Archivadas", "Filed") : tr2("Mis compras", "My purchases"));
    searchBar()->setHint(tr2("Buscar por tienda o producto", "Search by shop or product"));
    m_switch->setIconName(m_filedView ? QStringLiteral("inbox") : QStringLiteral("archive"));
    m_switch->setLabel(m_filedView ? tr2("Todas", "All") : tr2("Archivadas", "Filed"));
    // Only the main list shows the filed count; the filed view passes 0 to the badge while
    // m_filedCount keeps its value.
    m_switch->setBadge(m_filedView ? 0 : m_filedCount, themeColor(ColorRole::Attention));
}

// Fetches the list of the current view. A quiet load skips the loading state, so what is on screen
// stays until the answer. On failure m_purchases and m_filedCount keep their old values and just
// the error is set. loaded() is emitted last, after success and failure alike, when the screen has
// already been rendered.
void PurchasesScreen::load(bool quiet) {
    if (!quiet) {
        setLoading(true);
        render();
    }
    QPointer<PurchasesScreen> self(this);
    m_loadCall = m_api.market().fetchPurchases(m_filedView, this, [self](Result<PurchasePage> r) {
        if (!self)
            return;
        self->setLoading(false);
        if (r.ok()) {
            self->m_purchases = r.value().items;
            // The fetched count replaces the one fileAway() has been adjusting locally since the
            // last answer.
            self->m_filedCount = int(r.value().archived);
            self->setError(std::nullopt);
        } else {
            self->setError(errorText(r.error()));
        }
        // The data must be stored before these calls: retranslate() reads the count for the badge,
        // and render() filters the new list.
        self->retranslate();
        self->startOver();
        self->render();
        emit self->loaded();
    });
}

// The flag flips first because both calls below read it. The bar changes at once, while
// m_purchases holds the previous view's list until the new one arrives, with the loading state set
// meanwhile.
void PurchasesScreen::switchView() {
    m_filedView = !m_filedView;
    retranslate();
    load();
}

// Typing filters the purchases already loaded: render() runs matching() again with the stored
// query.
void PurchasesScreen::searchEdited(const QString &text) {
    setQuery(text.trimmed());
    startOver();
    render();
}

// m_shown is refreshed before showList(), because cardCount() and cardAt() answer from it.
void PurchasesScreen::render() {
    m_shown = matching(m_purchases, query());
    // Nothing to search among: the search row gives way to the empty words.
    searchRow()->setVisible(!isLoading() && !error() && !m_purchases.isEmpty());
    // With purchases loaded, an empty m_shown can only come from the query, so that case gets the
    // no-match words. With none loaded, the words depend on the view.
    if (m_purchases.isEmpty())
        setEmptyTexts(m_filedView ? QStringLiteral("archive") : QStringLiteral("shopping_bag"),
                      m_filedView ? tr2("Todavía no archivaste ninguna compra", "You have not filed any purchases yet")
                                  : tr2("Todavía no compraste nada en el Marketplace. Lo que pidas a otras tiendas "
                                        "aparece acá.",
                                        "You have not bought anything on the Marketplace yet. What you order from "
                                        "other shops shows up here."));
    else
        setEmptyTexts(QStringLiteral("search_off"), tr2("Ningún movimiento coincide con lo que buscas",
                                                        "No movement matches what you are looking for"));
    showList(isLoading(), error(), m_shown.isEmpty());
}

// The index counts in m_shown, not in m_purchases, and must be below cardCount(). Each click
// handler captures its own copy of the purchase, so it does not depend on lists that later renders
// and answers replace.
QWidget *PurchasesScreen::cardAt(int index) {
    const Purchase p = m_shown.at(index);
    auto *card = new ClickCard(grid(), [this, p] { openChat(p); });
    card->setObjectName(QStringLiteral("purchase_%1").arg(p.id));
    QVBoxLayout *box = card->body();
    box->setSpacing(Metrics::kSpace8);

    auto *top = new QHBoxLayout;
    top->addWidget(new ElidedText(p.shop, TextStyle::CardTitle, ColorRole::Text, card), 1);
    top->addWidget(new TextLabel(money(p.total, p.currency), TextStyle::BodyStrong, ColorRole::Text, card));
    box->addLayout(top);
    box->addWidget(purchaseIconLine(QStringLiteral("north_east"), tr2("Le compras a esta tienda", "You buy from this shop"),
                                    ColorRole::Expense, TextStyle::Small, card));

    auto *chips = new QHBoxLayout;
    chips->setSpacing(Metrics::kSpace6);
    auto *status = new StatusPill(statusText(p.status), purchaseStatusRole(p.status), card);
    status->setObjectName(QStringLiteral("purchaseStatus"));
    chips->addWidget(status);
    chips->addStretch(1);
    // The purchase's own archivedAt picks the words and the icon, not the current view.
    // toggleFiled() branches on the same field, so the button does what it says.
    auto *file = new Button(p.archivedAt ? tr2("Desarchivar", "Unfile") : tr2("Archivar", "File away"),
                            Button::Kind::Chip, card);
    file->setObjectName(QStringLiteral("purchaseFile"));
    file->setIconName(p.archivedAt ? QStringLiteral("unarchive") : QStringLiteral("archive"));
    connect(file, &QAbstractButton::clicked, this, [this, p] { toggleFiled(p); });
    chips->addWidget(file);
    chips->addWidget(purchaseChatChip(p.unread, card));
    box->addLayout(chips);

    const QString items = purchaseItemsText(p);
    if (!items.isEmpty()) {
        box->addWidget(new TwoLineText(items, TextStyle::Small, ColorRole::Muted, card));
    }
    // A missing address becomes an empty string and a blank one trims to it; either way the row is
    // left out, even on a delivery.
    const QString address = p.deliveryAddress.value_or(QString()).trimmed();
    if (p.isForDelivery() && !address.isEmpty())
        box->addWidget(purchaseIconLine(QStringLiteral("place"), address, ColorRole::Muted, TextStyle::Small, card));
    return card;
}

// The callback ignores the bool it is given, so the list is fetched again however the thread
// ended, and the status and unread number on the cards come from that answer.
void PurchasesScreen::openChat(const Purchase &purchase) {
    QPointer<PurchasesScreen> self(this);
    ChatScreen::forPurchase(m_api, this, purchase, [self](bool) {
        if (self)
            self->load();
    });
}

// Bringing a purchase back sends its request at once; only filing away, which takes the card out
// of the main list, waits for a yes.
void PurchasesScreen::toggleFiled(const Purchase &purchase) {
    if (purchase.archivedAt) {
        fileAway(purchase, false);
        return;
    }
    ConfirmOptions ask;
    ask.title = tr2("¿Archivar esta compra?", "File this purchase away?");
    ask.message = tr2("Sale de tu lista. La tienda sigue viendo el pedido igual que antes: este estante es solo tuyo.",
                      "It leaves your list. The shop still sees the order exactly as before — this shelf is yours "
                      "alone.");
    ask.confirmText = tr2("Archivar", "File away");
    QPointer<PurchasesScreen> self(this);
    // The purchase is captured by value because the answer comes later, when the object behind the
    // caller's reference may no longer exist.
    ConfirmDialog::ask(this, ask, this, [self, purchase](bool yes) {
        if (self && yes)
            self->fileAway(purchase, true);
    });
}

// Every confirmed click sends its request; the card leaves only when the answer comes.
void PurchasesScreen::fileAway(const Purchase &purchase, bool filed) {
    QPointer<PurchasesScreen> self(this);
    // Each request has its own handle in m_fileCalls, so filing a second purchase does not
    // overwrite the handle of the first. The callback captures the shared pointer to find its own
    // entry, and removes it on success and failure alike.
    auto slot = std::make_shared<CallHandle>();
    m_fileCalls.append(slot);
    *slot = m_api.market().archivePurchase(purchase.id, filed, this, [self, purchase, filed, slot](Result<Purchase> r) {
        if (!self)
            return;
        self->m_fileCalls.removeAll(slot);
        // A refused request leaves the list and the count as they were.
        if (!r.ok()) {
            SnackBar::show(self, errorText(r.error()));
            return;
        }
        // Removed by id rather than by position, because a load may have replaced the list while
        // the request was out.
        self->m_purchases.removeIf([&](const Purchase &p) { return p.id == purchase.id; });
        // From 3, filing gives 4 and bringing back gives 2; the floor keeps 0 from becoming -1.
        self->m_filedCount = std::max(0, self->m_filedCount + (filed ? 1 : -1));
        SnackBar::show(self, filed ? tr2("Compra archivada", "Purchase filed away")
                                   : tr2("Devuelta a tu lista", "Back in your list"));
        // Puts the new count on the badge; render() then drops the card without another fetch.
        self->retranslate();
        self->render();
    });
}
