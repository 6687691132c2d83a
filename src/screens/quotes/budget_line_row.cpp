/*
 * Builds the widget of one quote line and reports what happens in it through signals. The row
 * works out no sums: its owner reads texts, computes the figures and hands the result back through
 * setFooter. Validators restrict what can be typed, while the check methods judge what was typed
 * and mark the fields, and typing in a marked field clears its mark. Names, currency, concept
 * wording and footer come from outside, so a new row needs them set before it reads right.
 */
#include "screens/quotes/budget_line_row.h"

#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int kLineButton = 32;
constexpr int kWideGap = Metrics::kSpace10;
constexpr int kNarrowGap = Metrics::kSpace8;
// A function rather than a constant, so the words follow a change of language. markUnnamed shows
// them and retranslate reserves room for them, and both need the same text.
QString conceptMissing() { return tr2(QStringLiteral("Escribe el concepto"), QStringLiteral("Write the concept")); }

} // namespace

BudgetLineRow::BudgetLineRow(ColorRole accent, QWidget *parent) : QWidget(parent), m_accent(accent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace8);

    m_label = new TextField(QString(), this);
    m_label->setLeadingIcon(QStringLiteral("label"));
    m_label->setCompact(true);
    column->addWidget(m_label);

    m_cost = moneyField();
    m_price = moneyField();
    m_qty = new TextField(QString(), this);
    m_qty->setCompact(true);
    m_qty->setText(QStringLiteral("1"));
    // The pattern also accepts an empty field, which parseQty then reads as 1.
    m_qty->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_qty));
    m_qty->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_numbers = new QHBoxLayout;
    m_numbers->setSpacing(kWideGap);
    m_numbers->addWidget(m_cost, 3, Qt::AlignTop);
    m_numbers->addWidget(m_price, 3, Qt::AlignTop);
    m_numbers->addWidget(m_qty, 2, Qt::AlignTop);
    // Ignoring the size hints leaves the stretches 3, 3 and 2 to share out the width: of 320
    // pixels after the gaps, cost and price get 120 each and quantity 80. With the price hidden,
    // cost and quantity share 3 to 2.
    for (TextField *f : {m_cost, m_price, m_qty})
        f->setSizePolicy(QSizePolicy::Ignored, f->sizePolicy().verticalPolicy());
    column->addLayout(m_numbers);

    m_footer = new QWidget(this);
    auto *footer = new QHBoxLayout(m_footer);
    // The buttons keep room for the focus ring around them: whole, and clear of the line's figures.
    footer->setContentsMargins(0, FocusRing::kRoom, FocusRing::kRoom, FocusRing::kRoom);
    footer->setSpacing(Metrics::kSpace4);
    m_footerText = new TextLabel(QString(), TextStyle::Caption, ColorRole::Income, m_footer);
    m_footerText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footerText->setWordWrap(true);
    footer->addWidget(m_footerText, 1);
    footer->addSpacing(Metrics::kSpace4);
    m_reuse = new IconButton(QStringLiteral("history"), QString(), m_footer);
    m_reuse->setDiameter(kLineButton);
    m_reuse->setRole(m_accent);
    footer->addWidget(m_reuse);
    m_remove = new IconButton(QStringLiteral("remove_circle_outline"), QString(), m_footer);
    m_remove->setDiameter(kLineButton);
    m_remove->setRole(ColorRole::Muted);
    footer->addWidget(m_remove);
    column->addWidget(m_footer);

    for (TextField *f : {m_label, m_cost, m_price, m_qty}) {
        connect(f, &TextField::textChanged, this, &BudgetLineRow::changed);
        connect(f, &TextField::submitted, this, &BudgetLineRow::submitted);
    }
    // textEdited fires for the user's typing and not for setText, so a cost written by setCostText
    // starts no repricing that would replace the price beside it.
    connect(m_cost->edit(), &QLineEdit::textEdited, this, &BudgetLineRow::costEdited);
    for (TextField *f : {m_label, m_cost, m_price})
        connect(f->edit(), &QLineEdit::textEdited, f, [f] {
            // Both kinds of mark go: the message set by markUnnamed or checkAmounts, and the bare
            // failing look set by markIncomplete. The quantity is left out of this loop because
            // none of these checks marks it.
            f->setError({});
            f->setFailing(false);
        });
    connect(m_reuse, &QAbstractButton::clicked, this, &BudgetLineRow::reuseClicked);
    connect(m_remove, &QAbstractButton::clicked, this, &BudgetLineRow::removeClicked);
    // These two come last because they need the fields, the layout and the buttons to exist. They
    // give the money fields their first icons and all fields their first labels.
    setNarrow(false);
    retranslate();
}

TextField *BudgetLineRow::moneyField() {
    auto *f = new TextField(QString(), this);
    f->setCompact(true);
    f->setPlaceholder(QStringLiteral("0.00"));
    // Digits, points and commas pass in any order, so "1.2.3" can be typed; whether the text is an
    // amount is left to checkAmounts.
    f->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), f));
    f->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return f;
}

