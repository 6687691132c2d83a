#pragma once

#include <QImage>
#include <QWidget>

// A picture filling its whole box, cropped and centred, with rounded corners:
// a receipt as an entry shows it. Until it has a picture it draws nothing.
class PhotoFill : public QWidget {
    Q_OBJECT
public:
    explicit PhotoFill(qreal radius, QWidget *parent = nullptr);

    void setImage(QImage image);
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_image;
    qreal m_radius;
};
