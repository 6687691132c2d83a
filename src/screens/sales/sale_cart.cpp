// The counter's cart and what it sets off: adding by click or scan, packs and
// variants, the tax rate and the pending orders, the other screens it opens,
// and recording the sale.
#include "screens/sales/sale_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "api/products_api.h"
#include "api/sales_api.h"
#include "api/session.h"
#include "api/tax_api.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "screens/sales/sale_choice_sheet.h"
#include "screens/sales/sale_header_section.h"
#include "screens/sales/sales_screen.h"
#include "shell/sale_customer_sheet.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QPointer>

#include <algorithm>

namespace {

// Pack or unit, for a product sold in packs too.
void salePickPackOrUnit(QWidget *from, const SaleDraft &draft, const Product &product, std::function<void(bool)> then) {
    // saleChooseLine calls this only for a packSize of 2 or more, so there is a value to
    // dereference and no division by zero below.
    const qint64 size = *product.packSize;
    const qint64 left = draft.unitsLeft(SaleLine(product));
    // Only whole packs count: with 17 units left and packs of 6, 2 are offered. A negative count
    // is taken as 0.
    const qint64 packs = qMax<qint64>(0, left) / size;
    // The order matters, since the callback reads index 1 as the pack. The unit choice stays
    // enabled even with nothing left; addLine then refuses it with a message.
    const QList<SaleChoice> choices{{tr2(QStringLiteral("Una unidad"), QStringLiteral("One unit")),
                                     money(product.salePrice) + QStringLiteral(" · ") + SaleDraft::inStockText(left),
                                     ColorRole::Muted, true, QStringLiteral("saleChooseUnit")},
                                    {SaleDraft::packName(product) + QStringLiteral(" ×") + QString::number(size),
                                     money(SaleDraft::packPrice(product)) + QStringLiteral(" · ") +
                                         tr2(QStringLiteral("%1 disponibles"), QStringLiteral("%1 available")).arg(packs),
                                     ColorRole::Muted, packs > 0, QStringLiteral("saleChoosePack")}};
    // A negative index means nothing was picked: then is not called and the cart stays as it is.
    SaleChoiceSheet::ask(from, product.name, QString(), choices, from, [then = std::move(then)](int index) {
        if (index >= 0)
            then(index == 1);
    });
}

void salePickVariant(QWidget *from, const SaleDraft &draft, const Product &product,
                     std::function<void(const ProductVariant &)> then) {
    // Only sellable variants are offered; one whose stock is all in the cart shows but takes no click.
    const QList<ProductVariant> variants = product.sellableVariants();
    QList<SaleChoice> choices;
    for (const ProductVariant &v : variants) {
        const qint64 left = draft.unitsLeft(SaleLine(product, v));
        SaleChoice c;
        c.title = v.label();
        c.enabled = left >= 1;
        c.subtitle = c.enabled ? money(v.salePrice) + QStringLiteral(" · ") + SaleDraft::inStockText(left)
                               : tr2(QStringLiteral("Sin stock"), QStringLiteral("Out of stock"));
        c.subtitleRole = c.enabled ? ColorRole::Muted : ColorRole::Danger;
        // Variants without an id all get the name saleVariant_0.
        c.objectName = QStringLiteral("saleVariant_%1").arg(v.id.value_or(0));
        choices.append(c);
    }
    // The callback holds the same list the choices were built from, in the same order, so the
    // index picked finds the variant shown. An index outside the list is ignored.
    SaleChoiceSheet::ask(from, product.name, tr2(QStringLiteral("¿Cuál?"), QStringLiteral("Which one?")), choices, from,
                         [variants, then = std::move(then)](int index) {
                             if (index >= 0 && index < variants.size())
                                 then(variants.at(index));
                         });
}

// What adding a product asks first: pack or unit when it comes in packs too,
// then which variant when it has them. The draft is read only while the
// page is there.
void saleChooseLine(SaleScreen *page, const SaleDraft &draft, const Product &product,
                    std::function<void(const std::optional<ProductVariant> &, bool asPack)> then) {
    // The draft is captured by reference and both callers pass the page's own member, so self has
    // to be tested before the draft is read. The product and then are copied, as an answer may
    // come after this function has returned.
    QPointer<SaleScreen> self(page);
    auto withPack = [self, &draft, product, then](bool asPack) {
        if (!self)
            return;
        // Without variants the answer goes straight on. A product with neither packs nor variants
        // therefore reaches then before saleChooseLine returns.
        if (!product.hasVariants()) {
            then(std::nullopt, asPack);
            return;
        }
        salePickVariant(self, draft, product, [self, asPack, then](const ProductVariant &variant) {
            if (self)
                then(variant, asPack);
        });
    };
    // No packSize counts as 0, and a pack of 1 would be the same as a unit, so neither brings up
    // the question.
    if (product.packSize.value_or(0) >= 2)
        salePickPackOrUnit(page, draft, product, withPack);
    else
        withPack(false);
}

} // namespace

// ---- Cart -------------------------------------------------------------------------

