/*
 * Draws a paged A4 document into memory and offers the pieces of a bill's table. draw() prepares
 * the writer and the painter, then lets paint() fill the pages. m_y is the shared cursor down the
 * page: text() and rule() draw at it without moving it, the bill methods advance it, and ensure()
 * starts a new page when too little room is left.
 */
#include "core/pdf_painter.h"

#include "core/drawing.h"
#include "core/voice.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPdfWriter>

namespace standin::pdf {

void setFont(QPainter &p, double size, bool bold, const QColor &color) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(color);
}

Painter::Painter(Page page) : m_setup(std::move(page)) {}

Painter::~Painter() = default;

QByteArray Painter::draw() {
    // Held for the whole drawing, until the bytes are returned.
    const auto lock = drawingLock();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before the buffer it writes to is read.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one unit is one point, so the margins, positions and row heights
        // share a scale.
        writer.setResolution(72);
        const double m = m_setup.margin;
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(m, m, m, m),
                                         QPageLayout::Point));
        writer.setTitle(m_setup.title);
        writer.setCreator(QStringLiteral("Tarvik"));
        // Points at a local, so it is valid only while painting; ensure() needs it to add pages.
        m_writer = &writer;
        m_p.begin(&writer);
        // Read after the layout is set, so the size is the area inside the margins.
        m_width = writer.width();
        m_height = writer.height();
        m_y = 0;
        m_page = 1;
        paint();
        // Closes the last page; the earlier ones get their footer in ensure().
        footer();
        m_p.end();
        m_writer = nullptr;
    }
    return buffer.data();
}

// Text too wide for w is cut with an ellipsis, measured in the current font, so set the font
// first. Leaving m_y alone lets several columns share a row.
void Painter::text(double x, double w, double h, const QString &s, Qt::Alignment align) {
    const QString fitted = m_p.fontMetrics().elidedText(s, Qt::ElideRight, int(w));
    m_p.drawText(QRectF(x, m_y, w, h), int(align | Qt::AlignVCenter), fitted);
}

namespace {
// Titles and lines share these widths to stay aligned; the description takes the rest, 240 of a
// width of 500.
constexpr double kBillQuantity = 50, kBillPrice = 100, kBillAmount = 110;
} // namespace

// This replaces the pen, so text drawn next needs its colour set again.
void Painter::rule(double width) {
    m_p.setPen(QPen(kRule, width));
    m_p.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
}

void Painter::billTitles(const Voice &tr) {
    const double nameW = m_width - kBillQuantity - kBillPrice - kBillAmount;
    font(9, true, kMuted);
    text(0, kBillQuantity, 18, tr("Cant.", "Qty"));
    text(kBillQuantity, nameW, 18, tr("Descripción", "Description"));
    text(kBillQuantity + nameW, kBillPrice, 18, tr("P. unit.", "Unit price"), Qt::AlignRight);
    text(kBillQuantity + nameW + kBillPrice, kBillAmount, 18, tr("Importe", "Amount"), Qt::AlignRight);
    m_y += 20;
    rule();
    m_y += 4;
}

void Painter::billLine(const BillLine &line) {
    const double nameW = m_width - kBillQuantity - kBillPrice - kBillAmount;
    // Comes before font(), since a page break runs footer() and continued(), which may set another
    // font.
    ensure(20);
    font(10);
    text(0, kBillQuantity, 18, QString::number(line.quantity));
    text(kBillQuantity, nameW, 18, line.name);
    text(kBillQuantity + nameW, kBillPrice, 18, line.unitPrice, Qt::AlignRight);
    text(kBillQuantity + nameW + kBillPrice, kBillAmount, 18, line.amount, Qt::AlignRight);
    m_y += 20;
}

void Painter::billFigure(const QString &label, const QString &amount, bool strong) {
    ensure(20);
    font(strong ? 12 : 10, strong);
    // On a width of 500 the label ends at 375 and the amount at 500, both right-aligned.
    text(m_width * 0.4, m_width * 0.35, 18, label, Qt::AlignRight);
    text(m_width * 0.75, m_width * 0.25, 18, amount, Qt::AlignRight);
    m_y += strong ? 22 : 18;
}

// With a height of 700 and a footer room of 30, a row of 20 fits at 650 but breaks at 651.
void Painter::ensure(double needed) {
    if (m_y + needed <= m_height - m_setup.footerRoom)
        return;
    // The footer must be drawn before newPage(), while the old page is current. The page number
    // and cursor are updated before continued(), which starts at the top of the new page.
    footer();
    m_writer->newPage();
    ++m_page;
    m_y = 0;
    continued();
}

} // namespace standin::pdf
