/*
 * Keeps a row of checkable buttons over a track and thumb that it paints itself. The chosen index
 * and the thumb position are separate: the index changes at once, while the position, counted in
 * segments and fractional during a slide, follows by animation. A tap goes through choose(), which
 * animates and emits; setCurrentIndex() jumps there silently.
 */
#include "ui/kit/segmented_control.h"

#include "ui/kit/button.h"
#include "ui/motion.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kInset = 4;
}

SegmentedControl::SegmentedControl(const QStringList &labels, QWidget *parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this)) {
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kInset, kInset, kInset, kInset);
    m_row->setSpacing(0);
    setFixedHeight(46);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_thumbPos = v.toDouble();
        update();
    });
    Theme::repaintOnChange(this);
    // Unnamed segments follow the control's name, which is usually set after construction.
    connect(this, &QObject::objectNameChanged, this, [this](const QString &name) {
        // Starts after the explicitly named segments: with one name given and three segments, only
        // those at 1 and 2 are renamed.
        for (int i = int(m_names.size()); i < m_segments.size(); ++i)
            m_segments[i]->setObjectName(name + QStringLiteral("_%1").arg(i));
    });
    setLabels(labels);
}

void SegmentedControl::setLabels(const QStringList &labels) {
    // With the same number of labels only the captions change, so the buttons, the chosen segment
    // and a slide under way survive.
    if (labels.size() == m_segments.size()) {
        for (int i = 0; i < labels.size(); ++i)
            m_segments[i]->setCaption(labels[i]);
        return;
    }
    // The old buttons are destroyed at once, so a pointer obtained from segment() doesn't outlive
    // a change in the number of labels.
    qDeleteAll(m_segments);
    m_segments.clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new Button(labels[i], Button::Kind::Text, this);
        button->setProperty("kind", QStringLiteral("segment"));
        button->setCheckable(true);
        button->setChecked(i == m_current);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setObjectName(i < m_names.size() ? m_names[i] : objectName() + QStringLiteral("_%1").arg(i));
        connect(button, &QPushButton::clicked, this, [this, i] { choose(i); });
        m_row->addWidget(button, 1);
        m_segments.append(button);
    }
    // Keeps the choice where it can: with 3 chosen and two labels left it becomes 1, and with no
    // labels 0. No signal tells of this.
    setCurrentIndex(qBound(0, m_current, qMax(0, int(labels.size()) - 1)));
}

void SegmentedControl::setSegmentNames(const QStringList &names) {
    m_names = names;
    for (int i = 0; i < m_segments.size() && i < names.size(); ++i)
        m_segments[i]->setObjectName(names[i]);
}

void SegmentedControl::setTrackHeight(int height) { setFixedHeight(height); }

void SegmentedControl::setCurrentIndex(int index) {
    m_current = index;
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == index);
    // A slide still running would overwrite the position set next.
    m_animation->stop();
    m_thumbPos = index;
    update();
}

void SegmentedControl::choose(int index) {
    if (index == m_current) {
        // The click has already toggled the checkable button off, so the current segment is
        // checked again.
        m_segments[index]->setChecked(true);
        return;
    }
    // Starts from where the thumb is now, not from the old index: a tap on 0 while it passes 1.4
    // on its way to 2 turns it back from 1.4.
    const double from = m_thumbPos;
    m_current = index;
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == index);
    // With no duration there is nothing to animate, and the thumb jumps.
    if (const int duration = Motion::ms(260); duration > 0) {
        m_animation->stop();
        m_animation->setDuration(duration);
        m_animation->setStartValue(from);
        m_animation->setEndValue(double(index));
        m_animation->start();
    } else {
        m_thumbPos = index;
        update();
    }
    emit currentChanged(index);
}

QRectF SegmentedControl::thumbRect() const {
    if (m_segments.isEmpty())
        return {};
    // Segments share the width inside the inset: at 308 wide with three segments each gets 100,
    // and a position of 1.5 puts the thumb at x = 154.
    const qreal width = (this->width() - 2.0 * kInset) / m_segments.size();
    return QRectF(kInset + m_thumbPos * width, kInset, width, height() - 2.0 * kInset);
}

void SegmentedControl::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(ColorRole::FieldFill));
    // The radius is 16 unless the track is lower than 32, where half the height applies. The
    // thumb's corners are 3 tighter to sit within the track's.
    const qreal radius = qMin(16.0, height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    const QRectF thumb = thumbRect();
    p.setBrush(themeColor(ColorRole::Shadow));
    p.drawRoundedRect(thumb.translated(0, 1), radius - 3, radius - 3);
    p.setBrush(themeColor(ColorRole::Surface));
    p.drawRoundedRect(thumb, radius - 3, radius - 3);
}
