#include "ui/kit/text_field.h"

#include "ui/icon.h"
#include "ui/keep_room.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/restyle.h"
#include "ui/toast.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kFieldPartsGap = Metrics::kSpace6; // between the label, the box and the line under it

} // namespace

TextField::TextField(const QString &label, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldPartsGap);

    m_label = new TextLabel(label, TextStyle::Label, ColorRole::Muted, this);
    m_label->setVisible(!label.isEmpty());
    column->addWidget(m_label);

    m_box = new QFrame(this);
    m_box->setProperty("field", true);
    m_box->setCursor(Qt::IBeamCursor);
    m_boxLayout = new QHBoxLayout(m_box);
    m_boxLayout->setSpacing(Metrics::kSpace10);
    m_edit = new QLineEdit(m_box);
    m_edit->setFrame(false);
    m_edit->setFont(themeFont(TextStyle::Body));
    m_edit->installEventFilter(this);
    m_boxLayout->addWidget(m_edit, 1);
    column->addWidget(m_box);

    m_bottom = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, this);
    m_bottom->setWordWrap(true);
    m_bottom->hide();
    column->addWidget(m_bottom);

    setFocusProxy(m_edit);
    // Marked refused, it keeps a snack bar off it: the bar may be saying why.
    Toast::keepClearOf(this);
    connect(m_edit, &QLineEdit::textChanged, this, &TextField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &TextField::submitted);
    refreshBox();
}

void TextField::setName(const QString &name) {
    setObjectName(name + QStringLiteral("Field"));
    m_edit->setObjectName(name);
}

QString TextField::text() const { return m_edit->text(); }
void TextField::setText(const QString &text) { m_edit->setText(text); }

void TextField::setLabel(const QString &label) {
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
}

void TextField::setPlaceholder(const QString &hint) { m_edit->setPlaceholderText(hint); }

void TextField::setLeadingIcon(const QString &iconName) {
    if (!m_leading) {
        m_leading = new IconView(iconName, 20, ColorRole::Muted, m_box);
        m_boxLayout->insertWidget(0, m_leading);
    }
    m_leading->setName(iconName);
    m_leading->setVisible(!iconName.isEmpty());
}

void TextField::setPrefix(const QString &prefix) {
    if (!m_prefix) {
        m_prefix = new TextLabel({}, TextStyle::Body, ColorRole::Muted, m_box);
        m_prefix->setObjectName(QStringLiteral("fieldPrefix"));
        m_boxLayout->insertWidget(m_boxLayout->indexOf(m_edit), m_prefix);
    }
    m_prefix->setText(prefix);
    m_prefix->setVisible(!prefix.isEmpty());
}

void TextField::setTrailing(QWidget *widget) {
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = widget;
    if (widget) {
        widget->setParent(m_box);
        m_boxLayout->addWidget(widget);
        widget->show();
    }
    refreshBox();
}

void TextField::setPassword(bool password) {
    m_edit->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (password && !m_reveal) {
        m_reveal = new IconButton(QStringLiteral("visibility_off"), {}, m_box);
        m_reveal->setObjectName(QStringLiteral("revealPassword"));
        m_reveal->setDiameter(32);
        m_reveal->setRole(ColorRole::Muted);
        m_boxLayout->addWidget(m_reveal);
        connect(m_reveal, &QAbstractButton::clicked, this, [this] {
            const bool hidden = m_edit->echoMode() == QLineEdit::Password;
            m_edit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
            m_reveal->setIconName(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
        });
    }
    if (m_reveal)
        m_reveal->setVisible(password);
    refreshBox();
}

void TextField::setCompact(bool compact) {
    m_compact = compact;
    refreshBox();
}

void TextField::setHelper(const QString &text, ColorRole role) {
    m_helper = text;
    m_helperRole = role;
    refreshBottom();
}

void TextField::setError(const QString &text) {
    if (text == m_error)
        return;
    m_error = text;
    refreshBox();
    refreshBottom();
}

void TextField::setFailing(bool failing) {
    if (failing == m_failing)
        return;
    m_failing = failing;
    refreshBox();
}

void TextField::keepRoomFor(const QStringList &texts) { m_bottom->keepRoomFor(texts); }

QLayout *TextField::besideBox(QWidget *control) {
    QWidget *parent = control->parentWidget();
    auto *side = new QVBoxLayout;
    side->setSpacing(kFieldPartsGap);
    auto *overLabel = new TextLabel(QStringLiteral(" "), TextStyle::Label, ColorRole::Muted, parent);
    keepRoomWhenHidden(overLabel);
    overLabel->hide();
    side->addWidget(overLabel);
    auto *level = new QWidget(parent);
    level->setFixedHeight(Metrics::kControlHeight);
    auto *middle = new QVBoxLayout(level);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(control, 0, Qt::AlignCenter);
    side->addWidget(level);
    side->addStretch(1);
    return side;
}

void TextField::setFocused(bool focused) {
    if (focused == m_focused)
        return;
    m_focused = focused;
    m_label->setColorRole(focused ? ColorRole::Primary : ColorRole::Muted);
    if (m_leading)
        m_leading->setRole(focused ? ColorRole::Primary : ColorRole::Muted);
    refreshBox();
}

void TextField::refreshBox() {
    m_box->setProperty("focused", m_focused);
    m_box->setProperty("error", isFailing());
    // The box's border is painted over its inset, not laid out around it (the
    // frame has no frame shape): the inset stays the same whatever the border,
    // so a field taking the focus neither shrinks, moving every field below it
    // up under the pointer, nor moves its own text.
    const int vertical = m_compact ? 11 : 15;
    // A button inside the box (a scanner, the eye of a password) takes its
    // height from the inset, so the field stays as tall as one without.
    int tallest = 0;
    // Each as tall as its layout makes it: a fixed height counts, whatever the
    // button holds at the moment.
    for (QWidget *inside : {static_cast<QWidget *>(m_trailing), static_cast<QWidget *>(m_reveal)})
        if (inside && !inside->isHidden())
            tallest = qMax(tallest,
                           qBound(inside->minimumHeight(), inside->sizeHint().height(), inside->maximumHeight()));
    const int over = qMax(0, tallest - m_edit->sizeHint().height());
    m_boxLayout->setContentsMargins(16, qMax(0, vertical - over / 2), 10, qMax(0, vertical - (over - over / 2)));
    restyle(m_box);
    m_box->update();
}

void TextField::refreshBottom() {
    if (!m_error.isEmpty()) {
        m_bottom->setText(m_error);
        m_bottom->setColorRole(ColorRole::Danger);
    } else {
        m_bottom->setText(m_helper);
        m_bottom->setColorRole(m_helperRole);
    }
    m_bottom->setVisible(!m_bottom->text().isEmpty());
}

bool TextField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
        // A field whose Enter has a use of its own keeps the key: the form's
        // default button would otherwise be pressed as well.
        if (event->type() == QEvent::KeyPress && isSignalConnected(QMetaMethod::fromSignal(&TextField::submitted))) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                emit submitted();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
