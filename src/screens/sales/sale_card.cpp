/*
 * Builds the card of one sale: static helpers turn the sale into texts, colours and tax figures,
 * and the constructor stacks the rows that show them. The rows read the card's own copy of the
 * sale and are built once, so a sale that has changed needs a new card. Clicks on the inner
 * buttons leave as the card's signals, without arguments, so a receiver looks the sale up through
 * sale(). Whether the sale has a receipt, a number or a cancellation decides which rows and
 * buttons appear and which of them react.
 */
#include "screens/sales/sale_card.h"

#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "ui/elided_text.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/button.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/receipt_status.h"
#include "ui/two_line_text.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr double kStatusAlpha = 0.75;
constexpr double kCancelledOpacity = 0.6;
constexpr int kSmallIcon = 14;

// The length must match the % 5 in initialsRole, and a change of order gives customers other
// colours than before.
const ColorRole kInitialsRoles[] = {ColorRole::AccentBlue, ColorRole::AccentPurple, ColorRole::AccentCyan,
                                    ColorRole::AccentOrange, ColorRole::Income};

// Changes a copy of the widget's current font, so its size and weight stay as they were.
void strike(QWidget *w) {
    QFont f = w->font();
    f.setStrikeOut(true);
    w->setFont(f);
}

void bold(QWidget *w) {
    QFont f = w->font();
    f.setWeight(QFont::Bold);
    w->setFont(f);
}

} // namespace

// A receipt decides alone when there is one: a receipt of another type gives nothing even if
// documentType is "01", because documentType is read only for a sale without a receipt.
std::optional<QString> SaleCard::peruDocument(const Sale &sale) {
    const QString type = sale.receipt ? sale.receipt->type : sale.documentType.value_or(QString());
    if (type == u"01" || type == u"03")
        return type;
    return std::nullopt;
}

// Matches the exact lower-case words; any other status, an empty one included, gets AccentOrange.
// This colours the pill in the receipt row, while the strip shows the status in the document's own
// colour.
ColorRole SaleCard::receiptStatusRole(const QString &status) {
    if (status == u"accepted")
        return ColorRole::Income;
    if (status == u"rejected" || status == u"error")
        return ColorRole::Danger;
    if (status == u"sent")
        return ColorRole::Primary;
    if (status == u"voided")
        return ColorRole::Muted;
    return ColorRole::AccentOrange;
}

SaleDocumentLook SaleCard::documentLook(const Sale &sale) {
    SaleDocumentLook look;
    // A factura or boleta asked for but never issued is not one: the sale's
    // own document (the label the server stored) names it instead.
    const std::optional<QString> peru = sale.receipt ? peruDocument(sale) : std::nullopt;
    // An empty optional equals neither code, so a sale without a receipt, or with a receipt of
    // another type, goes on to the label and then to the "No tax document" look.
    if (peru == u"01") {
        look = {QStringLiteral("Factura"), QStringLiteral("description"), ColorRole::AccentPurple, {}};
    } else if (peru == u"03") {
        look = {QStringLiteral("Boleta"), QStringLiteral("receipt"), ColorRole::AccentCyan, {}};
    } else if (sale.label && !sale.label->isEmpty()) {
        look = {*sale.label, QStringLiteral("receipt_long"), ColorRole::Primary, {}};
    } else {
        look = {tr2(QStringLiteral("Sin comprobante"), QStringLiteral("No tax document")),
                QStringLiteral("remove_circle_outline"),
                ColorRole::Muted,
                {}};
    }
    // The receipt's number and status are added whatever its type. Type "01" with number "f001-7"
    // ends as "FACTURA  F001-7", with the status label at the right. The PDF icon is set only
    // without a receipt, so the two never compete for the right end.
    if (sale.receipt) {
        look.text += QStringLiteral("  ") + sale.receipt->number;
        look.trailing = receiptStatusLabel(sale.receipt->status);
    } else {
        look.pdfIcon = sale.number.has_value();
    }
    // Done after the number is appended so that both are in capitals; the trailing status keeps
    // its own case.
    look.text = look.text.toUpper();
    // Depends on the sale's own number, not the receipt's: a sale with a receipt but no number has
    // a strip that does not open.
    look.opens = sale.number.has_value();
    return look;
}

