/*
 * Builds the card of one customer order, all of it in the constructor and from the order it is
 * given. The setup methods each append a block to the card's body, so the order of their calls is
 * the order on screen. The last block depends on the state: a pending order gets its two answers,
 * any other gets its sale note, delivery switch, filing and reopening. The card changes no order
 * itself: clicks leave as signals, and apart from the switch's slide nothing here alters a card
 * once built, so a new state is shown by building a new one. m_busy decides whether the actions
 * are enabled, disabled or replaced by a spinner.
 */
#include "screens/market/order_card.h"

#include "core/local_zone.h"
#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/market/delivery_row.h"
#include "ui/elided_text.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/image_cache.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/spinner.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/motion.h"
#include "ui/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kOrderStatusDot = 7;
constexpr int kOrderPaidCellHeight = 32;
constexpr int kOrderSwitchHeight = 38;
constexpr int kOrderSwitchMs = 160;
constexpr int kOrderPreviewTall = 220;  // the receipt's preview in a window at least kOrderTallWindow high
constexpr int kOrderPreviewShort = 120; // and in a shorter one
constexpr int kOrderTallWindow = 500;
constexpr qreal kOrderFadedCard = 0.6; // a turned-down order, or one whose sale was cancelled
constexpr qreal kOrderFadedPhone = 0.75;

// Tests the states in the same order as statusWord(), so colour and word agree. An order that is
// neither confirmed nor cancelled counts as still to review.
ColorRole statusRole(const CustomerOrder &order) {
    if (order.isConfirmed())
        return ColorRole::Income;
    if (order.isCancelled())
        return ColorRole::Danger;
    return ColorRole::Attention;
}

