#include "ui/modal_layer.h"
#include "ui/natural_height.h"

#include "ui/motion.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kSheetRadius = 28;
constexpr int kDialogRadius = 20;
constexpr int kHandleRoom = 22;
constexpr int kDialogMargin = 24;
constexpr int kDialogWidth = 420;

// The white body of a sheet (top corners rounded) or a dialog (all rounded).
class Panel : public QWidget {
public:
    Panel(ModalLayer::Kind kind, bool handle, QWidget *parent)
        : QWidget(parent), m_kind(kind), m_handle(handle) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        QPainterPath path;
        if (m_kind == ModalLayer::Kind::Sheet) {
            const qreal k = kSheetRadius;
            path.moveTo(r.left(), r.bottom() + 1);
            path.lineTo(r.left(), r.top() + k);
            path.quadTo(r.left(), r.top(), r.left() + k, r.top());
            path.lineTo(r.right() - k, r.top());
            path.quadTo(r.right(), r.top(), r.right(), r.top() + k);
            path.lineTo(r.right(), r.bottom() + 1);
            path.closeSubpath();
        } else {
            path.addRoundedRect(r, kDialogRadius, kDialogRadius);
        }
        p.fillPath(path, themeColor(ColorRole::Surface));
        if (m_kind == ModalLayer::Kind::Sheet && m_handle) {
            const QRectF grab(r.center().x() - 20, 10, 40, 4);
            p.setPen(Qt::NoPen);
            p.setBrush(themeColor(ColorRole::Divider));
            p.drawRoundedRect(grab, 2, 2);
        }
    }

private:
    ModalLayer::Kind m_kind;
    bool m_handle;
};

} // namespace

ModalLayer::ModalLayer(Kind kind, QWidget *content, const SheetOptions &options, Navigator *navigator)
    : QWidget(navigator), m_kind(kind), m_options(options), m_content(content), m_navigator(navigator) {
    setObjectName(kind == Kind::Sheet ? QStringLiteral("sheetLayer") : QStringLiteral("dialogLayer"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new Panel(kind, options.handle, this);
    m_panel->setObjectName(kind == Kind::Sheet ? QStringLiteral("sheetPanel") : QStringLiteral("dialogPanel"));
    auto *layout = new QVBoxLayout(m_panel);
    const int top = kind == Kind::Sheet && options.handle ? kHandleRoom : 0;
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(0);
    if (kind == Kind::Sheet && options.scrollable) {
        m_scroll = new QScrollArea(m_panel);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(content);
        // The scroll area fills its widget with the window colour; the sheet is white.
        content->setAutoFillBackground(false);
        layout->addWidget(m_scroll);
    } else {
        layout->addWidget(content);
    }
    content->installEventFilter(this);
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
    });
}

void ModalLayer::open() {
    setGeometry(m_navigator->rect());
    show();
    raise();
    const int duration = Motion::ms(220);
    if (duration == 0) {
        m_progress = 1;
        relayout();
    } else {
        m_animation->setDuration(duration);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->start();
        relayout();
    }
    // The layer holds the focus so Escape reaches it; the page beneath loses it.
    setFocus(Qt::OtherFocusReason);
}

void ModalLayer::close() {
    if (m_closing)
        return;
    m_closing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int duration = Motion::ms(m_kind == Kind::Sheet ? 200 : 120);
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

void ModalLayer::relayout() {
    if (!m_navigator)
        return;
    const QRect area = rect();
    if (m_kind == Kind::Sheet) {
        const int width = qMin(area.width(), m_options.maxWidth);
        const int top = m_options.handle ? kHandleRoom : 0;
        const int maxHeight = int(area.height() * m_options.maxHeightFraction);
        const int height = qMin(maxHeight, top + contentHeightFor(width));
        const int restY = area.bottom() + 1 - height;
        const int y = restY + int((1.0 - m_progress) * height);
        int x = area.left() + (area.width() - width) / 2;
        if (m_options.anchor && width < area.width()) {
            const int under = mapFrom(window(), m_options.anchor->center()).x() - width / 2;
            x = qBound(area.left(), under, area.right() + 1 - width);
        }
        m_panel->setGeometry(x, y, width, height);
    } else {
        const int width = qMin(area.width() - 2 * kDialogMargin, kDialogWidth);
        const int height = qMin(area.height() - 2 * kDialogMargin, contentHeightFor(width));
        const int lift = int((1.0 - m_progress) * 16);
        m_panel->setGeometry(area.left() + (area.width() - width) / 2,
                             area.top() + (area.height() - height) / 2 + lift, width, height);
    }
}

void ModalLayer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QColor scrim = themeColor(ColorRole::Scrim);
    scrim.setAlphaF(float(scrim.alphaF() * m_progress));
    p.fillRect(rect(), scrim);
}

void ModalLayer::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (m_options.dismissible && !m_closing && !m_panel->geometry().contains(event->position().toPoint()))
        m_navigator->finish(m_content);
}

void ModalLayer::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        if (m_options.dismissible && !m_closing)
            m_navigator->finish(m_content);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::eventFilter(watched, event);
}
