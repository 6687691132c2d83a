#pragma once

#include "ui/metrics.h"

#include <QWidget>

class QVBoxLayout;

// The white card of the sign-in screens: a thin grey border, large rounded
// corners and a soft navy shadow drawn in a small margin of its own.
class SoftCard : public QWidget {
    Q_OBJECT
public:
    explicit SoftCard(int radius = Metrics::kRadius24, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }
    // Room between the border and the content.
    void setPadding(int padding);

    // Room around the drawn card that the shadow takes.
    static constexpr int kShadowRoom = 8;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_radius;
    QVBoxLayout *m_body;
};
