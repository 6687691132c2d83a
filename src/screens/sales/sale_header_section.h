#pragma once

#include "screens/sales/sale_draft.h"

#include <QObject>
#include <QString>

class ApiService;
class AppBar;
class LabelledAction;
class QVBoxLayout;
class QWidget;
class ScanButton;
class SearchSortBar;

// The counter's top: the bar with its ways out (the sales book, the orders
// with their pending count, the products, the price list's QR code and the
// "More" of the shortcuts it has no room for), and the search row with its
// sorts and the scanner. It owns these, draws from the counter's draft, and
// only reports what the user asked; the price list's ways out it runs itself.
class SaleHeaderSection : public QObject {
    Q_OBJECT
public:
    // The bar and the row go into column, the page's, in that order.
    SaleHeaderSection(ApiService &api, const SaleDraft &draft, QWidget *page, QVBoxLayout *column);

    static QString orderLabel(SaleProductOrder order);
    // Two columns of cards fit: the bar has room for products and the QR code.
    bool isWide() const;

    void retranslate();
    void render();
    // The bar alone: the width changed, or the pending orders came in.
    void renderActions();
    // The sort menu, the draft's order checked.
    void renderSorts();

signals:
    void salesAsked();
    void ordersAsked();
    void productsAsked();
    // Every edit of the search, and a move of its cursor alone.
    void searchEdited(const QString &text);
    void searchTouched();
    void orderPicked(SaleProductOrder order);
    void scanned(const QString &code);

private:
    void setupBar(QVBoxLayout *column);
    void setupSearch(QVBoxLayout *column);
    // The app bar's "More": the shortcuts the bar has no room for, and the price list's ways out.
    void openShortcuts();

    ApiService &m_api;
    const SaleDraft &m_draft;
    QWidget *m_page;

    AppBar *m_appBar = nullptr;
    LabelledAction *m_salesAction = nullptr;
    LabelledAction *m_ordersAction = nullptr;
    LabelledAction *m_productsAction = nullptr;
    LabelledAction *m_qrAction = nullptr;
    LabelledAction *m_moreAction = nullptr;
    QWidget *m_searchRow = nullptr;
    SearchSortBar *m_search = nullptr;
    ScanButton *m_scanButton = nullptr;
};
