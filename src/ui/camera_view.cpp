/*
 * Turns the state of a camera feed into one of three looks: the live picture, a line saying that
 * the camera is starting, or a centred card with a reason and the owner's own widgets. The first
 * show starts the feed. Each change of state passes through render(), which shows or hides the
 * card, and then goes out as liveChanged; a new frame only asks for a repaint.
 */
#include "ui/camera_view.h"

#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/kit/card.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 420;

// Any state other than NoCamera gets the second text, which suits render(): it asks only for
// NoCamera and Failed.
QString unavailableText(CameraFeed::State state) {
    if (state == CameraFeed::State::NoCamera)
        return tr2(QStringLiteral("No se encontró una cámara en esta computadora."),
                   QStringLiteral("No camera was found on this computer."));
    return tr2(
        QStringLiteral("No se pudo iniciar la cámara: puede estar en uso por otro programa o sin permiso de acceso."),
        QStringLiteral("The camera could not be started: another program may be using it, or access to it "
                       "was refused."));
}

} // namespace

CameraView::CameraView(QWidget *parent) : QWidget(parent), m_feed(new CameraFeed(this)) {
    setObjectName(QStringLiteral("cameraView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Metrics::kPageSide, Metrics::kSpace24, Metrics::kPageSide, Metrics::kSpace24);
    outer->addStretch(1);
    m_card = new Card(this);
    m_card->setObjectName(QStringLiteral("cameraUnavailable"));
    m_card->setMaximumWidth(kCardWidth);
    QVBoxLayout *body = m_card->body();
    body->setSpacing(Metrics::kSpace12);
    auto *icon = new IconView(QStringLiteral("no_photography"), 40, ColorRole::Muted, m_card);
    body->addWidget(icon, 0, Qt::AlignHCenter);
    m_message = new TextLabel({}, TextStyle::BodyStrong, ColorRole::Text, m_card);
    m_message->setObjectName(QStringLiteral("cameraMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    body->addWidget(m_message);
    m_fallback = new QVBoxLayout;
    m_fallback->setSpacing(Metrics::kSpace10);
    body->addLayout(m_fallback);
    // As wide as the room allows up to kCardWidth, centred.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // With stretches of 1, 1000 and 1 the card takes nearly the whole row until its maximum width
    // stops it, and the sides share the rest. In a row 1000 wide the card gets 420 and each side
    // 290.
    row->addWidget(m_card, 1000);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    // render() goes first, so listeners find the card already shown or hidden. The signal follows
    // every change of state, not just a change of isLive(), so a slot can get the same value twice
    // in a row.
    connect(m_feed, &CameraFeed::stateChanged, this, [this] {
        render();
        emit liveChanged(isLive());
    });
    connect(m_feed, &CameraFeed::frameChanged, this, qOverload<>(&QWidget::update));
    // Brings the card in line with the feed's first state, for which no signal came.
    render();
}

void CameraView::start() {
    // The flag is not cleared again, so hiding and showing the view, or a failed start, does not
    // start the feed a second time.
    if (m_started)
        return;
    m_started = true;
    m_feed->start();
}

void CameraView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    start();
}

void CameraView::render() {
    const CameraFeed::State state = m_feed->state();
    const bool unavailable = state == CameraFeed::State::NoCamera || state == CameraFeed::State::Failed;
    m_card->setVisible(unavailable);
    if (unavailable)
        m_message->setText(unavailableText(state));
    // The painted background depends on the state too, even when the card stays as it was.
    update();
}

void CameraView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::instance().color(ColorRole::Camera));
    const CameraFeed::State state = m_feed->state();
    // A running feed without a frame falls to the next branch, so the starting text stays until
    // there is a picture to paint. For NoCamera and Failed just the background is drawn, with the
    // card on top.
    if (state == CameraFeed::State::Running && m_feed->hasFrame()) {
        m_feed->paint(&painter, rect());
    } else if (state == CameraFeed::State::Starting || state == CameraFeed::State::Running) {
        QColor text = Theme::instance().color(ColorRole::OnPrimary);
        text.setAlphaF(0.7f);
        painter.setPen(text);
        painter.setFont(Theme::instance().font(TextStyle::Body));
        painter.drawText(rect(), Qt::AlignCenter,
                         tr2(QStringLiteral("Iniciando la cámara…"), QStringLiteral("Starting the camera…")));
    }
}
