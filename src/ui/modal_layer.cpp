#include "ui/modal_layer.h"

#include "ui/focus_order.h"
#include "ui/motion.h"
#include "ui/natural_height.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int kSheetRadius = 28;
constexpr int kCardRadius = 20;
constexpr int kPopoverRadius = 14;
constexpr int kHandleRoom = 22;
// A card or popover has no handle; a content made to sit under one keeps a little room.
constexpr int kHeadRoom = 12;
constexpr int kDialogMargin = 24;
constexpr int kDialogWidth = 420;
constexpr int kPopoverGap = 6;
constexpr int kPopoverMargin = 8;
constexpr int kShadowRings = 16;
constexpr int kShadowDrop = 6;

int radiusOf(ModalLayer::Presentation presentation) {
    switch (presentation) {
    case ModalLayer::Presentation::BottomSheet: return kSheetRadius;
    case ModalLayer::Presentation::Popover: return kPopoverRadius;
    default: return kCardRadius;
    }
}

// The white body of a sheet (top corners rounded, with its handle) or of a
// card, popover or dialog (all corners rounded).
class Panel : public QWidget {
public:
    Panel(const ModalLayer *layer, bool handle, QWidget *parent) : QWidget(parent), m_layer(layer), m_handle(handle) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const ModalLayer::Presentation presentation = m_layer->presentation();
        const qreal k = radiusOf(presentation);
        QPainterPath path;
        if (presentation == ModalLayer::Presentation::BottomSheet) {
            path.moveTo(r.left(), r.bottom() + 1);
            path.lineTo(r.left(), r.top() + k);
            path.quadTo(r.left(), r.top(), r.left() + k, r.top());
            path.lineTo(r.right() - k, r.top());
            path.quadTo(r.right(), r.top(), r.right(), r.top() + k);
            path.lineTo(r.right(), r.bottom() + 1);
            path.closeSubpath();
        } else {
            path.addRoundedRect(r, k, k);
        }
        p.fillPath(path, themeColor(ColorRole::Surface));
        if (presentation == ModalLayer::Presentation::BottomSheet && m_handle) {
            const QRectF grab(r.center().x() - 20, 10, 40, 4);
            p.setPen(Qt::NoPen);
            p.setBrush(themeColor(ColorRole::Divider));
            p.drawRoundedRect(grab, 2, 2);
        } else if (presentation == ModalLayer::Presentation::Popover) {
            // On a page without a scrim the edge needs a line as well as the shadow.
            p.setPen(QPen(themeColor(ColorRole::Divider), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), k, k);
        }
    }

private:
    const ModalLayer *m_layer;
    bool m_handle;
};

// A soft shadow under a floating panel: rings that fade with their distance.
void paintShadow(QPainter &p, const QRect &panel, int radius, double strength) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor shadow = themeColor(ColorRole::Shadow);
    const double base = shadow.alphaF();
    for (int i = kShadowRings; i >= 1; --i) {
        const double fade = 1.0 - double(i) / (kShadowRings + 1);
        shadow.setAlphaF(float(qBound(0.0, base * strength * 0.35 * fade * fade, 1.0)));
        p.setBrush(shadow);
        const QRectF ring = QRectF(panel).adjusted(-i, -i + kShadowDrop, i, i + kShadowDrop);
        p.drawRoundedRect(ring, radius + i, radius + i);
    }
}

} // namespace

ModalLayer::ModalLayer(Kind kind, QWidget *content, const SheetOptions &options, Navigator *navigator)
    : QWidget(navigator), m_kind(kind), m_options(options), m_content(content), m_navigator(navigator) {
    setObjectName(kind == Kind::Sheet ? QStringLiteral("sheetLayer") : QStringLiteral("dialogLayer"));
    // It holds the focus only so that Escape and Enter reach it; no ring for that.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRing", false);
    m_panel = new Panel(this, options.handle, this);
    m_panel->setObjectName(kind == Kind::Sheet ? QStringLiteral("sheetPanel") : QStringLiteral("dialogPanel"));
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(0, topRoom(presentation()), 0, 0);
    m_panelLayout->setSpacing(0);
    if (kind == Kind::Sheet && options.scrollable) {
        m_scroll = new QScrollArea(m_panel);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(content);
        // The scroll area fills its widget with the window colour; the sheet is white.
        content->setAutoFillBackground(false);
        m_panelLayout->addWidget(m_scroll);
    } else {
        m_panelLayout->addWidget(content);
    }
    content->installEventFilter(this);
    if (m_options.anchorWidget)
        m_options.anchorWidget->installEventFilter(this);
    Theme::repaintOnChange(this);
    Theme::repaintOnChange(m_panel);

    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        relayout();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_closing)
            deleteLater();
        else
            stand();
    });
}