// The strip across the top of the card, on a wash of the status colour.
class OrderStatusStrip : public QWidget {
public:
    OrderStatusStrip(ColorRole role, const QString &word, const QString &when, QWidget *parent)
        : QWidget(parent), m_role(role) {
        setObjectName(QStringLiteral("orderStatus"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // paintEvent() reads the theme's colours each time, so a change of theme needs only a
        // repaint.
        Theme::repaintOnChange(this);
        auto *row = new QHBoxLayout(this);
        // The dot is painted and not a widget, so the layout has to leave room for it: the left
        // margin is the card's padding, the dot's 7 pixels and a gap. The word would be drawn over
        // the dot with a plain margin.
        row->setContentsMargins(Metrics::kCardPadding + kOrderStatusDot + Metrics::kSpace8, Metrics::kSpace8,
                                Metrics::kCardPadding, Metrics::kSpace8);
        row->setSpacing(Metrics::kSpace8);
        auto *status = new TextLabel(word, TextStyle::Label, role, this);
        status->setObjectName(QStringLiteral("orderStatusWord"));
        row->addWidget(status);
        row->addStretch(1);
        auto *time = new TextLabel(when, TextStyle::Caption, role, this);
        time->setObjectName(QStringLiteral("orderCreatedAt"));
        time->setFaded(true);
        row->addWidget(time);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath top;
        // A QRectF on purpose: its right() and bottom() are the true edges, while those of a QRect
        // lie one pixel short and would leave a gap at the side.
        const QRectF r = rect();
        const qreal radius = Metrics::kCardRadius;
        // Only the top corners are the card's.
        top.moveTo(r.left(), r.bottom());
        top.lineTo(r.left(), r.top() + radius);
        // The curve bends towards the corner point itself, from one radius below it to one radius
        // beside it. The bottom corners stay square, to meet the rest of the card.
        top.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
        top.lineTo(r.right() - radius, r.top());
        top.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
        top.lineTo(r.right(), r.bottom());
        top.closeSubpath();
        p.fillPath(top, washed(m_role, Wash::Soft));
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(m_role));
        // Placed at the card's padding, where the layout's margin left room, and centred in
        // height: a strip 31 high puts the 7-pixel dot at (31 - 7) / 2 = 12.
        p.drawEllipse(QRectF(Metrics::kCardPadding, (height() - kOrderStatusDot) / 2.0, kOrderStatusDot, kOrderStatusDot));
    }

private:
    ColorRole m_role;
};

// The customer's receipt, fitted whole in a box as wide as the card; a file
// icon when it cannot be shown. A click opens it.
class OrderReceiptPreview : public QWidget {
public:
    // Starts loading at once and shows a plain box until the answer comes. The QPointer covers an
    // image that arrives after the preview was destroyed, as when its card is replaced.
    OrderReceiptPreview(const QString &path, std::function<void()> open, QWidget *parent)
        : QWidget(parent), m_open(std::move(open)) {
        setObjectName(QStringLiteral("orderReceiptPreview"));
        setCursor(Qt::PointingHandCursor);
        Theme::repaintOnChange(this);
        QPointer<OrderReceiptPreview> self(this);
        ImageCache &cache = ImageCache::shared();
        cache.load(cache.imageUrlAt(path), this, [self](const QImage &image) {
            if (!self)
                return;
            self->m_image = image;
            // A null image alone cannot tell "still loading" from "could not be loaded"; this flag
            // does, and the file icon is painted only for the second.
            self->m_done = true;
            // The height for a given width depends on the image, so the layout must ask again. A
            // repaint alone would squeeze the picture into the old box.
            self->updateGeometry();
            self->update();
        });
    }
    bool failed() const { return m_done && m_image.isNull(); }
    QSize sizeHint() const override { return {200, boxHeight()}; }
    bool hasHeightForWidth() const override { return true; }
    // Keeps the picture's proportions up to the box's height. At 300 wide, a 600 × 200 image needs
    // 300 × 200 / 600 = 100, while a 600 × 1200 one would need 600 and is held at 220, or 120 in a
    // short window. Before the image is there, the whole box is kept.
    int heightForWidth(int width) const override {
        if (m_image.isNull())
            return boxHeight();
        return qMin(boxHeight(), qRound(double(width) * m_image.height() / qMax(1, m_image.width())));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        if (m_image.isNull()) {
            p.fillRect(rect(), themeColor(ColorRole::FieldFill));
            if (m_done)
                Icon::paint(&p, QRectF(QRectF(rect()).center() - QPointF(18, 18), QSizeF(36, 36)),
                            QStringLiteral("insert_drive_file"), themeColor(ColorRole::Muted));
            return;
        }
        // Fits the whole image without cropping and centres what is left over. In a box of 300 ×
        // 220, an image of 600 × 1200 becomes 110 × 220 and starts at x = (300 - 110) / 2 = 95.
        const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        QPainterPath rounded;
        rounded.addRoundedRect(target, Metrics::kRadius8, Metrics::kRadius8);
        // The clip follows the fitted picture and not the widget, so the rounded corners are on
        // the image even when it is narrower than the box.
        p.setClipPath(rounded);
        p.drawImage(target, m_image);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Acts on release and only inside the preview, so a press can be called off by dragging
        // away before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
    }

private:
    int boxHeight() const {
        // Asked afresh on each call, so the box follows the window's present height: 499 gives the
        // short box, 500 the tall one.
        const QWidget *top = window();
        return top && top->height() < kOrderTallWindow ? kOrderPreviewShort : kOrderPreviewTall;
    }
    std::function<void()> m_open;
    QImage m_image;
    bool m_done = false;
};

// Everything under the strip keeps the card's padding at its sides.
QVBoxLayout *orderCardColumn(Card *card) {
    // Each call appends a new column to the card's body. The body has no side padding of its own,
    // so a block added without this would touch the card's edges.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(Metrics::kCardPadding, 0, Metrics::kCardPadding, 0);
    column->setSpacing(Metrics::kSpace8);
    card->body()->addLayout(column);
    return column;
}

} // namespace

