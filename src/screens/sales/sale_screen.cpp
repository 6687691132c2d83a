/*
 * Runs the counter: it owns the draft of the sale, changes it on what the sections report, and has
 * them draw from it. A change of products, cart, order or staying cards goes through recompute(),
 * which derives the visible list, and then through render(), which only draws. Typing waits for
 * the debounce timer before search() asks the server, and the answer comes back into the draft by
 * the same two steps. m_lastQuery ties these together: it stops repeated requests and tells a late
 * answer from the current one.
 */
#include "screens/sales/sale_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/products_api.h"
#include "l10n/locale_controller.h"
#include "screens/sales/sale_cart_section.h"
#include "screens/sales/sale_catalogue_section.h"
#include "screens/sales/sale_header_section.h"
#include "ui/auto_paging.h"
#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A string of one NUL character, which differs from the empty query. With it as the last query, a
// first load with nothing typed is not mistaken for a repeat.
QString saleNulMarker() { return QString(QChar(u'\0')); }

// What the checkout shows of the cart.
SaleTotals saleTotals(const SaleDraft &draft) {
    SaleTotals t;
    t.items = draft.itemCount();
    t.total = draft.total();
    t.tax = draft.tax();
    t.grandTotal = draft.grandTotal();
    t.profit = draft.profit();
    t.taxRate = draft.taxRate;
    t.homeState = draft.homeState;
    // Without a known rate the label reads "0", while taxRate above stays empty, so the two cases
    // can still be told apart.
    t.rateLabel = SaleScreen::rateLabel(draft.taxRate.value_or(0));
    return t;
}

} // namespace

QString SaleScreen::rateLabel(double rate) {
    // The shortest text that reads back as the same number: 7, 7.25, 6.625.
    return QString::number(rate, 'g', QLocale::FloatingPointShortest);
}

HomeRoutes::Opener SaleScreen::homeOpener(ApiService &api, Session &session) {
    // The API and the session are captured by reference and must outlive the opener. If the home
    // widget has no navigator, nothing is pushed and done is not called.
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new SaleScreen(api, session), context, std::move(done));
    };
}

