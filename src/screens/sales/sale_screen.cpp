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
#include "screens/sales/sales_screen.h"
#include "shell/catalog_share.h"
#include "shell/sale_customer_sheet.h"
#include "ui/auto_paging.h"
#include "ui/catalog_thumb.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/section_header.h"
#include "ui/kit/spinner.h"
#include "ui/kit/step_button.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/refresh_keys.h"
#include "ui/scan_button.h"
#include "ui/search_sort_bar.h"
#include "ui/snack_bar.h"
#include "ui/two_line_text.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSaleActionWidth = 84;
constexpr int kSaleTrailingIcon = 22;
constexpr double kSaleOutOfStock = 0.5;

const QList<SaleProductOrder> kSaleOrders{SaleProductOrder::Name, SaleProductOrder::StockLow,
                                          SaleProductOrder::PriceHigh, SaleProductOrder::PriceLow};

QString saleNulMarker() { return QString(QChar(u'\0')); }

} // namespace

// ---- Pure parts -----------------------------------------------------------------

QString SaleScreen::inStockText(qint64 count) {
    return tr2(QStringLiteral("%1 en stock"), QStringLiteral("%1 in stock")).arg(count);
}

QString SaleScreen::packName(const Product &p) {
    return p.packLabel.value_or(tr2(QStringLiteral("Paquete"), QStringLiteral("Pack")));
}

Cents SaleScreen::packPrice(const Product &p) {
    return p.packTotal ? *p.packTotal : p.salePrice * p.packSize.value_or(1);
}

QString SaleScreen::orderLabel(SaleProductOrder order) {
    switch (order) {
    case SaleProductOrder::Name: return tr2(QStringLiteral("Por nombre (A-Z)"), QStringLiteral("By name (A-Z)"));
    case SaleProductOrder::StockLow:
        return tr2(QStringLiteral("Menos stock primero"), QStringLiteral("Lowest stock first"));
    case SaleProductOrder::PriceHigh:
        return tr2(QStringLiteral("Precio: mayor primero"), QStringLiteral("Price: highest first"));
    case SaleProductOrder::PriceLow:
        return tr2(QStringLiteral("Precio: menor primero"), QStringLiteral("Price: lowest first"));
    }
    return {};
}

QString SaleScreen::rateLabel(double rate) {
    // The shortest text that reads back as the same number: 7, 7.25, 6.625.
    return QString::number(rate, 'g', QLocale::FloatingPointShortest);
}

QList<Product> SaleScreen::catalogueOf(const QList<Product> &products, const QList<SaleLine> &cart,
                                       SaleProductOrder order, std::optional<qint64> staying) {
    struct Row {
        const Product *product;
        QString name;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(products.size()));
    for (const Product &p : products) {
        const bool carted = !p.hasVariants() && std::any_of(cart.begin(), cart.end(),
                                                            [&p](const SaleLine &l) { return l.product.id == p.id; });
        if (!carted || p.id == staying)
            rows.push_back({&p, order == SaleProductOrder::Name ? p.name.toLower() : QString()});
    }
    switch (order) {
    case SaleProductOrder::Name:
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.name < b.name; });
        break;
    case SaleProductOrder::StockLow:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row &a, const Row &b) { return a.product->stockQty < b.product->stockQty; });
        break;
    case SaleProductOrder::PriceHigh:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row &a, const Row &b) { return a.product->salePrice > b.product->salePrice; });
        break;
    case SaleProductOrder::PriceLow:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row &a, const Row &b) { return a.product->salePrice < b.product->salePrice; });
        break;
    }
    QList<Product> out;
    out.reserve(qsizetype(rows.size()));
    for (const Row &r : rows)
        out.append(*r.product);
    return out;
}

qint64 SaleScreen::unitsEach(const SaleLine &line) {
    return line.asPack ? qMax<qint64>(1, line.product.packSize.value_or(1)) : 1;
}

