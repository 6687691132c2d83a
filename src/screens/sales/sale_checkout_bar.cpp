/*
 * Draws the bar that sums up a sale and holds the button that records it. The owner pushes state
 * in through setTotals, setBusy and setCompact, and hears back only through recordClicked. The
 * last totals and the busy flag are kept, so that retranslate can write every text again when the
 * language changes or the busy state turns. The same widgets serve both arrangements: the button
 * moves between the column and the top row, and the bar paints its own background.
 */
#include "screens/sales/sale_checkout_bar.h"

#include "core/money.h"
#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kCheckoutCompactWidth = 210;
constexpr int kCheckoutCompactHeight = 44;
constexpr int kCheckoutTallHeight = 54;

} // namespace

// Only exactly 1 takes the singular; 0 reads "0 items".
QString SaleCheckoutBar::itemsText(qint64 items) {
    if (items == 1)
        return tr2(QStringLiteral("1 ítem"), QStringLiteral("1 item"));
    return tr2(QStringLiteral("%1 ítems"), QStringLiteral("%1 items")).arg(items);
}

SaleCheckoutBar::SaleCheckoutBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("saleCheckout"));
    // paintEvent reads theme colours itself, so the bar has to be repainted when the theme
    // changes.
    Theme::repaintOnChange(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(Metrics::kSpace16, Metrics::kSpace14, Metrics::kSpace16, Metrics::kSpace14);
    m_column->setSpacing(Metrics::kSpace12);

    m_top = new QHBoxLayout;
    m_top->setSpacing(Metrics::kSpace12);
    auto *block = new QVBoxLayout;
    block->setSpacing(Metrics::kTextGap);
    m_caption = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, this);
    m_caption->setObjectName(QStringLiteral("checkoutCaption"));
    block->addWidget(m_caption);
    m_amount = new TextLabel(QString(), TextStyle::Headline, ColorRole::Text, this);
    m_amount->setObjectName(QStringLiteral("checkoutTotal"));
    block->addWidget(m_amount);
    m_taxLine = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, this);
    m_taxLine->setObjectName(QStringLiteral("checkoutTaxLine"));
    block->addWidget(m_taxLine);
    m_top->addLayout(block, 1);

    // A small tinted box; green for a profit, red for a loss.
    auto *profit = new Card(Card::Look::Tinted, ColorRole::Income, this);
    profit->setCornerRadius(Metrics::kRadius10);
    // Held here under the member's own type; setTotals casts it back to Card, so it must stay one.
    m_profit = profit;
    m_profit->setObjectName(QStringLiteral("checkoutProfit"));
    QVBoxLayout *pill = profit->body();
    pill->setContentsMargins(Metrics::kSpace10, Metrics::kSpace6, Metrics::kSpace10, Metrics::kSpace6);
    pill->setSpacing(0);
    m_profitTitle = new TextLabel(QString(), TextStyle::Label, ColorRole::Income, m_profit);
    m_profitTitle->setAlignment(Qt::AlignRight);
    pill->addWidget(m_profitTitle);
    m_profitAmount = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Income, m_profit);
    m_profitAmount->setObjectName(QStringLiteral("checkoutProfitAmount"));
    m_profitAmount->setAlignment(Qt::AlignRight);
    pill->addWidget(m_profitAmount);
    m_top->addWidget(m_profit, 0, Qt::AlignBottom);
    m_column->addLayout(m_top);

    m_record = new Button(QString(), Button::Kind::Primary, this);
    m_record->setObjectName(QStringLiteral("recordSale"));
    m_record->setIconName(QStringLiteral("point_of_sale"));
    // Clicks while a sale is being recorded are dropped here, whatever the button's own state.
    connect(m_record, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            emit recordClicked();
    });
    m_column->addWidget(m_record);
    m_record->setFixedHeight(kCheckoutTallHeight);
    // Comes last because retranslate writes to the labels and the button made above.
    onLanguageChange(this, [this] { retranslate(); });
}

