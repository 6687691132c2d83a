// The counter's cart: a card per line, with its steppers.
#include "screens/sales/sale_cart_section.h"

#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/sales/sale_draft.h"
#include "ui/catalog_thumb.h"
#include "ui/clear_layout.h"
#include "ui/kit/card.h"
#include "ui/kit/section_header.h"
#include "ui/kit/step_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/two_line_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The draft is kept by reference and must outlive the section. The box and its layout are made
// once; render only refills them.
SaleCartSection::SaleCartSection(const SaleDraft &draft, QWidget *parent, QVBoxLayout *column)
    : QObject(parent), m_draft(draft) {
    m_box = new QWidget(parent);
    m_box->setObjectName(QStringLiteral("saleCart"));
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(Metrics::kGridGap);
    column->addWidget(m_box);
}

void SaleCartSection::render() {
    clearLayout(m_rows);
    // A hidden box takes no room in the column, so an empty cart leaves no gap above the
    // catalogue.
    m_box->setVisible(!m_draft.cart.isEmpty());
    if (m_draft.cart.isEmpty())
        return;
    auto *caption = new SectionHeader(tr2(QStringLiteral("Venta"), QStringLiteral("Sale")), m_box);
    caption->setObjectName(QStringLiteral("saleCartCaption"));
    m_rows->addWidget(caption);
    for (const SaleLine &line : m_draft.cart)
        m_rows->addWidget(lineCard(line));
    // This heading names the catalogue below but lives in the cart's box, so it shows only while
    // there are lines to set apart from it.
    m_rows->addWidget(new SectionHeader(tr2(QStringLiteral("Productos"), QStringLiteral("Products")), m_box));
}

// Builds one line's card from the line as it is now. Nothing updates a card later; a new quantity
// shows at the next render.
QWidget *SaleCartSection::lineCard(const SaleLine &line) {
    auto *box = new Card(m_box);
    box->setObjectName(QStringLiteral("saleLine_") + line.key());
    QVBoxLayout *body = box->body();
    body->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new CatalogThumb(line.product.imageUrl, line.product.name, Metrics::kLeadLarge, box), 0,
                   Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *label = new TwoLineText(line.label(), TextStyle::CardTitle, ColorRole::Text, box);
    label->setObjectName(QStringLiteral("saleLineLabel"));
    texts->addWidget(label);
    // The price of one step of the quantity, not of the whole line: 3 units at 2.00 still show
    // 2.00. A pack's price comes first, then the variant's, then the product's.
    const Cents unit = line.asPack ? SaleDraft::packPrice(line.product)
                                   : (line.variant ? line.variant->salePrice : line.product.salePrice);
    texts->addWidget(new TextLabel(money(unit), TextStyle::Small, ColorRole::Muted, box));
    row->addLayout(texts, 1);

    auto *minus = new StepButton(QStringLiteral("remove"), QString(), box);
    minus->setObjectName(QStringLiteral("saleLineMinus"));
    // Copied, because line refers into the cart, which may have changed by the time of the click.
    // Minus is enabled at quantity 1 too, where it removes the line.
    const QString key = line.key();
    connect(minus, &QAbstractButton::clicked, this, [this, key] { emit decrementAsked(key); });
    row->addWidget(minus, 0, Qt::AlignVCenter);
    auto *count = new TextLabel(QString::number(line.quantity), TextStyle::BodyStrong, ColorRole::Text, box);
    count->setObjectName(QStringLiteral("saleLineQuantity"));
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(Metrics::kSpace24);
    row->addWidget(count, 0, Qt::AlignVCenter);
    auto *plus = new StepButton(QStringLiteral("add"), QString(), box);
    plus->setObjectName(QStringLiteral("saleLinePlus"));
    // The same test as addLine makes, so plus is off exactly when one more would be refused for
    // stock.
    plus->setEnabled(m_draft.unitsLeft(line) >= SaleDraft::unitsEach(line));
    // Copies again: adding to the cart can move its lines in memory, and a reference to one would
    // then dangle.
    const Product product = line.product;
    const std::optional<ProductVariant> variant = line.variant;
    const bool asPack = line.asPack;
    connect(plus, &QAbstractButton::clicked, this,
            [this, product, variant, asPack] { emit incrementAsked(product, variant, asPack); });
    row->addWidget(plus, 0, Qt::AlignVCenter);
    body->addLayout(row);
    return box;
}