qint64 SaleScreen::unitsLeft(const SaleLine &line) const {
    const std::optional<qint64> variant = line.variant ? line.variant->id : std::nullopt;
    qint64 left = line.variant ? line.variant->stockQty : line.product.stockQty;
    for (const SaleLine &l : m_cart)
        if (l.product.id == line.product.id && (l.variant ? l.variant->id : std::nullopt) == variant)
            left -= l.quantity * unitsEach(l);
    return left;
}

Cents SaleScreen::total() const {
    return Cents::sum(m_cart, [](const SaleLine &l) { return l.lineTotal(); });
}

Cents SaleScreen::taxableTotal() const {
    return Cents::sum(m_cart, [](const SaleLine &l) { return l.product.taxable ? l.lineTotal() : Cents(); });
}

// The server's rate on the taxable lines, rounded as it rounds (to whole
// units in a currency without decimals).
Cents SaleScreen::tax() const { return m_taxRate ? taxableTotal().percent(*m_taxRate, defaultCurrency()) : Cents(); }

Cents SaleScreen::cost() const {
    return Cents::sum(m_cart, [](const SaleLine &l) { return l.product.costPrice * (l.quantity * unitsEach(l)); });
}

qint64 SaleScreen::itemCount() const {
    qint64 n = 0;
    for (const SaleLine &l : m_cart)
        n += l.quantity;
    return n;
}

SaleTotals SaleScreen::totals() const {
    SaleTotals t;
    t.items = itemCount();
    t.total = total();
    t.tax = tax();
    t.grandTotal = grandTotal();
    t.profit = profit();
    t.taxRate = m_taxRate;
    t.homeState = m_homeState;
    t.rateLabel = rateLabel(m_taxRate.value_or(0));
    return t;
}

// ---- Building ---------------------------------------------------------------------

HomeRoutes::Opener SaleScreen::homeOpener(ApiService &api, Session &session) {
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new SaleScreen(api, session), context, std::move(done));
    };
}

SaleScreen::SaleScreen(ApiService &api, Session &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_lastQuery(saleNulMarker()) {
    setObjectName(QStringLiteral("saleScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setupHeader();
    setupBody();
    setupCheckout();
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
    loadPendingOrders();
    loadTaxRate();
}

SaleScreen::~SaleScreen() = default;

void SaleScreen::setDebounceMs(int ms) { m_debounce->setInterval(ms); }

void SaleScreen::setupHeader() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QString(), this);
    auto action = [this](const QString &icon, const QString &name) {
        auto *a = new LabelledAction(icon, QString(), kSaleActionWidth, m_appBar);
        a->setObjectName(name);
        m_appBar->addWidget(a);
        return a;
    };
    m_salesAction = action(QStringLiteral("receipt_long"), QStringLiteral("saleSalesAction"));
    connect(m_salesAction, &QAbstractButton::clicked, this, &SaleScreen::openSales);
    m_ordersAction = action(QStringLiteral("shopping_bag"), QStringLiteral("saleOrdersAction"));
    connect(m_ordersAction, &QAbstractButton::clicked, this, &SaleScreen::openOrders);
    m_productsAction = action(QStringLiteral("inventory_2"), QStringLiteral("saleProductsAction"));
    connect(m_productsAction, &QAbstractButton::clicked, this, &SaleScreen::openProducts);
    m_qrAction = action(QStringLiteral("qr_code_2"), QStringLiteral("saleQrAction"));
    connect(m_qrAction, &QAbstractButton::clicked, this, [this] { CatalogShare::shareQr(m_api, this); });
    m_moreAction = action(QStringLiteral("more_vert"), QStringLiteral("saleMoreAction"));
    connect(m_moreAction, &QAbstractButton::clicked, this, &SaleScreen::openShortcuts);
    outer->addWidget(m_appBar);

    m_searchRow = new QWidget(this);
    auto *searchLine = new QVBoxLayout(m_searchRow);
    searchLine->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace8);
    m_search = new SearchSortBar(QString(), m_searchRow);
    m_search->setObjectName(QStringLiteral("saleSearch"));
    connect(m_search, &SearchSortBar::changed, this, &SaleScreen::onSearchChanged);
    // A move of the cursor alone is a change of the field too; the unchanged query then fetches nothing.
    connect(m_search->edit(), &QLineEdit::cursorPositionChanged, this, [this] { m_debounce->start(); });
    m_scanButton = new ScanButton;
    m_scanButton->setObjectName(QStringLiteral("saleScan"));
    m_scanButton->setOnScanned([this](const QString &code) { scanned(code); });
    m_search->setScan(m_scanButton);
    searchLine->addWidget(m_search);
    outer->addWidget(m_searchRow);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { search(m_searchText.trimmed()); });
    addRefreshKeys(this, [this] { refresh(); });
}

