#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "ui/theme.h"

class QPainter;

// Material icons drawn from the icon font by ligature name ("receipt_long").
class Icon {
public:
    // Paints the icon centred in rect, as large as the rect's smaller side.
    static void paint(QPainter *painter, const QRectF &rect, const QString &name, const QColor &color);
    static QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &name, const QColor &color, int size = 24);
    // False for a name the font has no ligature for (it would draw as letters).
    static bool exists(const QString &name);
};

// A single icon in a colour role; follows palette switches.
class IconView : public QWidget {
    Q_OBJECT
public:
    explicit IconView(const QString &name, int size = 24, ColorRole role = ColorRole::Muted, QWidget *parent = nullptr);
    void setName(const QString &name);
    void setRole(ColorRole role);
    QString name() const { return m_name; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    int m_size;
    ColorRole m_role;
};
