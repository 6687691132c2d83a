#pragma once

#include "models/team.h"
#include "screens/account/platform_accounts.h"

#include <QList>
#include <QWidget>

class AutoPaging;
class QScrollArea;
class QVBoxLayout;
class SearchSortBar;
class TextLabel;

// The console's body: the platform's totals and its admin accounts with
// their books, searched and sorted, ten cards at a time as the list
// scrolls. From 600 pixels wide the totals stand in a column of their own
// beside the accounts; narrower, one list scrolls both.
class PlatformOverviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 600;
    static constexpr int kSummaryWidth = 380;

    PlatformOverviewView(const PlatformTotals &totals, const QList<PlatformAdminAccount> &accounts,
                         QWidget *parent = nullptr);

    // A quiet reload's answer: the search and the order stay; a different
    // list starts again at its first ten.
    void setData(const PlatformTotals &totals, const QList<PlatformAdminAccount> &accounts);

    QString query() const { return m_query; }
    PlatformAccountSort sort() const { return m_sort; }
    QList<PlatformAdminAccount> shownAccounts() const;
    bool isTwoColumns() const { return m_twoColumns; }
    SearchSortBar *searchBar() const { return m_search; }
    AutoPaging *paging() const { return m_paging; }
    void setSort(PlatformAccountSort sort);
    static QString sortLabel(PlatformAccountSort sort);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupSummary();
    void setupAccounts();
    void arrange(bool twoColumns);
    void renderSummary();
    void renderAccounts();
    QWidget *accountCard(const PlatformAdminAccount &account);
    QWidget *bookRow(const PlatformAdminActivity &book, QWidget *parent);
    QList<PlatformAdminAccount> matchingNow() const;

    PlatformTotals m_totals;
    QList<PlatformAdminAccount> m_accounts;
    QString m_query;
    PlatformAccountSort m_sort = PlatformAccountSort::Recent;
    bool m_twoColumns = false;

    QWidget *m_summary = nullptr;
    TextLabel *m_customers = nullptr;
    QList<TextLabel *> m_counts;
    QWidget *m_header = nullptr;
    TextLabel *m_headerCount = nullptr;
    SearchSortBar *m_search = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QScrollArea *m_leftScroll = nullptr;
    QScrollArea *m_rightScroll = nullptr;
    QScrollArea *m_oneScroll = nullptr;
    QWidget *m_wide = nullptr;
    QWidget *m_oneColumn = nullptr;
    QVBoxLayout *m_oneColumnLayout = nullptr;
    QVBoxLayout *m_rightLayout = nullptr;
    QVBoxLayout *m_leftLayout = nullptr;
    AutoPaging *m_paging = nullptr;
};
