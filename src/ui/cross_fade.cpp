/*
 * Lays a snapshot of a widget over it as a child and lowers the snapshot's opacity from 1 to 0,
 * while the real widget changes underneath. before() decides whether to fade and takes the
 * picture; FadingFace then runs by itself and deletes itself when the animation ends or when a
 * paint finds the parent resized.
 */
#include "ui/cross_fade.h"

#include "ui/motion.h"

#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace {

class FadingFace : public QWidget {
public:
    FadingFace(QWidget *over, const QPixmap &face, int durationMs) : QWidget(over), m_face(face) {
        setObjectName(QStringLiteral("crossFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(over->rect());
        auto *fade = new QVariantAnimation(this);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(durationMs);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_opacity = v.toDouble();
            update();
        });
        connect(fade, &QAbstractAnimation::finished, this, &QObject::deleteLater);
        fade->start();
        // A child added to a widget already on screen stays hidden until shown; raise() puts it
        // above its siblings.
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // The picture was taken at the old size; on a new one it would be wrong.
        if (size() != parentWidget()->size()) {
            hide();
            deleteLater();
            return;
        }
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_face);
    }

private:
    QPixmap m_face;
    double m_opacity = 1.0;
};

} // namespace

namespace CrossFade {

void before(QWidget *widget, int durationMs) {
    // A duration that comes back as zero or less skips the fade, and the change simply appears.
    const int duration = Motion::ms(durationMs);
    if (!widget || duration <= 0 || !widget->isVisible())
        return;
    // The face as it shows now, an earlier fade's picture included.
    const QPixmap face = widget->grab();
    // Must follow the grab, which needs the earlier picture still in place. Deleting at once keeps
    // a single overlay per widget, and looking at direct children alone leaves the fades of nested
    // widgets running.
    for (QWidget *earlier : widget->findChildren<QWidget *>(QStringLiteral("crossFade"), Qt::FindDirectChildrenOnly))
        delete earlier;
    new FadingFace(widget, face, duration);
}

} // namespace CrossFade
