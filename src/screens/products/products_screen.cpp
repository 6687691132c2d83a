/*
 * Shows the catalogue as cards that can be searched, sorted, restocked, edited and deleted. load()
 * fills m_products and recompute() turns it into m_order, the positions that render() and cardAt()
 * read, so a change of list, query or order must pass through recompute() before drawing. While
 * the rest of a long catalogue is read, m_first stands in for m_products, and listed() picks
 * between them. Stock clicks change the local product first and go out through StockSteps, whose
 * answers return to applyStock() or undoStock(). Callbacks of dialogs and calls check a QPointer,
 * since the screen may be gone by then.
 */
#include "screens/products/products_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/products_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "screens/products/catalogue_ai_screen.h"
#include "screens/products/product_editor.h"
#include "screens/products/stock_stepper.h"
#include "screens/products/stock_steps.h"
#include "shell/catalog_share.h"
#include "ui/auto_paging.h"
#include "ui/catalog_thumb.h"
#include "ui/confirm_dialog.h"
#include "ui/elided_text.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/long_press.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/refresh_keys.h"
#include "ui/scan_button.h"
#include "ui/search_sort_bar.h"
#include "ui/snack_bar.h"
#include "ui/two_line_text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kProductsAiActionWidth = 44;

const QList<ProductSort> kProductSorts{ProductSort::Name, ProductSort::StockLow, ProductSort::PriceHigh,
                                       ProductSort::PriceLow};

// A function-local static, so the list is made on first use and shared by all instances. It stays
// empty until a load succeeds.
QStringList &categoriesMemory() {
    static QStringList known;
    return known;
}

// What the search looks in for a product: its name, code and barcode.
QString productSearchText(const Product &p) {
    return SearchTexts::of({p.name, p.sku.value_or(QString()), p.barcode.value_or(QString())});
}

// What the order by name compares.
QString productName(const Product &p) { return SearchTexts::of({p.name}); }

} // namespace

QStringList ProductsScreen::knownCategories() { return categoriesMemory(); }

// Trims before comparing, so "Pan", " Pan" and an empty category give the single entry "Pan". The
// comparison is case-sensitive: "pan" would be a second entry.
QStringList ProductsScreen::categoriesOf(const QList<Product> &products) {
    QStringList out;
    for (const Product &p : products) {
        const QString c = p.category.value_or(QString()).trimmed();
        if (!c.isEmpty() && !out.contains(c))
            out.append(c);
    }
    // QString's own order compares code units, so "Ácidos" comes after "Zumos".
    std::sort(out.begin(), out.end());
    return out;
}

// Works on throwaway search texts, so it needs no screen and leaves the kept ones alone;
// showFirst() relies on that to test an order before taking it.
QList<Product> ProductsScreen::visibleOf(const QList<Product> &products, const QString &query, ProductSort sort) {
    SearchTexts texts, names;
    return recordsAt(products, orderOf(products, texts, names, query, sort));
}

// Returns positions in `products` rather than copies. With stocks 5, 0, 3, no query and StockLow,
// the positions start as 0, 1, 2 and end as 1, 2, 0. The texts and names passed in must belong to
// this same list, since both are looked up by position.
QList<qsizetype> ProductsScreen::orderOf(const QList<Product> &products, SearchTexts &texts, SearchTexts &names,
                                         const QString &query, ProductSort sort) {
    const QString q = query.trimmed().toLower();
    // An empty query keeps each product, so the search texts are brought up to date just when
    // something will be looked for in them.
    if (!q.isEmpty())
        texts.follow(products, productSearchText);
    QList<qsizetype> out;
    out.reserve(products.size());
    for (qsizetype i = 0; i < products.size(); ++i)
        if (q.isEmpty() || texts.holds(i, q))
            out.append(i);
    // A catalogue of thousands is ordered again on every search and stock
    // step: by the keys kept for it, and not at all when already in order.
    const auto by = [&out](auto before) { putInOrder(out, before); };
    switch (sort) {
    case ProductSort::Name:
        // Must run before the comparison below, which reads the names by position.
        names.follow(products, productName);
        by([&names](qsizetype a, qsizetype b) { return names.at(a) < names.at(b); });
        break;
    case ProductSort::StockLow:
        by([&products](qsizetype a, qsizetype b) { return products.at(a).stockQty < products.at(b).stockQty; });
        break;
    case ProductSort::PriceHigh:
        by([&products](qsizetype a, qsizetype b) { return products.at(a).salePrice > products.at(b).salePrice; });
        break;
    case ProductSort::PriceLow:
        by([&products](qsizetype a, qsizetype b) { return products.at(a).salePrice < products.at(b).salePrice; });
        break;
    }
    return out;
}

