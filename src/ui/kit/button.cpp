/*
 * Turns a kind, an optional role and a few flags into a look shared between the style sheet and
 * code. The setters store most choices as dynamic properties and repolish, while refreshIcon
 * redraws the icon in the colour foreground() picks. While busy, the caption waits in m_caption, a
 * timer asks for repaints, and paintEvent draws the spinner over the emptied button.
 */
#include "ui/kit/button.h"

#include "ui/icon.h"
#include "ui/kit/spinner.h"
#include "ui/metrics.h"
#include "ui/restyle.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace {

// These strings become the "kind" property. With no default case the compiler can warn about a
// kind left out; the last return serves a value outside the enum.
const char *kindName(Button::Kind kind) {
    switch (kind) {
    case Button::Kind::Primary: return "primary";
    case Button::Kind::Gradient: return "gradient";
    case Button::Kind::Danger: return "danger";
    case Button::Kind::Outline: return "outline";
    case Button::Kind::Text: return "text";
    case Button::Kind::Chip: return "chip";
    case Button::Kind::Link: return "link";
    case Button::Kind::Tonal: return "tonal";
    case Button::Kind::Row: return "row";
    }
    return "primary";
}

bool isFilled(Button::Kind kind) {
    return kind == Button::Kind::Primary || kind == Button::Kind::Gradient || kind == Button::Kind::Danger;
}

} // namespace

Button::Button(const QString &text, Kind kind, QWidget *parent)
    : QPushButton(text, parent), m_kind(kind), m_caption(text) {
    setCursor(Qt::PointingHandCursor);
    setKind(kind);
    // The icon is made in one fixed colour, so a new theme or a chip being checked needs it made
    // again.
    connect(&Theme::instance(), &Theme::changed, this, &Button::refreshIcon);
    connect(this, &QAbstractButton::toggled, this, &Button::refreshIcon);
}

