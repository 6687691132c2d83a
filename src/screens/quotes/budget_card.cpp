/*
 * Draws one quote as a card: kind, name and status on top, then customer and date, then the
 * figures, and a collection row when there are instalments. Static helpers turn the quote into
 * words and colours, and the row builders place them; the look is worked out once, at
 * construction, and shared by the status pill and the painted background. The card changes no
 * data: clicks on it or its buttons leave as signals for the owner to act on.
 */
#include "screens/quotes/budget_card.h"

#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/fit_text.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/long_press.h"
#include "ui/metrics.h"
#include "ui/two_line_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kBudgetCardIcon = 20;
constexpr int kBudgetCardSmallIcon = 14;

// One late instalment is enough; a quote without instalments is never overdue.
bool budgetCardOverdue(const Budget &b) {
    for (const QuoteInstalment &i : b.instalments)
        if (i.overdue)
            return true;
    return false;
}

} // namespace

// Maps the status to the pill's text and colour and to the card's wash. The wash strength also
// decides the outline, as paintEvent draws a border only when it is 0.
BudgetLook BudgetCard::look(const Budget &b) {
    const QString &s = b.status;
    const QString recorded = tr2(QStringLiteral("Registrado"), QStringLiteral("Recorded"));
    // Has to come before the plain posted case below, which would otherwise swallow quotes with
    // money still to collect. The pill stays the same in all three posted cases; the wash tells
    // them apart: overdue, still owed, or nothing left to collect.
    if (s == u"posted" && b.outstanding > 0)
        return budgetCardOverdue(b) ? BudgetLook{recorded, ColorRole::Income, ColorRole::Danger, 0.06}
                                    : BudgetLook{recorded, ColorRole::Income, ColorRole::Warning, 0.07};
    if (s == u"posted")
        return {recorded, ColorRole::Income, ColorRole::Income, 0.06};
    if (s == u"sent")
        return {tr2(QStringLiteral("Enviado"), QStringLiteral("Sent")), ColorRole::Primary, ColorRole::Primary, 0.05};
    if (s == u"approved")
        return {tr2(QStringLiteral("Aprobado"), QStringLiteral("Approved")), ColorRole::Income, ColorRole::Primary, 0.05};
    if (s == u"abandoned")
        return {tr2(QStringLiteral("Abandonada"), QStringLiteral("Abandoned")), ColorRole::Warning, ColorRole::Warning,
                0.10};
    if (s == u"declined")
        return {tr2(QStringLiteral("Rechazado"), QStringLiteral("Declined")), ColorRole::Danger, ColorRole::Danger, 0.05};
    if (s == u"cancelled")
        return {tr2(QStringLiteral("Cancelada"), QStringLiteral("Cancelled")), ColorRole::Danger, ColorRole::Danger,
                0.07};
    // Any status not named above ends up here, so an unknown one reads as a draft, with an outline
    // and no wash.
    return {tr2(QStringLiteral("Borrador"), QStringLiteral("Draft")), ColorRole::Muted, ColorRole::Surface, 0};
}

QString BudgetCard::collectionLine(const Budget &b) {
    int paid = 0;
    // isPaid counts as 0 or 1, so the sum is the number of paid instalments: two paid out of three
    // gives "2 of 3 instalments collected".
    for (const QuoteInstalment &i : b.instalments)
        paid += i.isPaid();
    const QString line = tr2(QStringLiteral("%1 de %2 cuotas cobradas"), QStringLiteral("%1 of %2 instalments collected"))
                             .arg(paid)
                             .arg(b.instalments.size());
    const QString terms = b.paymentTermsLabel.value_or(QString()).trimmed();
    // The terms are joined after the placeholders are filled, so a "%1" inside them would stay
    // plain text.
    return terms.isEmpty() ? line : terms + QStringLiteral(" · ") + line;
}

BudgetCollection BudgetCard::collection(const Budget &b, const QString &bookCurrency) {
    // Outstanding money is written in the book's currency, while figuresRow uses the quote's own,
    // so the two rows of one card can show different symbols.
    const QString amount = money(b.outstanding, bookCurrency);
    // Tested before the amount, so an abandoned quote reads as uncollected in the quiet hint
    // colour even if its instalments are overdue.
    if (b.status == u"abandoned")
        return {tr2(QStringLiteral("No cobrado: %1"), QStringLiteral("Uncollected: %1")).arg(amount), ColorRole::Hint};
    // Being overdue changes only the colour here, not the words. Zero or less outstanding falls
    // through to fully collected.
    if (b.outstanding > 0)
        return {tr2(QStringLiteral("Por cobrar: %1"), QStringLiteral("Outstanding: %1")).arg(amount),
                budgetCardOverdue(b) ? ColorRole::Danger : ColorRole::Muted};
    return {tr2(QStringLiteral("Cobrada por completo"), QStringLiteral("Fully collected")), ColorRole::Income};
}