ModalLayer::Presentation ModalLayer::presentation() const {
    if (m_kind == Kind::Dialog)
        return Presentation::Dialog;
    if (width() < Navigator::kWideWindow)
        return Presentation::BottomSheet;
    const std::optional<QRect> anchor = anchorRect();
    return anchor && popoverHasRoom(*anchor) ? Presentation::Popover : Presentation::Card;
}

// A popover shows whole beside its anchor, or has at least half the window to
// scroll in; an anchor that leaves less (a control as tall as the window, a
// whole page) gets a centred card instead of a popover squeezed to nothing.
bool ModalLayer::popoverHasRoom(const QRect &anchor) const {
    const int top = topRoom(Presentation::Popover);
    const QRect shown = popoverGeometry(anchor, top);
    return shown.height() >= top + contentHeightFor(shown.width()) || shown.height() >= height() / 2;
}

// The control the sheet came from, in this layer's coordinates, while it shows.
std::optional<QRect> ModalLayer::anchorRect() const {
    if (QWidget *control = m_options.anchorWidget) {
        if (control->isVisible() && control->window() == window())
            return QRect(mapFrom(window(), control->mapTo(window(), QPoint(0, 0))), control->size());
        return std::nullopt;
    }
    if (m_options.anchor && m_options.anchor->isValid())
        return QRect(mapFrom(window(), m_options.anchor->topLeft()), m_options.anchor->size());
    return std::nullopt;
}

int ModalLayer::topRoom(Presentation presentation) const {
    if (m_kind == Kind::Dialog || !m_options.handle)
        return 0;
    return presentation == Presentation::BottomSheet ? kHandleRoom : kHeadRoom;
}

void ModalLayer::open() {
    setGeometry(m_navigator->rect());
    show();
    raise();
    const int duration = Motion::ms(220);
    if (duration == 0) {
        m_progress = 1;
        relayout();
        // Once what the content posted on showing has been laid out.
        QTimer::singleShot(0, this, [this] {
            if (!m_closing)
                stand();
        });
    } else {
        m_animation->setDuration(duration);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->start();
        relayout();
    }
}

void ModalLayer::close() {
    if (m_closing)
        return;
    m_closing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int duration = Motion::ms(presentation() == Presentation::BottomSheet ? 200 : 120);
    if (duration == 0) {
        hide();
        deleteLater();
        return;
    }
    m_animation->stop();
    m_animation->setDuration(duration);
    m_animation->setEasingCurve(QEasingCurve::InCubic);
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(0.0);
    m_animation->start();
}

int ModalLayer::contentHeightFor(int width) const {
    if (!m_content)
        return 0;
    return naturalHeight(m_content, width);
}

// Under the control, lined up with its start, or with its end when the
// control sits in the right half; above it when there is more room there.
QRect ModalLayer::popoverGeometry(const QRect &anchor, int top) const {
    const QRect area = rect().adjusted(kPopoverMargin, kPopoverMargin, -kPopoverMargin, -kPopoverMargin);
    // Rows that cannot be narrower widen it: lined up by its real width, it stays in the window.
    const int least = m_content ? m_content->minimumSizeHint().width() : 0;
    const int width = std::min({std::max(m_options.popoverWidth, least), m_options.maxWidth, area.width()});
    int x = anchor.center().x() > rect().center().x() ? anchor.right() + 1 - width : anchor.left();
    x = qBound(area.left(), x, area.right() + 1 - width);
    const int wanted = top + contentHeightFor(width);
    const int below = area.bottom() - (anchor.bottom() + kPopoverGap);
    const int above = anchor.top() - kPopoverGap - area.top();
    if (wanted <= below || below >= above) {
        const int height = qMin(wanted, qMax(below, 0));
        return QRect(x, anchor.bottom() + 1 + kPopoverGap, width, height);
    }
    const int height = qMin(wanted, above);
    return QRect(x, anchor.top() - kPopoverGap - height, width, height);
}