// The two halves, To deliver and Delivered: the order's half filled in its
// colour, the other clear and clickable; a change slides the fill across.
class OrderDeliverySwitch : public QWidget {
public:
    OrderDeliverySwitch(bool delivered, QWidget *parent) : QWidget(parent), m_delivered(delivered) {
        setObjectName(QStringLiteral("orderDeliverySwitch"));
        setFixedHeight(kOrderSwitchHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        Theme::repaintOnChange(this);
        // 0 puts the fill over the left half, 1 over the right one, and values between are a slide
        // under way. It is what gets painted, while m_delivered is the order's state and stays put
        // during a slide.
        m_progress = delivered ? 1 : 0;
        m_slide = new QVariantAnimation(this);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_progress = v.toReal();
            update();
        });
    }
    // Called with the half the user asks for. The switch does not change m_delivered or move its
    // fill by itself, so it goes on showing the order's known state until a new one is built.
    std::function<void(bool)> picked;
    bool delivered() const { return m_delivered; }
    qreal progress() const { return m_progress; }
    // Draws the other half first, then slides to the order's.
    void slideIn() {
        // Stopped first, so that a slide still running does not carry on with a new range and
        // duration.
        m_slide->stop();
        m_slide->setDuration(Motion::ms(kOrderSwitchMs));
        m_slide->setStartValue(m_delivered ? 0.0 : 1.0);
        m_slide->setEndValue(m_delivered ? 1.0 : 0.0);
        // When Motion::ms() gives no time for movement, the fill is put at its end directly and no
        // animation is started.
        if (m_slide->duration() <= 0) {
            m_progress = m_delivered ? 1 : 0;
            update();
            return;
        }
        m_slide->start();
    }
    // The half at a point: true for Delivered.
    bool deliveredAt(QPoint at) const { return at.x() >= width() / 2; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on every side, so the one-pixel outline falls on whole pixels and is not
        // cut at the edge.
        const QRectF whole = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = whole.height() / 2;
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        p.setBrush(themeColor(ColorRole::Surface));
        p.drawRoundedRect(whole, radius, radius);
        const qreal half = whole.width() / 2;
        // The fill is half as wide as the switch and travels by that same half. In a switch 201
        // wide the halves are 100 each, so a progress of 0.25 starts the fill at 0.5 + 25 = 25.5.
        const QRectF fill(whole.left() + m_progress * half, whole.top(), half, whole.height());
        // Colour does not blend on the way: it changes as the fill passes the middle, at the same
        // progress at which the two labels below swap their light and muted colours.
        const ColorRole onRole = m_progress >= 0.5 ? ColorRole::Income : ColorRole::Attention;
        QColor shadow = themeColor(onRole);
        shadow.setAlphaF(0.25f);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        // Drawn before the fill and two pixels lower, so only its lower rim shows as a shadow. The
        // labels come last, to lie on top of both.
        p.drawRoundedRect(fill.translated(0, 2), radius, radius);
        p.setBrush(themeColor(onRole));
        p.drawRoundedRect(fill, radius, radius);
        drawHalf(p, QRectF(whole.left(), whole.top(), half, whole.height()), QStringLiteral("inventory_2"),
                 tr2(QStringLiteral("Por entregar"), QStringLiteral("To deliver")), m_progress < 0.5);
        drawHalf(p, QRectF(whole.left() + half, whole.top(), half, whole.height()), QStringLiteral("local_shipping"),
                 tr2(QStringLiteral("Entregado"), QStringLiteral("Delivered")), m_progress >= 0.5);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Only a left release inside an enabled switch counts, so dragging off before letting go
        // calls the click off.
        if (event->button() != Qt::LeftButton || !isEnabled() || !rect().contains(event->position().toPoint()))
            return;
        const bool want = deliveredAt(event->position().toPoint());
        // A click on the half that is already the order's asks for nothing, so no needless request
        // goes out.
        if (want != m_delivered && picked)
            picked(want);
    }
    void keyPressEvent(QKeyEvent *event) override {
        // A key has no position to tell the halves apart, so it asks for the other one. Other keys
        // go to the base class, or keys handled further up would be swallowed here.
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            picked)
            picked(!m_delivered);
        else
            QWidget::keyPressEvent(event);
    }

private:
    void drawHalf(QPainter &p, const QRectF &box, const QString &icon, const QString &text, bool on) {
        const QColor colour = on ? themeColor(ColorRole::OnPrimary) : themeColor(ColorRole::Muted);
        QFont font = themeFont(TextStyle::Label);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const qreal iconSize = Metrics::kIconSmall;
        // Icon, gap and words are measured as one piece and centred together in the half; centring
        // the words alone would leave the pair off to the left.
        const qreal total = iconSize + Metrics::kSpace6 + textWidth;
        const qreal left = box.center().x() - total / 2;
        Icon::paint(&p, QRectF(left, box.center().y() - iconSize / 2, iconSize, iconSize), icon, colour);
        p.setFont(font);
        p.setPen(colour);
        // The box is one pixel wider than the measured text, so that rounding does not clip the
        // last letter.
        p.drawText(QRectF(left + iconSize + Metrics::kSpace6, box.top(), textWidth + 1, box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text);
    }

    bool m_delivered;
    qreal m_progress = 0;
    QVariantAnimation *m_slide;
};

