#pragma once

// The skeleton of every PDF the stand-in draws (the ledger report, a sale's
// document, a quote, the public catalogue): one ink, one type face, an A4
// page at 72 points an inch, the place the pen has reached on it, and the
// moves every document makes. A document derives from Painter, draws its
// parts in paint(), and is drawn with draw(), under the one drawing lock.

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QString>

class QPdfWriter;

namespace standin {
struct Voice;
}

namespace standin::pdf {

inline const QColor kInk(0x1D, 0x23, 0x33);
inline const QColor kMuted(0x6A, 0x71, 0x84);
inline const QColor kRule(0xE7, 0xEA, 0xF3);
inline const QColor kGood(0x12, 0xB7, 0x6A);
inline const QColor kBad(0xF0, 0x44, 0x38);

// Sets the painter's font (DejaVu Sans, which every Debian has) and pen.
void setFont(QPainter &p, double size, bool bold = false, const QColor &color = kInk);

class Painter {
public:
    struct Page {
        QString title;
        double margin = 36;
        double footerRoom = 24; // kept free at the foot of each page for footer()
    };

    explicit Painter(Page page);
    virtual ~Painter();
    Painter(const Painter &) = delete;
    Painter &operator=(const Painter &) = delete;

    // The whole document, drawn under the drawing lock: its PDF's bytes.
    QByteArray draw();

protected:
    virtual void paint() = 0;
    // The foot of each page, drawn as it fills and at the end; none unless given.
    virtual void footer() {}
    // What a new page repeats at its top (a table's header); nothing unless given.
    virtual void continued() {}

    void font(double size, bool bold = false, const QColor &color = kInk) { setFont(m_p, size, bold, color); }
    // One line in the box at the pen's height, cut with an ellipsis to fit.
    void text(double x, double w, double h, const QString &s, Qt::Alignment align = Qt::AlignLeft);
    // A new page unless needed more points fit above the footer's room.
    void ensure(double needed);
    // A hairline across the page at the pen's height.
    void rule(double width = 1);

    // A bill's table (a sale's document, a receipt): quantity, description,
    // unit price and amount, the description taking what the other three
    // leave. The titles end with a rule; each line is 20 points.
    struct BillLine {
        qint64 quantity = 0;
        QString name;
        QString unitPrice;
        QString amount;
    };
    void billTitles(const Voice &tr);
    void billLine(const BillLine &line);
    // One of the totals under a bill's lines, the amount at the right; strong
    // for the last one.
    void billFigure(const QString &label, const QString &amount, bool strong = false);

    QPainter m_p;
    double m_width = 0;
    double m_height = 0;
    double m_y = 0;
    int m_page = 1;

private:
    Page m_setup;
    QPdfWriter *m_writer = nullptr;
};

} // namespace standin::pdf
