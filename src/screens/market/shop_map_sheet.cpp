/*
 * Shows a shop's name, area and map picture in a sheet, with two buttons that hand the place to a
 * web maps service. The picture needs both coordinates, but the links are there without them,
 * since destination() falls back to the name and area. A click on the picture and the first button
 * both end in openMap(). Each link goes through open(), which tells the user in a snack bar when
 * it fails.
 */
#include "screens/market/shop_map_sheet.h"

#include "api/config.h"
#include "l10n/locale_controller.h"
#include "models/decimal_text.h"
#include "platform/url_opener.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/remote_image.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kShopMapRatioW = 16;
constexpr int kShopMapRatioH = 9;
constexpr int kShopMapRequestWidth = 640; // the picture fills a sheet at most 640 wide

// The light box the map picture fills: a spinner while it loads, a map icon
// when it cannot be loaded. A click opens the map link. Its height is 9/16 of
// the width it is given; it lays its pieces out itself, as a layout of its own
// would speak for it to the sheet and leave its height-for-width unheard.
class ShopMapFrame : public QWidget {
public:
    ShopMapFrame(const QString &path, std::function<void()> clicked, QWidget *parent)
        : QWidget(parent), m_clicked(std::move(clicked)) {
        setObjectName(QStringLiteral("shopMapPicture"));
        setCursor(Qt::PointingHandCursor);
        // Not fixed: a box layout caps a fixed item at its size hint's height, whatever its width asks.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        m_spinner = new Spinner(Metrics::kIconMedium, ColorRole::Muted, this);
        m_failed = new IconView(QStringLiteral("map"), Metrics::kSpace40, ColorRole::Hint, this);
        m_failed->hide();
        // Made after the spinner and the icon, so it is stacked above them.
        m_image = new RemoteImage(path, RemoteImageBox{std::nullopt, std::nullopt, kShopMapRequestWidth}, nullptr, this);
        m_image->setCornerRadius(Metrics::kRadius18);
        // The picture covers the whole frame, so it has to let the mouse through for the frame's
        // mouseReleaseEvent() to see the click.
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        // In a state that is neither Loading nor Failed both marks are hidden, which leaves the
        // picture alone in the box.
        connect(m_image, &RemoteImage::stateChanged, this, [this](RemoteImage::State state) {
            m_spinner->setVisible(state == RemoteImage::State::Loading);
            m_failed->setVisible(state == RemoteImage::State::Failed);
        });
        // paintEvent() looks the fill colour up each time, so a repaint is all a theme change
        // needs here.
        Theme::repaintOnChange(this);
    }
    RemoteImage *image() const { return m_image; }
    bool hasHeightForWidth() const override { return true; }
    // Multiplies before dividing, because 9 / 16 in integers is 0. A width of 480 gives 4320 / 16
    // = 270, which is also the height in sizeHint().
    int heightForWidth(int width) const override { return width * kShopMapRatioH / kShopMapRatioW; }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }
    // A zero minimum lets the layout make the frame narrower than its 480 hint.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // Stands in for a layout: the picture takes the whole frame, while the spinner and the icon
    // keep their hinted sizes and share its centre. Any child added later must be placed here too.
    void resizeEvent(QResizeEvent *) override {
        m_image->setGeometry(rect());
        for (QWidget *mark : {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_failed)}) {
            QRect box(QPoint(0, 0), mark->sizeHint());
            box.moveCenter(rect().center());
            mark->setGeometry(box);
        }
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The same radius as the picture's corners, so the box and the picture share one outline.
        path.addRoundedRect(QRectF(rect()), Metrics::kRadius18, Metrics::kRadius18);
        p.fillPath(path, themeColor(ColorRole::FieldFill));
    }
    // Counts as a click only when the left button comes up inside the frame, so dragging off
    // before letting go cancels it. An empty callback is skipped, as calling it would throw.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_clicked)
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
    RemoteImage *m_image;
    Spinner *m_spinner;
    IconView *m_failed;
};

} // namespace

ShopMapSheet::ShopMapSheet(const QString &name, const std::optional<QString> &area, std::optional<double> lat,
                           std::optional<double> lng, QWidget *parent)
    : QWidget(parent), m_name(name), m_area(area), m_lat(lat), m_lng(lng) {
    setObjectName(QStringLiteral("shopMapSheet"));
    // Made before the setup calls, which cast layout() back to QVBoxLayout unchecked and append to
    // it. Their order is therefore the order on screen, from top to bottom.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace20, Metrics::kSpace8, Metrics::kSpace20, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace12);
    setupHeading();
    setupPicture();
    setupLinks();
}

