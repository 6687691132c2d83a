#include "core/pdf_painter.h"

#include "core/drawing.h"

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
    const auto lock = drawingLock();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        const double m = m_setup.margin;
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(m, m, m, m),
                                         QPageLayout::Point));
        writer.setTitle(m_setup.title);
        writer.setCreator(QStringLiteral("Tarvik"));
        m_writer = &writer;
        m_p.begin(&writer);
        m_width = writer.width();
        m_height = writer.height();
        m_y = 0;
        m_page = 1;
        paint();
        footer();
        m_p.end();
        m_writer = nullptr;
    }
    return buffer.data();
}

void Painter::text(double x, double w, double h, const QString &s, Qt::Alignment align) {
    const QString fitted = m_p.fontMetrics().elidedText(s, Qt::ElideRight, int(w));
    m_p.drawText(QRectF(x, m_y, w, h), int(align | Qt::AlignVCenter), fitted);
}

void Painter::ensure(double needed) {
    if (m_y + needed <= m_height - m_setup.footerRoom)
        return;
    footer();
    m_writer->newPage();
    ++m_page;
    m_y = 0;
    continued();
}

} // namespace standin::pdf
