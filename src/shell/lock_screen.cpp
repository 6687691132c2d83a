/*
 * Draws the lock screen and the cover, and runs the unlock attempts. The first show queues start,
 * which probes the unlock method and, if the screen is still visible, asks at once; later attempts
 * come from the button or from unlockThen. They all pass through unlock, where m_busy lets one run
 * at a time, and the answer comes back in a callback that updates the flags. render turns m_kind,
 * m_busy and m_failed into texts, icons and badge, so a change to one of them needs a render after
 * it. The cover keeps no state and only paints.
 */
#include "shell/lock_screen.h"

#include "api/session.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "shell/root_screens.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int kCircle = 96;

QString methodIcon(LockKind kind) {
    switch (kind) {
    case LockKind::Face: return QStringLiteral("face");
    case LockKind::Fingerprint: return QStringLiteral("fingerprint");
    case LockKind::Passcode:
    case LockKind::None: break;
    }
    // Passcode and None share this icon; "pin" stands in when the icon set has no "password".
    return Icon::exists(QStringLiteral("password")) ? QStringLiteral("password") : QStringLiteral("pin");
}
} // namespace

LockBadge::LockBadge(QWidget *parent)
    : QWidget(parent), m_spinner(new Spinner(kCircle - 60, ColorRole::Primary, this)) {
    setFixedSize(sizeHint());
    m_spinner->hide();
    Theme::repaintOnChange(this);
}

void LockBadge::setState(const QString &iconName, ColorRole role, bool busy) {
    m_icon = iconName;
    m_role = role;
    m_spinner->setVisible(busy);
    const QRect circle((width() - kCircle) / 2, (height() - kCircle) / 2 - 4, kCircle, kCircle);
    // QRect::center rounds down, hence the extra pixel. In the 128 by 136 badge the circle starts
    // at 16,16 and center gives 63,63, while the true middle is 64,64; a 36-pixel spinner then
    // lands at 46,46.
    m_spinner->move(circle.center() - QPoint(m_spinner->width() / 2, m_spinner->height() / 2) + QPoint(1, 1));
    update();
}

void LockBadge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kCircle) / 2.0, (height() - kCircle) / 2.0 - 4, kCircle, kCircle);
    // A soft shadow: a few widening rings that fade out, 8 pixels down.
    QColor shadow = themeColor(ColorRole::Shadow);
    // Each ring is a filled ellipse, so they add up towards the middle. The outermost (i = 12) has
    // an alpha of about 0.002 and the innermost (i = 1) about 0.025; where all twelve overlap the
    // shadow reaches roughly 0.16.
    for (int i = 12; i >= 1; --i) {
        shadow.setAlphaF(0.06 * (1.0 - i / 13.0) / 2.2);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawEllipse(circle.translated(0, 8).adjusted(-i, -i, i, i));
    }
    p.setBrush(themeColor(ColorRole::Surface));
    p.drawEllipse(circle);
    if (!m_spinner->isVisible())
        Icon::paint(&p, QRectF(circle.center() - QPointF(22, 22), QSizeF(44, 44)), m_icon, themeColor(m_role));
}

LockScreen::LockScreen(Session &session, AppLock &lock, QWidget *parent)
    : QWidget(parent), m_session(session), m_lock(lock) {
    setObjectName(QStringLiteral("lockScreen"));
    // It takes the keys for itself; a ring around the whole of it would say nothing.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRing", false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 0, 28, Metrics::kSpace8);
    column->setSpacing(0);
    column->addStretch();

    // The wordmark stands where a logo picture would.
    m_logo = new TextLabel(QStringLiteral("Tarvik"), TextStyle::Display, ColorRole::Primary, this);
    m_logo->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_logo);
    column->addSpacing(Metrics::kSpace40);

    m_badge = new LockBadge(this);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    // The badge is 136 high and its circle ends at 112, so 24 pixels are already free below it;
    // these 4 bring the gap to the title to 28.
    column->addSpacing(24 - 20);

    m_title = new TextLabel({}, TextStyle::Title, ColorRole::Text, this);
    m_title->setObjectName(QStringLiteral("lockTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(17);
    m_title->setFont(titleFont);
    column->addWidget(m_title);
    column->addSpacing(Metrics::kSpace6);

    m_message = new TextLabel({}, TextStyle::Small, ColorRole::Muted, this);
    m_message->setObjectName(QStringLiteral("lockMessage"));
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    column->addSpacing(28);

    m_unlock = new Button({}, Button::Kind::Primary, this);
    m_unlock->setObjectName(QStringLiteral("lockUnlock"));
    m_unlock->setMaximumWidth(480);
    column->addWidget(m_unlock, 0, Qt::AlignHCenter);
    m_unlock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addStretch();

    m_signOut = new Button({}, Button::Kind::Text, this);
    m_signOut->setObjectName(QStringLiteral("lockSignOut"));
    column->addWidget(m_signOut, 0, Qt::AlignHCenter);

    connect(m_unlock, &QPushButton::clicked, this, &LockScreen::unlock);
    connect(m_signOut, &QPushButton::clicked, this, &LockScreen::signOut);
    onLanguageChange(this, [this] { render(); });
    Theme::repaintOnChange(this);
}

void LockScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first show asks by itself. Hiding and showing the screen again does not bring up
    // another prompt; the button does.
    if (m_started)
        return;
    m_started = true;
    QPointer<LockScreen> self(this);
    // Waits for the event loop, so the show is finished before a prompt can open. The timer is
    // bound to this object and does not fire once it is gone.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->start();
    });
}

