/*
 * Shows the recorded sales as cards and carries out what a card asks for. Data runs one way:
 * load() puts the server's answer in m_sales, render() filters and sorts it into m_shown, and
 * cardAt() builds cards by index from m_shown, so a change to m_sales appears only after render().
 * Cancelling a sale fetches the list again, while filing one away or issuing an invoice edits
 * m_sales in place. Answers arrive later through callbacks that hold a QPointer and do nothing
 * once the screen is gone.
 */
#include "screens/sales/sales_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/sales_api.h"
#include "api/session.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "screens/sales/sale_card.h"
#include "screens/sales/sales_routes.h"
#include "ui/auto_paging.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kActionWidth = 84; // room for "Archivadas" under the icon

const QList<SaleSort> kSaleSorts{SaleSort::Recent, SaleSort::Oldest, SaleSort::Highest, SaleSort::Lowest};

} // namespace

// A blank query keeps every sale. Otherwise the customer's name is tried first and the items only
// when it fails, stopping at the first hit. A sale without a customer name can still be found by
// its items: " Pan " becomes "pan" and finds a sale holding "Pan integral".
QList<Sale> SalesScreen::visibleOf(const QList<Sale> &sales, const QString &query, SaleSort sort) {
    const QString q = query.trimmed().toLower();
    QList<Sale> out;
    for (const Sale &s : sales) {
        bool match = q.isEmpty() || s.customerName.value_or(QString()).toLower().contains(q);
        for (int i = 0; !match && i < s.items.size(); ++i)
            match = s.items.at(i).name.toLower().contains(q);
        if (match)
            out.append(s);
    }
    // The sort is stable, so sales with equal keys keep the order they came in and cards do not
    // swap places between drawings. Totals 50, 80, 50 under Highest give 80, then the first 50,
    // then the second.
    auto by = [&out](auto less) { std::stable_sort(out.begin(), out.end(), less); };
    switch (sort) {
    case SaleSort::Recent: by([](const Sale &a, const Sale &b) { return a.occurredAt > b.occurredAt; }); break;
    case SaleSort::Oldest: by([](const Sale &a, const Sale &b) { return a.occurredAt < b.occurredAt; }); break;
    case SaleSort::Highest: by([](const Sale &a, const Sale &b) { return a.total > b.total; }); break;
    case SaleSort::Lowest: by([](const Sale &a, const Sale &b) { return a.total < b.total; }); break;
    }
    return out;
}

QString SalesScreen::sortLabel(SaleSort sort) {
    switch (sort) {
    case SaleSort::Recent: return tr2(QStringLiteral("Más recientes primero"), QStringLiteral("Newest first"));
    case SaleSort::Oldest: return tr2(QStringLiteral("Más antiguos primero"), QStringLiteral("Oldest first"));
    case SaleSort::Highest: return tr2(QStringLiteral("Mayor monto primero"), QStringLiteral("Highest amount first"));
    case SaleSort::Lowest: return tr2(QStringLiteral("Menor monto primero"), QStringLiteral("Lowest amount first"));
    }
    return {};
}

int SalesScreen::columnsFor(int width) { return CardGrid::columnsFor(width); }

HomeRoutes::Opener SalesScreen::invoicesOpener(ApiService &api, Session &session) {
    // The opener holds references, so api and session must outlive it. When home has no navigator,
    // nothing is pushed and done is not called.
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new SalesScreen(api, session, true), context, std::move(done));
    };
}

