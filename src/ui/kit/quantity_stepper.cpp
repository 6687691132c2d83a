/*
 * Holds a bounded number and shows it between two buttons. Clicks and keys both go through step(),
 * the one place that emits valueChanged, while setValue() and setRange() change the number
 * silently. Each path ends in render(), which brings the label and the buttons in line with the
 * value.
 */
#include "ui/kit/quantity_stepper.h"

#include "l10n/locale_controller.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QKeyEvent>

QuantityStepper::QuantityStepper(int value, QWidget *parent) : QWidget(parent), m_value(value) {
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace8);
    m_minus = new IconButton(QStringLiteral("remove"), tr2("Menos", "Fewer"), this);
    m_count = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Text, this);
    m_count->setAlignment(Qt::AlignCenter);
    m_plus = new IconButton(QStringLiteral("add"), tr2("Más", "More"), this);
    for (QWidget *w : {static_cast<QWidget *>(m_minus), static_cast<QWidget *>(m_count), static_cast<QWidget *>(m_plus)}) {
        w->setFocusPolicy(Qt::NoFocus);
        row->addWidget(w);
    }
    setProperty("focusRadius", m_minus->sizeHint().height() / 2);
    connect(m_minus, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { step(1); });
    render();
}

void QuantityStepper::setValue(int value) {
    m_value = qBound(m_least, value, m_most);
    render();
}

void QuantityStepper::setRange(int least, int most) {
    m_least = least;
    // An upper end below the lower one is raised to it, so setRange(5, 3) allows only 5. The
    // current value is then pulled into the new range.
    m_most = qMax(least, most);
    setValue(m_value);
}

void QuantityStepper::setNames(const QString &minus, const QString &count, const QString &plus) {
    m_minus->setObjectName(minus);
    m_count->setObjectName(count);
    m_plus->setObjectName(plus);
}

void QuantityStepper::step(int by) {
    // At an end of the range the bounded value equals the old one, so nothing is emitted.
    const int next = qBound(m_least, m_value + by, m_most);
    if (!isEnabled() || next == m_value)
        return;
    m_value = next;
    render();
    emit valueChanged(m_value);
}

void QuantityStepper::keyPressEvent(QKeyEvent *event) {
    // Typing "+" needs Shift on many layouts, and keypad keys carry their own modifier, so both
    // are disregarded. With Ctrl or Alt held, the key goes to the base class.
    const auto mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Plus: step(1); return;
        case Qt::Key_Down:
        case Qt::Key_Minus: step(-1); return;
        default: break;
        }
    }
    QWidget::keyPressEvent(event);
}

void QuantityStepper::changeEvent(QEvent *event) {
    // A button that render() disabled itself doesn't come back on when the parent is enabled, so
    // its state has to be worked out again.
    if (event->type() == QEvent::EnabledChange)
        render();
    QWidget::changeEvent(event);
}

void QuantityStepper::render() {
    m_count->setText(QString::number(m_value));
    m_minus->setEnabled(isEnabled() && m_value > m_least);
    m_plus->setEnabled(isEnabled() && m_value < m_most);
}