void SaleScreen::setupBody() {
    m_body = new ListPageBody(QStringLiteral("sale"), QStringLiteral("inventory_2"), this);
    connect(m_body, &ListPageBody::retry, this, [this] { load(); });
    m_emptyButton = new Button(QString(), Button::Kind::Primary);
    m_emptyButton->setObjectName(QStringLiteral("saleNewProduct"));
    m_emptyButton->setIconName(QStringLiteral("add"));
    m_emptyButton->setCompact(true);
    m_emptyButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_emptyButton, &QPushButton::clicked, this, &SaleScreen::openProducts);
    m_body->setEmptyAction(m_emptyButton);
    m_body->setBottomRoom(kListBottomRoom);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body, 1);

    QWidget *content = m_body->content();
    QVBoxLayout *rows = m_body->contentLayout();
    rows->setSpacing(Metrics::kGridGap);
    m_cartBox = new QWidget(content);
    m_cartBox->setObjectName(QStringLiteral("saleCart"));
    m_cartRows = new QVBoxLayout(m_cartBox);
    m_cartRows->setContentsMargins(0, 0, 0, 0);
    m_cartRows->setSpacing(Metrics::kGridGap);
    rows->addWidget(m_cartBox);
    m_listSpinner = new Spinner(28, ColorRole::Primary, content);
    m_listSpinner->setObjectName(QStringLiteral("saleListSpinner"));
    rows->addWidget(m_listSpinner, 0, Qt::AlignHCenter);
    auto *none = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, content);
    none->setObjectName(QStringLiteral("saleNoMatch"));
    none->setAlignment(Qt::AlignCenter);
    m_noMatch = none;
    rows->addWidget(m_noMatch);
    m_grid = new CardGrid(content);
    m_grid->setSpacing(Metrics::kGridGap);
    m_grid->setEqualHeights(false);
    m_grid->followWidth(this);
    rows->addWidget(m_grid);

    m_paging = new AutoPaging([this] { return int(m_catalogue.size()); }, this);
    m_paging->attach(m_body->scrollArea());
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &SaleScreen::renderList);
    // Two across, the rows shown may no longer reach past the view.
    connect(m_grid, &CardGrid::columnsChanged, this, [this] {
        if (m_grid->footer())
            m_paging->scheduleFillCheck();
    });
}

void SaleScreen::setupCheckout() {
    m_checkout = new SaleCheckoutBar(this);
    connect(m_checkout, &SaleCheckoutBar::recordClicked, this, &SaleScreen::record);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_checkout);
}

