/*
 * Builds the count control of a product card: minus, number and plus in a row, with a caption
 * below. The count is set once, in the constructor; a click just emits stepped(), and the products
 * screen answers by changing its product and drawing the cards again with the new count.
 */
#include "screens/products/stock_stepper.h"

#include "l10n/locale_controller.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kCountWidth = 34; // room for a four-digit count between the buttons
} // namespace

StockStepper::StockStepper(qint64 count, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stockStepper"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace2);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace4);
    m_minus = new StepButton(QStringLiteral("remove"), tr2(QStringLiteral("Quitar uno"), QStringLiteral("One less")),
                             this);
    m_minus->setObjectName(QStringLiteral("stockMinus"));
    m_plus = new StepButton(QStringLiteral("add"), tr2(QStringLiteral("Agregar uno"), QStringLiteral("One more")), this);
    m_plus->setObjectName(QStringLiteral("stockPlus"));
    // One test drives the number's colour, the caption's text and colour, and the minus button: a
    // count of 0 or -2 counts as out, 1 does not.
    const bool out = count <= 0;
    m_count = new TextLabel(QString::number(count), TextStyle::TitleMedium, out ? ColorRole::Danger : ColorRole::Text,
                            this);
    m_count->setObjectName(QStringLiteral("stockCount"));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setMinimumWidth(kCountWidth);
    row->addWidget(m_minus);
    row->addWidget(m_count);
    row->addWidget(m_plus);
    column->addLayout(row);
    m_caption = new TextLabel(out ? tr2(QStringLiteral("Sin stock"), QStringLiteral("Out of stock"))
                                  : QStringLiteral("Stock"),
                              TextStyle::Caption, out ? ColorRole::Danger : ColorRole::Muted, this);
    m_caption->setObjectName(QStringLiteral("stockCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    column->addWidget(m_caption);
    m_minus->setEnabled(!out);
    // The number is left alone here, because the receiver may refuse the step, as
    // ProductsScreen::restock() does when the stock would fall below zero.
    connect(m_minus, &QAbstractButton::clicked, this, [this] { emit stepped(-1); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { emit stepped(+1); });
}
