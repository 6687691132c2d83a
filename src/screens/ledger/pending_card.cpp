/*
 * Shows one waiting entry as a clickable card with an icon, title, status, time and signed amount.
 * The constructor keeps a copy of the entry and builds the child widgets from it once, so a
 * changed entry needs a new card. A value in lastError marks the entry as refused, which decides
 * the icon and pill in the constructor and the border colour in paintEvent(). The card neither
 * sends nor discards anything; as a button it just reports the click.
 */
#include "screens/ledger/pending_card.h"

#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

QString PendingCard::titleFor(const PendingTransaction &entry) {
    // An absent description and an empty one are treated alike: both fall back to the name of the
    // direction.
    if (entry.description && !entry.description->isEmpty())
        return *entry.description;
    const AppLocalizations &l = AppLocalizations::current();
    return entry.type == TxnType::Income ? l.text(QStringLiteral("Ingresos"), QStringLiteral("Income"))
                                         : l.text(QStringLiteral("Gastos"), QStringLiteral("Expense"));
}

PendingCard::PendingCard(const PendingTransaction &entry, QWidget *parent) : QAbstractButton(parent), m_entry(entry) {
    setObjectName(QStringLiteral("pending_") + entry.clientUuid);
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations &l = AppLocalizations::current();
    const bool income = entry.type == TxnType::Income;
    const bool refused = isRefused();
    auto *outer = new QVBoxLayout(this);
    // The bottom margin keeps the content inside the painted frame, which stops short of the
    // widget's lower edge. It has to change together with the bottom inset in paintEvent().
    outer->setContentsMargins(0, 0, 0, Metrics::kSpace10);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace14, Metrics::kSpace12);
    row->setSpacing(Metrics::kRowGap);
    outer->addLayout(row);
    auto *icon = refused ? new IconTile(QStringLiteral("error"), ColorRole::Danger, ColorRole::DangerTint, Metrics::kLeadLarge, this)
                         : new IconTile(QStringLiteral("cloud_upload"), income ? ColorRole::Income : ColorRole::Expense,
                                        income ? ColorRole::IncomeTint : ColorRole::ExpenseTint, Metrics::kLeadLarge, this);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kSpace4);
    auto *title = new TextLabel(titleFor(entry), TextStyle::BodyStrong, ColorRole::Text, this);
    title->setObjectName(QStringLiteral("pendingTitle"));
    texts->addWidget(title);
    auto *status = new QHBoxLayout;
    status->setSpacing(Metrics::kSpace8);
    auto *pill = new StatusPill(refused ? l.text(QStringLiteral("El servidor no aceptó este registro:"),
                                                 QStringLiteral("The server would not take this one:"))
                                        : l.text(QStringLiteral("Pendiente"), QStringLiteral("Pending")),
                                refused ? ColorRole::Danger : ColorRole::AccentOrange, this);
    pill->setObjectName(QStringLiteral("pendingStatus"));
    status->addWidget(pill);
    status->addWidget(new TextLabel(DateText::clockTime(entry.occurredAt), TextStyle::Caption, ColorRole::Muted, this));
    status->addStretch();
    texts->addLayout(status);
    row->addLayout(texts, 1);
    // The sign comes from the type, and so does the colour, even on a refused card.
    auto *amount = new TextLabel((income ? QStringLiteral("+") : QStringLiteral("-")) + money(entry.amount),
                                 TextStyle::BodyStrong, income ? ColorRole::Income : ColorRole::Expense, this);
    amount->setObjectName(QStringLiteral("pendingAmount"));
    // Not counted yet: the figure is faded.
    amount->setFaded(true);
    row->addWidget(amount);
    // This must stay after the last child is created. Children that took the mouse events
    // themselves would keep clicks on the texts or the icon from reaching the button.
    for (QWidget *w : findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PendingCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = themeColor(isRefused() ? ColorRole::Danger : ColorRole::AccentOrange);
    border.setAlphaF(0.45);
    p.setPen(QPen(border, 1.2));
    p.setBrush(themeColor(ColorRole::Surface));
    // The half pixel on each side keeps most of the 1.2 wide stroke, which is centred on its path,
    // inside the widget. The other 10 at the bottom are the gap to the next card: a widget 80 high
    // gets a frame from 0.5 to 69.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -10.5), Metrics::kRadius14, Metrics::kRadius14);
}
