/*
 * Builds one clickable row per state, closes the sheet with the code of the row chosen, and turns
 * typed letters into a jump to the first matching row. m_states and m_rows follow the same order,
 * so an index found in one addresses the other. pick() opens the sheet through the navigator and
 * reduces its result to a code or nothing.
 */
#include "screens/tax/state_picker_sheet.h"

#include "l10n/locale_controller.h"
#include "screens/tax/sales_tax_screen.h"
#include "ui/kit/list_row.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr double kStatePickerHeight = 0.7; // of the window, at the most
}

StatePickerSheet::StatePickerSheet(const QStringList &states, const QMap<QString, double> &baseRates, QWidget *parent)
    : QWidget(parent), m_states(states) {
    setObjectName(QStringLiteral("statePickerSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace16, 0, Metrics::kSpace16, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace6);
    column->addWidget(new TextLabel(tr2("Agregar estado", "Add a state"), TextStyle::TitleMedium, ColorRole::Text, this));
    for (const QString &state : states) {
        auto *row = new ListRow(state, this);
        row->setObjectName(QStringLiteral("state_") + state);
        // A state missing from the map gets no subtitle; value() alone would give 0 and show a
        // base rate that nobody supplied.
        if (baseRates.contains(state))
            row->setSubtitle(QStringLiteral("Base ") + SalesTaxScreen::rateText(baseRates.value(state)) +
                             QStringLiteral("%"));
        // The code is captured by value because the loop has long ended when the click comes.
        connect(row, &QAbstractButton::clicked, this, [this, state] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->finish(this, state);
        });
        column->addWidget(row);
        m_rows.append(row);
    }
    // The first row holds the keyboard when the sheet opens, so typed letters reach the sheet.
    if (!m_rows.isEmpty())
        setFocusProxy(m_rows.first());
}

void StatePickerSheet::keyPressEvent(QKeyEvent *event) {
    const QString text = event->text().toUpper();
    if (text.size() != 1 || !text.front().isLetter() ||
        (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Letters typed close together spell one code; a pause starts a new one.
    if (!m_sinceKey.isValid() || m_sinceKey.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    // Restarted at each letter, so the limit applies to the gap between two keys: "N" and then a
    // quick "Y" gives "NY", while a slow "Y" stands alone.
    m_sinceKey.start();
    m_typed += text;
    jumpTo(m_typed);
}

// With "NYT" typed and no such code, the search runs once more with "T". A single letter never
// recurses, so an unmatched one leaves the focus where it was.
void StatePickerSheet::jumpTo(const QString &typed) {
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_states.size() && at < 0; ++i)
        if (m_states[i].startsWith(typed))
            at = i;
    // No code begins so: the last letter alone starts again, as a desktop list does.
    if (at < 0 && typed.size() > 1) {
        m_typed = typed.right(1);
        jumpTo(m_typed);
        return;
    }
    if (at < 0)
        return;
    QWidget *row = m_rows[at];
    row->setFocus(Qt::OtherFocusReason);
    for (QWidget *w = row->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(row);
}

void StatePickerSheet::pick(QWidget *from, const QStringList &states, const QMap<QString, double> &baseRates,
                            QObject *context, std::function<void(std::optional<QString>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator) {
        if (done)
            done(std::nullopt);
        return;
    }
    SheetOptions options;
    options.maxHeightFraction = kStatePickerHeight;
    navigator->showSheet(
        new StatePickerSheet(states, baseRates), context,
        [done = std::move(done)](const QVariant &result) {
            // Anything but a string, such as the result of a dismissal, is passed on as no choice.
            if (done)
                done(result.typeId() == QMetaType::QString ? std::optional<QString>(result.toString()) : std::nullopt);
        },
        options);
}
