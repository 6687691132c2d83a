#pragma once

#include "api/result.h"
#include "models/sales.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;
class LabelledAction;
class Session;

enum class SaleSort { Recent, Oldest, Highest, Lowest };

// The book of recorded sales: in invoice mode every sale of the book, else
// the counter's sales only, with a view of the sales filed away. Each card
// opens the sale's document or receipt, cancels the sale or files it away.
// Closes with true when a sale was cancelled or an invoice issued meanwhile.
class SalesScreen : public ListPage {
    Q_OBJECT
public:
    SalesScreen(ApiService &api, Session &session, bool invoiceMode, QWidget *parent = nullptr);

    // How the home screen's Invoices tile opens it: in invoice mode.
    static HomeRoutes::Opener invoicesOpener(ApiService &api, Session &session);

    // The sales whose customer or one of whose items holds the trimmed,
    // lower-cased query, in the given order.
    static QList<Sale> visibleOf(const QList<Sale> &sales, const QString &query, SaleSort sort);
    static QString sortLabel(SaleSort sort);
    static int columnsFor(int width);

    bool invoiceMode() const { return m_invoiceMode; }
    bool isArchivedView() const { return m_archivedView; }
    qint64 archivedCount() const { return m_archivedCount; }
    QList<Sale> visible() const { return visibleOf(m_sales.value_or(QList<Sale>()), query(), m_sort); }

    void load(bool quiet = false);
    void setArchivedView(bool archived);
    void setSort(SaleSort sort);
    // Asks first; the server restores the stock and removes the entries.
    void cancel(const Sale &sale);
    // Filing away asks first; bringing back does not.
    void archive(const Sale &sale);
    void newInvoice();
    // Leaves the filed view first; from the main view closes the screen.
    void goBack();

signals:
    // A load's answer was applied (success or failure).
    void loaded();
    // A document was fetched and handed to the desktop (its local path).
    void documentOpened(const QString &path);

private:
    void setupHeader();
    void retranslate();
    void refreshSortMenu();
    int cardCount() const override { return int(m_shown.size()); }
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override { load(quiet); }
    void render() override;
    void openDocument(const QString &path, const QString &fileName);
    QString bookCurrency() const;

    ApiService &m_api;
    Session &m_session;
    const bool m_invoiceMode;
    std::optional<QList<Sale>> m_sales;
    // The cards' order, worked out at each drawing.
    QList<Sale> m_shown;
    bool m_archivedView = false;
    qint64 m_archivedCount = 0;
    SaleSort m_sort = SaleSort::Recent;
    CallHandle m_load;

    LabelledAction *m_filedAction = nullptr;
};
