/*
 * Stacks a top bar, a scroll area and an optional footer, with only the scroll area stretching.
 * Callers fill the layout returned by body(), which sits in a width-limited column inside the
 * scrolled holder. One helper brings a widget into sight; the other corrects the scroll position
 * when content higher up changes height.
 */
#include "ui/kit/page.h"

#include "ui/kit/app_bar.h"
#include "ui/metrics.h"
#include "ui/scroll_into_view.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

Page::Page(const QString &title, QWidget *parent) : QWidget(parent) {
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_appBar = new AppBar(title, this);
    m_outer->addWidget(m_appBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(Metrics::kSpace20, Metrics::kSpace4, Metrics::kSpace20, Metrics::kSpace24);
    m_column = new QWidget(holder);
    m_column->setMaximumWidth(720);
    m_body = new QVBoxLayout(m_column);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(Metrics::kSpace14);
    m_body->setAlignment(Qt::AlignTop);
    centre->addWidget(m_column);
    m_scroll->setWidget(holder);
    // Has to follow setWidget(), which turns the holder's background filling on.
    holder->setAutoFillBackground(false);
    m_outer->addWidget(m_scroll, 1);
}

void Page::setMaxContentWidth(int width) { m_column->setMaximumWidth(width); }

void Page::setFooter(QWidget *footer) {
    if (m_footer)
        m_footer->deleteLater();
    m_footer = footer;
    if (footer) {
        // setParent() hides the widget, hence the show() below.
        footer->setParent(this);
        m_outer->addWidget(footer);
        footer->show();
    }
}

void Page::bringIntoView(QWidget *w) {
    if (!w || !m_scroll->widget()->isAncestorOf(w))
        return;
    scrollIntoView(w);
}

void Page::holdViewWhile(QWidget *below, const std::function<void()> &change) {
    QWidget *view = m_scroll->viewport();
    const bool tracked = below && m_scroll->widget()->isAncestorOf(below);
    const int before = tracked ? below->mapTo(view, QPoint()).y() : 0;
    change();
    if (!tracked || before >= 0)
        return;
    // The change has only posted its layout requests; unless they are delivered now, mapTo() still
    // gives the old position.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // If below stood at -120 and is pushed down to -40, the bar moves on by 80 and below is back
    // at -120.
    bar->setValue(bar->value() + below->mapTo(view, QPoint()).y() - before);
}