budget_figures::Line BudgetLineRow::texts() const {
    // The order must match the members of Line: all four are strings, so a swap would still
    // compile.
    return {m_label->text(), m_cost->text(), m_price->text(), m_qty->text()};
}

void BudgetLineRow::setTexts(const budget_figures::Line &line) {
    // The fields are written one after another and each change is heard, so a listener that reads
    // the row during these calls can find it half filled.
    m_label->setText(line.label);
    m_cost->setText(line.cost);
    m_price->setText(line.price);
    m_qty->setText(line.qty);
}

void BudgetLineRow::setLabelText(const QString &text) { m_label->setText(text); }
void BudgetLineRow::setCostText(const QString &text) { m_cost->setText(text); }
void BudgetLineRow::setPriceText(const QString &text) { m_price->setText(text); }

// The index is the row's place in its list, so the names have to be set again once an earlier row
// is removed. Prefix "item" and index 2 give "itemCost2" and "itemLine2".
void BudgetLineRow::setNames(const QString &prefix, int index) {
    const QString n = QString::number(index);
    m_label->setName(prefix + QStringLiteral("Label") + n);
    m_cost->setName(prefix + QStringLiteral("Cost") + n);
    m_price->setName(prefix + QStringLiteral("Price") + n);
    m_qty->setName(prefix + QStringLiteral("Qty") + n);
    m_reuse->setObjectName(prefix + QStringLiteral("Reuse") + n);
    m_remove->setObjectName(prefix + QStringLiteral("Remove") + n);
    setObjectName(prefix + QStringLiteral("Line") + n);
}

void BudgetLineRow::setConcept(const QString &label, const QString &hint) {
    m_label->setLabel(label);
    m_label->setPlaceholder(hint);
}

void BudgetLineRow::markUnnamed() { m_label->setError(conceptMissing()); }

bool BudgetLineRow::checkAmounts() {
    // The loop does not stop at the first bad field, so cost and price can both be marked in one
    // pass, and a readable one loses an older error.
    bool readable = true;
    for (TextField *f : {m_cost, m_price}) {
        // A hidden price (costs not billed to the customer) counts nowhere.
        const bool unreadable = !f->isHidden() && isUnreadableMoney(f->text());
        f->setError(unreadable ? AppLocalizations::current().unreadableAmount() : QString());
        readable = readable && !unreadable;
    }
    return readable;
}

// With false both marks are cleared, so a caller can run this over a whole list and leave a mark
// on one row. A cost that cannot be read counts as zero, and so as lacking.
void BudgetLineRow::markIncomplete(bool incomplete) {
    const budget_figures::Line line = texts();
    m_label->setFailing(incomplete && line.label.trimmed().isEmpty());
    m_cost->setFailing(incomplete && !budget_figures::amount(line.cost).isPositive());
}

void BudgetLineRow::focusConcept() { m_label->edit()->setFocus(Qt::OtherFocusReason); }

void BudgetLineRow::setCurrency(const QString &code) {
    for (TextField *f : {m_cost, m_price})
        f->setPrefix(currencySymbol(code) + QLatin1Char(' '));
}

void BudgetLineRow::setPriceShown(bool shown) { m_price->setVisible(shown); }

// Dropping the icons leaves more of a narrow field to the typed amount.
void BudgetLineRow::setNarrow(bool narrow) {
    m_narrow = narrow;
    m_numbers->setSpacing(narrow ? kNarrowGap : kWideGap);
    m_cost->setLeadingIcon(narrow ? QString() : QStringLiteral("remove"));
    m_price->setLeadingIcon(narrow ? QString() : QStringLiteral("add"));
}

void BudgetLineRow::setFooter(const QString &text, bool losing, bool posted, bool busy) {
    m_footerText->setText(text);
    m_footerText->setColorRole(losing ? ColorRole::Danger : ColorRole::Income);
    m_reuse->setVisible(!posted);
    m_remove->setVisible(!posted);
    m_reuse->setEnabled(!busy);
    m_remove->setEnabled(!busy);
    // The footer goes when the quote is posted and there is no text. An open line keeps it even
    // without figures, because the buttons live in it.
    m_footer->setVisible(!(posted && text.isEmpty()));
}

void BudgetLineRow::retranslate() {
    // A check on Save says what is wrong under these fields, in room they keep:
    // the lines and the buttons below stay under the pointer.
    m_label->keepRoomFor({conceptMissing()});
    for (TextField *f : {m_cost, m_price})
        f->keepRoomFor({AppLocalizations::current().unreadableAmount()});
    m_cost->setLabel(tr2(QStringLiteral("Costo unit."), QStringLiteral("Unit cost")));
    m_price->setLabel(tr2(QStringLiteral("Precio unit."), QStringLiteral("Unit price")));
    m_qty->setLabel(tr2(QStringLiteral("Cantidad"), QStringLiteral("Quantity")));
    m_reuse->setToolTip(tr2(QStringLiteral("Reusar item anterior"), QStringLiteral("Reuse a previous item")));
    m_remove->setToolTip(tr2(QStringLiteral("Eliminar línea"), QStringLiteral("Remove line")));
}