// The first case that fits wins, so IGV figures are never mixed with a state tax. The "18%" is
// fixed text, not worked out from net and igv.
QList<SaleTaxChip> SaleCard::taxChips(const Sale &sale, const QString &currency) {
    if (sale.igv > 0)
        return {{tr2(QStringLiteral("Valor "), QStringLiteral("Net ")) + money(sale.net, currency), ColorRole::Muted},
                {QStringLiteral("IGV 18% ") + money(sale.igv, currency), ColorRole::AccentPurple}};
    // Reached only when igv is not above zero. Unlike the strip, this also counts a documentType
    // without a receipt, so a sale marked "03" gets the "No IGV" chip before any receipt exists.
    if (peruDocument(sale))
        return {{tr2(QStringLiteral("Sin IGV"), QStringLiteral("No IGV")), ColorRole::AccentCyan}};
    // A tax total of zero still gets its chip, since only the state is tested. Both places are
    // filled by one arg call, so a percent sign in the state's text is not taken for a marker.
    if (sale.taxState && !sale.taxState->isEmpty()) {
        const QString amount = money(sale.taxTotal, currency);
        return {{isSpanish() ? QStringLiteral("Impuesto %1 %2").arg(*sale.taxState, amount)
                             : QStringLiteral("%1 tax %2").arg(*sale.taxState, amount),
                 ColorRole::AccentOrange}};
    }
    // An empty list makes the footer hide the chip area.
    return {};
}

// A missing, empty or blank name gives the dash, the same rule headline uses for the name beside
// the tile.
QString SaleCard::initials(const std::optional<QString> &name) {
    const QString trimmed = name.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("—") : InitialsTile::initials(trimmed);
}

// Trimmed as in initials, so "Ana" and " Ana " share a colour, as do a missing and a blank name. A
// hue of 12, for example, gives index 2, AccentCyan.
ColorRole SaleCard::initialsRole(const std::optional<QString> &name) {
    return kInitialsRoles[InitialsTile::hue(name.value_or(QString()).trimmed()) % 5];
}

// Two coffees and one bread read "2× Coffee  ·  1× Bread"; a sale without items gives an empty
// string.
QString SaleCard::itemsLine(const Sale &sale) {
    QStringList parts;
    for (const SaleItemLine &item : sale.items)
        parts << QString::number(item.quantity) + QStringLiteral("× ") + item.name;
    return parts.join(QStringLiteral("  ·  "));
}

// Adds up quantities, not lines: two coffees and one bread count as 3 items. Only a sum of exactly
// 1 takes the singular, so an empty sale reads "0 items".
QString SaleCard::itemsCount(const Sale &sale) {
    qint64 n = 0;
    for (const SaleItemLine &item : sale.items)
        n += item.quantity;
    if (n == 1)
        return tr2(QStringLiteral("1 producto"), QStringLiteral("1 item"));
    return tr2(QStringLiteral("%1 productos"), QStringLiteral("%1 items")).arg(n);
}

// m_sale is filled before the body runs, which the row builders rely on because they read it
// rather than the parameter. The order of the addWidget calls is the order from top to bottom.
SaleCard::SaleCard(const Sale &sale, const QString &bookCurrency, QWidget *parent) : QFrame(parent), m_sale(sale) {
    setProperty("card", true);
    setObjectName(QStringLiteral("sale_%1").arg(sale.id));
    const QString currency = sale.currency.value_or(bookCurrency);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    column->setSpacing(Metrics::kSpace10);
    column->addWidget(strip());
    column->addWidget(headline(currency));
    if (!sale.items.isEmpty()) {
        auto *items = new TwoLineText(itemsLine(sale), TextStyle::Small, ColorRole::Muted, this);
        items->setObjectName(QStringLiteral("saleItems"));
        column->addWidget(items);
    }
    // receiptRow dereferences the receipt without a test of its own, so this condition must stay.
    if (sale.receipt)
        column->addWidget(receiptRow());
    column->addWidget(footer(currency));
    // The effect covers the card with all its children and changes only how they are painted: the
    // file button and the document strip of a cancelled sale still react. The card takes ownership
    // of the effect.
    if (sale.isCancelled()) {
        auto *dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(kCancelledOpacity);
        setGraphicsEffect(dim);
    }
}

