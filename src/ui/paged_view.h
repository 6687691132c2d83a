#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QWidget>

class QTimer;
class QVariantAnimation;

// A row of pages, one filling the view at a time, that a mouse, a pen, a
// touch (as the mouse Qt makes of it) or a touchpad drags sideways and that
// settles on whole pages. It stops hard at the first and the last page. A
// mostly vertical drag scrolls the page in view when the page is a scroll area.
class PagedView : public QWidget {
    Q_OBJECT
public:
    explicit PagedView(QWidget *parent = nullptr);

    // Takes ownership; pages keep the order they were added in.
    void addPage(QWidget *page);
    int count() const { return int(m_pages.size()); }
    QWidget *page(int index) const { return m_pages.value(index); }

    // Where the row stands, in pages: 0 shows the first page whole, 1.5 half
    // of the second and half of the third.
    double position() const { return m_position; }
    // The page at the view's centre, which follows a drag as it goes.
    int currentIndex() const;
    // The page the view is settling on, or the current one when still.
    int targetIndex() const { return m_target; }
    // Slides to index in 260 ms on an ease-out cubic curve.
    void animateTo(int index);
    // Jumps there, without settling.
    void setPosition(double position);

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    enum class Axis { None, Across, Down };
    void place(double position);
    void layoutPages();
    void settle(double velocity);

    QList<QWidget *> m_pages;
    double m_position = 0;
    int m_current = 0;
    int m_target = 0;
    QVariantAnimation *m_slide;
    QTimer *m_wheelRest;
    int m_notches = 0; // a wheel's eighths of a degree not yet turned into a page

    // The drag under way.
    bool m_pressed = false;
    Axis m_axis = Axis::None;
    QPointF m_pressAt;
    double m_pressPosition = 0;
    int m_pressScroll = 0;
    QElapsedTimer m_clock;
    QList<std::pair<qint64, double>> m_trail; // recent (ms, x) of the pointer
};
