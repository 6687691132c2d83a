#include "ui/toast.h"

#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int kSide = 14;
constexpr int kTop = 10;
constexpr int kMaxWidth = 600;
constexpr int kPadH = 16;
constexpr int kPadV = 14;
constexpr int kToastIcon = 22;
constexpr int kToastGap = 12;
constexpr int kShadow = 8;
constexpr int kFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter;

QFont messageFont() { return themeFont(TextStyle::BodyStrong); }

// The widgets named so far (the kit's buttons and text fields name
// themselves as they are made); one gone drops out by itself. A list of them, not a
// search of the window: a snack bar is placed on every frame of its slide.
QList<QPointer<QWidget>> &clearedButtons() {
    static QList<QPointer<QWidget>> buttons;
    return buttons;
}

// Whether w is one a snack bar keeps clear of now: a kit button while it is
// an action (a row, a chip or a link it may have become is not), a text
// field while it is marked refused (the bar may be saying why, often just
// above the Save it also clears).
bool keptClear(const QWidget *w) {
    if (const auto *button = qobject_cast<const Button *>(w))
        return button->isAction();
    if (const auto *field = qobject_cast<const TextField *>(w))
        return field->isFailing();
    return true;
}

// What of w shows in host: its rectangle cut by each widget around it, so a
// button scrolled out of a scroll area's view takes no room.
QRect shownIn(const QWidget *w, const QWidget *host) {
    QRect shown(w->mapTo(host, QPoint()), w->size());
    for (const QWidget *up = w->parentWidget(); up && up != host; up = up->parentWidget())
        shown &= QRect(up->mapTo(host, QPoint()), up->size());
    return shown;
}

// Where a snack bar standing at `box` (in host's coordinates) rises to, to
// clear every named widget on view in the route on top (a page, a sheet or
// a dialog; what lies under a sheet takes no clicks): above the highest one
// it would touch, so a column of them (a form's foot) is cleared whole.
QRect clearOfButtons(const QWidget *host, QRect box) {
    const QWidget *top = host;
    if (const auto *navigator = qobject_cast<const Navigator *>(host); navigator && navigator->topRoute())
        top = navigator->topRoute();
    QList<QRect> buttons;
    for (const QPointer<QWidget> &w : std::as_const(clearedButtons())) {
        if (!w || !w->isVisible() || !top->isAncestorOf(w) || !keptClear(w))
            continue;
        if (const QRect shown = shownIn(w, host); !shown.isEmpty())
            buttons.append(shown);
    }
    for (bool moved = true; moved && box.top() > 0;) {
        moved = false;
        for (const QRect &button : std::as_const(buttons)) {
            if (box.intersects(button)) {
                box.moveBottom(button.top() - 1);
                moved = true;
            }
        }
    }
    // A bar above the window says nothing: it stays on view at worst.
    if (box.top() < 0)
        box.moveTop(0);
    return box;
}
} // namespace

void Toast::keepClearOf(QWidget *button) {
    QList<QPointer<QWidget>> &buttons = clearedButtons();
    buttons.removeIf([](const QPointer<QWidget> &b) { return b.isNull(); });
    if (!buttons.contains(button))
        buttons.append(button);
}

QWidget *Toast::hostFor(QWidget *context) {
    if (!context)
        return nullptr;
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (qobject_cast<Navigator *>(w))
            return w;
    }
    if (Navigator *root = Navigator::root(); root && root->window() == context->window())
        return root;
    return context->window();
}

