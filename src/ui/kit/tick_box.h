#pragma once

#include <QCheckBox>

// A tick box: a rounded square in the palette's colour with a white tick
// when ticked, an outlined one when not, and its text (if any) beside it.
// It stays a QCheckBox for the keyboard (Space toggles) and for assistive
// technology, which reads it as a check box; the whole width takes clicks.
class TickBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TickBox(const QString &text = {}, QWidget *parent = nullptr);
    explicit TickBox(QWidget *parent) : TickBox(QString(), parent) {}

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
};