SalesScreen::SalesScreen(ApiService &api, Session &session, bool invoiceMode, QWidget *parent)
    : ListPage(QStringLiteral("sales"), QStringLiteral("receipt_long"), parent), m_api(api), m_session(session),
      m_invoiceMode(invoiceMode) {
    setObjectName(QStringLiteral("salesScreen"));
    // Must come first: retranslate() and render() use the search bar, the filed action and the
    // floating button without checking that they exist.
    setupHeader();
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

void SalesScreen::retranslate() {
    searchBar()->setHint(
        tr2(QStringLiteral("Buscar por cliente o producto"), QStringLiteral("Search by customer or product")));
    refreshSortMenu();
    listBody()->errorState()->setTitle(
        tr2(QStringLiteral("No se pudieron cargar las ventas"), QStringLiteral("Could not load sales")));
    fab()->setCaption(tr2(QStringLiteral("Nueva factura"), QStringLiteral("New invoice")));
}

// Run after a language change as well as after a new sort, because the menu is handed both the
// translated labels and the current choice.
void SalesScreen::refreshSortMenu() {
    showSorts<SaleSort>(kSaleSorts, m_sort, &SalesScreen::sortLabel, [this](SaleSort s) { setSort(s); });
}

void SalesScreen::setupHeader() {
    // The page takes over the back button because in the filed view it returns to the main list
    // instead of closing the screen.
    appBar()->setBackHandledByPage(true);
    connect(appBar(), &AppBar::backClicked, this, &SalesScreen::goBack);
    // Created without a label: the text and icon depend on the view, so render() sets them.
    m_filedAction = new LabelledAction(QStringLiteral("archive"), QString(), kActionWidth, appBar());
    m_filedAction->setObjectName(QStringLiteral("salesFiled"));
    connect(m_filedAction, &QAbstractButton::clicked, this, [this] { setArchivedView(!m_archivedView); });
    appBar()->addWidget(m_filedAction);
    addSearch(QStringLiteral("salesSearch"));

    Button *retry = listBody()->errorState()->retryButton();
    retry->setKind(Button::Kind::Outline);
    retry->setIconName(QStringLiteral("refresh"));
    grid()->setEqualHeights(false);

    addFab(QStringLiteral("newInvoice"), QStringLiteral("add"));
    connect(fab(), &QPushButton::clicked, this, &SalesScreen::newInvoice);
}

QString SalesScreen::bookCurrency() const {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    // With no active book the cards still need a currency, and PEN is used.
    return book ? book->currency : QStringLiteral("PEN");
}

void SalesScreen::render() {
    // The filed view is tested first, so its title wins in invoice mode too.
    appBar()->setTitle(m_archivedView  ? tr2(QStringLiteral("Archivadas"), QStringLiteral("Filed"))
                       : m_invoiceMode ? tr2(QStringLiteral("Facturas"), QStringLiteral("Invoices"))
                                       : tr2(QStringLiteral("Ventas"), QStringLiteral("Sales")));
    m_filedAction->setLabel(m_archivedView ? tr2(QStringLiteral("Todas"), QStringLiteral("All"))
                                           : tr2(QStringLiteral("Archivadas"), QStringLiteral("Filed")));
    m_filedAction->setIconName(m_archivedView ? QStringLiteral("inbox") : QStringLiteral("archive"));
    // The badge tells how many sales are filed, so it is dropped while they are on screen. The
    // count is capped before it is narrowed to int: 2500 filed sales give 1000.
    m_filedAction->setBadge(m_archivedView ? 0 : int(qMin<qint64>(m_archivedCount, 1000)));
    // Offered only where newInvoice() can do something: in invoice mode, outside the filed view,
    // and with a form registered to open.
    fab()->setVisible(m_invoiceMode && !m_archivedView && SalesRoutes::has(SalesRoutes::Target::InvoiceForm));

    // Must be refreshed before showList(), since cardCount() and cardAt() read m_shown rather than
    // m_sales.
    m_shown = visible();
    // The four states exclude one another, with loading first, then failure, then an empty book,
    // then a query without matches. m_sales has no value until a load succeeds or an invoice is
    // issued, and that counts as empty. With 12 sales loaded and a query that fits none, none is
    // false and noMatch is true.
    const bool failed = !isLoading() && error().has_value();
    const bool none = !isLoading() && !failed && (!m_sales || m_sales->isEmpty());
    const bool noMatch = !isLoading() && !failed && !none && m_shown.isEmpty();
    setEmptyTexts(QStringLiteral("receipt_long"),
                  noMatch ? tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match"))
                          : tr2(QStringLiteral("Aún no hay ventas"), QStringLiteral("No sales yet")));
    showList(isLoading(), error(), none || noMatch);
}

QWidget *SalesScreen::cardAt(int index) {
    // Copied, because the handlers below run long after this call and the next render() replaces
    // m_shown.
    const Sale sale = m_shown.at(index);
    auto *card = new SaleCard(sale, bookCurrency(), grid());
    const qint64 id = sale.id;
    connect(card, &SaleCard::documentClicked, this,
            [this, id] { openDocument(SalesApi::saleDocumentPath(id), QStringLiteral("sale-%1.pdf").arg(id)); });
    connect(card, &SaleCard::receiptClicked, this, [this, sale] {
        if (sale.receipt)
            openDocument(sale.receipt->pdfUrl(), QStringLiteral("receipt-%1.pdf").arg(sale.receipt->id));
    });
    connect(card, &SaleCard::fileClicked, this, [this, sale] { archive(sale); });
    connect(card, &SaleCard::cancelClicked, this, [this, sale] { cancel(sale); });
    return card;
}

// Fetched with the session's headers into the private folder, then handed to
// the desktop: the sign-in token never travels in an address. A failed
// download and a desktop that opens nothing say so alike.
void SalesScreen::openDocument(const QString &path, const QString &fileName) {
    QPointer<SalesScreen> self(this);
    m_api.downloadDocument(path, fileName, this, [self](Result<QString> r) {
        if (!self)
            return;
        // Shared by both failures. It checks self again because UrlOpener also receives it as a
        // callback, so it cannot rely on the check made above.
        auto notOpened = [self] {
            if (self)
                SnackBar::show(self, AppLocalizations::current().pdfNotOpened());
        };
        if (!r.ok())
            return notOpened();
        // documentOpened is emitted only when the opener reports success.
        if (UrlOpener::open(QUrl::fromLocalFile(r.value()), self, notOpened))
            emit self->documentOpened(r.value());
    });
}

// Reorders the sales already loaded, with no new request.
void SalesScreen::setSort(SaleSort sort) {
    m_sort = sort;
    refreshSortMenu();
    render();
}

void SalesScreen::setArchivedView(bool archived) {
    // Set before load(), which sends it to the server. The other view's sales stay in m_sales
    // until the answer arrives, and the loading state covers them meanwhile.
    m_archivedView = archived;
    paging()->resetPaging();
    load();
}

void SalesScreen::goBack() {
    if (m_archivedView)
        return setArchivedView(false);
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, false);
}