QString ProductsScreen::sortLabel(ProductSort sort) {
    switch (sort) {
    case ProductSort::Name: return tr2(QStringLiteral("Por nombre (A-Z)"), QStringLiteral("By name (A-Z)"));
    case ProductSort::StockLow: return tr2(QStringLiteral("Menos stock primero"), QStringLiteral("Lowest stock first"));
    case ProductSort::PriceHigh:
        return tr2(QStringLiteral("Precio: mayor primero"), QStringLiteral("Price: highest first"));
    case ProductSort::PriceLow:
        return tr2(QStringLiteral("Precio: menor primero"), QStringLiteral("Price: lowest first"));
    }
    // Reached just by a value outside the enum; the four enumerators return above.
    return {};
}

// The opener keeps references to the client and the session, so both must outlive it. Where the
// home widget has no Navigator, nothing is pushed.
HomeRoutes::Opener ProductsScreen::homeOpener(ApiService &api, Session &session) {
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new ProductsScreen(api, session), context, std::move(done));
    };
}

// m_steps is a reference, so a StockSteps passed in must outlive the screen; without one, the
// instance that belongs to the client is shared with other users of that client. The header and
// actions are built before load(), because its first render() already uses the AI action, the
// search row and the scan button.
ProductsScreen::ProductsScreen(ApiService &api, Session &session, StockSteps *steps, QWidget *parent)
    : ListPage(QStringLiteral("products"), QStringLiteral("inventory_2"), parent), m_api(api), m_session(session),
      m_steps(steps ? *steps : StockSteps::of(api)) {
    setObjectName(QStringLiteral("productsScreen"));
    setupHeader();
    setupActions();
    connect(&m_steps, &StockSteps::answered, this, &ProductsScreen::applyStock);
    connect(&m_steps, &StockSteps::failed, this, &ProductsScreen::undoStock);
    connect(&m_session, &Session::sessionChanged, this, [this] {
        forgetCards(); // the book's currency is on every price
        render();
    });
    connect(&m_session, &Session::aiEnabledChanged, this, &ProductsScreen::render);
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

// What was gathered still reaches the backend; its answers come to nobody.
ProductsScreen::~ProductsScreen() { m_steps.sendNow(); }

// The header's buttons are created with empty texts and get their wording here, so a new button
// needs a line here too. The empty-state texts are not set here: render() chooses them each time.
void ProductsScreen::retranslate() {
    appBar()->setTitle(tr2(QStringLiteral("Productos"), QStringLiteral("Products")));
    m_more->setToolTip(tr2(QStringLiteral("Más"), QStringLiteral("More")));
    searchBar()->setHint(
        tr2(QStringLiteral("Buscar por nombre, código o barras"), QStringLiteral("Search by name, code or barcode")));
    refreshSortMenu();
    listBody()->errorState()->setTitle(
        tr2(QStringLiteral("No se pudieron cargar los productos"), QStringLiteral("Could not load products")));
    fab()->setCaption(tr2(QStringLiteral("Nuevo producto"), QStringLiteral("New product")));
    m_aiAction->setLabel(tr2(QStringLiteral("IA"), QStringLiteral("AI")));
    m_aiAction->setSemanticLabel(
        tr2(QStringLiteral("Llenar la lista con IA"), QStringLiteral("Fill the price list with AI")));
    m_aiAction->setToolTip(tr2(QStringLiteral("Llenar la lista con IA"), QStringLiteral("Fill the price list with AI")));
}

void ProductsScreen::openMore() {
    const QList<SheetOption> options{{QStringLiteral("share"),
                                      tr2(QStringLiteral("Compartir enlace"), QStringLiteral("Share link")),
                                      {},
                                      QStringLiteral("link")},
                                     {QStringLiteral("content_copy"),
                                      tr2(QStringLiteral("Copiar enlace"), QStringLiteral("Copy link")),
                                      {},
                                      QStringLiteral("copy")},
                                     {QStringLiteral("picture_as_pdf"),
                                      tr2(QStringLiteral("Compartir catálogo"), QStringLiteral("Share catalogue")),
                                      {},
                                      QStringLiteral("pdf")},
                                     {QStringLiteral("qr_code_2"),
                                      tr2(QStringLiteral("Compartir código QR"), QStringLiteral("Share QR code")),
                                      {},
                                      QStringLiteral("qr")}};
    QPointer<ProductsScreen> self(this);
    OptionsSheet::pick(m_more, tr2(QStringLiteral("Más"), QStringLiteral("More")), options, this, [self](int index) {
        if (!self)
            return;
        using Share = void (*)(ApiService &, QWidget *);
        // Matched to the options above by position: index 2 is "Share catalogue" and calls
        // sharePdf. A new option needs its function at the same place here and a higher limit
        // below. An index outside 0 to 3 does nothing.
        const Share shares[] = {CatalogShare::shareLink, CatalogShare::copyLink, CatalogShare::sharePdf,
                                CatalogShare::shareQr};
        if (index >= 0 && index < 4)
            shares[index](self->m_api, self);
    });
}

// Builds the menu again from the current m_sort and language, so it has to follow a change of
// either one.
void ProductsScreen::refreshSortMenu() {
    showSorts<ProductSort>(kProductSorts, m_sort, &ProductsScreen::sortLabel, [this](ProductSort s) { setSort(s); });
}

void ProductsScreen::setupHeader() {
    m_aiAction = new LabelledAction(QStringLiteral("auto_awesome"), QString(), kProductsAiActionWidth, appBar());
    m_aiAction->setObjectName(QStringLiteral("catalogueAi"));
    connect(m_aiAction, &QAbstractButton::clicked, this, &ProductsScreen::openCatalogueAi);
    appBar()->addWidget(m_aiAction);
    m_more = appBar()->addAction(QStringLiteral("more_vert"), QString(), QStringLiteral("productsMore"));
    connect(m_more, &QAbstractButton::clicked, this, &ProductsScreen::openMore);

    addSearch(QStringLiteral("productSearch"));
    m_scanButton = new ScanButton;
    m_scanButton->setObjectName(QStringLiteral("productScan"));
    m_scanButton->setOnScanned([this](const QString &code) { scanToOpen(code); });
    searchBar()->setScan(m_scanButton);
    grid()->setEqualHeights(false);
}

void ProductsScreen::setupActions() {
    addFab(QStringLiteral("newProduct"), QStringLiteral("add"));
    // The lambda drops the bool that clicked() carries and calls openEditor() with both defaults,
    // which means a new product.
    connect(fab(), &QPushButton::clicked, this, [this] { openEditor(); });
    auto *newOne = new QShortcut(QKeySequence::New, this);
    // The shortcut answers just while the focus is in this screen or one of its children, so it
    // does not fire from another page of the same window.
    newOne->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newOne, &QShortcut::activated, this, [this] { openEditor(); });
}