void Button::setKind(Kind kind) {
    // Read before m_kind is overwritten: only a former chip gives up its minimum height, so one
    // set by a caller on another kind survives.
    const bool wasChip = m_kind == Kind::Chip;
    m_kind = kind;
    setProperty("kind", QString::fromLatin1(kindName(kind)));
    // Wide kinds take the width offered; the others stop growing at their size hint.
    const bool wide = isFilled(kind) || kind == Kind::Outline || kind == Kind::Row;
    setSizePolicy(wide ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (kind == Kind::Chip)
        setCheckable(true);
    // The style sheet draws square corners on a chip shorter than its two
    // radii, as a chip with only its text would be.
    if (kind == Kind::Chip)
        setMinimumHeight(Metrics::kChipHeight);
    else if (wasChip)
        setMinimumHeight(0);
    repolish();
    refreshIcon();
    if (isAction())
        Toast::keepClearOf(this);
}

bool Button::isAction() const {
    return m_kind != Kind::Row && m_kind != Kind::Chip && m_kind != Kind::Link && !property("small").toBool();
}

void Button::setIconName(const QString &name, bool trailing) {
    m_iconName = name;
    // The push button puts its icon on the leading side, so a right-to-left direction moves it
    // after the caption.
    setLayoutDirection(trailing ? Qt::RightToLeft : Qt::LeftToRight);
    refreshIcon();
}

void Button::setCompact(bool compact) {
    setProperty("compact", compact);
    repolish();
}

void Button::setSmall(bool small) {
    // Set before isAction() is asked below, which reads this property.
    setProperty("small", small);
    repolish();
    refreshIcon();
    if (isAction())
        Toast::keepClearOf(this);
}

void Button::setDestructive(bool destructive) {
    setProperty("destructive", destructive);
    repolish();
    refreshIcon();
}

void Button::setOutlined(bool outlined) {
    setProperty("outlined", outlined);
    repolish();
}

void Button::setTone(Tone tone) {
    switch (tone) {
    // Tone and role share one slot: Brand clears it, and the later call wins.
    case Tone::Brand: return setRole(std::nullopt);
    case Tone::Income: return setRole(ColorRole::Income);
    case Tone::Expense: return setRole(ColorRole::Expense);
    case Tone::Warning: return setRole(ColorRole::Warning);
    }
}

void Button::setRole(std::optional<ColorRole> role) {
    if (role == m_role)
        return;
    m_role = role;
    setProperty("role", role ? controlRoleName(*role) : QString());
    repolish();
    refreshIcon();
}

void Button::setCaption(const QString &text) {
    // Stored even while busy, so a caption changed during the work appears when setBusy(false)
    // restores the text.
    m_caption = text;
    if (!m_busy)
        setText(text);
}

void Button::setBusy(bool busy) {
    // A repeated setBusy(true) would save the already emptied text as the caption, and a first
    // setBusy(false) would reach a timer not yet made.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_caption = text();
        // Keep the width the caption asked for, so the button does not shrink.
        setMinimumWidth(sizeHint().width());
        // Emptied only after the width is measured, since the size hint depends on the text and
        // icon.
        setText(QString());
        setIcon(QIcon());
        if (!m_busyTimer) {
            m_busyTimer = new QTimer(this);
            // About 62 repaints a second; the ticks carry no state, as paintEvent takes the time
            // from the clock.
            m_busyTimer->setInterval(16);
            connect(m_busyTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        }
        m_busyTimer->start();
    } else {
        m_busyTimer->stop();
        setMinimumWidth(0);
        setText(m_caption);
        // Works because m_busy is already false here; refreshIcon does nothing while it is true.
        refreshIcon();
    }
    update();
}

QSize Button::sizeHint() const {
    const QSize hint = QPushButton::sizeHint();
    if (m_kind != Kind::Row || !layout())
        return hint;
    // The larger of each dimension: a hint of 120 x 40 and a layout of 90 x 64 give 120 x 64.
    return hint.expandedTo(layout()->sizeHint());
}

QSize Button::minimumSizeHint() const {
    const QSize hint = QPushButton::minimumSizeHint();
    if (m_kind != Kind::Row || !layout())
        return hint;
    // Its content elides or wraps; only its height is its own.
    return {0, qMax(hint.height(), layout()->sizeHint().height())};
}

// The first match wins. Filled kinds stay OnPrimary even when disabled, an unchecked chip is muted
// whatever its role, and destructive goes before a role. A row's role is passed over here, leaving
// Primary.
QColor Button::foreground() const {
    if (isFilled(m_kind))
        return themeColor(ColorRole::OnPrimary);
    // A busy button is disabled but keeps its colour while it spins.
    if (!isEnabled() && !m_busy)
        return themeColor(ColorRole::Hint);
    if (m_kind == Kind::Chip && !isChecked())
        return themeColor(ColorRole::Muted);
    if (property("destructive").toBool())
        return themeColor(ColorRole::Danger);
    if (m_role && (m_kind == Kind::Tonal || m_kind == Kind::Text || m_kind == Kind::Link || m_kind == Kind::Chip ||
                   m_kind == Kind::Outline))
        return themeColor(*m_role);
    return themeColor(ColorRole::Primary);
}

void Button::refreshIcon() {
    // Keeps the icon from appearing beside the spinner; a name or role set meanwhile is stored and
    // used when the busy state ends.
    if (m_busy)
        return;
    if (m_iconName.isEmpty()) {
        setIcon(QIcon());
        return;
    }
    const int size = m_kind == Kind::Chip || m_kind == Kind::Link || property("small").toBool() ? 16 : 20;
    setIcon(Icon::icon(m_iconName, foreground(), size));
    setIconSize(QSize(size, size));
}

void Button::repolish() {
    restyle(this);
    update();
}

void Button::paintEvent(QPaintEvent *event) {
    QPushButton::paintEvent(event);
    if (!m_busy)
        return;
    QPainter painter(this);
    // At least 4 pixels stay clear above and below: a height of 54 gives a side of 20, a height of
    // 24 gives 16.
    const int side = qMin(20, height() - 8);
    const QRectF spin((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    Spinner::paintArc(&painter, spin, foreground(), QDateTime::currentMSecsSinceEpoch());
}

void Button::changeEvent(QEvent *event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refreshIcon();
}

void Button::mousePressEvent(QMouseEvent *event) {
    // Without the base class the button never goes down, so the release that follows makes no
    // click.
    if (m_busy)
        return;
    QPushButton::mousePressEvent(event);
}

void Button::keyPressEvent(QKeyEvent *event) {
    // Only the keys that could press the button are dropped; Tab and the rest still reach the base
    // class.
    if (m_busy && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return;
    QPushButton::keyPressEvent(event);
}