// Keeps the digits 0 to 9 and drops everything else, digits of other scripts included. Fewer than
// ten give an empty string, which means the number cannot be reached: "555-0100" has seven and
// gives nothing, while "+1 (555) 010-0000" gives "15550100000".
QString OrderCard::dialable(const QString &phone) {
    QString digits;
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits.size() >= 10 ? digits : QString();
}

QString OrderCard::statusWord(const CustomerOrder &order) {
    if (order.isConfirmed())
        return tr2(QStringLiteral("Confirmado"), QStringLiteral("Confirmed"));
    if (order.isCancelled())
        return tr2(QStringLiteral("Rechazado"), QStringLiteral("Turned down"));
    return tr2(QStringLiteral("Por revisar"), QStringLiteral("To review"));
}

// Only 1 takes the singular; 0 reads "0 items".
QString OrderCard::itemsText(qsizetype count) {
    if (count == 1)
        return tr2(QStringLiteral("1 producto"), QStringLiteral("1 item"));
    return QString::number(count) + tr2(QStringLiteral(" productos"), QStringLiteral(" items"));
}

OrderCard::OrderCard(const CustomerOrder &order, const QString &currency, Busy busy, QWidget *parent)
    : QWidget(parent), m_order(order), m_currency(currency), m_busy(busy) {
    setObjectName(QStringLiteral("order_%1").arg(order.id));
    // One line whose product is gone is enough to mark the whole order. It is worked out before
    // the blocks are built, because setupAnswer() shows the warning and pendingActions() holds
    // back the confirm button by it.
    for (const CustomerOrderLine &l : order.items)
        m_productGone = m_productGone || !l.productExists;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new Card(this);
    if (order.isPending())
        m_card->setLook(Card::Look::Bordered, ColorRole::Attention);
    // No padding at the top or sides, so the status strip reaches the card's edges; the blocks
    // below bring their own through orderCardColumn().
    m_card->body()->setContentsMargins(0, 0, 0, Metrics::kCardPadding);
    m_card->body()->setSpacing(Metrics::kSpace8);
    outer->addWidget(m_card);
    // The second test is for an order that was accepted but whose sale was cancelled later. The
    // effect sits on the card, so everything in it fades together, and the card owns it.
    if (order.isCancelled() || order.saleCancelled) {
        auto *fade = new QGraphicsOpacityEffect(m_card);
        fade->setOpacity(kOrderFadedCard);
        m_card->setGraphicsEffect(fade);
    }
    setupStatus();
    setupHeader();
    setupLines();
    setupPaidRow();
    setupNote();
    setupReceipt();
    setupDelivery();
    setupAnswer();
    // Beside a taller card the room left goes under the answer block.
    m_card->body()->addStretch(1);
}

void OrderCard::setupStatus() {
    // The moment is brought to local time before its day is taken, since the two can differ: 02:00
    // UTC is still the day before at five hours behind.
    const QString when = DateText::monthDay(LocalZone::toLocal(m_order.createdAt).date()) + QLatin1Char(' ') +
                         DateText::time(m_order.createdAt);
    m_card->body()->addWidget(new OrderStatusStrip(statusRole(m_order), statusWord(m_order), when, m_card));
}