void SaleScreen::retranslate() {
    m_appBar->setTitle(tr2(QStringLiteral("Nueva venta"), QStringLiteral("New sale")));
    m_salesAction->setLabel(tr2(QStringLiteral("Ventas"), QStringLiteral("Sales")));
    m_ordersAction->setLabel(tr2(QStringLiteral("Pedidos"), QStringLiteral("Orders")));
    m_productsAction->setLabel(tr2(QStringLiteral("Productos"), QStringLiteral("Products")));
    m_qrAction->setLabel(tr2(QStringLiteral("Compartir QR"), QStringLiteral("Share QR")));
    m_moreAction->setLabel(tr2(QStringLiteral("Más"), QStringLiteral("More")));
    m_moreAction->setToolTip(tr2(QStringLiteral("Atajos"), QStringLiteral("Shortcuts")));
    m_search->setHint(tr2(QStringLiteral("Buscar productos…"), QStringLiteral("Search products…")));
    refreshSortMenu();
    m_body->emptyState()->setTitle(tr2(QStringLiteral("Primero agrega productos para poder venderlos"),
                                       QStringLiteral("Add products first, then you can sell them")));
    static_cast<TextLabel *>(m_noMatch)->setText(
        tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match")));
    m_emptyButton->setCaption(tr2(QStringLiteral("Nuevo producto"), QStringLiteral("New product")));
}

void SaleScreen::refreshSortMenu() {
    m_search->setSort<SaleProductOrder>(
        kSaleOrders, m_order, &SaleScreen::orderLabel, [this](const SaleProductOrder &o) { setOrder(o); },
        tr2(QStringLiteral("Ordenar"), QStringLiteral("Sort")));
}

void SaleScreen::openShortcuts() {
    const bool wide = CardGrid::columnsFor(width()) > 1;
    using Share = void (*)(ApiService &, QWidget *);
    struct Shortcut {
        SheetOption option;
        std::function<void(SaleScreen *)> run;
    };
    auto share = [](Share how) { return [how](SaleScreen *self) { how(self->m_api, self); }; };
    QList<Shortcut> shortcuts;
    if (!wide)
        shortcuts.append({{QStringLiteral("inventory_2"), tr2(QStringLiteral("Productos"), QStringLiteral("Products")),
                           {}, QStringLiteral("shortcutProducts")},
                          [](SaleScreen *self) { self->openProducts(); }});
    SheetOption link{QStringLiteral("share"), tr2(QStringLiteral("Compartir enlace"), QStringLiteral("Share link")), {},
                     QStringLiteral("shortcutShareLink")};
    link.group = tr2(QStringLiteral("Lista de precios"), QStringLiteral("Price list"));
    shortcuts.append({link, share(CatalogShare::shareLink)});
    shortcuts.append({{QStringLiteral("content_copy"), tr2(QStringLiteral("Copiar enlace"), QStringLiteral("Copy link")),
                       {}, QStringLiteral("shortcutCopyLink")},
                      share(CatalogShare::copyLink)});
    shortcuts.append({{QStringLiteral("picture_as_pdf"),
                       tr2(QStringLiteral("Compartir catálogo"), QStringLiteral("Share catalogue")), {},
                       QStringLiteral("shortcutShareCatalogue")},
                      share(CatalogShare::sharePdf)});
    if (!wide) {
        SheetOption qr{QStringLiteral("qr_code_2"),
                       tr2(QStringLiteral("Compartir código QR"), QStringLiteral("Share QR code")), {},
                       QStringLiteral("shortcutShareQr")};
        qr.lineAbove = true;
        shortcuts.append({qr, share(CatalogShare::shareQr)});
    }
    QList<SheetOption> options;
    for (const Shortcut &s : std::as_const(shortcuts))
        options.append(s.option);
    QPointer<SaleScreen> self(this);
    OptionsSheet::pick(m_moreAction, QString(), options, this, [self, shortcuts](int index) {
        if (self && index >= 0 && index < shortcuts.size())
            shortcuts.at(index).run(self);
    });
}

void SaleScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    renderActions();
    m_checkout->setCompact(isCompactHeight(window()->height()));
}

// ---- Drawing ------------------------------------------------------------------

