/*
 * Shows one centred row of icon and text for as long as the API service reports itself offline.
 * The service's signal drives the visibility directly, while language and theme changes refresh
 * the text and the look. sizeHint and paintEvent both measure with textFont, so the two must go on
 * sharing it.
 */
#include "shell/offline_banner.h"

#include "api/api_service.h"
#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 6;
constexpr int kIcon = 15;
constexpr int kGap = 8;
} // namespace

OfflineBanner::OfflineBanner(ApiService &api, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("offlineBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    onLanguageChange(this, [this] {
        m_text = tr2(QStringLiteral("Sin conexión — mostrando datos guardados"),
                     QStringLiteral("No connection — showing saved data"));
        update();
    });
    connect(&api, &ApiService::offlineChanged, this, &QWidget::setVisible);
    // The theme supplies the font, so the size hint can change along with the colours.
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        updateGeometry();
        update();
    });
    // The signal reports later changes only; the state at construction is read here.
    setVisible(api.offline());
}

QFont OfflineBanner::textFont() const {
    QFont font = themeFont(TextStyle::Caption);
    font.setPixelSize(13); // 12.5 logical pixels, rounded
    font.setWeight(QFont::Bold);
    return font;
}

QSize OfflineBanner::sizeHint() const {
    const QFontMetrics fm(textFont());
    // The fixed parts take 32 + 15 + 8 = 55 pixels beside the text. With a font 17 high the bar is
    // 12 + 17 = 29 high; the icon decides only for fonts lower than 15.
    return {kPadX * 2 + kIcon + kGap + fm.horizontalAdvance(m_text), kPadY * 2 + std::max(kIcon, fm.height())};
}

void OfflineBanner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), themeColor(ColorRole::Attention));
    const QFont font = textFont();
    const QFontMetrics fm(font);
    // A bar 200 wide leaves 145 for the text; below 55 the result is held at 0.
    const int room = std::max(0, width() - kPadX * 2 - kIcon - kGap);
    // One line: a narrow window cuts the sentence instead of growing the bar.
    const QString shown = fm.elidedText(m_text, Qt::ElideRight, room);
    const int rowWidth = kIcon + kGap + fm.horizontalAdvance(shown);
    const int x = (width() - rowWidth) / 2;
    const QColor white = themeColor(ColorRole::OnPrimary);
    Icon::paint(&p, QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon), QStringLiteral("cloud_off"), white);
    p.setFont(font);
    p.setPen(white);
    p.drawText(QRect(x + kIcon + kGap, 0, width() - x - kIcon - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}