// When no navigator is found for the widget, no sheet is built and the call does nothing.
// Otherwise the sheet is created without a parent and handed to the navigator.
void ShopMapSheet::show(QWidget *from, const QString &name, const std::optional<QString> &area,
                        std::optional<double> lat, std::optional<double> lng) {
    if (Navigator *navigator = Navigator::of(from))
        navigator->showSheet(new ShopMapSheet(name, area, lat, lng), from);
}

void ShopMapSheet::setupHeading() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *title = new TextLabel(m_name, TextStyle::TitleMedium, ColorRole::Text, this);
    title->setObjectName(QStringLiteral("shopMapName"));
    title->setWordWrap(true);
    column->addWidget(title);
    // A missing area and one made of spaces both end up empty here, and the heading is then the
    // name alone.
    const QString area = m_area.value_or(QString()).trimmed();
    if (!area.isEmpty()) {
        auto *place = new TextLabel(area, TextStyle::Small, ColorRole::Muted, this);
        place->setObjectName(QStringLiteral("shopMapArea"));
        place->setWordWrap(true);
        column->addWidget(place);
    }
}

void ShopMapSheet::setupPicture() {
    // Tests whether the coordinates are present, not their values: a latitude of 0 still gets its
    // picture.
    if (!m_lat || !m_lng)
        return;
    auto *frame = new ShopMapFrame(
        picturePath(*m_lat, *m_lng), [this] { openMap(); }, this);
    static_cast<QVBoxLayout *>(layout())->addWidget(frame);
}

void ShopMapSheet::setupLinks() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    auto *see = new Button(tr2(QStringLiteral("Ver en Maps"), QStringLiteral("See in Maps")), Button::Kind::Outline,
                           this);
    see->setObjectName(QStringLiteral("shopMapSee"));
    see->setIconName(QStringLiteral("map"));
    auto *directions = new Button(tr2(QStringLiteral("Cómo llegar"), QStringLiteral("Directions")),
                                  Button::Kind::Primary, this);
    directions->setObjectName(QStringLiteral("shopMapDirections"));
    directions->setIconName(QStringLiteral("directions"));
    // Equal stretch factors share the spare width evenly between the two buttons.
    row->addWidget(see, 1);
    row->addWidget(directions, 1);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    connect(see, &QPushButton::clicked, this, &ShopMapSheet::openMap);
    connect(directions, &QPushButton::clicked, this, &ShopMapSheet::openDirections);
}

// The result is ready to be put into a query string. Name and area are percent-encoded, since a
// raw & in a shop name would end the parameter early: "Pan & Miel" in "Centro" becomes
// "Pan%20%26%20Miel%2C%20Centro". With no area the text ends in the encoded comma and space. One
// coordinate without the other is ignored.
QString ShopMapSheet::destination(const QString &name, const std::optional<QString> &area, std::optional<double> lat,
                                  std::optional<double> lng) {
    if (lat && lng)
        return shortestDecimalText(*lat) + QLatin1Char(',') + shortestDecimalText(*lng);
    return QString::fromLatin1(QUrl::toPercentEncoding(name + QStringLiteral(", ") + area.value_or(QString())));
}

// destination() has already encoded its part, so it must not be encoded again here. StrictMode
// makes malformed text give an invalid QUrl instead of a repaired one.
QUrl ShopMapSheet::mapUrl(const QString &name, const std::optional<QString> &area, std::optional<double> lat,
                          std::optional<double> lng) {
    return QUrl(config::mapsOrigin() + QStringLiteral("/maps/search/?api=1&query=") + destination(name, area, lat, lng),
                QUrl::StrictMode);
}

// Built like mapUrl(), but the place goes in as the destination parameter and no starting point is
// given.
QUrl ShopMapSheet::directionsUrl(const QString &name, const std::optional<QString> &area, std::optional<double> lat,
                                 std::optional<double> lng) {
    return QUrl(config::mapsOrigin() + QStringLiteral("/maps/dir/?api=1&destination=") + destination(name, area, lat, lng),
                QUrl::StrictMode);
}

// Holds no host; ShopMapFrame passes the path to RemoteImage as it is.
QString ShopMapSheet::picturePath(double lat, double lng) {
    return QStringLiteral("/api/places/map?lat=%1&lng=%2").arg(shortestDecimalText(lat), shortestDecimalText(lng));
}

void ShopMapSheet::openMap() { open(mapUrl(m_name, m_area, m_lat, m_lng)); }

void ShopMapSheet::openDirections() { open(directionsUrl(m_name, m_area, m_lat, m_lng)); }

// The sheet stays open either way.
void ShopMapSheet::open(const QUrl &url) {
    if (!UrlOpener::open(url))
        SnackBar::show(this, tr2(QStringLiteral("No se pudo abrir el mapa."), QStringLiteral("Could not open the map.")));
}
