#include "ui/kit/natural_scroll_area.h"

#include "ui/natural_height.h"

namespace {
constexpr int kNaturalScrollLeastWidth = 200; // a width to measure at before the first layout
} // namespace

NaturalScrollArea::NaturalScrollArea(QWidget *parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height it asks for is a wish: a short window takes it away first.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
}

void NaturalScrollArea::setLeastHeight(int height) {
    m_leastHeight = height;
    updateGeometry();
}

QSize NaturalScrollArea::sizeHint() const {
    const int width = qMax(viewport()->width(), kNaturalScrollLeastWidth);
    return {width, widget() ? naturalHeight(widget(), width) : 0};
}

QSize NaturalScrollArea::minimumSizeHint() const { return {0, m_leastHeight}; }
