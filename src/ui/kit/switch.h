#pragma once

#include <QAbstractButton>

// An on/off switch: a track in the palette's colour when on, grey when off,
// with a white knob. Disabled, it is drawn faded and takes no taps.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};
