/*
 * Lays out one day's heading as a timeline rail, the label and the signed net, side by side. Both
 * accessors read back the text on display, so label() gives the upper-cased form and not the
 * string passed in.
 */
#include "screens/ledger/day_header_row.h"

#include "core/money.h"
#include "screens/ledger/timeline_rail.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>

// The sign is written here and money() gets the amount without it: -1250 becomes "−" followed by
// money(1250). Zero takes the plus, and the constructor colours it as income by the same test.
QString DayHeaderRow::netFor(Cents net) {
    return net >= 0 ? QStringLiteral("+") + money(net) : QString(QChar(0x2212)) + money(-net);
}

DayHeaderRow::DayHeaderRow(const QString &label, Cents net, bool upperLine, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dayHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace4);
    auto *rail = new TimelineRail(TimelineRail::Node::Day, upperLine, true, this);
    rail->setObjectName(QStringLiteral("dayRail"));
    rail->setMinimumHeight(TimelineRail::kNodeCentre + 14);
    row->addWidget(rail);
    m_label = new TextLabel(label.toUpper(), TextStyle::Overline, ColorRole::Muted, this);
    m_label->setObjectName(QStringLiteral("dayLabel"));
    row->addWidget(m_label, 1, Qt::AlignTop);
    m_net = new TextLabel(netFor(net), TextStyle::Label, net >= 0 ? ColorRole::Income : ColorRole::Expense, this);
    m_net->setObjectName(QStringLiteral("dayNet"));
    row->addWidget(m_net, 0, Qt::AlignTop);
    // Both texts get the same top margin, reckoned from the rail's node centre, so they stay level
    // with each other and with the node.
    m_label->setContentsMargins(0, TimelineRail::kNodeCentre - Metrics::kSpace8, 0, 0);
    m_net->setContentsMargins(0, TimelineRail::kNodeCentre - Metrics::kSpace8, 0, 0);
}

QString DayHeaderRow::label() const { return m_label->text(); }
QString DayHeaderRow::netText() const { return m_net->text(); }
