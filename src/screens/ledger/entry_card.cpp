#include "screens/ledger/entry_card.h"

#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "screens/ledger/ledger_rows.h"
#include "screens/ledger/timeline_rail.h"
#include "ui/icon.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"
#include "ui/two_line_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

QString EntryCard::titleFor(const Transaction &entry) {
    if (entry.description && !entry.description->isEmpty())
        return *entry.description;
    if (entry.category && !entry.category->isEmpty())
        return *entry.category;
    const AppLocalizations &l = AppLocalizations::current();
    return entry.type == TxnType::Income ? l.text(QStringLiteral("Ingresos"), QStringLiteral("Income"))
                                         : l.text(QStringLiteral("Gastos"), QStringLiteral("Expense"));
}

QString EntryCard::signedAmount(TxnType type, Cents amount) {
    return (type == TxnType::Income ? QStringLiteral("+") : QString(QChar(0x2212))) + money(amount);
}

EntryCard::EntryCard(const Transaction &entry, bool lowerLine, QWidget *parent)
    : QAbstractButton(parent), m_entry(entry) {
    setObjectName(QStringLiteral("entry_%1").arg(entry.id));
    setCursor(Qt::PointingHandCursor);
    // As tall as its lines at the width it is given (height for width). A
    // button's fixed height would hold it at its hint's, taken where the
    // title has no width yet and claims two lines: the list then asks its
    // scroll area for more than its rows take, and the rest gathers under
    // the last row.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    const bool income = entry.type == TxnType::Income;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace4);
    row->addWidget(
        new TimelineRail(income ? TimelineRail::Node::Income : TimelineRail::Node::Expense, true, lowerLine, this));

    m_body = new QWidget(this);
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *card = new QHBoxLayout(m_body);
    card->setContentsMargins(Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace14, Metrics::kSpace12);
    card->setSpacing(Metrics::kRowGap);
    auto *icon = new IconTile(LedgerRows::leadingIcon(entry), income ? ColorRole::Income : ColorRole::Expense,
                              income ? ColorRole::IncomeTint : ColorRole::ExpenseTint, Metrics::kLeadTile, m_body);
    card->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    // Two lines at most, laid out at the width the title has when drawn and
    // as tall as those lines there (height for width): a row made before its
    // list has its width, or hidden while it was laid out, still fits its title.
    auto *title = new TwoLineText(titleFor(entry), TextStyle::BodyStrong, ColorRole::Text, m_body);
    title->setObjectName(QStringLiteral("entryTitle"));
    texts->addWidget(title);
    QString sub;
    if (entry.category && !entry.category->isEmpty())
        sub = *entry.category + QStringLiteral("  ·  ");
    sub += DateText::clockTime(entry.occurredAt);
    auto *subRow = new QHBoxLayout;
    subRow->setSpacing(Metrics::kSpace4);
    auto *subtitle = new TextLabel(sub, TextStyle::Caption, ColorRole::Muted, m_body);
    subtitle->setObjectName(QStringLiteral("entrySubtitle"));
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subtitle->setMaximumWidth(subtitle->fontMetrics().horizontalAdvance(sub) + 2);
    subRow->addWidget(subtitle, 1);
    if (entry.photoUrl) {
        auto *clip = new IconView(QStringLiteral("attach_file"), 14, ColorRole::Muted, m_body);
        clip->setObjectName(QStringLiteral("entryClip"));
        subRow->addWidget(clip);
    }
    subRow->addStretch(0);
    texts->addLayout(subRow);
    card->addLayout(texts, 1);

    auto *amount = new TextLabel(signedAmount(entry.type, entry.amount), TextStyle::CardTitle,
                                 income ? ColorRole::Income : ColorRole::Expense, m_body);
    amount->setObjectName(QStringLiteral("entryAmount"));
    card->addWidget(amount, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, Metrics::kSpace10);
    column->addWidget(m_body);
    row->addLayout(column, 1);
}

void EntryCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(m_body->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(themeColor(ColorRole::Divider), 1));
    p.setBrush(underMouse() ? themeColor(ColorRole::Background) : themeColor(ColorRole::Surface));
    p.drawRoundedRect(r, Metrics::kRadius14, Metrics::kRadius14);
}
