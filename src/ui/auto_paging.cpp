#include "ui/auto_paging.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>

AutoPaging::AutoPaging(std::function<int()> pagedTotal, QObject *host)
    : QObject(host), m_total(std::move(pagedTotal)) {}

void AutoPaging::attach(QAbstractScrollArea *view) {
    disconnect(m_scrollConnection);
    disconnect(m_rangeConnection);
    m_view = view;
    if (!view)
        return;
    QScrollBar *bar = view->verticalScrollBar();
    m_scrollConnection = connect(bar, &QScrollBar::valueChanged, this, &AutoPaging::onScroll);
    // A check reads the range the layouts have reached by then; rows that
    // settle over more passes (fewer rows after another order, shorter than
    // the ones before) end with the range they need, and are checked then.
    m_rangeConnection = connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (hasMore())
            scheduleFillCheck();
    });
}

void AutoPaging::grow() {
    m_pageLimit += kStep;
    emit pageLimitChanged(m_pageLimit);
}

bool AutoPaging::nearTheEnd() const {
    const QScrollBar *bar = m_view->verticalScrollBar();
    return bar->maximum() - bar->value() <= kMargin;
}

void AutoPaging::onScroll() {
    if (m_pageLimit >= pagedTotal() || !m_view)
        return;
    if (nearTheEnd())
        grow();
}

void AutoPaging::scheduleFillCheck() {
    // Queued behind the layout requests the host's rebuild posted, so the
    // check reads the scroll range of the rows just added. The host owns this
    // object: a check still queued when the host goes is dropped with it. One
    // check queued at a time: those asked for meanwhile would read the same.
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    QTimer::singleShot(0, this, &AutoPaging::fillCheck);
}

void AutoPaging::fillCheck() {
    m_checkQueued = false;
    if (!m_view)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!m_view)
        return;
    if (m_pageLimit >= pagedTotal())
        return;
    if (nearTheEnd())
        grow();
}
