// The counter's top: its bar of ways out and its search row.
#include "screens/sales/sale_header_section.h"

#include "l10n/locale_controller.h"
#include "screens/routes/home_routes.h"
#include "shell/catalog_share.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/card_grid.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/options_sheet.h"
#include "ui/scan_button.h"
#include "ui/search_sort_bar.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kSaleActionWidth = 84;

// The orders as they are handed to the sort menu. A new order needs an entry here, a text in
// orderLabel() and a case in SaleDraft::catalogueOf().
const QList<SaleProductOrder> kSaleOrders{SaleProductOrder::Name, SaleProductOrder::StockLow,
                                          SaleProductOrder::PriceHigh, SaleProductOrder::PriceLow};
} // namespace

// The API and the draft are kept as references, so both must outlive the section; as a child of
// the page it is destroyed with it. The widgets are built without texts, so retranslate() has to
// run before they can be read, and render() before their visibility follows the draft.
SaleHeaderSection::SaleHeaderSection(ApiService &api, const SaleDraft &draft, QWidget *page, QVBoxLayout *column)
    : QObject(page), m_api(api), m_draft(draft), m_page(page) {
    setupBar(column);
    setupSearch(column);
}

// The text is looked up at each call in the language of that moment, so labels already shown
// change only when the menu is set again. The switch has no default, which lets the compiler warn
// about an order without a text.
QString SaleHeaderSection::orderLabel(SaleProductOrder order) {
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

// Read from the page's present width at each call and not stored, so the bar and the shortcuts
// decide by the same rule.
bool SaleHeaderSection::isWide() const { return CardGrid::columnsFor(m_page->width()) > 1; }

void SaleHeaderSection::setupBar(QVBoxLayout *column) {
    m_appBar = new AppBar(QString(), m_page);
    // Builds one action with an empty label and adds it to the bar at once, so the order of the
    // calls below is the order of the actions in the bar.
    auto action = [this](const QString &icon, const QString &name) {
        auto *a = new LabelledAction(icon, QString(), kSaleActionWidth, m_appBar);
        a->setObjectName(name);
        m_appBar->addWidget(a);
        return a;
    };
    m_salesAction = action(QStringLiteral("receipt_long"), QStringLiteral("saleSalesAction"));
    connect(m_salesAction, &QAbstractButton::clicked, this, &SaleHeaderSection::salesAsked);
    m_ordersAction = action(QStringLiteral("shopping_bag"), QStringLiteral("saleOrdersAction"));
    connect(m_ordersAction, &QAbstractButton::clicked, this, &SaleHeaderSection::ordersAsked);
    m_productsAction = action(QStringLiteral("inventory_2"), QStringLiteral("saleProductsAction"));
    connect(m_productsAction, &QAbstractButton::clicked, this, &SaleHeaderSection::productsAsked);
    m_qrAction = action(QStringLiteral("qr_code_2"), QStringLiteral("saleQrAction"));
    // The QR code is shared from here, with the page as the widget to work from; the sales, orders
    // and products actions only emit a signal and leave the opening to the screen.
    connect(m_qrAction, &QAbstractButton::clicked, this, [this] { CatalogShare::shareQr(m_api, m_page); });
    m_moreAction = action(QStringLiteral("more_vert"), QStringLiteral("saleMoreAction"));
    connect(m_moreAction, &QAbstractButton::clicked, this, &SaleHeaderSection::openShortcuts);
    column->addWidget(m_appBar);
}

void SaleHeaderSection::setupSearch(QVBoxLayout *column) {
    // The search bar gets a widget of its own around it, so render() can hide the row together
    // with its margins.
    m_searchRow = new QWidget(m_page);
    auto *searchLine = new QVBoxLayout(m_searchRow);
    searchLine->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace8);
    m_search = new SearchSortBar(QString(), m_searchRow);
    m_search->setObjectName(QStringLiteral("saleSearch"));
    connect(m_search, &SearchSortBar::changed, this, &SaleHeaderSection::searchEdited);
    // A move of the cursor alone is a change of the field too; the unchanged query then fetches nothing.
    connect(m_search->edit(), &QLineEdit::cursorPositionChanged, this, &SaleHeaderSection::searchTouched);
    m_scanButton = new ScanButton;
    m_scanButton->setObjectName(QStringLiteral("saleScan"));
    // A scanned code leaves as a signal and does not touch the search text; what it leads to is up
    // to the receiver.
    m_scanButton->setOnScanned([this](const QString &code) { emit scanned(code); });
    m_search->setScan(m_scanButton);
    searchLine->addWidget(m_search);
    column->addWidget(m_searchRow);
}

