/*
 * Adds a date and an optional clear button to FieldButton. setDay() keeps the date, hands its text
 * to the base for painting and, when clearable, shows either the button or the arrow. Clicking the
 * button only emits cleared(): the day stays until the owner calls setDay() again.
 */
#include "ui/kit/day_field.h"

#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "ui/kit/icon_button.h"

namespace {
constexpr int kDayClearDiameter = 28;
constexpr int kDayClearEnd = 11; // centres the clear button where the arrow stands
} // namespace

DayField::DayField(Format format, QWidget *parent) : FieldButton(parent), m_format(format) {}

void DayField::setClearable(bool clearable) {
    if (clearable == (m_clear != nullptr))
        return;
    if (!clearable) {
        delete m_clear;
        // placeClear(), setDay() and clearButton() take null to mean not clearable.
        m_clear = nullptr;
        setChevron(QStringLiteral("expand_more"));
        return;
    }
    m_clear = new IconButton(QStringLiteral("close"), QString(), this);
    m_clear->setDiameter(kDayClearDiameter);
    m_clear->setRole(ColorRole::Muted);
    m_clear->hide();
    connect(m_clear, &QAbstractButton::clicked, this, &DayField::cleared);
    onLanguageChange(m_clear, [this] { m_clear->setToolTip(tr2(QStringLiteral("Quitar"), QStringLiteral("Clear"))); });
    // Runs setDay() again with what is already held, so a day set earlier gets its clear button at
    // once.
    setDay(m_day, placeholder());
}

void DayField::setDay(const QDate &day, const QString &placeholder) {
    m_day = day;
    const QString text = !day.isValid()              ? QString()
                         : m_format == Format::Short ? DateText::date(day)
                                                     : DateText::longDate(day);
    setValue(text, placeholder);
    if (!m_clear)
        return;
    setChevron(day.isValid() ? QString() : QStringLiteral("expand_more"));
    m_clear->setVisible(day.isValid());
    placeClear();
}

void DayField::resizeEvent(QResizeEvent *event) {
    FieldButton::resizeEvent(event);
    // No layout holds the button, so each resize must move it back to the right end.
    placeClear();
}

void DayField::placeClear() {
    if (m_clear)
        m_clear->move(width() - kDayClearEnd - kDayClearDiameter, (height() - kDayClearDiameter) / 2);
}
