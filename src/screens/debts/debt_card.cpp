/*
 * Draws one debt as a clickable card. The constructor does most of the work: it reads the debt
 * once, builds the labels, chips and progress bar, and keeps the amount and chip texts for the
 * accessors. paintEvent adds the border and the background behind those child widgets. Nothing is
 * worked out again later, so a debt that changes, or falls overdue as time passes, needs a new
 * card.
 */
#include "screens/debts/debt_card.h"

#include "l10n/locale_controller.h"
#include "screens/debts/debt_look.h"
#include "ui/elided_text.h"
#include "ui/flow_layout.h"
#include "ui/kit/progress_bar.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kDebtBarHeight = 4; // the thin bar of what is paid

} // namespace

// Whether the debt is open steers the look: an open one takes the colour of its direction, a
// closed one the hint colour with the name struck through.
DebtCard::DebtCard(const Debt &debt, const QString &bookCurrency, const QDateTime &bookNow, QWidget *parent)
    : QAbstractButton(parent), m_debt(debt), m_overdue(debt.overdue(bookNow)) {
    setObjectName(QStringLiteral("debt_%1").arg(debt.id));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const bool open = DebtLook::isOpen(debt);
    const ColorRole role = DebtLook::directionRole(debt);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kCardPadding, Metrics::kSpace14);
    column->setSpacing(Metrics::kSpace6);

    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kSpace10);
    auto *name = new ElidedText(debt.partyName, TextStyle::TitleMedium, open ? ColorRole::Text : ColorRole::Hint, this);
    name->setObjectName(QStringLiteral("debtCardName"));
    if (!open) {
        QFont f = themeFont(TextStyle::TitleMedium);
        f.setStrikeOut(true);
        name->setFontOverride(f);
    }
    top->addWidget(name, 1);
    m_amountText = DebtLook::money(debt, open ? debt.outstanding : debt.totalDue, bookCurrency);
    auto *amount = new TextLabel(m_amountText, TextStyle::TitleMedium, open ? role : ColorRole::Hint, this);
    amount->setObjectName(QStringLiteral("debtCardAmount"));
    top->addWidget(amount);
    column->addLayout(top);

    const QString description = debt.description.value_or(QString()).trimmed();
    if (!description.isEmpty())
        column->addWidget(new ElidedText(description, TextStyle::Small, ColorRole::Muted, this));

    // The chips go on as many lines as the card's width needs; the due day keeps the row's end.
    auto *chipsRow = new QHBoxLayout;
    chipsRow->setSpacing(Metrics::kSpace8);
    auto *chipBox = new QWidget(this);
    auto *chips = new FlowLayout(chipBox, Metrics::kSpace6);
    chips->setContentsMargins(0, 0, 0, 0);
    chipsRow->addWidget(chipBox, 1);
    // Adds the pill and records its text in one step, so chipTexts() keeps to what is shown.
    auto chip = [&](const QString &text, ColorRole chipRole) {
        chips->addWidget(new StatusPill(text, chipRole, chipBox));
        m_chipTexts << text;
    };
    // One state chip is made, and lost is tested first so that a written-off debt is not labelled
    // settled or owed. The overdue and instalment chips come on top of it.
    if (debt.lost)
        chip(tr2("Perdida", "Written off"), ColorRole::Danger);
    else if (open)
        chip(debt.owedByUs() ? tr2("Yo debo", "I owe") : tr2("Me deben", "They owe me"), role);
    else
        chip(tr2("Saldada", "Settled"), ColorRole::Hint);
    if (m_overdue)
        chip(tr2("Vencida", "Overdue"), ColorRole::Danger);
    if (debt.inInstalments())
        chip(tr2(QStringLiteral("%1 de %2 cuotas pagadas"), QStringLiteral("%1 of %2 instalments paid"))
                 .arg(debt.instalmentsPaid())
                 .arg(debt.instalments.size()),
             open ? ColorRole::Muted : ColorRole::Hint);
    const std::optional<QDateTime> next = debt.nextDue();
    const QString due = next ? DebtLook::day(*next) : tr2("Sin fecha", "No date");
    auto *dueLabel = new TextLabel(due, TextStyle::Caption, ColorRole::Muted, this);
    dueLabel->setObjectName(QStringLiteral("debtCardDue"));
    chipsRow->addWidget(dueLabel, 0, Qt::AlignBottom);
    m_chipTexts << due;
    column->addLayout(chipsRow);

    // A closed debt, or one with nothing paid, has no bar. 25.00 paid of 100.00 gives 2500 / 10000
    // = 0.25; the casts keep the fraction, and a total of zero gives 0 instead of a division by
    // zero.
    if (open && debt.paid > 0) {
        auto *paid = new ProgressBar(
            debt.totalDue > 0 ? double(debt.paid.hundredths()) / double(debt.totalDue.hundredths()) : 0, role, this);
        paid->setThickness(kDebtBarHeight);
        column->addWidget(paid);
    }
    // The button has no text of its own, so screen readers get the party and the amount from here.
    setAccessibleName(debt.partyName + QStringLiteral(" · ") + m_amountText);
    Theme::repaintOnChange(this);
}

void DebtCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool overdue = m_overdue;
    const bool hot = underMouse() || hasFocus();
    // Overdue is tested before hover and focus, so a red border stays red under the pointer.
    p.setPen(QPen(themeColor(overdue ? ColorRole::Danger : hot ? ColorRole::Primary : ColorRole::Divider), 1));
    p.setBrush(themeColor(ColorRole::Surface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kRadius16, Metrics::kRadius16);
}
