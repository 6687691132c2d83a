/*
 * Draws one outline that moves from control to control with the keyboard's focus. An event filter
 * on the application and its focusChanged signal feed follow(), which picks the target and gives
 * the ring the target's parent; place() then lays the ring over the target, and paintEvent() reads
 * the target back through s_watcher. install() has to run first, as without the watcher there is
 * neither target nor ring.
 */
#include "ui/kit/focus_ring.h"

#include "ui/theme.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace {
constexpr int kOutset = FocusRing::kRoom;
constexpr int kWidth = 2;
constexpr int kMaxRadius = 16;
} // namespace

// Knows whether the keyboard is in use and puts the ring around the focused
// control. The ring is a sibling of its control, so it goes when the page goes;
// a new one is made when needed.
class FocusRingWatcher : public QObject {
public:
    explicit FocusRingWatcher(QApplication *app) : QObject(app) {
        app->installEventFilter(this);
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    }

    QPointer<FocusRing> ring;
    QPointer<QWidget> target;

protected:
    // Sees the events of the application's objects, so it returns false throughout to let them go
    // on. The ring's own moves and raises pass through here too; they do not match target, so
    // place() does not set itself off again.
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!m_keyboard) {
                m_keyboard = true;
                // The focus already sits somewhere: show it now that the keyboard is in use.
                follow(QApplication::focusWidget());
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (m_keyboard) {
                m_keyboard = false;
                follow(nullptr);
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            if (watched == target && watched->isWidgetType())
                place();
            break;
        default: break;
        }
        return false;
    }

private:
    void follow(QWidget *widget) {
        target = (m_keyboard && FocusRing::wantsRing(widget)) ? widget : nullptr;
        if (!target) {
            if (ring)
                ring->hide();
            return;
        }
        if (!ring)
            ring = new FocusRing;
        // geometry() is in the parent's coordinates, so the ring must share the target's parent.
        // There is one, since wantsRing() turns windows away. setParent() hides the ring; place()
        // shows it again.
        if (ring->parentWidget() != target->parentWidget())
            ring->setParent(target->parentWidget());
        place();
    }

    void place() {
        if (!ring)
            return;
        // The target is kept while it is hidden, so its Show event can bring the ring back through
        // here.
        if (!target || !target->isVisible() || target->parentWidget() != ring->parentWidget()) {
            ring->hide();
            return;
        }
        ring->setGeometry(target->geometry().adjusted(-kOutset, -kOutset, kOutset, kOutset));
        // raise() moves the ring to the end of its parent's children, so a visible ring that is
        // already last has nothing above it and needs no raising.
        if (!ring->isVisible() || ring->parentWidget()->children().last() != ring) {
            ring->raise();
            ring->show();
        }
        ring->update();
    }

    bool m_keyboard = false;
};

namespace {
QPointer<FocusRingWatcher> s_watcher;
} // namespace

FocusRing::FocusRing() {
    setObjectName(QStringLiteral("focusRing"));
    // The ring's rectangle covers the whole control, so clicks have to fall through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::install(QApplication *app) {
    if (!s_watcher)
        s_watcher = new FocusRingWatcher(app);
}

FocusRing *FocusRing::current() {
    if (!s_watcher || !s_watcher->ring || !s_watcher->ring->isVisible())
        return nullptr;
    return s_watcher->ring;
}

QWidget *FocusRing::target() const { return s_watcher ? s_watcher->target.data() : nullptr; }

bool FocusRing::wantsRing(const QWidget *w) {
    if (!w || w->isWindow() || !(w->focusPolicy() & Qt::TabFocus))
        return false;
    // An unset property is invalid and leaves the ring on; only one that is set and reads as false
    // turns it off.
    if (const QVariant off = w->property("focusRing"); off.isValid() && !off.toBool())
        return false;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
        qobject_cast<const QAbstractScrollArea *>(w))
        return false;
    // A combo box that can be typed in counts as a text field; a plain one gets the ring.
    if (auto *combo = qobject_cast<const QComboBox *>(w); combo && combo->isEditable())
        return false;
    return true;
}

void FocusRing::paintEvent(QPaintEvent *) {
    QWidget *control = target();
    if (!control)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    bool ok = false;
    int radius = control->property("focusRadius").toInt(&ok);
    // With no usable focusRadius, a control 24 high gets 12 and one 40 high gets 16, not 20.
    if (!ok)
        radius = qMin(control->height() / 2, kMaxRadius);
    p.setPen(QPen(themeColor(ColorRole::Primary), kWidth));
    p.setBrush(Qt::NoBrush);
    const qreal half = kWidth / 2.0;
    // The pen straddles its path, so the path lies half a pen inside the widget and its radius
    // follows: 16 + 3 - 1 = 18 for a control radius of 16, which keeps the ring's corners
    // concentric with the control's.
    const qreal r = radius + kOutset - half;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), r, r);
}
