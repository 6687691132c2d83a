#pragma once

#include "models/book.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class QPainter;

// The cover colour of a book: its palette's main colour, or for a book with
// no theme colour one of the seven pigments picked by its id.
QColor activityPigmentFor(const QString &themeColor, qint64 id);
QColor activityPigment(const IssueToTrack &book);

// The painted hardback of a book. Its colour comes from the book's theme
// colour; its tilt, outline, page edges and speckles come from the book's id
// through a fixed formula (never a per-process hash), so a book looks the same
// on every screen and at every start.
class BookFacePainter {
public:
    BookFacePainter(const QColor &cover, qint64 seed, bool selected)
        : m_cover(cover), m_seed(seed), m_selected(selected) {}

    // The seeded value of draw k, in [0, 1); it depends only on seed mod 10007.
    static double draw(qint64 seed, int k);

    // Paints the cover on a canvas of the given logical size.
    void paint(QPainter &painter, const QSizeF &size) const;
    // The cover alone on a transparent picture.
    QImage render(const QSize &size, qreal devicePixelRatio = 1.0) const;

private:
    double r(int k) const { return draw(m_seed, k); }

    QColor m_cover;
    qint64 m_seed;
    bool m_selected;
};

class ActivityBook : public QWidget {
    Q_OBJECT
public:
    ActivityBook(const IssueToTrack &book, const QSize &size, bool selected, QWidget *parent = nullptr);

    void setBook(const IssueToTrack &book);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QColor coverColor() const { return activityPigment(m_book); }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    IssueToTrack m_book;
    QSize m_size;
    bool m_selected;
    // The last drawing and what it was drawn from: drawn again only when the
    // colour, the seed, the selection or the size differ.
    QImage m_drawing;
    QColor m_drawnColor;
    qint64 m_drawnSeed = 0;
    bool m_drawnSelected = false;
};