void OrderCard::setupHeader() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    auto *who = new QVBoxLayout;
    who->setSpacing(Metrics::kTextGap);
    auto *name = new ElidedText(m_order.customerName, TextStyle::CardTitle, ColorRole::Text, m_card);
    name->setObjectName(QStringLiteral("orderCustomer"));
    who->addWidget(name);
    // Counts the order's lines and not their quantities: a single line of five pieces reads "1
    // item".
    who->addWidget(new TextLabel(tr2(QStringLiteral("Te compra · "), QStringLiteral("Buying from you · ")) +
                                     itemsText(m_order.items.size()),
                                 TextStyle::Caption, ColorRole::Muted, m_card));
    // An absent number and a blank one are treated alike: there is no chip at all.
    const QString phone = m_order.customerPhone.value_or(QString()).trimmed();
    if (!phone.isEmpty()) {
        auto *chip = new Button(phone, Button::Kind::Link, m_card);
        chip->setObjectName(QStringLiteral("orderPhone"));
        chip->setIconName(QStringLiteral("chat"));
        chip->setRole(ColorRole::Income);
        // The chip shows the number as the customer wrote it; dialable() only decides whether it
        // can be clicked.
        const bool reachable = !dialable(phone).isEmpty();
        chip->setProperty("dialable", reachable);
        if (reachable) {
            connect(chip, &QPushButton::clicked, this, &OrderCard::phoneClicked);
        } else {
            chip->setCursor(Qt::ArrowCursor);
            auto *fade = new QGraphicsOpacityEffect(chip);
            fade->setOpacity(kOrderFadedPhone);
            chip->setGraphicsEffect(fade);
            // A number that cannot be reached stays readable but faded. The chip ignores the mouse
            // and its click is not connected, so phoneClicked is sent only for a number that
            // dialable() accepts.
            chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        who->addWidget(chip, 0, Qt::AlignLeft);
    }
    row->addLayout(who, 1);
    auto *total = new TextLabel(money(m_order.total, m_currency), TextStyle::TitleMedium,
                                m_order.isCancelled() ? ColorRole::Muted : ColorRole::Income, m_card);
    total->setObjectName(QStringLiteral("orderTotal"));
    if (m_order.isCancelled()) {
        // The label's own font is copied and changed, so the strike keeps the size and weight of
        // the text style.
        QFont struck = total->font();
        struck.setStrikeOut(true);
        total->setFont(struck);
    }
    row->addWidget(total, 0, Qt::AlignTop);
    auto *column = orderCardColumn(m_card);
    // Replaces the margins set by orderCardColumn(), to add a little room under the strip while
    // keeping the padding at the sides.
    column->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace4, Metrics::kCardPadding, 0);
    column->addLayout(row);
}

void OrderCard::setupLines() {
    auto *column = orderCardColumn(m_card);
    column->setSpacing(Metrics::kSpace4);
    for (const CustomerOrderLine &l : m_order.items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Metrics::kSpace8);
        // Two pieces of a shirt in red read "2 × Shirt · Red"; without a variant the last part is
        // left out.
        QString text = QString::number(l.quantity) + QStringLiteral(" × ") + l.name;
        if (l.variant)
            text += QStringLiteral(" · ") + *l.variant;
        auto *what = new ElidedText(text, TextStyle::Body, ColorRole::Text, m_card);
        what->setObjectName(QStringLiteral("orderLine"));
        // The name takes all the spare width and is elided when it does not fit, so the amount
        // beside it keeps its full width.
        row->addWidget(what, 1);
        row->addWidget(new TextLabel(money(l.lineTotal, m_currency), TextStyle::Body, ColorRole::Text, m_card));
        column->addLayout(row);
    }
    column->addWidget(new DividerLine(Qt::Horizontal, 0, m_card));
}

