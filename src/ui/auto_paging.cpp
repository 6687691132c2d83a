#include "ui/auto_paging.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>

AutoPaging::AutoPaging(std::function<int()> pagedTotal, QObject *host)
    : QObject(host), m_total(std::move(pagedTotal)) {}

void AutoPaging::attach(QAbstractScrollArea *view) {
    disconnect(m_scrollConnection);
    m_view = view;
    if (view)
        m_scrollConnection = connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &AutoPaging::onScroll);
}

void AutoPaging::grow() {
    m_pageLimit += kStep;
    emit pageLimitChanged(m_pageLimit);
}

void AutoPaging::onScroll(int value) {
    if (m_pageLimit >= pagedTotal() || !m_view)
        return;
    if (value >= m_view->verticalScrollBar()->maximum() - kMargin)
        grow();
}

void AutoPaging::scheduleFillCheck() {
    // Queued behind the layout requests the host's rebuild posted, so the
    // check reads the scroll range of the rows just added. The host owns this
    // object: a check still queued when the host goes is dropped with it.
    QTimer::singleShot(0, this, &AutoPaging::fillCheck);
}

void AutoPaging::fillCheck() {
    if (!m_view)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!m_view)
        return;
    if (m_pageLimit >= pagedTotal())
        return;
    if (m_view->verticalScrollBar()->maximum() <= kMargin)
        grow();
}