void SaleScreen::add(const Product &product) {
    QPointer<SaleScreen> self(this);
    saleChooseLine(this, m_draft, product, [self, product](const std::optional<ProductVariant> &variant, bool asPack) {
        if (self)
            self->addLine(product, variant, asPack);
    });
}

// Adds one unit or one pack and returns whether it went in; addFound relies on that for its
// confirmation. Lines are told apart by key: a line already in the cart gains quantity, while a
// new key appends a line.
bool SaleScreen::addLine(const Product &product, const std::optional<ProductVariant> &variant, bool asPack) {
    const SaleLine candidate(product, variant, asPack);
    const QString key = candidate.key();
    auto it = std::find_if(m_draft.cart.begin(), m_draft.cart.end(),
                           [&key](const SaleLine &l) { return l.key() == key; });
    // Stock is tested before anything changes, so a refusal leaves the cart untouched. If the line
    // takes 6 units at a time and 5 are left, 5 < 6 refuses it.
    if (m_draft.unitsLeft(candidate) < SaleDraft::unitsEach(candidate)) {
        Haptics::light();
        SnackBar::show(this,
                       tr2(QStringLiteral("No hay suficiente stock de %1"), QStringLiteral("Not enough stock for %1"))
                           .arg(candidate.label()));
        return false;
    }
    Haptics::selectionClick();
    // The iterator found above is still good here because nothing has changed the cart since. The
    // append may invalidate it, so it must not be used after this step.
    if (it == m_draft.cart.end())
        m_draft.cart.append(candidate);
    else
        it->quantity += 1;
    recompute();
    render();
    return true;
}

// Takes one off the line with this key. A key no longer in the cart is ignored, so a late click
// does nothing.
void SaleScreen::decrement(const QString &key) {
    auto it = std::find_if(m_draft.cart.begin(), m_draft.cart.end(),
                           [&key](const SaleLine &l) { return l.key() == key; });
    if (it == m_draft.cart.end())
        return;
    it->quantity -= 1;
    // A line at quantity 1 drops to 0 and is erased, so no empty line stays in the cart. The
    // iterator is not used after the erase.
    if (it->quantity <= 0)
        m_draft.cart.erase(it);
    recompute();
    render();
}

// Looks the code up and, on a match, hands the product to addFound. scanHandled follows a failure,
// a missing product and a match alike; it says the lookup was dealt with, not that a line was
// added, since addFound may still be waiting for a choice.
void SaleScreen::scanned(const QString &code) {
    // Each scan is a call of its own: a quick second scan must not drop the first one's answer.
    QPointer<SaleScreen> self(this);
    (void)m_api.products().productByBarcode(code, this, [self, code](Result<std::optional<BarcodeMatch>> r) {
        if (!self)
            return;
        // There are three outcomes: the call failed, it succeeded with an empty optional because
        // no product has the code, or it found a product.
        if (!r.ok()) {
            SnackBar::show(self, errorText(r.error()));
        } else if (!r.value()) {
            SnackBar::show(self, tr2(QStringLiteral("Ningún producto con ese código. ¿Lo agregas?"),
                                     QStringLiteral("No product with that code. Add it?")) +
                                     QStringLiteral(" · ") + code);
        } else {
            Haptics::medium();
            const BarcodeMatch &match = *r.value();
            // If the match names a variant that is not in the product's list, this stays empty and
            // addFound treats the scan as one of the plain product, asking for the variant if
            // there are any.
            std::optional<ProductVariant> variant;
            if (match.variantId)
                for (const ProductVariant &v : match.product.variants)
                    if (v.id == match.variantId) {
                        variant = v;
                        break;
                    }
            self->addFound(match.product, variant);
        }
        emit self->scanHandled();
    });
}

void SaleScreen::addFound(const Product &product, const std::optional<ProductVariant> &variant) {
    // Only what was added is confirmed: a refused add has said so already.
    if (variant) {
        // A scanned variant already says what to add, so neither the pack nor the variant question
        // is asked.
        if (addLine(product, variant))
            SnackBar::show(this,
                           tr2(QStringLiteral("%1 agregado"), QStringLiteral("%1 added"))
                               .arg(product.name + QStringLiteral(" · ") + variant->label()),
                           kAddedMs);
        return;
    }
    // The count before the add shows afterwards whether it took: from 2, an accepted unit gives 3
    // and is confirmed, while a refused one leaves 2 and shows only addLine's message.
    const qint64 before = m_draft.inCart(product);
    QPointer<SaleScreen> self(this);
    saleChooseLine(
        this, m_draft, product, [self, product, before](const std::optional<ProductVariant> &chosen, bool asPack) {
            if (!self)
                return;
            self->addLine(product, chosen, asPack);
            if (self->m_draft.inCart(product) > before)
                SnackBar::show(self, tr2(QStringLiteral("%1 agregado"), QStringLiteral("%1 added")).arg(product.name),
                               kAddedMs);
        });
}

// ---- Tax and orders -----------------------------------------------------------------