void SaleCheckoutBar::retranslate() {
    m_profitTitle->setText(tr2(QStringLiteral("Ganancia"), QStringLiteral("Profit")));
    m_record->setCaption(m_busy ? tr2(QStringLiteral("Registrando…"), QStringLiteral("Recording…"))
                                : tr2(QStringLiteral("Registrar venta"), QStringLiteral("Record sale")));
    // The caption holds translated words, so the kept totals are written again.
    setTotals(m_totals);
}

void SaleCheckoutBar::setTotals(const SaleTotals &totals) {
    m_totals = totals;
    m_caption->setText(QStringLiteral("Total · ") + itemsText(totals.items));
    m_amount->setText(money(totals.grandTotal));
    // The tax line needs both a rate and a tax above 0: a known rate with a tax of 0 hides it.
    const bool taxed = totals.taxRate && totals.tax > 0;
    m_taxLine->setVisible(taxed);
    if (taxed)
        m_taxLine->setText(QStringLiteral("Subtotal ") + money(totals.total) + QStringLiteral(" · Sales tax ") +
                           totals.homeState + QStringLiteral(" ") + totals.rateLabel + QStringLiteral("% ") +
                           money(totals.tax));
    // A profit of exactly 0 keeps the income colour; only a negative one turns the box, its title
    // and its amount to the danger colour together.
    const bool loss = totals.profit < 0;
    static_cast<Card *>(m_profit)->setLook(Card::Look::Tinted, loss ? ColorRole::Danger : ColorRole::Income);
    m_profitTitle->setColorRole(loss ? ColorRole::Danger : ColorRole::Income);
    m_profitAmount->setColorRole(loss ? ColorRole::Danger : ColorRole::Income);
    m_profitAmount->setText(money(totals.profit));
}

void SaleCheckoutBar::setBusy(bool busy) {
    // Set before retranslate, which picks the button's words from it.
    m_busy = busy;
    m_record->setBusy(busy);
    m_record->setEnabled(!busy);
    retranslate();
}

void SaleCheckoutBar::setCompact(bool compact) {
    // The same mode again returns early, so the button isn't taken out and put back for nothing.
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_amount->setTextStyle(compact ? TextStyle::TitleMedium : TextStyle::Headline);
    // The button sits in one of the two layouts, depending on the mode being left. Removing it
    // from the other does nothing, so both are tried.
    m_column->removeWidget(m_record);
    m_top->removeWidget(m_record);
    // The kit's compact button is 44 high; the style sheet's least height wins over a fixed one.
    m_record->setCompact(compact);
    if (compact) {
        m_record->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_record->setFixedSize(kCheckoutCompactWidth, kCheckoutCompactHeight);
        m_top->addWidget(m_record, 0, Qt::AlignVCenter);
        m_top->setAlignment(m_profit, Qt::AlignVCenter);
    } else {
        // setFixedSize pinned the least and the greatest width to 210. Both must be released, or
        // the button would stay that narrow in the full-width column.
        m_record->setMinimumWidth(0);
        m_record->setMaximumWidth(QWIDGETSIZE_MAX);
        m_record->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_record->setFixedHeight(kCheckoutTallHeight);
        m_column->addWidget(m_record);
        m_top->setAlignment(m_profit, Qt::AlignBottom);
    }
}

void SaleCheckoutBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom edge lies a corner radius below the widget, where painting is clipped, so only
    // the top corners look round and no line shows at the bottom. The half-pixel insets put the
    // 1-pixel outline on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, Metrics::kRadius20);
    QPainterPath shape;
    shape.addRoundedRect(r, Metrics::kRadius20, Metrics::kRadius20);
    p.setPen(QPen(themeColor(ColorRole::Divider), 1));
    p.setBrush(themeColor(ColorRole::Surface));
    p.drawPath(shape);
}