// The cells sit side by side as wide as their words, and wrap in a narrow card.
void OrderCard::setupPaidRow() {
    auto *row = new QWidget(m_card);
    row->setObjectName(QStringLiteral("orderPaidRow"));
    auto *flow = new FlowLayout(row, Metrics::kSpace6);
    QList<QWidget *> cells;
    // Notes each widget put in the row, so that the loops at the end can give them all one height.
    auto cell = [&cells](QWidget *w) {
        cells << w;
        return w;
    };
    // Absent and blank are the same here: both give the muted text saying that the customer did
    // not tell, without the icon.
    const QString paid = m_order.paidWith.value_or(QString()).trimmed();
    auto *note = new QWidget(row);
    auto *noteLine = new QHBoxLayout(note);
    noteLine->setContentsMargins(0, 0, Metrics::kSpace4, 0);
    noteLine->setSpacing(Metrics::kSpace4);
    if (!paid.isEmpty())
        noteLine->addWidget(new IconView(QStringLiteral("qr_code_2"), Metrics::kIconSmall, ColorRole::Primary, note));
    auto *noteText = new TextLabel(paid.isEmpty() ? tr2(QStringLiteral("No dijo cómo pagó"),
                                                        QStringLiteral("Did not say how they paid"))
                                                  : tr2(QStringLiteral("Pagó con "), QStringLiteral("Paid with ")) + paid,
                                   TextStyle::Small, paid.isEmpty() ? ColorRole::Muted : ColorRole::Text, note);
    noteText->setObjectName(QStringLiteral("orderPaidWith"));
    noteLine->addWidget(noteText);
    flow->addWidget(cell(note));
    // Either proof is enough to leave the warning out. The voucher is opened by the button below,
    // the receipt by the preview that setupReceipt() adds.
    if (!m_order.voucherUrl && !m_order.receiptUrl) {
        auto *none = new TextLabel(tr2(QStringLiteral("Sin comprobante de pago"), QStringLiteral("No proof of payment")),
                                   TextStyle::Small, ColorRole::Danger, row);
        none->setObjectName(QStringLiteral("orderNoProof"));
        flow->addWidget(cell(none));
    }
    if (m_order.voucherUrl) {
        auto *voucher = new Button(tr2(QStringLiteral("Ver el voucher"), QStringLiteral("See the receipt")),
                                   Button::Kind::Tonal, row);
        voucher->setObjectName(QStringLiteral("orderVoucher"));
        voucher->setIconName(QStringLiteral("photo_camera"));
        voucher->setRole(ColorRole::Income);
        connect(voucher, &QPushButton::clicked, this, &OrderCard::voucherClicked);
        flow->addWidget(cell(voucher));
    }
    const bool unread = m_order.unreadMessages > 0;
    auto *messages = new Button(tr2(QStringLiteral("Mensajes"), QStringLiteral("Messages")), Button::Kind::Tonal, row);
    messages->setObjectName(QStringLiteral("orderMessages"));
    messages->setIconName(unread ? QStringLiteral("mark_chat_unread") : QStringLiteral("chat_bubble_outline"));
    messages->setRole(unread ? ColorRole::Attention : ColorRole::Muted);
    connect(messages, &QPushButton::clicked, this, &OrderCard::messagesClicked);
    // Button and badge share one cell, because the flow layout could otherwise wrap the badge onto
    // the next line, away from its button.
    auto *messagesCell = new QWidget(row);
    auto *messagesLine = new QHBoxLayout(messagesCell);
    messagesLine->setContentsMargins(0, 0, 0, 0);
    messagesLine->setSpacing(Metrics::kSpace4);
    messagesLine->addWidget(messages);
    // Unread messages come before the total: 2 unread of 9 show a red 2, and with none unread the
    // badge is a muted 9. With no messages there is no badge.
    const qint64 count = unread ? m_order.unreadMessages : m_order.messageCount;
    if (count > 0) {
        // Capped at 100 before the cast to int, so that even a count too large for an int passes
        // through unharmed: 250 is handed on as 100.
        auto *badge = new StatusPill(IconButton::badgeText(int(qMin<qint64>(count, 100))),
                                     unread ? ColorRole::Danger : ColorRole::Muted, messagesCell);
        badge->setObjectName(QStringLiteral("orderMessagesBadge"));
        badge->setFilled(true);
        badge->setCompact(true);
        messagesLine->addWidget(badge);
    }
    flow->addWidget(cell(messagesCell));
    // One height for the row, the chips' own, so the notes sit level with them.
    int height = kOrderPaidCellHeight;
    // Two passes, since the tallest cell is known only after all have been measured. The height
    // starts from the row's 32 pixels, so cells asking for 20 and 28 are both made 32, and one
    // asking for 36 raises them all to 36.
    for (QWidget *w : cells)
        height = qMax(height, w->sizeHint().height());
    for (QWidget *w : cells)
        w->setFixedHeight(height);
    orderCardColumn(m_card)->addWidget(row);
}