// A sent quote can start a conversation; in any other status the button stays only if messages
// already exist.
bool BudgetCard::canTalk(const Budget &b) { return b.status == u"sent" || b.messageCount > 0; }

QString BudgetCard::messagesText(const Budget &b) {
    if (b.messageCount <= 0)
        return tr2(QStringLiteral("Mensajes"), QStringLiteral("Messages"));
    // Unread messages take precedence over the total: 5 messages with 2 unread show "2", and with
    // none unread "5". With no messages the word stands in for a number.
    return QString::number(b.unreadMessages > 0 ? b.unreadMessages : b.messageCount);
}

// m_look is computed from the parameter, not from m_budget, so it does not depend on the order the
// members are declared in. It must be set before topRow, which reads the pill from it.
BudgetCard::BudgetCard(const Budget &budget, const QString &bookCurrency, bool talk, QWidget *parent)
    : QFrame(parent), m_budget(budget), m_look(look(budget)) {
    setObjectName(QStringLiteral("budget_%1").arg(budget.id));
    setCursor(Qt::PointingHandCursor);
    Theme::repaintOnChange(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace14, Metrics::kSpace12);
    column->setSpacing(Metrics::kSpace10);
    column->addWidget(topRow());
    column->addWidget(whoRow(talk));
    column->addWidget(figuresRow());
    // Without instalments there is nothing to collect in parts, so both the divider and the row
    // are left out, and collectionLine never shows "0 of 0" here.
    if (!budget.instalments.isEmpty()) {
        column->addWidget(new DividerLine(Qt::Horizontal, 0, this));
        column->addWidget(paymentsRow(bookCurrency));
    }
    // Offers what the actions button offers, so a quote on the books is never deleted from here.
    LongPress::attach(this, QString(), [this] { emit actionsClicked(); });
}

QWidget *BudgetCard::topRow() {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace8);
    // Any kind other than product gets the service icon, as it gets the service label in
    // figuresRow.
    const bool product = m_budget.kind == u"product";
    auto *kind = new IconView(product ? QStringLiteral("inventory_2") : QStringLiteral("design_services"),
                              kBudgetCardIcon, product ? ColorRole::Primary : ColorRole::Income, row);
    kind->setObjectName(product ? QStringLiteral("budgetKindProduct") : QStringLiteral("budgetKindService"));
    line->addWidget(kind, 0, Qt::AlignTop);
    auto *name = new TwoLineText(m_budget.name, TextStyle::CardTitle, ColorRole::Text, row);
    name->setObjectName(QStringLiteral("budgetName"));
    line->addWidget(name, 1);
    auto *pill = new StatusPill(m_look.pill, m_look.pillRole, row);
    pill->setObjectName(QStringLiteral("budgetStatus"));
    pill->setWashed(true);
    line->addWidget(pill, 0, Qt::AlignTop);
    auto *actions = new IconButton(QStringLiteral("more_vert"),
                                   tr2(QStringLiteral("Acciones"), QStringLiteral("Actions")), row);
    actions->setObjectName(QStringLiteral("budgetActions"));
    // The same signal as the long press, so the owner has a single place that opens the actions.
    connect(actions, &QAbstractButton::clicked, this, &BudgetCard::actionsClicked);
    line->addWidget(actions, 0, Qt::AlignTop);
    return row;
}

QWidget *BudgetCard::whoRow(bool talk) {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace4);
    const QString who = m_budget.customerName.value_or(QString()).trimmed();
    QString text = DateText::date(m_budget.occurredAt);
    // The person icon and the separator come only with a name; otherwise the line is just the
    // date.
    if (!who.isEmpty()) {
        line->addWidget(new IconView(QStringLiteral("person"), kBudgetCardSmallIcon, ColorRole::Muted, row));
        text = who + QStringLiteral(" · ") + text;
    }
    auto *facts = new ElidedText(text, TextStyle::Caption, ColorRole::Muted, row);
    facts->setObjectName(QStringLiteral("budgetWho"));
    line->addWidget(facts, 1);
    // Both must agree: the caller allows messages on this card, and the quote has something to
    // talk about.
    if (talk && canTalk(m_budget)) {
        // Needs both counts above zero, as messagesText does, so the highlighted style goes with a
        // number and not with the plain word.
        const bool unread = m_budget.unreadMessages > 0 && m_budget.messageCount > 0;
        auto *pill = new Button(messagesText(m_budget), unread ? Button::Kind::Tonal : Button::Kind::Chip, row);
        pill->setObjectName(QStringLiteral("budgetMessages"));
        pill->setIconName(unread ? QStringLiteral("mark_unread_chat_alt") : QStringLiteral("chat_bubble_outline"));
        pill->setCompact(true);
        pill->setProperty("unread", unread);
        connect(pill, &QPushButton::clicked, this, &BudgetCard::messagesClicked);
        line->addWidget(pill);
    }
    return row;
}

