/*
 * Shows one shop's price list and fills a cart from it. load() asks the market API for the
 * catalogue, using the token cut from the shop's url and the words in the search field, and
 * render() draws the banner, the list and the cart footer from m_catalogue and m_cart. An item's
 * button goes through add(), with a variant sheet in between when the item has variants, and ends
 * in added(), which returns a new list that replaces m_cart. openCart() passes the cart on, and
 * cartClosed() empties it once a purchase comes back. Answers that may arrive after the page is
 * gone are guarded by a QPointer.
 */
#include "screens/market/marketplace_shop_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/market/market_routes.h"
#include "screens/market/marketplace_cart_screen.h"
#include "screens/market/shop_map_sheet.h"
#include "screens/market/shop_place_line.h"
#include "ui/auto_paging.h"
#include "ui/cross_fade.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/remote_image.h"
#include "ui/search_sort_bar.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/two_line_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kShopAddHeight = 28;
constexpr int kShopActionWidth = 84;
constexpr int kTotalFadeMs = 200;

// The first user-perceived character of a name, in capitals; "?" for none.
QString firstLetter(const QString &name) {
    // Trimming first makes a name of nothing but spaces count as no name, and keeps a leading
    // space from becoming the letter.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // One visible character can take several QChars: an accent may follow its base letter as a
    // separate mark, and an emoji is a surrogate pair. Cutting at the grapheme boundary keeps them
    // whole where left(1) could split them.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    // The finder gives -1 when it has no further boundary; one QChar is then taken, which exists
    // because the text is not empty here.
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

// A light square with the item's letter: its picture's place when it has
// none, or while it cannot be shown.
QWidget *shopLetterTile(const MarketplaceItem &item, QWidget *parent) {
    auto *tile = new InitialsTile(item.name, Metrics::kLeadLarge, parent);
    // The tile is built with the whole name, so its text is replaced afterwards by the single
    // letter.
    tile->setText(firstLetter(item.name));
    tile->setRole(ColorRole::Muted);
    tile->setCornerRadius(Metrics::kRadius10);
    return tile;
}

// The brand-tinted strip that says the shop delivers, and where and how.
QWidget *shopDeliveryBanner(const QString &text, QWidget *parent) {
    auto *banner = new Card(Card::Look::Tinted, ColorRole::Primary, parent);
    banner->setObjectName(QStringLiteral("shopDeliveryBanner"));
    banner->setCornerRadius(Metrics::kRadius14);
    banner->body()->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    // Held to the top so that the icon stays beside the first line when a long delivery text
    // wraps.
    row->addWidget(new IconView(QStringLiteral("local_shipping"), Metrics::kIconMedium, ColorRole::Primary, banner), 0,
                   Qt::AlignTop);
    auto *label = new TextLabel(text, TextStyle::Small, ColorRole::Primary, banner);
    label->setObjectName(QStringLiteral("shopDeliveryText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    banner->body()->addLayout(row);
    return banner;
}

// Picks one variant of an item; the sheet closes with its index, or nothing.
class ShopVariantSheet : public QWidget {
public:
    // The rows follow the order of item.variants, because the sheet answers with a position in
    // that list and not with a variant's id. A caller must read the answer against the same list
    // of variants it passed in.
    ShopVariantSheet(const MarketplaceItem &item, const QString &currency) {
        setObjectName(QStringLiteral("variantSheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Metrics::kSpace20, Metrics::kSpace8, Metrics::kSpace20, Metrics::kSpace20);
        column->setSpacing(Metrics::kSpace8);
        column->addWidget(new TextLabel(tr2(QStringLiteral("Elige una opción"), QStringLiteral("Pick an option")),
                                        TextStyle::TitleMedium, ColorRole::Text, this));
        for (int i = 0; i < item.variants.size(); ++i) {
            const MarketplaceVariant &v = item.variants.at(i);
            auto *row = new LabelledRow(v.label, this);
            row->setObjectName(QStringLiteral("variant_%1").arg(v.id));
            row->setFramed(true);
            // A variant that has run out stays in the sheet with a caption, so the buyer sees that
            // it exists, but its row is disabled below and cannot be picked.
            if (v.stock <= 0) {
                row->setCaption(tr2(QStringLiteral("Sin stock"), QStringLiteral("Out of stock")));
                row->captionLabel()->setColorRole(ColorRole::Danger);
            }
            row->setTrailing(new TextLabel(money(v.price, currency), TextStyle::BodyStrong, ColorRole::Text, row));
            row->setClickable(v.stock > 0);
            row->setEnabled(v.stock > 0);
            // The index is captured by value, since the loop variable is gone by the time of a
            // click. Without a navigator the click does nothing.
            connect(row, &QAbstractButton::clicked, this, [this, i] {
                if (Navigator *navigator = Navigator::of(this))
                    navigator->finish(this, i);
            });
            column->addWidget(row);
        }
    }
};

} // namespace

// Section -1 is the last piece between slashes: "shops/abc" gives "abc", and "abc" gives itself.
QString MarketplaceShopScreen::tokenOf(const QString &url) { return url.section(QLatin1Char('/'), -1); }

QList<CartLine> MarketplaceShopScreen::added(const QList<CartLine> &cart, const MarketplaceItem &item,
                                             const std::optional<MarketplaceVariant> &variant) {
    // The work is done on a copy, so the caller's cart stays as it was until the result is
    // assigned to it.
    QList<CartLine> out = cart;
    for (CartLine &line : out) {
        // Told by flag and id: two optional ids made on the spot had GCC
        // read one "maybe uninitialized".
        const bool sameVariant = bool(line.variant) == bool(variant) && (!variant || line.variant->id == variant->id);
        // The same item in two variants makes two lines. Two absent variants match, one absent and
        // one present do not, and two present ones are compared by id, which is read only once
        // both are known to be there.
        if (line.item.id != item.id || !sameVariant)
            continue;
        // The stock kept in the line, as it was when the line was made.
        const qint64 stock = line.variant ? line.variant->stock : line.item.stock;
        // std::clamp needs its lower bound not to exceed the upper one, so a stock below 1 must
        // skip it and leaves the line unchanged. With a stock of 3, a line of 2 becomes 3, and a
        // line of 3 stays at clamp(4, 1, 3) = 3.
        if (stock >= 1)
            line = line.withQuantity(int(std::clamp<qint64>(line.quantity + 1, 1, stock)));
        // Returns even when the stock held the quantity back; going on would append a second line
        // for the same item and variant.
        return out;
    }
    // A new line starts at one without a look at the stock. The page keeps to it beforehand: row()
    // makes an add button only for items in stock, and the variant sheet enables only variants in
    // stock.
    out.append(CartLine{item, variant, 1});
    return out;
}

// Works by item id alone: two of one variant and one of another give 3, the number row() puts on
// the item's add button.
int MarketplaceShopScreen::inCart(const QList<CartLine> &cart, qint64 itemId) {
    int count = 0;
    for (const CartLine &line : cart)
        if (line.item.id == itemId)
            count += line.quantity;
    return count;
}

// The setup methods come first because retranslate() and render() use the bag, the search field
// and the footer without a null check. onLanguageChange() is for later changes, so retranslate()
// is also called once here to give the widgets their first texts.
MarketplaceShopScreen::MarketplaceShopScreen(ApiService &api, Session &session, const MarketplaceShop &shop,
                                             QWidget *parent)
    : MarketListPage(QStringLiteral("shop"), QStringLiteral("inventory_2"), parent), m_api(api), m_session(session),
      m_shop(shop) {
    setObjectName(QStringLiteral("marketplaceShopScreen"));
    setupHeader();
    setupTop();
    listBody()->errorState()->retryButton()->hide(); // the search field loads again
    // One item a line, however wide, the delivery banner above them.
    grid()->followWidth(nullptr);
    grid()->setColumns(1);
    grid()->setSpacing(Metrics::kSpace8);
    listBody()->contentLayout()->setSpacing(Metrics::kSpace8);
    setupFooter();
    // retranslate() covers the fixed labels, while the delivery banner and the order button take
    // their words in render(), so both must run.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    retranslate();
    load();
}

// A quiet reload is dropped in any state but Content; a loud one goes through from every state.
void MarketplaceShopScreen::reload(bool quiet) {
    if (!quiet || listBody()->state() == ListPageBody::State::Content)
        load(quiet);
}

// Counts pieces and not lines: a line of 2 and a line of 3 give 5. This is the number on the bag's
// badge.
int MarketplaceShopScreen::cartCount() const {
    int count = 0;
    for (const CartLine &line : m_cart)
        count += line.quantity;
    return count;
}

Cents MarketplaceShopScreen::cartTotal() const {
    return Cents::sum(m_cart, [](const CartLine &line) { return line.total(); });
}

void MarketplaceShopScreen::setupHeader() {
    appBar()->setTitle(m_shop.name);
    // The button is made only when the purchases page can be opened; otherwise m_purchases stays
    // null, which is why retranslate() tests it. Both bar actions start with an empty label that
    // retranslate() fills.
    if (MarketRoutes::has(MarketRoutes::Target::Purchases)) {
        m_purchases = new LabelledAction(QStringLiteral("receipt_long"), QString(), kShopActionWidth, appBar());
        m_purchases->setObjectName(QStringLiteral("shopPurchases"));
        connect(m_purchases, &QAbstractButton::clicked, this,
                [this] { MarketRoutes::open(MarketRoutes::Target::Purchases, Navigator::of(this)); });
        appBar()->addWidget(m_purchases);
    }
    m_bag = new LabelledAction(QStringLiteral("shopping_bag"), QString(), kShopActionWidth, appBar());
    m_bag->setObjectName(QStringLiteral("shopBag"));
    m_bag->setColor(themeColor(ColorRole::Income));
    connect(m_bag, &QAbstractButton::clicked, this, &MarketplaceShopScreen::openCart);
    appBar()->addWidget(m_bag);
}

void MarketplaceShopScreen::setupTop() {
    auto *top = new QWidget(this);
    auto *column = new QVBoxLayout(top);
    column->setContentsMargins(Metrics::kSpace16, Metrics::kSpace4, Metrics::kSpace16, Metrics::kSpace8);
    column->setSpacing(Metrics::kSpace8);
    m_place = new ShopPlaceLine(ShopPlaceLine::Lines::Two, top);
    m_place->setObjectName(QStringLiteral("shopPlace"));
    const bool mappable = ShopPlaceLine::hasPlace(m_shop.area, m_shop.lat, m_shop.lng);
    m_place->setPlace(m_shop.area, m_shop.km, mappable);
    // A disabled line sends no clicks, so the map sheet below opens only for a shop that has a
    // place to show.
    m_place->setEnabled(mappable);
    connect(m_place, &QAbstractButton::clicked, this, [this] {
        const QString area = m_shop.area.value_or(QString()).trimmed();
        ShopMapSheet::show(this, m_shop.name, area.isEmpty() ? m_shop.area : std::optional<QString>(area), m_shop.lat,
                           m_shop.lng);
    });
    column->addWidget(m_place);
    m_search = new SearchSortBar(QString(), top);
    m_search->setObjectName(QStringLiteral("shopSearch"));
    connect(m_search->edit(), &QLineEdit::returnPressed, this, [this] { load(); });
    column->addWidget(m_search);
    insertUnderBar(top);
}

void MarketplaceShopScreen::setupFooter() {
    m_footer = new QWidget(this);
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(Metrics::kSpace16, Metrics::kSpace8, Metrics::kSpace16, Metrics::kSpace16);
    m_order = new Button(QString(), Button::Kind::Primary, m_footer);
    m_order->setObjectName(QStringLiteral("shopOrder"));
    m_order->setIconName(QStringLiteral("shopping_bag"));
    connect(m_order, &QPushButton::clicked, this, &MarketplaceShopScreen::openCart);
    row->addWidget(m_order);
    addUnderList(m_footer);
    // Stays hidden until renderCart() finds both a catalogue and at least one line; the button
    // gets its text there too.
    m_footer->hide();
}

void MarketplaceShopScreen::retranslate() {
    if (m_purchases) {
        m_purchases->setLabel(tr2(QStringLiteral("Mis compras"), QStringLiteral("My purchases")));
        m_purchases->setToolTip(m_purchases->label());
    }
    {
        m_bag->setLabel(tr2(QStringLiteral("Carrito"), QStringLiteral("Basket")));
        m_bag->setToolTip(m_bag->label());
    }
    m_search->setHint(tr2(QStringLiteral("Busca un producto"), QStringLiteral("Search a product")));
    listBody()->errorState()->setTitle(
        tr2(QStringLiteral("No se pudo cargar la tienda"), QStringLiteral("Could not load the shop")));
    setEmptyTexts(QStringLiteral("inventory_2"), QString(),
                  tr2(QStringLiteral("Esta tienda todavía no publicó productos."),
                      QStringLiteral("This shop has not published any products yet.")));
}

// Called after each change of the cart, the list or the language, so it must be fit to run again
// and again. With no catalogue yet, the list counts as empty, just as with a catalogue of no
// items.
void MarketplaceShopScreen::render() {
    const bool empty = !m_catalogue || m_catalogue->items.isEmpty();
    showList(isLoading(), error(), empty);
    // The old banner goes before a new one is made, or each render would add another. m_banner is
    // a QPointer and turns null when its widget is destroyed, here or elsewhere, so deleting it
    // again is harmless.
    delete m_banner;
    // Reading m_catalogue here relies on showList() not choosing Content while it is told that the
    // list is empty.
    if (listBody()->state() == ListPageBody::State::Content && m_catalogue->delivers) {
        m_banner = deliveryBanner(listBody()->content());
        listBody()->contentLayout()->insertWidget(0, m_banner);
    }
    renderCart();
}

void MarketplaceShopScreen::renderCart() {
    const int count = cartCount();
    m_bag->setBadge(count, themeColor(ColorRole::Danger));
    // The catalogue is needed as well as the lines, because the total is written in its currency.
    const bool ordering = m_catalogue && !m_cart.isEmpty();
    // Must be read before setVisible(), or a footer that only now appears would count as already
    // shown and its total would fade in.
    const bool shown = m_footer->isVisible();
    m_footer->setVisible(ordering);
    if (!ordering)
        return;
    const QString caption = tr2(QStringLiteral("Pedir en esta tienda · %1"), QStringLiteral("Order from this shop · %1"))
                                .arg(money(cartTotal(), m_catalogue->currency));
    // A total that changes under the reader's eye cross-fades; a button that
    // appears shows its total at once.
    if (shown && caption != m_order->text())
        CrossFade::before(m_order, kTotalFadeMs);
    m_order->setCaption(caption);
}

QWidget *MarketplaceShopScreen::deliveryBanner(QWidget *parent) const {
    QStringList parts{tr2(QStringLiteral("Hace delivery"), QStringLiteral("Delivers"))};
    // An absent or blank part is left out, so no separator is left dangling: an area with no note
    // gives "Delivers · Centre".
    for (const std::optional<QString> &part : {m_catalogue->deliveryArea, m_catalogue->deliveryNote})
        if (part && !part->trimmed().isEmpty())
            parts << *part;
    return shopDeliveryBanner(parts.join(QStringLiteral(" · ")), parent);
}

// The catalogue is read unchecked: cardCount() is 0 without one, so no index is valid then.
QWidget *MarketplaceShopScreen::cardAt(int index) { return row(m_catalogue->items.at(index), grid()); }

QWidget *MarketplaceShopScreen::row(const MarketplaceItem &item, QWidget *parent) {
    auto *card = new Card(parent);
    card->setObjectName(QStringLiteral("item_%1").arg(item.id));
    // As tall as what it holds: a few items do not spread over the page.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    card->body()->setContentsMargins(Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    auto *line = new QHBoxLayout;
    line->setSpacing(Metrics::kRowGap);
    if (item.imageUrl) {
        auto *picture = new RemoteImage(*item.imageUrl, RemoteImageBox{Metrics::kLeadLarge, Metrics::kLeadLarge, std::nullopt},
                                        shopLetterTile(item, nullptr), card);
        picture->setFixedSize(Metrics::kLeadLarge, Metrics::kLeadLarge);
        picture->setCornerRadius(Metrics::kRadius10);
        line->addWidget(picture, 0, Qt::AlignTop);
    } else {
        line->addWidget(shopLetterTile(item, card), 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    texts->addWidget(new TwoLineText(item.name, TextStyle::BodyStrong, ColorRole::Text, card));
    if (item.stock <= 0) {
        auto *out = new TextLabel(tr2(QStringLiteral("Sin stock"), QStringLiteral("Out of stock")), TextStyle::Caption,
                                  ColorRole::Danger, card);
        out->setObjectName(QStringLiteral("outOfStock"));
        texts->addWidget(out);
    }
    // Takes up the spare height, so the name and the stock note stay at the top beside the
    // picture.
    texts->addStretch();
    line->addLayout(texts, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(Metrics::kSpace6);
    const QString currency = m_catalogue ? m_catalogue->currency : QStringLiteral("PEN");
    right->addWidget(new TextLabel(money(item.price, currency), TextStyle::BodyStrong, ColorRole::Text, card), 0,
                     Qt::AlignRight);
    if (item.stock > 0) {
        // An item already in the cart shows its count in place of the word. The number is fixed
        // when the row is built, so add() and addVariant() render again after changing the cart.
        const int count = inCart(m_cart, item.id);
        auto *addButton = new Button(count > 0 ? QString::number(count)
                                               : tr2(QStringLiteral("Agregar"), QStringLiteral("Add")),
                                     Button::Kind::Tonal, card);
        addButton->setObjectName(QStringLiteral("add_%1").arg(item.id));
        addButton->setIconName(QStringLiteral("add"));
        addButton->setSmall(true);
        // The item is captured by value, so a click does not depend on a catalogue entry that a
        // later load may have replaced.
        connect(addButton, &QPushButton::clicked, this, [this, item] { add(item); });
        right->addWidget(addButton, 0, Qt::AlignRight);
    } else {
        // Leaves the height of the missing button, so a row without stock is laid out like its
        // neighbours.
        right->addSpacing(Metrics::kSmallButtonHeight);
    }
    line->addLayout(right);
    card->body()->addLayout(line);
    return card;
}

void MarketplaceShopScreen::load(bool quiet) {
    startLoading(quiet);
    QPointer<MarketplaceShopScreen> self(this);
    m_api.market().fetchMarketplaceShop(tokenOf(m_shop.url), wordsOf(m_search), this,
                                        [self](Result<MarketplaceCatalog> r) {
                                            if (self)
                                                self->answered(r, self->m_catalogue);
                                        });
}

// An item without variants goes straight into the cart. One with variants waits for the sheet's
// answer, and the cart changes only in that callback.
void MarketplaceShopScreen::add(const MarketplaceItem &item) {
    if (item.variants.isEmpty()) {
        m_cart = added(m_cart, item, std::nullopt);
        render();
        return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    QPointer<MarketplaceShopScreen> self(this);
    // The sheet and the callback each use the same item as it was at the click, so the index still
    // points to the right variant if the list is loaded again while the sheet is open.
    navigator->showSheet(new ShopVariantSheet(item, m_catalogue ? m_catalogue->currency : QStringLiteral("PEN")), this,
                         [self, item](const QVariant &result) {
                             // An invalid result means that nothing was picked. It must be caught
                             // before toInt(), which would turn it into 0, the index of the first
                             // variant.
                             if (!self || !result.isValid())
                                 return;
                             const int index = result.toInt();
                             if (index >= 0 && index < item.variants.size())
                                 self->addVariant(item, item.variants.at(index));
                         });
}

void MarketplaceShopScreen::addVariant(const MarketplaceItem &item, const MarketplaceVariant &variant) {
    m_cart = added(m_cart, item, variant);
    render();
}

void MarketplaceShopScreen::openCart() {
    // The bag can be clicked with nothing in it, unlike the footer's button, which is hidden then.
    // The catalogue is also dereferenced below.
    if (!m_catalogue || m_cart.isEmpty())
        return;
    QPointer<MarketplaceShopScreen> self(this);
    // The cart works on its own copy of the lines.
    MarketplaceCartScreen::open(m_api, m_session, this, *m_catalogue, m_cart, this,
                                [self](std::optional<Purchase> placed) {
                                    if (self)
                                        self->cartClosed(placed);
                                });
}

void MarketplaceShopScreen::cartClosed(const std::optional<Purchase> &placed) {
    // The cart screen was left without an order, so the lines are kept for another try.
    if (!placed)
        return;
    // Emptied before render(), which then takes the badge's count to 0 and hides the footer.
    m_cart.clear();
    render();
    // After the cart's own warning, if it left one (a proof that did not upload).
    SnackBar::showNext(this, tr2(QStringLiteral("Pedido enviado. El vendedor te va a responder."),
                                 QStringLiteral("Order sent. The seller will get back to you.")));
    // The list on the page predates the order, so it is fetched again, loudly.
    load();
}