void SaleScreen::loadTaxRate() {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    // Outside a United States book that collects sales tax nothing is fetched, and the draft's
    // rate and home state are left alone.
    if (!book || !book->isUnitedStates() || !book->collectsSalesTax)
        return;
    QPointer<SaleScreen> self(this);
    m_taxCall = m_api.tax().fetchSalesTaxSettings(this, [self](Result<SalesTaxSettings> r) {
        // A failure previews the sale without tax.
        if (!self || !r.ok() || !r.value().homeState)
            return;
        const QString home = *r.value().homeState;
        // Only the home state's rate is used. Rate and state are set together, and if no rate
        // matches the draft keeps what it had.
        for (const SalesTaxRate &rate : r.value().items) {
            if (rate.state == home) {
                self->m_draft.taxRate = rate.rate;
                self->m_draft.homeState = home;
                self->render();
                return;
            }
        }
    });
}

void SaleScreen::loadPendingOrders() {
    QPointer<SaleScreen> self(this);
    m_ordersCall = m_api.market().fetchOrders(QStringLiteral("pending"), false, this, [self](Result<OrderPage> r) {
        // A failure keeps the badge as it was.
        if (!self || !r.ok())
            return;
        // The badge takes the page's own pending count, not the number of orders in the page. Only
        // the header's actions are drawn again.
        self->m_draft.pendingOrders = int(r.value().pending);
        self->m_header->renderActions();
    });
}

// ---- Other screens -------------------------------------------------------------------

void SaleScreen::openSales() {
    Navigator *navigator = Navigator::of(this);
    // Checked before the new screen is made, so that no page is created with nowhere to go.
    if (!navigator)
        return;
    QPointer<SaleScreen> self(this);
    // The result is ignored: the counter reloads whatever the sales screen reports.
    navigator->push(new SalesScreen(m_api, m_session, false), this, [self](const QVariant &) {
        if (self)
            self->load();
    });
}

void SaleScreen::openOrders() {
    QPointer<SaleScreen> self(this);
    HomeRoutes::open(HomeRoutes::Target::Orders, this, {}, this, [self](const QVariant &) {
        if (!self)
            return;
        // Both are fetched again, as the orders screen may have changed the products' stock as
        // well as the number of pending orders.
        self->load();
        self->loadPendingOrders();
    });
}

void SaleScreen::openProducts() {
    QPointer<SaleScreen> self(this);
    HomeRoutes::open(HomeRoutes::Target::Products, this, {}, this, [self](const QVariant &) {
        if (self)
            self->load();
    });
}

// ---- Recording ------------------------------------------------------------------------

void SaleScreen::record() {
    // busy is set by send, so a sale on its way can't be started a second time from here.
    if (m_draft.cart.isEmpty() || m_draft.busy)
        return;
    // The same words serve both amounts. With no tax the second text stays empty.
    const QString confirm = tr2(QStringLiteral("Confirmar venta · %1"), QStringLiteral("Confirm sale · %1"));
    // A buyer exempt in the home state is charged no tax: the sheet then shows the total without it.
    const SaleConfirmText text(confirm.arg(money(m_draft.grandTotal())),
                               m_draft.tax() > 0 ? confirm.arg(money(m_draft.total())) : QString(), m_draft.homeState);
    QPointer<SaleScreen> self(this);
    // Closing the sheet without a customer gives an empty optional: nothing is sent and the cart
    // is kept.
    SaleCustomerSheet::show(m_api, m_session, this, text, this, [self](std::optional<SaleCustomer> customer) {
        if (self && customer)
            self->send(*customer);
    });
}

void SaleScreen::send(const SaleCustomer &customer) {
    // Set before the request goes out, so that record refuses further clicks until a failure
    // clears it.
    m_draft.busy = true;
    render();
    QPointer<SaleScreen> self(this);
    const SaleBuyer buyer = customer.buyer();
    // The key is asked for exactly the cart and buyer sent below. It is settled only after a
    // success, so a failed send leaves it unsettled for the next try.
    const QString key = m_saleKey.forContent(SalesApi::saleContent(m_draft.cart, buyer));
    m_saveCall = m_api.sales().createSale(m_draft.cart, buyer, key, this, [self](Result<Sale> r) {
        if (!self)
            return;
        if (!r.ok()) {
            Haptics::heavy();
            // The cart is kept on a failure, and clearing busy lets the user try again.
            self->m_draft.busy = false;
            self->render();
            SnackBar::show(self, failureText(r.error()));
            return;
        }
        // busy stays set on success: this page is about to be replaced, and its cart must not be
        // sent twice.
        self->m_saleKey.settle();
        Navigator::markChanged(self);
        Navigator *navigator = Navigator::of(self);
        if (!navigator)
            return;
        // The amount is that of the sale the call returned, not the draft's own total.
        const QString text = tr2(QStringLiteral("Venta registrada — %1"), QStringLiteral("Sale recorded — %1"))
                                 .arg(money(r.value().total));
        // The sales book takes the counter's place; whoever opened the counter hears when it closes.
        auto *book = new SalesScreen(self->m_api, self->m_session, false);
        // From here on only book is used: the counter has left the top, so the message is shown on
        // the page that replaced it.
        navigator->replaceTop(book, Navigator::Handover::Keep);
        SnackBar::show(book, text);
    });
}