// A quiet load leaves the present cards on screen until the answer arrives; a normal one clears
// the old error and shows the loading state at once.
void SalesScreen::load(bool quiet) {
    if (!quiet) {
        setLoading(true);
        setError(std::nullopt);
        render();
    }
    // No source means sales of every origin, as invoice mode needs; otherwise the server is asked
    // for counter sales only.
    const std::optional<QString> source = m_invoiceMode ? std::nullopt
                                                        : std::optional<QString>(QStringLiteral("counter"));
    QPointer<SalesScreen> self(this);
    // Storing the new handle drops the answer of a load still under way, so switching views
    // quickly cannot let the earlier view's sales overwrite the later ones.
    m_load = m_api.sales().fetchSales(m_archivedView, source, this, [self](Result<SalePage> r) {
        if (!self)
            return;
        if (r.ok()) {
            self->m_sales = r.value().items;
            self->m_archivedCount = r.value().archived;
            self->paging()->resetPaging();
        } else {
            // A failure leaves m_sales and m_archivedCount as they were, but render() shows the
            // error in place of the cards.
            self->setError(errorText(r.error()));
        }
        self->setLoading(false);
        self->render();
        emit self->loaded();
    });
}

void SalesScreen::cancel(const Sale &sale) {
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Anular esta venta?"), QStringLiteral("Cancel this sale?"));
    options.message = tr2(
        QStringLiteral("Se restaura el stock y se eliminan los movimientos de ingreso y costo del libro."),
        QStringLiteral("Stock is restored and the income and cost entries are removed from the ledger."));
    options.confirmText = tr2(QStringLiteral("Anular venta"), QStringLiteral("Cancel sale"));
    options.cancelText = tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel"));
    options.destructive = true;
    QPointer<SalesScreen> self(this);
    // Only the id goes into the callbacks, since the sale passed in may be gone by the time the
    // dialog or the server answers.
    const qint64 id = sale.id;
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        // No handle kept: a second action must not drop the first one's answer.
        self->m_api.sales().cancelSale(id, self, [self](Result<Sale> r) {
            if (!self)
                return;
            if (!r.ok())
                return SnackBar::show(self, failureText(r.error()));
            // Marked only after the server has confirmed, so a refused or failed cancellation does
            // not make the page that opened this one refresh.
            Navigator::markChanged(self);
            SnackBar::show(self, tr2(QStringLiteral("Venta anulada"), QStringLiteral("Sale cancelled")));
            // The cancelled sale is not patched into the list; the server's list is fetched again.
            self->load();
        });
    });
}