QWidget *BudgetCard::figuresRow() {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace8);
    // Adds one caption and amount column to the row. The equal stretch gives the three figures the
    // same width whatever their length, and the value is a FitText in the quote's own currency.
    auto figure = [&](const QString &label, Cents amount, ColorRole role, bool big, const QString &name) {
        auto *box = new QVBoxLayout;
        box->setSpacing(Metrics::kTextGap);
        box->addWidget(new TextLabel(label, TextStyle::Caption, ColorRole::Muted, row));
        auto *value = new FitText(money(amount, m_budget.currency), big ? TextStyle::TitleMedium : TextStyle::BodyStrong,
                                  role, row);
        if (big)
            value->setWeight(QFont::ExtraBold);
        value->setObjectName(name);
        box->addWidget(value);
        line->addLayout(box, 1);
    };
    figure(m_budget.kind == u"product" ? tr2(QStringLiteral("Productos"), QStringLiteral("Products"))
                                       : tr2(QStringLiteral("Servicio"), QStringLiteral("Service")),
           m_budget.serviceAmount, ColorRole::Income, false, QStringLiteral("budgetService"));
    figure(tr2(QStringLiteral("Costo total"), QStringLiteral("Total cost")), m_budget.expenseTotal, ColorRole::Danger,
           false, QStringLiteral("budgetCost"));
    // The margin is shown as the quote carries it, not worked out from the two figures beside it.
    // It is the large one, and turns to the danger colour only below zero; exactly 0 keeps the
    // normal text colour.
    figure(tr2(QStringLiteral("Margen"), QStringLiteral("Margin")), m_budget.margin,
           m_budget.margin < 0 ? ColorRole::Danger : ColorRole::Text, true, QStringLiteral("budgetMargin"));
    return row;
}

QWidget *BudgetCard::paymentsRow(const QString &bookCurrency) {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    const BudgetCollection state = collection(m_budget, bookCurrency);
    auto *first = new TextLabel(state.text, TextStyle::Label, state.role, row);
    first->setObjectName(QStringLiteral("budgetCollection"));
    texts->addWidget(first);
    auto *summary = new ElidedText(collectionLine(m_budget), TextStyle::Caption, ColorRole::Muted, row);
    summary->setObjectName(QStringLiteral("budgetCollectionLine"));
    texts->addWidget(summary);
    // The texts take the spare width and the button keeps its own, so a long summary elides
    // instead of pushing the button out.
    line->addLayout(texts, 1);
    auto *payments = new Button(tr2(QStringLiteral("Cobros"), QStringLiteral("Payments")), Button::Kind::Text, row);
    payments->setObjectName(QStringLiteral("budgetPayments"));
    payments->setIconName(QStringLiteral("payments"));
    payments->setCompact(true);
    connect(payments, &QPushButton::clicked, this, &BudgetCard::paymentsClicked);
    line->addWidget(payments);
    return row;
}

void BudgetCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide outline inside the edge pixels, where it covers them
    // from 0 to 1; on the bare rectangle half of it would be clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(m_look.tintAlpha > 0 ? QPen(Qt::NoPen) : QPen(themeColor(ColorRole::Divider), 1));
    // The solid surface goes first and the wash over it. At strengths such as 0.05 the wash alone
    // would let the page behind show through.
    p.setBrush(themeColor(ColorRole::Surface));
    p.drawRoundedRect(r, Metrics::kRadius16, Metrics::kRadius16);
    if (m_look.tintAlpha > 0) {
        QColor tint = themeColor(m_look.tintRole);
        tint.setAlphaF(m_look.tintAlpha);
        // Only the brush changes; the pen is still NoPen from above, so the wash adds no outline.
        p.setBrush(tint);
        p.drawRoundedRect(r, Metrics::kRadius16, Metrics::kRadius16);
    }
}

void BudgetCard::mousePressEvent(QMouseEvent *event) {
    // Taken, so the release comes back here and opens the quote.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void BudgetCard::mouseReleaseEvent(QMouseEvent *event) {
    // The base handler goes first because openClicked may lead to any action by the owner, and
    // after it only the return is left.
    QFrame::mouseReleaseEvent(event);
    // The position is relative to the card, so a press dragged off it and released outside opens
    // nothing. The buttons on the card take their own clicks, which therefore do not open the
    // quote as well.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openClicked();
}
