#pragma once

#include <QList>
#include <QWidget>

class Button;
class QHBoxLayout;
class QVariantAnimation;

// A rounded grey track with one segment per choice and a white thumb that
// slides under the chosen one (sign-in mode switch, ledger filter tabs).
// Each segment is a button named "<objectName>_<index>" unless named otherwise.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList &labels = {}, QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    void setSegmentNames(const QStringList &names);
    Button *segment(int index) const { return m_segments.value(index); }
    int count() const { return int(m_segments.size()); }
    int currentIndex() const { return m_current; }
    // Moves the thumb without emitting currentChanged.
    void setCurrentIndex(int index);
    void setTrackHeight(int height);

signals:
    // Only for a tap on a segment other than the current one.
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void choose(int index);
    QRectF thumbRect() const;

    QHBoxLayout *m_row;
    QList<Button *> m_segments;
    QStringList m_names;
    int m_current = 0;
    double m_thumbPos = 0;
    QVariantAnimation *m_animation;
};
