#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;

// Decides how many rows of a long in-memory list its host builds: 10 at
// first, 10 more whenever the user scrolls to within 240 pixels of the end,
// and 10 more after each layout while the rows shown do not reach more than
// 240 pixels beyond the view (checked again whenever their scroll range
// changes, as the rows settle or the view grows). The host owns the list and
// its search, sort and filters; it calls resetPaging() whenever one of those
// (or the list) changes.
//
//   m_paging = new AutoPaging([this] { return int(m_matching.size()); }, this);
//   m_paging->attach(m_scroll);
//   connect(m_paging, &AutoPaging::pageLimitChanged, this, &BooksScreen::render);
//   // in render(): the first shownCount() rows, then while hasMore() a
//   // ShowMoreFooter(shownCount(), pagedTotal()) and scheduleFillCheck().
class AutoPaging : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstPage = 10;
    static constexpr int kStep = 10;
    static constexpr int kMargin = 240;

    // pagedTotal: the row count of the host's list after its search, filters
    // and sort; read on every scroll event, so it must be cheap.
    AutoPaging(std::function<int()> pagedTotal, QObject *host);

    // The one scrollable view that shows the rows.
    void attach(QAbstractScrollArea *view);
    bool isAttached() const { return !m_view.isNull(); }

    int pagedTotal() const { return m_total ? m_total() : 0; }
    int pageLimit() const { return m_pageLimit; }
    int shownCount() const { return qMin(m_pageLimit, pagedTotal()); }
    bool hasMore() const { return shownCount() < pagedTotal(); }

    // Back to the first page; emits nothing: the host is rebuilding anyway.
    void resetPaging() { m_pageLimit = kFirstPage; }
    // Queues one fill check for after the host's next layout.
    void scheduleFillCheck();

signals:
    // The limit grew; the host rebuilds its rows.
    void pageLimitChanged(int pageLimit);

private:
    // Whether the rows reach no more than kMargin beyond the view.
    bool nearTheEnd() const;
    void onScroll();
    void fillCheck();
    void grow();

    std::function<int()> m_total;
    QPointer<QAbstractScrollArea> m_view;
    QMetaObject::Connection m_scrollConnection;
    QMetaObject::Connection m_rangeConnection;
    int m_pageLimit = kFirstPage;
    bool m_checkQueued = false;
};