// ---- Drawing ------------------------------------------------------------------

void ProductsScreen::render() {
    m_aiAction->setVisible(m_session.aiEnabled());
    searchRow()->setVisible(!m_products.isEmpty());
    m_scanButton->setVisible(query().isEmpty());
    // At most one of these three holds, and none while loading. A finished load of 0 products is
    // `empty`; 40 products with a query that none of them holds is `noMatch`, which needs other
    // words.
    const bool failed = !isLoading() && error().has_value();
    const bool empty = !isLoading() && !failed && m_products.isEmpty();
    const bool noMatch = !isLoading() && !failed && !empty && m_order.isEmpty();
    renderEmpty(noMatch);
    setMoreToCome(m_first.has_value());
    // The spinner gives way as soon as the first products are there, although the load is still
    // running.
    showList(isLoading() && !m_first, error(), empty || noMatch);
}

// Called on each render, also when there are cards, so the texts are already right when the list
// turns empty.
void ProductsScreen::renderEmpty(bool noMatch) {
    if (noMatch)
        return setEmptyTexts(QStringLiteral("search_off"),
                             tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match")));
    setEmptyTexts(QStringLiteral("inventory_2"),
                  tr2(QStringLiteral("Aún no hay productos"), QStringLiteral("No products yet")),
                  tr2(QStringLiteral("Agrega lo que vendes, con su precio y stock."),
                      QStringLiteral("Add what you sell, with its price and stock.")));
}

// `index` is a place in m_order: with m_order 2, 0, 1 the first card shows listed().at(2). The
// click and the long press keep a copy of the product as it is now, and cardKey() lets a card be
// reused for the same position, so code that changes a product must call forgetCards() or the
// editor would open with old values.
QWidget *ProductsScreen::cardAt(int index) {
    const Product product = listed().at(m_order.at(index));
    const qint64 id = product.id;
    QPointer<ProductsScreen> self(this);
    auto *box = new ClickCard(grid(), [self, product] {
        if (self)
            self->openEditor(product);
    });
    box->setObjectName(QStringLiteral("product_%1").arg(id));
    box->setAccessibleName(product.name);
    QVBoxLayout *body = box->body();
    body->setContentsMargins(Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    auto *line = new QHBoxLayout;
    line->setSpacing(Metrics::kRowGap);
    line->addWidget(new CatalogThumb(product.imageUrl, product.name, Metrics::kLeadLarge, box), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *name = new TwoLineText(product.name, TextStyle::CardTitle, ColorRole::Text, box);
    name->setObjectName(QStringLiteral("productName"));
    texts->addWidget(name);
    const QString sku = product.sku.value_or(QString());
    auto *price = new ElidedText(sku.isEmpty() ? money(product.salePrice)
                                               : sku + QStringLiteral(" · ") + money(product.salePrice),
                                 TextStyle::Small, ColorRole::Muted, box);
    price->setObjectName(QStringLiteral("productPrice"));
    texts->addWidget(price);
    line->addLayout(texts, 1);

    auto *stepper = new StockStepper(product.stockQty, box);
    // Passes the id and not the index, because a step can move the card: under StockLow a product
    // going from 1 to 5 may drop behind others.
    connect(stepper, &StockStepper::stepped, this, [this, id](int step) { restock(id, step); });
    line->addWidget(stepper, 0, Qt::AlignVCenter);
    body->addLayout(line);

    LongPress::attach(box, tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete")), [self, product] {
        if (self)
            self->confirmDelete(product);
    });
    return box;
}

// ---- Search and sort --------------------------------------------------------

void ProductsScreen::searchEdited(const QString &text) {
    // recompute() reads the query through query(), so it must be set first. While m_first is on
    // view the search covers just those products; the full answer runs it again over the whole
    // list.
    setQuery(text.trimmed());
    recompute();
    // setSort() has no such call: a new query changes which products are listed, while a new order
    // keeps the same ones.
    startOver();
    render();
}

void ProductsScreen::setSort(ProductSort sort) {
    // The rows already shown stay shown: only the order changes.
    m_sort = sort;
    recompute();
    refreshSortMenu();
    render();
}

// ---- Loading -------------------------------------------------------------------

void ProductsScreen::load(bool quiet) {
    if (!quiet) {
        setLoading(true);
        setError(std::nullopt);
        render();
    }
    m_first.reset();
    QPointer<ProductsScreen> self(this);
    const auto first = [self](const QList<Product> &products) {
        if (self)
            self->showFirst(products);
    };
    m_load = m_api.products().fetchProducts({}, this, first, [self](Result<QList<Product>> r) {
        if (!self)
            return;
        // Dropped before recompute(), which works on listed(): with m_first still set, the order
        // would be made for the first products instead of the whole list.
        self->m_first.reset();
        // Both caches may have been filled from the first products, so their positions would not
        // fit the list that is now shown.
        self->m_searchTexts.forget();
        self->m_names.forget();
        if (r.ok()) {
            // Replaced on success alone, so a failed load leaves the editor's earlier suggestions
            // in place.
            categoriesMemory() = categoriesOf(r.value());
            self->m_products = r.value();
            self->forgetCards();
            self->recompute();
            self->paging()->resetPaging();
        } else {
            // The list from before stays: a quiet reload that fails keeps it on view.
            self->setError(errorText(r.error()));
            // Needed on failure too. If 50 first products were on view and m_products is still
            // empty, m_order would hold positions 0 to 49 into an empty list.
            self->recompute();
        }
        // render() reads this flag, so it is cleared first; the signals come last, when the new
        // state is already drawn.
        self->setLoading(false);
        self->render();
        emit self->cardsShown();
        emit self->loaded();
    });
}

// The server sends the catalogue by name, so on the usual view (by name, no
// search) its first products come first whatever follows: their cards show
// while the rest is read. A quiet load keeps the cards on view instead.
void ProductsScreen::showFirst(const QList<Product> &first) {
    // A quiet load has not set the loading flag and stops here, as does a view whose first rows
    // could still change when the rest arrives.
    if (!isLoading() || m_sort != ProductSort::Name || !query().isEmpty())
        return;
    // Checks the server's order against the local one. If it sends ids 7, 3, 9 and sorting here
    // gives 3, 7, 9, the first pair differs and the spinner stays until the full list is in. With
    // no query nothing is filtered out, so both lists have the same length and shown[i] exists.
    const QList<Product> shown = visibleOf(first, {}, m_sort);
    for (qsizetype i = 0; i < first.size(); ++i)
        if (first[i].id != shown[i].id)
            return; // not the order this relies on
    // Set before recompute(), so that listed() already gives these products. The kept texts are
    // forgotten because they described the previous list.
    m_first = first;
    m_searchTexts.forget();
    m_names.forget();
    recompute();
    paging()->resetPaging();
    render();
    emit cardsShown();
}

// ---- Stock -----------------------------------------------------------------------

QList<Product>::iterator ProductsScreen::find(qint64 productId) {
    return std::find_if(m_products.begin(), m_products.end(),
                        [productId](const Product &p) { return p.id == productId; });
}

// The one place that sets m_order. Run it after any change to m_products, m_first, the query or
// m_sort, and before drawing.
void ProductsScreen::recompute() {
    m_order = orderOf(listed(), m_searchTexts, m_names, query(), m_sort);
    // Without a query orderOf() does not touch the search texts, so they are prepared here for a
    // later search; the first products are skipped, as their texts are thrown away when the load
    // ends.
    if (!m_first)
        m_searchTexts.prepare(m_products, productSearchText);
}

QList<Product> ProductsScreen::visible() const {
    QList<Product> out;
    for (const qsizetype i : m_order)
        out.append(listed().at(i));
    return out;
}

// Shows the step before the backend has heard of it. From a stock of 5, the quick clicks +1, +1,
// -1 show 6, 7, 6 and go out as one change of +1.
void ProductsScreen::restock(qint64 productId, int step) {
    auto it = find(productId);
    // A step that would end below zero is dropped before anything is counted or sent: at 0, a -1
    // does nothing.
    if (it == m_products.end() || it->stockQty + step < 0)
        return;
    Haptics::selectionClick();
    *it = it->withStock(it->stockQty + step);
    m_steps.add(productId, step);
    // The order matters: the cards hold the old count, the new count may move the product under
    // StockLow, and drawing needs both settled.
    forgetCards();
    recompute();
    renderCards();
}

// The backend's product replaces the local one whole, stock included. StockSteps holds an answer
// back while newer clicks on that product wait, so this does not wipe out a count still to be
// sent.
void ProductsScreen::applyStock(const Product &product) {
    Navigator::markChanged(this);
    auto it = find(product.id);
    if (it == m_products.end())
        return;
    *it = product;
    // The answer may carry a name changed elsewhere: the search and the order
    // by name follow it. While the first products show, the texts are theirs,
    // and the whole list's answer makes them all again.
    if (!m_first) {
        // The kept texts go by position in m_products, so just this product's entry is renewed.
        const qsizetype at = it - m_products.begin();
        m_searchTexts.renew(m_products, at, productSearchText);
        m_names.renew(m_products, at, productName);
    }
    forgetCards();
    recompute();
    renderCards();
}

// Takes back the failed delta instead of restoring an old count. With 10 in stock, +3 sent and a
// later +1 waiting, the card shows 14; when the +3 fails it shows 11. The message appears even if
// the product has left the list.
void ProductsScreen::undoStock(qint64 productId, qint64 delta, const CallError &error) {
    auto it = find(productId);
    if (it != m_products.end()) {
        // Only this change goes back; newer clicks on the card stay counted.
        *it = it->withStock(it->stockQty - delta);
        forgetCards();
        recompute();
        renderCards();
    }
    SnackBar::show(this, errorText(error));
}

// ---- Deleting, the editor and scanning ------------------------------------------

void ProductsScreen::confirmDelete(const Product &product) {
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Eliminar este producto?"), QStringLiteral("Delete this product?"));
    options.message = tr2(
        QStringLiteral("Las ventas anteriores conservan su registro. El producto se quita de tu catálogo."),
        QStringLiteral("Past sales keep their record. The product is removed from your catalogue."));
    options.confirmText = tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete"));
    options.cancelText = tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel"));
    options.destructive = true;
    QPointer<ProductsScreen> self(this);
    // The id is copied because the answer comes after this method returns, when the `product`
    // reference may no longer be valid.
    const qint64 id = product.id;
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        // Its own call: a second deletion must not drop the first one's answer.
        self->m_api.products().deleteProduct(id, self, [self](Result<void> r) {
            if (!self)
                return;
            // Nothing was removed beforehand, so a failure needs no undoing; the card goes away
            // with the reload after a success.
            if (!r.ok()) {
                SnackBar::show(self, failureText(r.error()));
                return;
            }
            Navigator::markChanged(self);
            SnackBar::show(self, tr2(QStringLiteral("Producto eliminado"), QStringLiteral("Product deleted")));
            self->load();
        });
    });
}