void SaleScreen::render() {
    const bool failed = m_error.has_value() && !m_hasCatalogue;
    const bool empty = !failed && !m_hasCatalogue && m_searchText.trimmed().isEmpty() && !m_loading;
    const bool list = !failed && !empty;
    // The catalogue's own spinner stands for a load in the list.
    m_body->showState(false, failed ? m_error : std::nullopt, empty);
    m_searchRow->setVisible(list);
    m_scanButton->setVisible(m_searchText.isEmpty());
    m_checkout->setVisible(list && !m_cart.isEmpty());
    m_checkout->setTotals(totals());
    m_checkout->setBusy(m_busy);
    m_checkout->setCompact(isCompactHeight(window()->height()));
    renderActions();
    renderCart();
    renderList();
}

void SaleScreen::renderActions() {
    const bool wide = CardGrid::columnsFor(width()) > 1;
    m_ordersAction->setVisible(HomeRoutes::has(HomeRoutes::Target::Orders));
    m_ordersAction->setBadge(m_pendingOrders);
    m_productsAction->setVisible(wide);
    m_qrAction->setVisible(wide);
}

void SaleScreen::recompute() {
    m_catalogue = catalogueOf(m_products.value_or(QList<Product>()), m_cart, m_order, m_staying);
}

void SaleScreen::renderCart() {
    while (QLayoutItem *item = m_cartRows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_cartBox->setVisible(!m_cart.isEmpty());
    if (m_cart.isEmpty())
        return;
    auto *caption = new SectionHeader(tr2(QStringLiteral("Venta"), QStringLiteral("Sale")), m_cartBox);
    caption->setObjectName(QStringLiteral("saleCartCaption"));
    m_cartRows->addWidget(caption);
    for (const SaleLine &line : m_cart)
        m_cartRows->addWidget(cartRow(line, m_cartBox));
    m_cartRows->addWidget(new SectionHeader(tr2(QStringLiteral("Productos"), QStringLiteral("Products")), m_cartBox));
}

void SaleScreen::renderList() {
    const bool content = m_body->state() == ListPageBody::State::Content;
    m_listSpinner->setVisible(content && m_loading);
    m_noMatch->setVisible(content && !m_loading && m_catalogue.isEmpty());
    m_grid->setPagedCards(
        content && !m_loading, *m_paging, [this](int i) { return catalogueRow(m_catalogue.at(i), m_grid); },
        QStringLiteral("saleFooter"));
}

QWidget *SaleScreen::catalogueRow(const Product &product, QWidget *parent) {
    const bool inStock = product.stockQty >= 1;
    QPointer<SaleScreen> self(this);
    std::function<void()> open;
    if (inStock)
        open = [self, product] {
            if (self)
                self->addFromRow(product);
        };
    auto *box = new ClickCard(parent, open);
    box->setObjectName(QStringLiteral("saleProduct_%1").arg(product.id));
    box->setAccessibleName(product.name);
    box->setProperty("chosen", inCart(product) > 0);
    QVBoxLayout *body = box->body();
    body->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    auto *line = new QHBoxLayout;
    line->setSpacing(Metrics::kRowGap);
    line->addWidget(new CatalogThumb(product.imageUrl, product.name, Metrics::kLeadLarge, box), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *name = new ElidedText(product.name, TextStyle::CardTitle, ColorRole::Text, box);
    texts->addWidget(name);
    QString second;
    if (!inStock)
        second = tr2(QStringLiteral("Sin stock"), QStringLiteral("Out of stock"));
    else if (product.packSize.value_or(0) < 2)
        second = money(product.salePrice) + QStringLiteral(" · ") + inStockText(product.stockQty);
    else
        second = money(product.salePrice) + QStringLiteral(" · ") + packName(product) + QStringLiteral(" ×") +
                 QString::number(*product.packSize) + QStringLiteral(" ") + money(packPrice(product));
    auto *detail = new ElidedText(second, TextStyle::Small, inStock ? ColorRole::Muted : ColorRole::Danger, box);
    detail->setObjectName(QStringLiteral("saleProductDetail"));
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    if (inStock)
        line->addWidget(new IconView(product.hasVariants() ? QStringLiteral("grid_view") : QStringLiteral("add"),
                                     kSaleTrailingIcon, ColorRole::Primary, box),
                        0, Qt::AlignVCenter);
    else {
        auto *faint = new QGraphicsOpacityEffect(box);
        faint->setOpacity(kSaleOutOfStock);
        box->setGraphicsEffect(faint);
    }
    body->addLayout(line);
    return box;
}

QWidget *SaleScreen::cartRow(const SaleLine &line, QWidget *parent) {
    auto *box = new Card(parent);
    box->setObjectName(QStringLiteral("saleLine_") + line.key());
    QVBoxLayout *body = box->body();
    body->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new CatalogThumb(line.product.imageUrl, line.product.name, Metrics::kLeadLarge, box), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *label = new TwoLineText(line.label(), TextStyle::CardTitle, ColorRole::Text, box);
    label->setObjectName(QStringLiteral("saleLineLabel"));
    texts->addWidget(label);
    const Cents unit = line.asPack ? packPrice(line.product)
                                   : (line.variant ? line.variant->salePrice : line.product.salePrice);
    texts->addWidget(new TextLabel(money(unit), TextStyle::Small, ColorRole::Muted, box));
    row->addLayout(texts, 1);

    auto *minus = new StepButton(QStringLiteral("remove"), QString(), box);
    minus->setObjectName(QStringLiteral("saleLineMinus"));
    const QString key = line.key();
    connect(minus, &QAbstractButton::clicked, this, [this, key] { decrement(key); });
    row->addWidget(minus, 0, Qt::AlignVCenter);
    auto *count = new TextLabel(QString::number(line.quantity), TextStyle::BodyStrong, ColorRole::Text, box);
    count->setObjectName(QStringLiteral("saleLineQuantity"));
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(Metrics::kSpace24);
    row->addWidget(count, 0, Qt::AlignVCenter);
    auto *plus = new StepButton(QStringLiteral("add"), QString(), box);
    plus->setObjectName(QStringLiteral("saleLinePlus"));
    plus->setEnabled(unitsLeft(line) >= unitsEach(line));
    const Product product = line.product;
    const std::optional<ProductVariant> variant = line.variant;
    const bool asPack = line.asPack;
    connect(plus, &QAbstractButton::clicked, this,
            [this, product, variant, asPack] { addLine(product, variant, asPack); });
    row->addWidget(plus, 0, Qt::AlignVCenter);
    body->addLayout(row);
    return box;
}

// ---- Catalogue --------------------------------------------------------------------

void SaleScreen::onSearchChanged(const QString &text) {
    m_searchText = text;
    render();
    m_debounce->start();
}

void SaleScreen::load() {
    m_lastQuery = saleNulMarker();
    search(m_searchText.trimmed(), true);
}

void SaleScreen::refresh() {
    m_lastQuery = saleNulMarker();
    search(m_searchText.trimmed(), false);
}

void SaleScreen::search(const QString &query, bool showSpinner) {
    if (query == m_lastQuery)
        return;
    m_lastQuery = query;
    if (showSpinner) {
        m_loading = true;
        render();
    }
    ProductFilter filter;
    filter.activeOnly = true;
    filter.query = query;
    filter.limit = kCatalogueLimit;
    emit catalogueRequested(query);
    QPointer<SaleScreen> self(this);
    m_loadCall = m_api.products().fetchProducts(filter, this, [self, query](Result<QList<Product>> r) {
        if (!self)
            return;
        // An answer for a query that is no longer the last one started is dropped.
        if (query != self->m_lastQuery)
            return;
        if (r.ok()) {
            self->m_paging->resetPaging();
            self->m_products = r.value();
            if (!r.value().isEmpty())
                self->m_hasCatalogue = true;
            self->m_error.reset();
            self->recompute();
        } else {
            self->m_error = r.error().message();
        }
        self->m_loading = false;
        self->render();
        emit self->loaded();
    });
}

void SaleScreen::setOrder(SaleProductOrder order) {
    m_order = order;
    recompute();
    refreshSortMenu();
    render();
}