SaleScreen::SaleScreen(ApiService &api, Session &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_lastQuery(saleNulMarker()) {
    setObjectName(QStringLiteral("saleScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The layout must exist before the setup calls, which fetch it through layout() and append to
    // it: first the header, then the body, and last the checkout at the bottom.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    setupHeader();
    setupBody();
    m_checkout = new SaleCheckoutBar(this);
    connect(m_checkout, &SaleCheckoutBar::recordClicked, this, &SaleScreen::record);
    outer->addWidget(m_checkout);
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    // Loading comes last because it renders at once, and render() uses the header, the body, both
    // sections and the checkout.
    load();
    loadPendingOrders();
    loadTaxRate();
}

AutoPaging *SaleScreen::paging() const { return m_catalogue->paging(); }

void SaleScreen::setDebounceMs(int ms) { m_debounce->setInterval(ms); }

void SaleScreen::setupHeader() {
    m_header = new SaleHeaderSection(m_api, m_draft, this, static_cast<QVBoxLayout *>(layout()));
    connect(m_header, &SaleHeaderSection::salesAsked, this, &SaleScreen::openSales);
    connect(m_header, &SaleHeaderSection::ordersAsked, this, &SaleScreen::openOrders);
    connect(m_header, &SaleHeaderSection::productsAsked, this, &SaleScreen::openProducts);
    connect(m_header, &SaleHeaderSection::orderPicked, this, &SaleScreen::setOrder);
    connect(m_header, &SaleHeaderSection::scanned, this, &SaleScreen::scanned);
    connect(m_header, &SaleHeaderSection::searchEdited, this, [this](const QString &text) {
        // The list waits for the server's answer: a keystroke redraws the
        // search row, and the page only when it takes the book for empty.
        const bool wasEmptyBook = m_draft.emptyBook();
        // The user looks for another product: the ones added leave the list now.
        m_catalogue->endStay();
        m_draft.searchText = text;
        // The whole page is drawn only when the text changes the answer of emptyBook(). For
        // example, with no product ever received, clearing a search for "zz" turns the list into
        // the empty state.
        if (m_draft.emptyBook() == wasEmptyBook)
            m_header->render();
        else
            render();
        // Each start begins the wait anew, so the server is asked once after the last keystroke
        // and not for every letter.
        m_debounce->start();
    });
    connect(m_header, &SaleHeaderSection::searchTouched, this, [this] { m_debounce->start(); });

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { search(m_draft.searchText.trimmed()); });
    // A refresh asks again for the same query, without the spinner.
    addRefreshKeys(this, [this] {
        // Forgetting the last query lets the same text pass the check at the top of search().
        m_lastQuery = saleNulMarker();
        search(m_draft.searchText.trimmed(), false);
    });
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
    // The stretch of 1 gives the body the height that the header and the checkout leave over.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body, 1);
    m_body->contentLayout()->setSpacing(Metrics::kGridGap);

    m_cart = new SaleCartSection(m_draft, m_body->content(), m_body->contentLayout());
    connect(m_cart, &SaleCartSection::decrementAsked, this, &SaleScreen::decrement);
    connect(m_cart, &SaleCartSection::incrementAsked, this,
            [this](const Product &product, const std::optional<ProductVariant> &variant, bool asPack) {
                addLine(product, variant, asPack);
            });
    m_catalogue = new SaleCatalogueSection(m_draft, this, m_body);
    connect(m_catalogue, &SaleCatalogueSection::addAsked, this, &SaleScreen::add);
    // Only notes the id and draws nothing; the next recompute() takes it into account.
    connect(m_catalogue, &SaleCatalogueSection::stayAsked, this, [this](qint64 id) { m_draft.staying.insert(id); });
    connect(m_catalogue, &SaleCatalogueSection::stayEnded, this, [this] {
        // The set is emptied before recompute(), which would otherwise keep the carted products in
        // the list. The cart and its totals are unchanged, so only the catalogue is drawn.
        m_draft.staying.clear();
        recompute();
        m_catalogue->render();
    });
}

void SaleScreen::retranslate() {
    m_header->retranslate();
    m_body->emptyState()->setTitle(tr2(QStringLiteral("Primero agrega productos para poder venderlos"),
                                       QStringLiteral("Add products first, then you can sell them")));
    m_catalogue->retranslate();
    m_emptyButton->setCaption(tr2(QStringLiteral("Nuevo producto"), QStringLiteral("New product")));
}

void SaleScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_header->renderActions();
    // The height of the whole window counts, not that of this widget: 499 gives the single row,
    // 500 the button below the figures.
    m_checkout->setCompact(SaleCheckoutBar::isCompactFor(window()->height()));
}

// Draws all sections from the draft and changes nothing in it. Whoever changed the products, the
// cart or the order must call recompute() first, or the old list is drawn.
void SaleScreen::render() {
    // The catalogue's own spinner stands for a load in the list.
    m_body->showState(false, m_draft.loadFailed() ? m_draft.error : std::nullopt, m_draft.emptyBook());
    m_header->render();
    m_checkout->setVisible(m_draft.showsList() && !m_draft.cart.isEmpty());
    m_checkout->setTotals(saleTotals(m_draft));
    m_checkout->setBusy(m_draft.busy);
    m_checkout->setCompact(SaleCheckoutBar::isCompactFor(window()->height()));
    m_cart->render();
    m_catalogue->render();
}

void SaleScreen::recompute() {
    // Works on the last answer without asking the server; before the first one, an empty list
    // stands in.
    m_draft.catalogue = SaleDraft::catalogueOf(m_draft.products.value_or(QList<Product>()), m_draft.cart, m_draft.order,
                                               m_draft.staying);
}

// ---- Catalogue --------------------------------------------------------------------

void SaleScreen::load() {
    m_lastQuery = saleNulMarker();
    search(m_draft.searchText.trimmed(), true);
}

void SaleScreen::search(const QString &query, bool showSpinner) {
    // An unchanged query ends here, which makes it harmless to start the timer for a mere move of
    // the cursor.
    if (query == m_lastQuery)
        return;
    m_lastQuery = query;
    // Without the spinner the present list stays on the page until the answer replaces it.
    if (showSpinner) {
        m_draft.loading = true;
        render();
    }
    ProductFilter filter;
    filter.activeOnly = true;
    filter.query = query;
    filter.limit = kCatalogueLimit;
    emit catalogueRequested(query);
    QPointer<SaleScreen> self(this);
    // The query travels with the request. If "ca" is answered after "cam" was started, m_lastQuery
    // is "cam" and the answer for "ca" is dropped, so it cannot overwrite the newer search. The
    // guarded pointer covers a screen closed in the meantime.
    m_loadCall = m_api.products().fetchProducts(filter, this, [self, query](Result<QList<Product>> r) {
        if (!self)
            return;
        // An answer for a query that is no longer the last one started is dropped.
        if (query != self->m_lastQuery)
            return;
        SaleDraft &draft = self->m_draft;
        if (r.ok()) {
            // Paging goes back to its start before the new list is worked out and drawn.
            self->paging()->resetPaging();
            draft.products = r.value();
            // Set here and not cleared by an empty answer, so a search without hits does not make
            // the book look empty.
            if (!r.value().isEmpty())
                draft.hasCatalogue = true;
            draft.error.reset();
            self->recompute();
        } else {
            // A failure leaves the earlier products in place; the error takes the page only if no
            // product was ever received.
            draft.error = failureText(r.error());
        }
        draft.loading = false;
        self->render();
        emit self->loaded();
    });
}

void SaleScreen::setOrder(SaleProductOrder order) {
    // Sorting needs no request: the stored answer is sorted again. The menu is redrawn separately,
    // because the header's render() does not touch it.
    m_draft.order = order;
    recompute();
    m_header->renderSorts();
    render();
}