// With a product it edits that one; with just a barcode it starts a new product holding it; with
// neither it starts a blank one. Closing without saving leaves the list as it is, and saving reads
// it again from the server.
void ProductsScreen::openEditor(const std::optional<Product> &product, const std::optional<QString> &barcode) {
    QPointer<ProductsScreen> self(this);
    ProductEditor::open(m_api, m_session, this, product, barcode, this, [self](bool saved) {
        if (!self || !saved)
            return;
        Navigator::markChanged(self);
        self->load();
    });
}

// Works like openEditor(): the list is marked changed and loaded again just when products were
// added.
void ProductsScreen::openCatalogueAi() {
    QPointer<ProductsScreen> self(this);
    CatalogueAiScreen::open(m_api, m_session, this, this, [self](bool added) {
        if (!self || !added)
            return;
        Navigator::markChanged(self);
        self->load();
    });
}

// Tells three outcomes apart: a failed call shows its error and opens nothing, a match opens that
// product, and a successful answer without a value means the code is unknown.
void ProductsScreen::scanToOpen(const QString &code) {
    QPointer<ProductsScreen> self(this);
    m_scan = m_api.products().productByBarcode(code, this, [self, code](Result<std::optional<BarcodeMatch>> r) {
        if (!self)
            return;
        if (!r.ok()) {
            SnackBar::show(self, errorText(r.error()));
            return;
        }
        if (r.value()) {
            self->openEditor(r.value()->product);
            return;
        }
        // The code is repeated in the message so the user can compare it with the label, and the
        // same code is handed to the new product.
        SnackBar::show(self, tr2(QStringLiteral("Ningún producto con ese código. ¿Lo agregas?"),
                                 QStringLiteral("No product with that code. Add it?")) +
                                 QStringLiteral(" · ") + code);
        self->openEditor(std::nullopt, code);
    });
}
