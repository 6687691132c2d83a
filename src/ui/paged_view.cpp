#include "ui/paged_view.h"

#include "ui/motion.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int kPagedSlideMs = 260;
// A release faster than this (pixels per millisecond) goes on to the next page
// in its direction even short of the middle.
constexpr double kPagedFlick = 0.35;
// A pointer still for this long before it lets go flicks nothing (ms).
constexpr qint64 kPagedRestMs = 100;
// How long a touchpad's sideways glide may pause before the row settles.
constexpr int kPagedWheelRestMs = 140;
constexpr int kPagedNotch = 120;

} // namespace

PagedView::PagedView(QWidget *parent)
    : QWidget(parent), m_slide(new QVariantAnimation(this)), m_wheelRest(new QTimer(this)) {
    setObjectName(QStringLiteral("pagedView"));
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { place(value.toDouble()); });
    m_wheelRest->setSingleShot(true);
    m_wheelRest->setInterval(kPagedWheelRestMs);
    connect(m_wheelRest, &QTimer::timeout, this, [this] { settle(0); });
    m_clock.start();
}

void PagedView::addPage(QWidget *page) {
    page->setParent(this);
    m_pages.append(page);
    layoutPages();
}

int PagedView::currentIndex() const { return m_current; }

void PagedView::animateTo(int index) {
    if (m_pages.isEmpty())
        return;
    m_target = qBound(0, index, int(m_pages.size()) - 1);
    m_slide->stop();
    const int duration = Motion::ms(kPagedSlideMs);
    if (duration <= 0 || qFuzzyCompare(m_position + 1, double(m_target) + 1)) {
        place(m_target);
        return;
    }
    m_slide->setDuration(duration);
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(double(m_target));
    m_slide->start();
}

void PagedView::setPosition(double position) {
    m_slide->stop();
    place(position);
    m_target = m_current;
}

void PagedView::place(double position) {
    const double last = qMax(0, int(m_pages.size()) - 1);
    m_position = qBound(0.0, position, last);
    layoutPages();
    const int current = qBound(0, int(std::lround(m_position)), int(last));
    if (current != m_current) {
        m_current = current;
        emit currentChanged(current);
    }
}

void PagedView::layoutPages() {
    const int w = width();
    for (int i = 0; i < m_pages.size(); ++i) {
        const int x = int(std::lround((i - m_position) * w));
        m_pages[i]->setGeometry(x, 0, w, height());
        // Pages out of view are hidden, so nothing paints or lays out for them.
        m_pages[i]->setVisible(x > -w && x < w);
    }
}

void PagedView::resizeEvent(QResizeEvent *) { layoutPages(); }

void PagedView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_axis = Axis::None;
    m_pressAt = event->position();
    m_slide->stop();
    m_wheelRest->stop();
    m_pressPosition = m_position;
    m_trail.clear();
    m_trail.append({m_clock.elapsed(), m_pressAt.x()});
    event->accept();
}

void PagedView::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const QPointF moved = event->position() - m_pressAt;
    if (m_axis == Axis::None) {
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return;
        m_axis = std::abs(moved.x()) >= std::abs(moved.y()) ? Axis::Across : Axis::Down;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(page(m_current)))
            m_pressScroll = area->verticalScrollBar()->value();
    }
    if (m_axis == Axis::Across && width() > 0) {
        place(m_pressPosition - moved.x() / width());
        m_trail.append({m_clock.elapsed(), event->position().x()});
        while (m_trail.size() > 2 && m_trail.last().first - m_trail.first().first > 100)
            m_trail.removeFirst();
    } else if (m_axis == Axis::Down) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(page(m_current)))
            area->verticalScrollBar()->setValue(m_pressScroll - int(std::lround(moved.y())));
    }
    event->accept();
}

void PagedView::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (m_axis == Axis::Across) {
        // A pointer that rested before it let go has no speed, however far
        // its last moves went: on a busy machine they come few and far
        // apart, and a slow drag held still read as a flick.
        double velocity = 0;
        if (m_trail.size() >= 2 && m_clock.elapsed() - m_trail.last().first < kPagedRestMs) {
            const auto &[t0, x0] = m_trail.first();
            const qint64 ms = m_clock.elapsed() - t0;
            if (ms > 0 && ms < 200)
                velocity = (event->position().x() - x0) / double(ms);
        }
        settle(velocity);
    }
    m_axis = Axis::None;
    event->accept();
}

void PagedView::settle(double velocity) {
    int target = int(std::lround(m_position));
    // A quick flick turns the page it started on even before the middle.
    if (velocity < -kPagedFlick)
        target = int(std::ceil(m_position - 1e-6));
    else if (velocity > kPagedFlick)
        target = int(std::floor(m_position + 1e-6));
    animateTo(target);
}

void PagedView::wheelEvent(QWheelEvent *event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    if (event->phase() == Qt::ScrollEnd && pixels.isNull()) {
        // The fingers left the touchpad: a glide under way settles now.
        if (m_wheelRest->isActive()) {
            m_wheelRest->stop();
            settle(0);
        }
        event->accept();
        return;
    }
    if (!pixels.isNull()) {
        // A touchpad: a sideways glide drags the row and settles when it rests.
        if (std::abs(pixels.x()) <= std::abs(pixels.y()) || width() <= 0) {
            event->ignore();
            return;
        }
        m_slide->stop();
        place(m_position - double(pixels.x()) / width());
        if (event->phase() == Qt::ScrollEnd) {
            m_wheelRest->stop();
            settle(0);
        } else {
            m_wheelRest->start();
        }
        event->accept();
        return;
    }
    // A mouse wheel turns one page per notch: sideways always, up and down
    // only while the page in view has nothing to scroll.
    const int delta = angle.x() != 0 ? angle.x() : angle.y();
    auto *area = qobject_cast<QAbstractScrollArea *>(page(m_current));
    const bool scrolls = angle.x() == 0 && area && area->verticalScrollBar()->maximum() > 0;
    if (delta == 0 || scrolls) {
        event->ignore();
        return;
    }
    m_notches += delta;
    if (std::abs(m_notches) >= kPagedNotch) {
        animateTo(m_target + (m_notches < 0 ? 1 : -1));
        m_notches = 0;
    }
    event->accept();
}