// Sets every text of the bar and the search row again, and has to run after each change of
// language. The sort menu is part of it, because its labels are made when it is filled.
void SaleHeaderSection::retranslate() {
    m_appBar->setTitle(tr2(QStringLiteral("Nueva venta"), QStringLiteral("New sale")));
    m_salesAction->setLabel(tr2(QStringLiteral("Ventas"), QStringLiteral("Sales")));
    m_ordersAction->setLabel(tr2(QStringLiteral("Pedidos"), QStringLiteral("Orders")));
    m_productsAction->setLabel(tr2(QStringLiteral("Productos"), QStringLiteral("Products")));
    m_qrAction->setLabel(tr2(QStringLiteral("Compartir QR"), QStringLiteral("Share QR")));
    m_moreAction->setLabel(tr2(QStringLiteral("Más"), QStringLiteral("More")));
    m_moreAction->setToolTip(tr2(QStringLiteral("Atajos"), QStringLiteral("Shortcuts")));
    m_search->setHint(tr2(QStringLiteral("Buscar productos…"), QStringLiteral("Search products…")));
    renderSorts();
}

void SaleHeaderSection::renderSorts() {
    // A pick only emits orderPicked(). The check mark moves when the screen has stored the new
    // order in the draft and calls renderSorts() again.
    m_search->setSort<SaleProductOrder>(
        kSaleOrders, m_draft.order, &SaleHeaderSection::orderLabel,
        [this](const SaleProductOrder &o) { emit orderPicked(o); },
        tr2(QStringLiteral("Ordenar"), QStringLiteral("Sort")));
}

void SaleHeaderSection::render() {
    m_searchRow->setVisible(m_draft.showsList());
    // The scanner is offered only while nothing is typed. The draft's search text must therefore
    // be updated before render() is called, or the button follows the previous text.
    m_scanButton->setVisible(m_draft.searchText.isEmpty());
    renderActions();
}

void SaleHeaderSection::renderActions() {
    const bool wide = isWide();
    // The orders action appears only when the home routes know a target for it; the badge is set
    // either way, from the draft's count.
    m_ordersAction->setVisible(HomeRoutes::has(HomeRoutes::Target::Orders));
    m_ordersAction->setBadge(m_draft.pendingOrders);
    // Products and the QR code leave the bar when it is narrow. openShortcuts() adds the same two
    // under the opposite condition, so a change to one place needs the other.
    m_productsAction->setVisible(wide);
    m_qrAction->setVisible(wide);
}

void SaleHeaderSection::openShortcuts() {
    const bool wide = isWide();
    using Share = void (*)(ApiService &, QWidget *);
    // Each option is kept together with what it runs, as the position in the list depends on the
    // width: index 0 is the products on a narrow page and the shared link on a wide one.
    struct Shortcut {
        SheetOption option;
        std::function<void(SaleHeaderSection *)> run;
    };
    // Wraps one of the CatalogShare functions so that it gets the section as an argument when it
    // runs. The stored function thus holds no pointer to the section that could go stale.
    auto share = [](Share how) { return [how](SaleHeaderSection *self) { how(self->m_api, self->m_page); }; };
    QList<Shortcut> shortcuts;
    if (!wide)
        shortcuts.append({{QStringLiteral("inventory_2"),
                           tr2(QStringLiteral("Productos"), QStringLiteral("Products")),
                           {},
                           QStringLiteral("shortcutProducts")},
                          [](SaleHeaderSection *self) { emit self->productsAsked(); }});
    SheetOption link{QStringLiteral("share"),
                     tr2(QStringLiteral("Compartir enlace"), QStringLiteral("Share link")),
                     {},
                     QStringLiteral("shortcutShareLink")};
    link.group = tr2(QStringLiteral("Lista de precios"), QStringLiteral("Price list"));
    shortcuts.append({link, share(CatalogShare::shareLink)});
    shortcuts.append({{QStringLiteral("content_copy"),
                       tr2(QStringLiteral("Copiar enlace"), QStringLiteral("Copy link")),
                       {},
                       QStringLiteral("shortcutCopyLink")},
                      share(CatalogShare::copyLink)});
    shortcuts.append({{QStringLiteral("picture_as_pdf"),
                       tr2(QStringLiteral("Compartir catálogo"), QStringLiteral("Share catalogue")),
                       {},
                       QStringLiteral("shortcutShareCatalogue")},
                      share(CatalogShare::sharePdf)});
    if (!wide) {
        SheetOption qr{QStringLiteral("qr_code_2"),
                       tr2(QStringLiteral("Compartir código QR"), QStringLiteral("Share QR code")),
                       {},
                       QStringLiteral("shortcutShareQr")};
        qr.lineAbove = true;
        shortcuts.append({qr, share(CatalogShare::shareQr)});
    }
    // The sheet takes only the options, in the same order as shortcuts, so the index it returns
    // fits both lists.
    QList<SheetOption> options;
    for (const Shortcut &s : std::as_const(shortcuts))
        options.append(s.option);
    // The section can be destroyed while the sheet is open; the guarded pointer is then null and
    // the pick does nothing.
    QPointer<SaleHeaderSection> self(this);
    // The callback keeps its own copy of the list, since the local one is gone when the user
    // picks. The index still fits if the page was resized in between, and one outside the list,
    // such as -1, runs nothing.
    OptionsSheet::pick(m_moreAction, QString(), options, this, [self, shortcuts](int index) {
        if (self && index >= 0 && index < shortcuts.size())
            shortcuts.at(index).run(self);
    });
}