// The whole strip is one button with its icon and texts laid out inside, so a click anywhere on it
// opens the document.
QWidget *SaleCard::strip() {
    const SaleDocumentLook look = documentLook(m_sale);
    auto *button = new Button(QString(), Button::Kind::Row, this);
    button->setRole(look.role);
    button->setObjectName(QStringLiteral("saleDocument"));
    // A disabled button emits no clicked, so documentClicked comes only from a sale that has a
    // number. The arrow cursor shows the same.
    button->setEnabled(look.opens);
    button->setCursor(look.opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto *line = new QHBoxLayout(button);
    line->setContentsMargins(Metrics::kSpace10, Metrics::kSpace6, Metrics::kSpace10, Metrics::kSpace6);
    line->setSpacing(Metrics::kSpace8);
    line->addWidget(new IconView(look.iconName, Metrics::kIconSmall, look.role, button));
    auto *text = new TextLabel(look.text, TextStyle::Label, look.role, button);
    text->setObjectName(QStringLiteral("saleDocumentText"));
    bold(text);
    line->addWidget(text, 1);
    if (!look.trailing.isEmpty()) {
        auto *status = new TextLabel(look.trailing, TextStyle::Label, look.role, button);
        status->setObjectName(QStringLiteral("saleDocumentStatus"));
        status->setFaded(true);
        line->addWidget(status);
    } else if (look.pdfIcon) {
        line->addWidget(new IconView(QStringLiteral("picture_as_pdf"), Metrics::kIconSmall, look.role, button));
    }
    // Must come after the last child is added, since findChildren sees only those that exist by
    // now. It sends mouse events past the icons and labels to the button beneath them.
    for (QWidget *child : button->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(button, &QAbstractButton::clicked, this, &SaleCard::documentClicked);
    return button;
}

QWidget *SaleCard::headline(const QString &currency) {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace10);
    // The customer's initials on a square tinted in their colour.
    auto *tile = new InitialsTile(initials(m_sale.customerName), Metrics::kLeadTile, row);
    tile->setRole(initialsRole(m_sale.customerName));
    tile->setCornerRadius(Metrics::kRadius10);
    line->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    // The test trims but the name is shown as stored.
    const QString who = m_sale.customerName && !m_sale.customerName->trimmed().isEmpty() ? *m_sale.customerName
                                                                                         : QStringLiteral("—");
    auto *name = new ElidedText(who, TextStyle::CardTitle, ColorRole::Text, row);
    name->setObjectName(QStringLiteral("saleCustomer"));
    // The name takes its struck font through setFontOverride, built from the theme's CardTitle
    // font, while the amount below goes through strike.
    if (m_sale.isCancelled()) {
        QFont struck = themeFont(TextStyle::CardTitle);
        struck.setStrikeOut(true);
        name->setFontOverride(struck);
    }
    texts->addWidget(name);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(Metrics::kSpace4);
    facts->addWidget(new IconView(QStringLiteral("schedule"), kSmallIcon, ColorRole::Muted, row));
    auto *when = new ElidedText(DateText::dateTime(m_sale.occurredAt), TextStyle::Caption, ColorRole::Muted, row);
    when->setObjectName(QStringLiteral("saleWhen"));
    facts->addWidget(when);
    facts->addSpacing(Metrics::kSpace8);
    facts->addWidget(new IconView(QStringLiteral("shopping_bag"), kSmallIcon, ColorRole::Muted, row));
    auto *count = new TextLabel(itemsCount(m_sale), TextStyle::Caption, ColorRole::Muted, row);
    count->setObjectName(QStringLiteral("saleCount"));
    facts->addWidget(count);
    facts->addStretch(1);
    texts->addLayout(facts);
    // The stretch gives the texts the width left over by the tile and the amount, so a long
    // customer name has to elide.
    line->addLayout(texts, 1);
    // A cancelled amount loses the income colour as well as being struck, so it does not read as
    // money earned.
    auto *amount = new TextLabel(money(m_sale.total, currency), TextStyle::TitleMedium,
                                 m_sale.isCancelled() ? ColorRole::Muted : ColorRole::Income, row);
    amount->setObjectName(QStringLiteral("saleAmount"));
    if (m_sale.isCancelled())
        strike(amount);
    line->addWidget(amount, 0, Qt::AlignTop);
    return row;
}

// Requires m_sale.receipt to be set; the constructor calls it only then.
QWidget *SaleCard::receiptRow() {
    const SaleReceipt &receipt = *m_sale.receipt;
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace6);
    auto *chip = new Button(QString(), Button::Kind::Row, row);
    chip->setObjectName(QStringLiteral("saleReceipt"));
    chip->setOutlined(true);
    // Maximum keeps the chip from growing wider than its contents; the stretch at the end of the
    // row takes the rest.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *inner = new QHBoxLayout(chip);
    inner->setContentsMargins(Metrics::kSpace10, Metrics::kSpace6, Metrics::kSpace10, Metrics::kSpace6);
    inner->setSpacing(Metrics::kSpace8);
    inner->addWidget(new IconView(QStringLiteral("receipt"), Metrics::kIconSmall, ColorRole::Muted, chip));
    auto *number = new TextLabel(receipt.number, TextStyle::Small, ColorRole::Text, chip);
    bold(number);
    inner->addWidget(number);
    auto *pill = new StatusPill(receiptStatusLabel(receipt.status), receiptStatusRole(receipt.status), chip);
    pill->setObjectName(QStringLiteral("saleReceiptStatus"));
    inner->addWidget(pill);
    inner->addWidget(new IconView(QStringLiteral("open_in_new"), Metrics::kIconSmall, ColorRole::Muted, chip));
    // As in the strip, this has to follow the last child of the chip.
    for (QWidget *child : chip->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(chip, &QAbstractButton::clicked, this, &SaleCard::receiptClicked);
    line->addWidget(chip);
    line->addStretch(1);
    return row;
}

QWidget *SaleCard::footer(const QString &currency) {
    // The tax figures wrap on a line of their own; the actions stand at the end below them.
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace8);
    auto *chips = new QWidget(box);
    chips->setObjectName(QStringLiteral("saleTaxChips"));
    auto *flow = new FlowLayout(chips, Metrics::kSpace6);
    const QList<SaleTaxChip> figures = taxChips(m_sale, currency);
    for (const SaleTaxChip &c : figures)
        flow->addWidget(new StatusPill(c.text, c.role, chips));
    // A hidden widget takes neither height nor spacing in the column, so without figures the
    // actions move up.
    chips->setVisible(!figures.isEmpty());
    column->addWidget(chips);
    auto *row = new QWidget(box);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace8);
    // Added before the buttons, the stretch pushes them to the right end.
    line->addStretch(1);
    column->addWidget(row);

    // One button serves both directions and emits the same fileClicked, so the receiver must look
    // at archivedAt to know whether to file or unfile.
    const bool filed = m_sale.archivedAt.has_value();
    auto *file = new Button(filed ? tr2(QStringLiteral("Desarchivar"), QStringLiteral("Unfile"))
                                  : tr2(QStringLiteral("Archivar"), QStringLiteral("File away")),
                            Button::Kind::Text, row);
    file->setObjectName(QStringLiteral("saleFile"));
    file->setIconName(filed ? QStringLiteral("unarchive") : QStringLiteral("archive"));
    file->setCompact(true);
    connect(file, &QPushButton::clicked, this, &SaleCard::fileClicked);
    line->addWidget(file);
    // A cancelled sale gets an icon and a label in place of the button, so cancelClicked cannot
    // come from it; filing stays possible either way.
    if (!m_sale.isCancelled()) {
        auto *cancel = new Button(tr2(QStringLiteral("Anular venta"), QStringLiteral("Cancel sale")),
                                  Button::Kind::Tonal, row);
        cancel->setObjectName(QStringLiteral("saleCancel"));
        cancel->setIconName(QStringLiteral("undo"));
        cancel->setDestructive(true);
        cancel->setCompact(true);
        connect(cancel, &QPushButton::clicked, this, &SaleCard::cancelClicked);
        line->addWidget(cancel);
    } else {
        line->addWidget(new IconView(QStringLiteral("cancel"), Metrics::kIconSmall, ColorRole::Danger, row));
        auto *done = new TextLabel(tr2(QStringLiteral("Anulada"), QStringLiteral("Cancelled")), TextStyle::Label,
                                   ColorRole::Danger, row);
        done->setObjectName(QStringLiteral("saleCancelled"));
        line->addWidget(done);
    }
    return box;
}
