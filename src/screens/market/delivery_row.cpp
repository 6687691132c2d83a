/*
 * Shows the delivery part of an order: a panel with the address, which opens a map when the order
 * has a map query, and buttons that pass the details to a rider over WhatsApp or copy the address.
 * The constructor keeps its own copy of the order and the trimmed address, builds the panel, then
 * lets the three setup methods fill it from top to bottom. The click handlers work from those kept
 * values. For an order that is not for delivery the row stays empty and takes no height.
 */
#include "screens/market/delivery_row.h"

#include "api/config.h"
#include "l10n/locale_controller.h"
#include "platform/click_to_chat.h"
#include "platform/url_opener.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
} // namespace

// Percent-encoding keeps characters such as "&" and "#" in an address from ending the query early:
// "Av. 5 & 6" becomes "Av.%205%20%26%206". The encoded text is plain ASCII, so the Latin-1
// conversion loses nothing, and strict mode parses the link without trying to repair it.
QUrl DeliveryRow::mapLink(const QString &query) {
    return QUrl(config::mapsOrigin() + QStringLiteral("/maps/search/?api=1&query=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(query)),
                QUrl::StrictMode);
}

// Builds the message one part per line: the customer's name, the address, the map link and the
// phone. Only the name line is always there; each of the others is left out when it has no value,
// independently of the rest.
QString DeliveryRow::riderMessage(const CustomerOrder &order) {
    QStringList lines{tr2(QStringLiteral("Entrega para "), QStringLiteral("Delivery for ")) + order.customerName +
                      QLatin1Char(':')};
    const QString address = order.deliveryAddress.value_or(QString()).trimmed();
    if (!address.isEmpty())
        lines << address;
    if (const std::optional<QString> query = order.mapQuery())
        lines << mapLink(*query).toString(QUrl::FullyEncoded);
    // A phone of spaces only counts as missing; otherwise it is written as stored, untrimmed.
    if (order.customerPhone && !order.customerPhone->trimmed().isEmpty())
        lines << tr2(QStringLiteral("Cliente:"), QStringLiteral("Customer:")) + QLatin1Char(' ') + *order.customerPhone;
    return lines.join(QLatin1Char('\n'));
}

DeliveryRow::DeliveryRow(const CustomerOrder &order, QWidget *parent)
    : QWidget(parent), m_order(order), m_address(order.deliveryAddress.value_or(QString()).trimmed()) {
    setObjectName(QStringLiteral("deliveryRow"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, Metrics::kSpace8, 0, 0);
    if (!order.isForDelivery()) {
        // Hidden and also fixed at zero height, so the row takes no room even if something shows
        // it later. Returning here means there is no panel, and the setup methods must not run
        // without one.
        setVisible(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(0);
        return;
    }
    auto *panel = new Card(Card::Look::Tinted, this);
    panel->setLook(Card::Look::Tinted, ColorRole::Muted);
    panel->setCornerRadius(Metrics::kRadius12);
    panel->body()->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    panel->body()->setSpacing(Metrics::kSpace8);
    outer->addWidget(panel);
    // The panel must already exist, since each setup method looks it up, and the order of these
    // calls is the order of the sections on screen.
    setupHeader();
    setupAddress();
    setupActions();
}

void DeliveryRow::setupHeader() {
    // The panel is found by type instead of being kept in a member. That works because it is the
    // only Card the constructor puts directly under this row.
    auto *panel = findChild<Card *>();
    auto *header = new QHBoxLayout;
    header->setSpacing(Metrics::kSpace6);
    header->addWidget(new IconView(QStringLiteral("local_shipping"), Metrics::kIconSmall, ColorRole::Info, panel));
    header->addWidget(
        new TextLabel(tr2(QStringLiteral("A DOMICILIO"), QStringLiteral("DELIVERY")), TextStyle::Overline, ColorRole::Info,
                      panel));
    header->addStretch(1);
    panel->body()->addLayout(header);
}

void DeliveryRow::setupAddress() {
    // Without an address there is no map row, even if the order has a map query; the rider's
    // message can still carry the link.
    if (m_address.isEmpty())
        return;
    auto *panel = findChild<Card *>();
    auto *row = new Button(QString(), Button::Kind::Row, panel);
    row->setObjectName(QStringLiteral("deliveryOpenMap"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(Metrics::kSpace6, Metrics::kSpace6, Metrics::kSpace6, Metrics::kSpace6);
    line->setSpacing(Metrics::kSpace10);
    auto *pin = new IconTile(QStringLiteral("place"), ColorRole::Info, ColorRole::AccentBlueTint, Metrics::kLeadSmall, row);
    // The row is one button with its own layout inside, so its children let mouse events through
    // and a click on the icon or the words reaches the button.
    pin->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(pin);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *address = new TextLabel(m_address, TextStyle::BodyStrong, ColorRole::Text, row);
    address->setObjectName(QStringLiteral("deliveryAddress"));
    address->setWordWrap(true);
    address->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(address);
    // The query decides three things together: the hint, the chevron and the click. Without it the
    // address is still shown, but the button is disabled.
    const bool mapped = m_order.mapQuery().has_value();
    if (mapped) {
        auto *open = new TextLabel(tr2(QStringLiteral("Abrir en el mapa"), QStringLiteral("Open in map")),
                                   TextStyle::Small, ColorRole::Info, row);
        open->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(open);
    }
    line->addLayout(texts, 1);
    if (mapped) {
        auto *chevron = new IconView(QStringLiteral("chevron_right"), Metrics::kIconMedium, ColorRole::Muted, row);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(chevron);
        connect(row, &QPushButton::clicked, this, &DeliveryRow::openMap);
    } else {
        row->setEnabled(false);
    }
    panel->body()->addWidget(row);
}

void DeliveryRow::setupActions() {
    auto *panel = findChild<Card *>();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Metrics::kSpace8);
    auto *rider = new Button(tr2(QStringLiteral("Enviar al motorizado"), QStringLiteral("Send to the rider")),
                             Button::Kind::Outline, panel);
    rider->setObjectName(QStringLiteral("deliverySendToRider"));
    rider->setIconName(QStringLiteral("chat"));
    rider->setCompact(true);
    // This button stays enabled without an address, because the message always has at least the
    // customer's name line.
    connect(rider, &QPushButton::clicked, this, &DeliveryRow::sendToRider);
    auto *copy = new Button(tr2(QStringLiteral("Copiar"), QStringLiteral("Copy")), Button::Kind::Outline, panel);
    copy->setObjectName(QStringLiteral("deliveryCopy"));
    copy->setIconName(QStringLiteral("content_copy"));
    copy->setCompact(true);
    // Keeps an empty address from overwriting what the clipboard holds.
    copy->setEnabled(!m_address.isEmpty());
    connect(copy, &QPushButton::clicked, this, &DeliveryRow::copyAddress);
    // Two thirds and one third, never narrower than their words.
    rider->setMinimumWidth(rider->sizeHint().width());
    copy->setMinimumWidth(copy->sizeHint().width());
    buttons->addWidget(rider, 2);
    buttons->addWidget(copy, 1);
    panel->body()->addLayout(buttons);

    auto *note = new QHBoxLayout;
    note->setSpacing(Metrics::kSpace6);
    note->addWidget(new IconView(QStringLiteral("info"), Metrics::kIconSmall, ColorRole::Muted, panel), 0, Qt::AlignTop);
    auto *text = new TextLabel(tr2(QStringLiteral("Coordina la moto por Yango o inDrive; el costo lo arreglas ahí."),
                                   QStringLiteral("Book the ride on Yango or inDrive; the fare is settled there.")),
                               TextStyle::Caption, ColorRole::Muted, panel);
    text->setWordWrap(true);
    note->addWidget(text, 1);
    panel->body()->addLayout(note);
}

void DeliveryRow::openMap() {
    if (const std::optional<QString> query = m_order.mapQuery())
        UrlOpener::open(mapLink(*query));
}

// No number: WhatsApp asks which chat to send it to, the rider's.
void DeliveryRow::sendToRider() {
    // Guards against the row being deleted while the opener runs; the notice needs a living
    // widget.
    QPointer<DeliveryRow> self(this);
    const bool opened = UrlOpener::open(ClickToChat::address(QString(), riderMessage(m_order)));
    if (!opened && self)
        SnackBar::show(this, tr2(QStringLiteral("No se pudo abrir WhatsApp."), QStringLiteral("Could not open WhatsApp.")));
}

void DeliveryRow::copyAddress() {
    // Copies the trimmed address, the same text the row shows.
    QGuiApplication::clipboard()->setText(m_address);
    SnackBar::show(this, tr2(QStringLiteral("Dirección copiada"), QStringLiteral("Address copied")));
}