Toast::Toast(const QString &message, bool bad, int durationMs, Placement placement, QWidget *host)
    : QWidget(host), m_message(message), m_bad(bad), m_placement(placement), m_durationMs(durationMs), m_host(host),
      m_animation(new QVariantAnimation(this)) {
    setObjectName(placement == Placement::Top ? QStringLiteral("toast") : QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(message);
    host->installEventFilter(this);
    if (auto *navigator = qobject_cast<Navigator *>(host)) {
        navigator->addFloating(this);
        // A sheet or a dialog opened or closed under the bar brings other
        // buttons to clear.
        if (placement == Placement::Bottom)
            connect(navigator, &Navigator::routesChanged, this, &Toast::place);
    }
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        place();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_leaving)
            deleteLater();
    });
    place();
    show();
    raise();
    if (const int in = Motion::ms(220); in > 0) {
        m_animation->setDuration(in);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->start();
    } else {
        m_progress = 1;
        place();
    }
    // A screen that says something in a snack bar goes on drawing what its
    // answer changed (a field marked refused, a section redrawn) before the
    // loop turns: the bar is placed again once it has.
    if (placement == Placement::Bottom)
        QTimer::singleShot(0, this, &Toast::place);
    // The duration counts from the start of the entrance; the timer dies with the toast.
    QTimer::singleShot(durationMs, this, &Toast::leave);
}

void Toast::leave() {
    if (m_leaving)
        return;
    m_leaving = true;
    const int out = Motion::ms(220);
    if (out == 0) {
        hide();
        deleteLater();
        return;
    }
    m_animation->stop();
    m_animation->setEasingCurve(QEasingCurve::InCubic);
    m_animation->setDuration(out);
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(0.0);
    m_animation->start();
}

QRectF Toast::textRect(const QRectF &box) const {
    const qreal left = box.left() + kPadH + (m_placement == Placement::Top ? kToastIcon + kToastGap : 0);
    return QRectF(left, box.top() + kPadV, box.right() - kPadH - left, box.height() - 2 * kPadV);
}

void Toast::place() {
    const int width = qMin(m_host->width() - 2 * kSide, kMaxWidth);
    const QRectF probe(0, 0, width, 10000);
    const QRectF text = textRect(probe);
    const qreal textHeight = QFontMetricsF(messageFont()).boundingRect(text, kFlags, m_message).height();
    const int boxHeight = int(std::ceil(qMax<qreal>(textHeight, kToastIcon) + 2 * kPadV));
    const int x = (m_host->width() - width) / 2;
    const int h = boxHeight + 2 * kShadow;
    const int slide = int((1.0 - m_progress) * 0.4 * boxHeight);
    if (m_placement == Placement::Top) {
        setGeometry(x - kShadow, kTop - kShadow - slide, width + 2 * kShadow, h);
        return;
    }
    const QRect rest(x - kShadow, m_host->height() - 16 - boxHeight - kShadow, width + 2 * kShadow, h);
    setGeometry(clearOfButtons(m_host, rest).translated(0, slide));
}

void Toast::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_progress);
    const QRectF box = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    const qreal radius = m_placement == Placement::Top ? 16 : 12;
    // A soft shadow: a few widening, fading outlines.
    p.setPen(Qt::NoPen);
    for (int i = kShadow; i > 0; i -= 2) {
        QColor shadow = themeColor(ColorRole::Shadow);
        shadow.setAlphaF(shadow.alphaF() * float(kShadow - i + 2) / kShadow * 0.5f);
        p.setBrush(shadow);
        p.drawRoundedRect(box.adjusted(-i, -i + 3, i, i + 3), radius + i, radius + i);
    }
    p.setBrush(themeColor(m_bad ? ColorRole::Danger : ColorRole::Snack));
    p.drawRoundedRect(box, radius, radius);
    const QColor fg = themeColor(ColorRole::OnPrimary);
    if (m_placement == Placement::Top) {
        const QRectF icon(box.left() + kPadH, box.center().y() - kToastIcon / 2.0, kToastIcon, kToastIcon);
        Icon::paint(&p, icon, m_bad ? QStringLiteral("error_outline") : QStringLiteral("check_circle_outline"), fg);
    }
    p.setPen(fg);
    p.setFont(messageFont());
    p.drawText(textRect(box), kFlags, m_message);
}

bool Toast::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void say(QWidget *context, const QString &message, bool bad, int durationMs) {
    QWidget *host = Toast::hostFor(context);
    if (!host)
        return;
    new Toast(message, bad, durationMs, Toast::Placement::Top, host);
}