void SalesScreen::archive(const Sale &sale) {
    // The sale's own state picks the direction: without a filing time it is filed away, with one
    // it is brought back.
    const bool filing = !sale.archivedAt.has_value();
    const qint64 id = sale.id;
    QPointer<SalesScreen> self(this);
    // Uses self unchecked, so it may be called only while the screen is alive. The direct call
    // below runs inside a member, and the dialog's handler checks first.
    auto send = [self, id, filing] {
        self->m_api.sales().archiveSale(id, filing, self, [self, id, filing](Result<Sale> r) {
            if (!self)
                return;
            if (!r.ok()) {
                // This one refusal gets its own explanation, because the sale can be filed once
                // the document is finished; other errors use the general text.
                const bool unfinished = r.error().code().value_or(QString()) == QLatin1String("document_unfinished");
                return SnackBar::show(
                    self, unfinished
                              ? tr2(QStringLiteral("No se puede archivar mientras SUNAT no termine con el comprobante"),
                                    QStringLiteral("It cannot be filed until SUNAT has finished with the comprobante"))
                              : errorText(r.error()));
            }
            // In both directions the sale leaves the view being shown, so removing it here is
            // enough and no reload is needed.
            if (self->m_sales)
                self->m_sales->removeIf([id](const Sale &s) { return s.id == id; });
            // Keeps the badge right without asking the server: with 3 filed, filing one more gives
            // 4 and bringing one back gives 2. It never drops below zero.
            self->m_archivedCount = qMax<qint64>(0, self->m_archivedCount + (filing ? 1 : -1));
            self->render();
            SnackBar::show(self, filing ? tr2(QStringLiteral("Archivado"), QStringLiteral("Filed away"))
                                        : tr2(QStringLiteral("Devuelto a la lista"), QStringLiteral("Back in the list")));
        });
    };
    if (!filing)
        return send();
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Archivar este registro?"), QStringLiteral("File this away?"));
    options.message = tr2(QStringLiteral("Sale de la lista pero no se borra: el asiento del libro, el stock y el "
                                         "comprobante siguen ahí."),
                          QStringLiteral("It leaves the list but is not deleted: the ledger entry, the stock and the "
                                         "comprobante are all still there."));
    options.confirmText = tr2(QStringLiteral("Archivar"), QStringLiteral("File away"));
    options.cancelText = tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel"));
    ConfirmDialog::ask(this, options, this, [self, send](bool yes) {
        if (self && yes)
            send();
    });
}

void SalesScreen::newInvoice() {
    if (!m_invoiceMode)
        return;
    QPointer<SalesScreen> self(this);
    SalesRoutes::open(SalesRoutes::Target::InvoiceForm, this, {}, this, [self](const QVariant &result) {
        // A form closed without issuing anything brings no Sale, and then the list stays
        // untouched.
        if (!self || result.metaType() != QMetaType::fromType<Sale>())
            return;
        Navigator::markChanged(self);
        // The first load may have failed or not yet answered, so there may be no list to add to.
        if (!self->m_sales)
            self->m_sales = QList<Sale>();
        // Put in front so that it leads among sales of the same time; the current sort and query
        // still decide where, and whether, it appears.
        self->m_sales->prepend(result.value<Sale>());
        self->paging()->resetPaging();
        self->render();
        SnackBar::show(self, tr2(QStringLiteral("Factura emitida"), QStringLiteral("Invoice issued")));
    });
}
