#pragma once

#include "platform/camera_feed.h"

#include <QWidget>

class Card;
class QVBoxLayout;
class TextLabel;

// A camera's picture over the whole widget, scaled to cover it, on the
// camera's black. While the camera starts it says so; when there is none, or
// it cannot be started, a card says why and holds what the owner offers
// instead (the owner fills fallback()). The camera is released with the view.
class CameraView : public QWidget {
    Q_OBJECT
public:
    explicit CameraView(QWidget *parent = nullptr);

    CameraFeed *feed() const { return m_feed; }
    QVBoxLayout *fallback() const { return m_fallback; }
    // Opens the camera; the first show does it too.
    void start();
    bool isLive() const { return m_feed->state() == CameraFeed::State::Running; }

signals:
    void liveChanged(bool live);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();

    CameraFeed *m_feed;
    Card *m_card;
    TextLabel *m_message;
    QVBoxLayout *m_fallback;
    bool m_started = false;
};