void OrderCard::setupNote() {
    const QString note = m_order.note.value_or(QString()).trimmed();
    // A note of nothing but spaces counts as none, so it adds no empty block and no extra spacing
    // to the card.
    if (note.isEmpty())
        return;
    auto *text = new TextLabel(note, TextStyle::Small, ColorRole::Muted, m_card);
    text->setObjectName(QStringLiteral("orderNote"));
    text->setWordWrap(true);
    QFont italic = text->font();
    italic.setItalic(true);
    text->setFont(italic);
    orderCardColumn(m_card)->addWidget(text);
}

void OrderCard::setupReceipt() {
    if (!m_order.receiptUrl)
        return;
    auto *column = orderCardColumn(m_card);
    column->setSpacing(Metrics::kSpace4);
    // The preview calls back through a plain function and not a Qt connection, which would end by
    // itself with the card, so the pointer has to be checked by hand.
    QPointer<OrderCard> self(this);
    column->addWidget(new OrderReceiptPreview(*m_order.receiptUrl,
                                              [self] {
                                                  if (self)
                                                      emit self->receiptClicked();
                                              },
                                              m_card));
    auto *link = new Button(tr2(QStringLiteral("Ver comprobante"), QStringLiteral("View receipt")), Button::Kind::Link,
                            m_card);
    link->setObjectName(QStringLiteral("orderViewReceipt"));
    link->setIconName(QStringLiteral("open_in_new"), true);
    // The link and the preview send the same signal, so the receipt can still be opened when its
    // picture could not be shown.
    connect(link, &QPushButton::clicked, this, &OrderCard::receiptClicked);
    column->addWidget(link, 0, Qt::AlignLeft);
}

void OrderCard::setupDelivery() {
    if (!m_order.isForDelivery())
        return;
    auto *column = orderCardColumn(m_card);
    column->setSpacing(0);
    column->addWidget(new DeliveryRow(m_order, m_card));
}

void OrderCard::setupAnswer() {
    auto *column = orderCardColumn(m_card);
    // Shown for answered orders as well as pending ones; only a pending one loses an action by it.
    if (m_productGone) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Metrics::kSpace6);
        row->addWidget(new IconView(QStringLiteral("warning"), Metrics::kIconSmall, ColorRole::Danger, m_card));
        auto *gone = new TextLabel(tr2(QStringLiteral("Este producto ya no existe"),
                                       QStringLiteral("This product no longer exists")),
                                   TextStyle::Small, ColorRole::Danger, m_card);
        gone->setObjectName(QStringLiteral("orderProductGone"));
        row->addWidget(gone, 1);
        column->addLayout(row);
    }
    column->addWidget(m_order.isPending() ? pendingActions() : answeredNote());
}

QWidget *OrderCard::pendingActions() {
    auto *box = new QWidget(m_card);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, Metrics::kSpace4, 0, 0);
    row->setSpacing(Metrics::kSpace8);
    row->addStretch(1);
    // While this order's own request runs, the spinner takes the place of both buttons, so a
    // second answer cannot be sent from the card.
    if (m_busy == Busy::This) {
        auto *spin = new Spinner(20, ColorRole::Primary, box);
        spin->setObjectName(QStringLiteral("orderBusy"));
        row->addWidget(spin);
        return box;
    }
    auto *down = new Button(tr2(QStringLiteral("Rechazar"), QStringLiteral("Turn down")), Button::Kind::Text, box);
    down->setObjectName(QStringLiteral("orderTurnDown"));
    down->setDestructive(true);
    // Any busy value other than None and This leaves the buttons in view but disabled, so the card
    // keeps its shape while it waits.
    down->setEnabled(m_busy == Busy::None);
    connect(down, &QPushButton::clicked, this, &OrderCard::turnDownClicked);
    row->addWidget(down);
    auto *confirm = new Button(tr2(QStringLiteral("Confirmar"), QStringLiteral("Confirm")), Button::Kind::Primary, box);
    confirm->setObjectName(QStringLiteral("orderConfirm"));
    confirm->setIconName(QStringLiteral("check"));
    confirm->setRole(ColorRole::Income);
    confirm->setCompact(true);
    // A missing product blocks only the confirmation; the order can still be turned down.
    confirm->setEnabled(m_busy == Busy::None && !m_productGone);
    connect(confirm, &QPushButton::clicked, this, &OrderCard::confirmClicked);
    row->addWidget(confirm);
    return box;
}