void LockScreen::start() {
    // Until the probe has run, m_kind holds its Passcode default, so the render must follow it to
    // name the right method.
    m_kind = m_lock.probe();
    render();
    if (isVisible())
        unlock();
}

void LockScreen::unlockThen(std::function<void()> unlocked) {
    // Stored before unlock is called, because unlock returns at once while a prompt is on view;
    // that prompt's answer then runs the function. A second call before the answer replaces the
    // first function.
    m_afterUnlock = std::move(unlocked);
    unlock();
}

void LockScreen::unlock() {
    if (m_busy)
        return;
    m_busy = true;
    // Clearing the old failure takes the red lock and message away while the new attempt runs.
    m_failed = false;
    render();
    m_lock.unlock(tr2(QStringLiteral("Desbloquea Tarvik"), QStringLiteral("Unlock Tarvik")), this, [this](bool ok) {
        m_busy = false;
        m_failed = !ok;
        render();
        // The member is emptied whatever the answer, so a refused attempt cannot leave its
        // function for a later one. It is emptied before the call, so the function may itself call
        // unlockThen. The call comes last, when the flags and the screen are up to date.
        if (std::function<void()> after = std::exchange(m_afterUnlock, {}); ok && after)
            after();
    });
}

void LockScreen::signOut() {
    if (m_busy)
        return;
    // The session is told to log out before the lock is released, so the lock is not let go ahead
    // of it.
    m_session.logout();
    m_lock.release();
    if (Navigator *navigator = Navigator::root())
        navigator->replaceAll(RootScreens::signIn());
}

void LockScreen::render() {
    const AppLocalizations &l = AppLocalizations::current();
    const QString name = lockMethodName(l, m_kind);
    m_title->setText(l.text(QStringLiteral("Tarvik está bloqueado"), QStringLiteral("Tarvik is locked")));
    if (m_failed) {
        m_message->setText(l.text(QStringLiteral("No se pudo verificar tu identidad"),
                                  QStringLiteral("We could not verify your identity")));
        m_message->setColorRole(ColorRole::Danger);
        m_badge->setState(QStringLiteral("lock"), ColorRole::Danger, m_busy);
    } else {
        m_message->setText(
            l.text(QStringLiteral("Tus cuentas están detrás de "), QStringLiteral("Your books are behind ")) + name);
        m_message->setColorRole(ColorRole::Muted);
        m_badge->setState(methodIcon(m_kind), ColorRole::Primary, m_busy);
    }
    m_unlockLead = l.text(QStringLiteral("Desbloquear con "), QStringLiteral("Unlock with "));
    m_unlockMethod = name;
    // Set before the fitting, so that room taken by the icon counts in the measured width.
    m_unlock->setIconName(methodIcon(m_kind));
    fitUnlockButton();
    m_unlock->setEnabled(!m_busy);
    m_signOut->setCaption(
        l.text(QStringLiteral("Entrar con otra cuenta"), QStringLiteral("Sign in with another account")));
    m_signOut->setEnabled(!m_busy);
}

// The Spanish caption is long: where the button is too narrow for it, the
// button takes its smaller type, and where even that does not fit, the
// method's name goes to a second line rather than being cut.
void LockScreen::fitUnlockButton() {
    const QString caption = m_unlockLead + m_unlockMethod;
    // The room the column offers, not the button's own width: the button is
    // as wide as its caption asks, so that would never give a line back.
    const QMargins margins = layout()->contentsMargins();
    // For a screen 360 wide this gives 360 - 28 - 28 = 304; for one 600 wide the column offers 544
    // and the button's maximum of 480 decides.
    const int room = qMin(m_unlock->maximumWidth(), width() - margins.left() - margins.right());
    auto fits = [this, room](bool compact, const QString &text) {
        if (m_unlock->property("compact").toBool() != compact)
            m_unlock->setCompact(compact);
        if (m_unlock->text() != text)
            m_unlock->setCaption(text);
        return m_unlock->sizeHint().width() <= room;
    };
    // Each trial changes the button itself, so the first one that fits is left in place. Starting
    // from the normal type lets the button grow back when the window widens. The two-line form is
    // the last resort and is kept whatever its width.
    if (!fits(false, caption) && !fits(true, caption))
        fits(true, m_unlockLead.trimmed() + u'\n' + m_unlockMethod);
}

void LockScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitUnlockButton();
}

void LockScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), themeColor(ColorRole::Background));
}

// Accepting the press keeps it from travelling on to the parent widget; the cover below does the
// same.
void LockScreen::mousePressEvent(QMouseEvent *event) { event->accept(); }

LockCover::LockCover(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lockCover"));
    Theme::repaintOnChange(this);
}

void LockCover::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), themeColor(ColorRole::Background));
    const QRectF icon(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
    Icon::paint(&p, icon, QStringLiteral("lock"), themeColor(ColorRole::Hint));
}

void LockCover::mousePressEvent(QMouseEvent *event) { event->accept(); }