void ModalLayer::relayout() {
    if (!m_navigator)
        return;
    const QRect area = rect();
    const Presentation presentation = this->presentation();
    const int top = topRoom(presentation);
    if (m_panelLayout->contentsMargins().top() != top)
        m_panelLayout->setContentsMargins(0, top, 0, 0);
    QRect panel;
    switch (presentation) {
    case Presentation::BottomSheet: {
        const int width = qMin(area.width(), m_options.maxWidth);
        const int maxHeight = int(area.height() * m_options.maxHeightFraction);
        const int height = qMin(maxHeight, top + contentHeightFor(width));
        const int restY = area.bottom() + 1 - height;
        const int y = restY + int((1.0 - m_progress) * height);
        panel = QRect(area.left() + (area.width() - width) / 2, y, width, height);
        break;
    }
    case Presentation::Card: {
        const int width = qMin(area.width() - 2 * kDialogMargin, m_options.maxWidth);
        const int maxHeight = qMin(area.height() - 2 * kDialogMargin, int(area.height() * m_options.maxHeightFraction));
        const int height = qMin(maxHeight, top + contentHeightFor(width));
        const int lift = int((1.0 - m_progress) * 16);
        panel = QRect(area.left() + (area.width() - width) / 2, centredTop(area, height) + lift, width, height);
        break;
    }
    case Presentation::Popover: {
        panel = popoverGeometry(*anchorRect(), top);
        panel.translate(0, -int((1.0 - m_progress) * 8));
        break;
    }
    case Presentation::Dialog: {
        const int width = qMin(area.width() - 2 * kDialogMargin, kDialogWidth);
        const int height = qMin(area.height() - 2 * kDialogMargin, contentHeightFor(width));
        const int lift = int((1.0 - m_progress) * 16);
        panel = QRect(area.left() + (area.width() - width) / 2, centredTop(area, height) + lift, width, height);
        break;
    }
    }
    if (m_scroll) {
        // A scroll area keeps its content at least as tall as the layout's
        // minimum, which counts each wrapping label at its narrowest and so
        // runs past what the content needs at the panel's width: the panel,
        // sized to that need, then opened short and cut the content's last part.
        // Set before the panel moves: the scroll area lays itself out then.
        const int natural = contentHeightFor(panel.width());
        m_content->setMinimumHeight(natural);
        // Content that fits whole has no scroll bar. One left from a moment
        // the panel was short (before its first size, or a window that grew)
        // narrows the content, whose text then wraps to one more line than the
        // panel was sized for, and so keeps the bar and hides that line.
        m_scroll->setVerticalScrollBarPolicy(panel.height() - top >= natural ? Qt::ScrollBarAlwaysOff
                                                                             : Qt::ScrollBarAsNeeded);
    }
    m_panel->setGeometry(panel);
    update();
}

// In the middle while it opens; once it stands, at its own top, moved up only
// as far as the window's bottom margin asks.
int ModalLayer::centredTop(const QRect &area, int height) const {
    if (!m_standingTop || m_standingIn != area.size())
        return area.top() + (area.height() - height) / 2;
    const int lowest = area.bottom() + 1 - kDialogMargin - height;
    return std::max(area.top() + kDialogMargin, std::min(*m_standingTop, lowest));
}

void ModalLayer::stand() {
    const Presentation presentation = this->presentation();
    if (presentation != Presentation::Card && presentation != Presentation::Dialog)
        return;
    m_standingTop = m_panel->y();
    m_standingIn = size();
}

// A window of another size places the card in the middle again.
void ModalLayer::resizeEvent(QResizeEvent *) {
    relayout();
    if (m_progress >= 1 && !m_closing)
        stand();
}

void ModalLayer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const Presentation presentation = this->presentation();
    // A popover leaves the page as it is, as a menu does.
    if (presentation != Presentation::Popover) {
        QColor scrim = themeColor(ColorRole::Scrim);
        scrim.setAlphaF(float(scrim.alphaF() * m_progress));
        p.fillRect(rect(), scrim);
    }
    if (presentation != Presentation::BottomSheet)
        paintShadow(p, m_panel->geometry(), radiusOf(presentation), m_progress);
}

void ModalLayer::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (m_options.dismissible && !m_closing && !m_panel->geometry().contains(event->position().toPoint()))
        m_navigator->leave(m_content);
}

void ModalLayer::keyPressEvent(QKeyEvent *event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (m_options.dismissible && !m_closing)
            m_navigator->leave(m_content);
        event->accept();
        return;
    }
    // Enter stays with the sheet or dialog: the page beneath never hears it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (!m_closing)
            FocusOrder::pressDefault(m_panel);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalLayer::focusNextPrevChild(bool next) {
    // Tab goes round the sheet or dialog and never to the page beneath it.
    FocusOrder::step(m_panel, next);
    return true;
}

bool ModalLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        relayout();
    // A popover follows its control when the page beneath lays itself out again.
    if (watched == m_options.anchorWidget && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        relayout();
    return QWidget::eventFilter(watched, event);
}