QWidget *OrderCard::answeredNote() {
    auto *box = new QWidget(m_card);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace8);
    // An order that led to no sale, such as one turned down, has no sale id and gets no line about
    // it.
    if (m_order.saleId) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Metrics::kSpace6);
        const ColorRole role = m_order.saleCancelled ? ColorRole::Danger : ColorRole::Income;
        row->addWidget(new IconView(m_order.saleCancelled ? QStringLiteral("undo") : QStringLiteral("check_circle"),
                                    Metrics::kIconSmall, role, box));
        auto *sale = new TextLabel(m_order.saleCancelled
                                       ? tr2(QStringLiteral("La venta fue anulada"), QStringLiteral("That sale was cancelled"))
                                       : tr2(QStringLiteral("Se registró como venta"), QStringLiteral("Recorded as a sale")),
                                   TextStyle::Small, role, box);
        sale->setObjectName(QStringLiteral("orderSaleNote"));
        row->addWidget(sale, 1);
        column->addLayout(row);
    }
    // Delivery matters only for a confirmed order whose sale still stands. This is the one place
    // that makes m_switch, so other cards have none and animateDeliverySwitch() must test for it.
    if (m_order.isConfirmed() && !m_order.saleCancelled) {
        m_switch = new OrderDeliverySwitch(m_order.deliveredAt.has_value(), box);
        m_switch->setEnabled(m_busy == Busy::None);
        QPointer<OrderCard> self(this);
        // Passes the wish on as a signal and leaves the switch as it is, so a request that fails
        // has nothing to undo here.
        m_switch->picked = [self](bool delivered) {
            if (self)
                emit self->deliveryPicked(delivered);
        };
        column->addWidget(m_switch);
        if (m_order.deliveredAt) {
            auto *when = new TextLabel(tr2(QStringLiteral("Entregado "), QStringLiteral("Delivered ")) +
                                           DateText::dateTime(*m_order.deliveredAt),
                                       TextStyle::Caption, ColorRole::Muted, box);
            when->setObjectName(QStringLiteral("orderDeliveredAt"));
            column->addWidget(when);
        }
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace4);
    row->addStretch(1);
    // Replaces only the filing and reopening buttons; the switch above stays in view, disabled by
    // the same busy value.
    if (m_busy == Busy::This) {
        auto *spin = new Spinner(20, ColorRole::Primary, box);
        spin->setObjectName(QStringLiteral("orderBusy"));
        row->addWidget(spin);
    } else {
        // The presence of a filing time is the whole state: one button serves both ways, and its
        // word and icon tell which way the click will go.
        const bool filed = m_order.archivedAt.has_value();
        auto *file = new Button(filed ? tr2(QStringLiteral("Desarchivar"), QStringLiteral("Unfile"))
                                      : tr2(QStringLiteral("Archivar"), QStringLiteral("File away")),
                                Button::Kind::Text, box);
        file->setObjectName(QStringLiteral("orderFile"));
        file->setIconName(filed ? QStringLiteral("unarchive") : QStringLiteral("archive"));
        file->setRole(ColorRole::Muted);
        file->setEnabled(m_busy == Busy::None);
        connect(file, &QPushButton::clicked, this, &OrderCard::fileClicked);
        row->addWidget(file);
        // Offered for turned-down orders as well as confirmed ones, since both end up in this
        // block.
        auto *reopen = new Button(tr2(QStringLiteral("Reabrir"), QStringLiteral("Reopen")), Button::Kind::Text, box);
        reopen->setObjectName(QStringLiteral("orderReopen"));
        reopen->setIconName(QStringLiteral("history"));
        reopen->setRole(ColorRole::Muted);
        reopen->setEnabled(m_busy == Busy::None);
        connect(reopen, &QPushButton::clicked, this, &OrderCard::reopenClicked);
        row->addWidget(reopen);
    }
    column->addLayout(row);
    return box;
}

// Meant for a card just built with the new delivery state. The slide starts from the opposite
// half, where the card before it had its fill, so the change looks continuous: for an order now
// delivered it runs from 0 to 1. On a card without a switch it does nothing.
void OrderCard::animateDeliverySwitch() {
    if (m_switch)
        m_switch->slideIn();
}
