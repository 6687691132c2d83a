// The book settings' shop location: the point the marketplace measures from,
// read from the computer's position or found by searching an address (a
// computer without location services has only the second), and sent with
// the next save.
#include "screens/books/issue_to_track_settings_screen.h"

#include "l10n/locale_controller.h"
#include "screens/books/settings_parts.h"
#include "ui/address_field.h"
#include "ui/focus_order.h"
#include "ui/icon.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/place_lookups.h"
#include "ui/toast.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace settings_detail;

void IssueToTrackSettingsScreen::setupLocation(QVBoxLayout *column) {
    auto *row = new QFrame(this);
    row->setProperty("card", true);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(Metrics::kSpace14, Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8);
    grid->setHorizontalSpacing(Metrics::kSpace10);
    grid->setVerticalSpacing(Metrics::kSpace4);
    auto *icon = new IconView(QStringLiteral("location_searching"), 22, ColorRole::Hint, row);
    m_locationIcon = icon;
    grid->addWidget(icon, 0, 0);
    m_locationText = new TextLabel({}, TextStyle::Body, ColorRole::Muted, row);
    m_locationText->setObjectName(QStringLiteral("locationText"));
    // On a phone the two coordinates share the row with the clear button: they wrap after the comma.
    m_locationText->setWordWrap(true);
    grid->addWidget(m_locationText, 0, 1);
    grid->setColumnStretch(1, 1);
    auto *clear = new IconButton(QStringLiteral("close"), QString(), row);
    clear->setObjectName(QStringLiteral("clearLocationButton"));
    clear->setDiameter(32);
    clear->setRole(ColorRole::Muted);
    connect(clear, &QAbstractButton::clicked, this, [this] { clearLocation(); });
    m_clearLocation = clear;
    grid->addWidget(clear, 0, 2);
    m_locationActions = new QWidget(row);
    auto *actions = new QHBoxLayout(m_locationActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(Metrics::kSpace4);
    m_locationButton = new ActionButton(QStringLiteral("my_location"), ColorRole::Primary, false, m_locationActions);
    m_locationButton->setObjectName(QStringLiteral("locationButton"));
    connect(m_locationButton, &QAbstractButton::clicked, this, [this] { useMyLocation(); });
    // A refused location comes in a snack bar while the button may stand at
    // the foot of the view: the bar rises above it, so the next click lands.
    Toast::keepClearOf(m_locationButton);
    actions->addWidget(m_locationButton);
    m_searchAddressButton = new ActionButton(QStringLiteral("search"), ColorRole::Primary, false, m_locationActions);
    m_searchAddressButton->setObjectName(QStringLiteral("searchAddressButton"));
    connect(m_searchAddressButton, &QAbstractButton::clicked, this, &IssueToTrackSettingsScreen::searchAddress);
    actions->addWidget(m_searchAddressButton);
    placeLocationActions();
    QWidget *box = block(QStringLiteral("shop"), row, column);
    setupAddressSearch(static_cast<QVBoxLayout *>(box->layout()));
}

// Side by side beside the point on a wide page; on a narrow one, where they
// would squeeze it out, one over the other under it.
void IssueToTrackSettingsScreen::placeLocationActions() {
    auto *grid = static_cast<QGridLayout *>(m_locationActions->parentWidget()->layout());
    static_cast<QBoxLayout *>(m_locationActions->layout())
        ->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    grid->removeWidget(m_locationActions);
    if (m_wide)
        grid->addWidget(m_locationActions, 0, 3);
    else
        grid->addWidget(m_locationActions, 1, 1, 1, 3, Qt::AlignLeft);
}

// The address field as an event's place uses it, opened by "Search an
// address": a suggestion picked gives the shop its point.
void IssueToTrackSettingsScreen::setupAddressSearch(QVBoxLayout *block) {
    m_addressField = new AddressField(
        QString(), tr2(QStringLiteral("Calle, número y distrito"), QStringLiteral("Street, number and district")),
        PlaceLookups::shared(), this);
    m_addressField->setObjectName(QStringLiteral("shopAddress"));
    // Its text only finds the point; the point is the setting.
    FocusOrder::markSearch(m_addressField->edit());
    m_addressField->hide();
    connect(m_addressField, &AddressField::placePicked, this, [this](const PlaceDetail &place) {
        if (!place.lat || !place.lng || m_readOnly)
            return;
        m_lat = place.lat;
        m_lng = place.lng;
        renderLocation();
    });
    block->addWidget(m_addressField);
}

void IssueToTrackSettingsScreen::searchAddress() {
    if (m_readOnly)
        return;
    if (m_lat && m_lng)
        m_addressField->setOrigin(GeoPoint{*m_lat, *m_lng});
    m_addressField->show();
    m_addressField->edit()->setFocus(Qt::OtherFocusReason);
    // Low on the page it opens below the window's edge: typing must show.
    bringIntoView(m_addressField);
}

void IssueToTrackSettingsScreen::renderLocation() {
    const bool set = m_lat && m_lng;
    auto *icon = static_cast<IconView *>(m_locationIcon);
    icon->setName(set ? QStringLiteral("location_on") : QStringLiteral("location_searching"));
    icon->setRole(set ? ColorRole::Primary : ColorRole::Hint);
    m_locationText->setText(set ? QStringLiteral("%1, %2").arg(*m_lat, 0, 'f', 6).arg(*m_lng, 0, 'f', 6)
                                : tr2(QStringLiteral("Sin ubicación"), QStringLiteral("Not set")));
    m_locationText->setColorRole(set ? ColorRole::Text : ColorRole::Muted);
    m_clearLocation->setVisible(set && !m_readOnly);
    m_clearLocation->setEnabled(!m_locating);
    m_locationButton->setText(set ? tr2(QStringLiteral("Actualizar"), QStringLiteral("Update"))
                                  : tr2(QStringLiteral("Usar mi ubicación"), QStringLiteral("Use my location")));
    m_locationButton->setIconName(set ? QStringLiteral("refresh") : QStringLiteral("my_location"));
    m_locationButton->setBusy(m_locating);
    m_locationButton->setEnabled(!m_locating);
    m_searchAddressButton->setText(tr2(QStringLiteral("Buscar una dirección"), QStringLiteral("Search an address")));
    m_searchAddressButton->setVisible(!m_readOnly);
    m_searchAddressButton->setEnabled(!m_locating);
}
