// The PDF report of a book's entries: the book, the period, the type, the
// totals and one line per entry, with the attached pictures when asked.

#include "core/api_router.h"
#include "core/audit_record.h"
#include "core/db.h"
#include "core/drawing.h"
#include "core/file_store.h"
#include "core/money_text.h"
#include "core/pdf_painter.h"
#include "core/query_terms.h"
#include "core/voice.h"
#include "ledger/ledger_store.h"

#include <QImageReader>
#include <QRegularExpression>

namespace standin {

using namespace ledger;

namespace {

const QColor kBand(0xF5, 0xF6, 0xFA);

// One printed row, with its values already settled by report(). The income flag alone picks the
// sign and color printed with cents, and an empty picturePath means that no picture follows the
// row.
struct ReportLine {
    QDate day;
    bool income = false;
    qint64 cents = 0;
    QString description;
    QString category;
    QString picturePath;
};

// Filled completely by report() before the painter sees it. The two sums are added up from the
// same lines that the table prints, so the boxes at the top and the rows below agree.
struct ReportData {
    BookFacts book;
    bool english = false;
    QString period;
    QString type;
    QString generated;
    std::vector<ReportLine> lines;
    qint64 income = 0;
    qint64 expense = 0;
};

class ReportPainter : public pdf::Painter {
public:
    explicit ReportPainter(const ReportData &data)
        : Painter({QStringLiteral("Tarvik · %1").arg(data.book.name), 36, 24}), m_data(data) {}

private:
    // The sections share the cursor m_y: each draws from where the one before left it and moves it
    // past its own height, so their order here is their order on paper.
    void paint() override {
        header();
        totals();
        table();
    }

    QString t(const char *es, const char *en) const { return Voice{m_data.english}(es, en); }

    // An amount is never cut short: a long one is set smaller until it fits.
    void amount(double x, double w, double h, const QString &s, Qt::Alignment align = Qt::AlignLeft) {
        // The width is measured with the font now set in the painter, so callers choose the font
        // before the call. Each pass takes off a tenth, as in 12, 10.8, 9.72, and the loop ends
        // once the size is 4 or less.
        const QFont original = m_p.font();
        QFont f = original;
        while (m_p.fontMetrics().horizontalAdvance(s) > w && f.pointSizeF() > 4) {
            f.setPointSizeF(f.pointSizeF() * 0.9);
            m_p.setFont(f);
        }
        m_p.drawText(QRectF(x, m_y, w, h), int(align | Qt::AlignVCenter), s);
        // The smaller size belongs to this one amount; without the reset it would stay in the
        // painter for whatever is drawn next.
        m_p.setFont(original);
    }

    void footer() override {
        font(8, false, pdf::kMuted);
        // Placed from the page's bottom edge and not from m_y, so drawing the footer leaves the
        // cursor of the content alone.
        m_p.drawText(QRectF(0, m_height - 14, m_width, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Tarvik · %1").arg(m_data.book.name));
        m_p.drawText(QRectF(0, m_height - 14, m_width, 14), Qt::AlignRight | Qt::AlignVCenter,
                     t("Página %1", "Page %1").arg(m_page));
    }

    // Column headings are repeated on a new page while rows are being printed. Outside table() the
    // flag is false and nothing is added.
    void continued() override {
        if (m_inTable)
            tableHeader();
    }

    void header() {
        font(18, true);
        text(0, m_width, 26, t("Reporte de movimientos", "Transactions report"));
        m_y += 28;
        font(12, true);
        text(0, m_width, 18, m_data.book.name);
        m_y += 18;
        font(9, false, pdf::kMuted);
        // The business name gets a line when it says something the book's name does not. The
        // cursor moves inside the condition too, so a skipped name leaves no gap.
        if (!m_data.book.businessName.isEmpty() && m_data.book.businessName != m_data.book.name) {
            text(0, m_width, 14, m_data.book.businessName);
            m_y += 14;
        }
        for (const QString &line :
             {t("Periodo: ", "Period: ") + m_data.period, t("Tipo: ", "Type: ") + m_data.type,
              t("Moneda: ", "Currency: ") + m_data.book.currency, t("Generado: ", "Generated: ") + m_data.generated}) {
            text(0, m_width, 14, line);
            m_y += 14;
        }
        m_y += 10;
    }

    void totals() {
        // Three equal boxes with two gaps fill the width: at 520 each is 500 / 3, about 166.7, and
        // they start at 0, 176.7 and 353.3.
        const double gap = 10, w = (m_width - 2 * gap) / 3, h = 44;
        // A balance of exactly zero takes the good color. Income of 100 against expense of 150
        // gives -50 in the bad one.
        const struct {
            QString label;
            qint64 cents;
            QColor color;
        } boxes[] = {{t("Ingresos", "Income"), m_data.income, pdf::kGood},
                     {t("Gastos", "Expense"), m_data.expense, pdf::kBad},
                     {t("Saldo", "Balance"), m_data.income - m_data.expense,
                      m_data.income >= m_data.expense ? pdf::kGood : pdf::kBad}};
        for (int i = 0; i < 3; ++i) {
            const double x = i * (w + gap);
            m_p.setPen(Qt::NoPen);
            m_p.setBrush(kBand);
            m_p.drawRoundedRect(QRectF(x, m_y, w, h), 6, 6);
            // text() and amount() draw at m_y, so the cursor is lowered for the label and the
            // figure and then put back. That keeps the three boxes on one row; the step past them
            // comes after the loop.
            const double top = m_y;
            font(8, false, pdf::kMuted);
            m_y = top + 4;
            text(x + 8, w - 16, 14, boxes[i].label);
            font(12, true, boxes[i].color);
            m_y = top + 20;
            amount(x + 8, w - 16, 20, moneyText(boxes[i].cents, m_data.book.currency));
            m_y = top;
        }
        m_y += h + 16;
    }

    struct Column {
        double x;
        double w;
    };
    // Takes 0 to 4. The description gets what the fixed columns and four gaps of 4 leave: at a
    // width of 523 that is 523 - 330 = 193, the columns start at 0, 66, 263, 367 and 423, and the
    // amount ends at 523. A changed width or gap must be carried into both arrays.
    Column col(int i) const {
        const double date = 62, kind = 52, amount = 100, category = 100;
        const double description = m_width - date - kind - amount - category - 16;
        const double xs[] = {0, date + 4, date + description + 8, date + description + category + 12,
                             date + description + category + kind + 16};
        const double ws[] = {date, description, category, kind, amount};
        return {xs[i], ws[i]};
    }

    // Leaves its own font and pen in the painter, so a caller sets its font again before drawing a
    // row.
    void tableHeader() {
        font(8, true, pdf::kMuted);
        const QString heads[] = {t("Fecha", "Date"), t("Descripción", "Description"), t("Categoría", "Category"),
                                 t("Tipo", "Type"), t("Monto", "Amount")};
        for (int i = 0; i < 5; ++i)
            text(col(i).x, col(i).w, 16, heads[i], i == 4 ? Qt::AlignRight : Qt::AlignLeft);
        m_y += 16;
        m_p.setPen(QPen(pdf::kRule, 1));
        m_p.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
        m_y += 2;
    }

    void table() {
        // Room for the headings and a first row, 18 each, is claimed together, so the headings do
        // not end a page alone. The flag is still false here, so a page break at this point does
        // not print them twice.
        ensure(40);
        m_inTable = true;
        tableHeader();
        if (m_data.lines.empty()) {
            font(9, false, pdf::kMuted);
            text(0, m_width, 20, t("No hay movimientos en este periodo.", "There are no entries in this period."));
            m_y += 20;
        }
        for (const ReportLine &line : m_data.lines) {
            // A row is 16 of text and 2 around its rule. Space is claimed before the first cell,
            // which keeps the cells on one page, and the font is set afterwards because new
            // headings would have changed it.
            ensure(18);
            font(9);
            text(col(0).x, col(0).w, 16, line.day.toString(Qt::ISODate));
            text(col(1).x, col(1).w, 16, line.description.isEmpty() ? QStringLiteral("—") : line.description);
            font(9, false, pdf::kMuted);
            text(col(2).x, col(2).w, 16, line.category);
            text(col(3).x, col(3).w, 16, line.income ? t("Ingreso", "Income") : t("Gasto", "Expense"));
            font(9, true, line.income ? pdf::kGood : pdf::kBad);
            amount(col(4).x, col(4).w, 16,
                   (line.income ? QStringLiteral("+") : QStringLiteral("-")) +
                       moneyText(line.cents, m_data.book.currency),
                   Qt::AlignRight);
            m_y += 16;
            m_p.setPen(QPen(pdf::kRule, 0.5));
            m_p.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
            m_y += 2;
            if (!line.picturePath.isEmpty())
                picture(line.picturePath);
        }
        m_inTable = false;
    }

    void picture(const QString &path) {
        QImageReader reader(path);
        // Must be set before read(): it applies the rotation kept in the picture's metadata,
        // without which a phone photo can come out sideways.
        reader.setAutoTransform(true);
        // A picture that cannot be read is left out, and its row and the rest of the report are
        // still printed.
        QImage image = reader.read();
        if (image.isNull())
            return;
        // Keeps the PDF small: a receipt needs no more than this to be read.
        if (image.width() > 1000)
            image = image.scaledToWidth(1000, Qt::SmoothTransformation);
        // The box runs from the description column to the right edge and is 200 high. With a box
        // of 457 by 200, a picture of 1000 by 500 becomes 400 by 200.
        const QSizeF box(m_width - col(1).x, 200);
        const QSizeF size = QSizeF(image.size()).scaled(box, Qt::KeepAspectRatio);
        // Claimed before m_y is used for the position, since a page break moves the cursor. The 8
        // is a margin of 4 above and 4 below.
        ensure(size.height() + 8);
        m_p.drawImage(QRectF(QPointF(col(1).x, m_y + 4), size), image);
        m_y += size.height() + 8;
    }

    // Held by reference: the data must outlive the painter.
    const ReportData &m_data;
    bool m_inTable = false;
};

// Gives plain lower-case ASCII that fits inside the quoted file name of the reply header. Each run
// of other characters becomes one hyphen and those at the ends go, so "Café & Té" gives "caf-t". A
// name with no usable character gives "report".
QString slug(const QString &name) {
    QString s = name.toLower();
    s.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    s.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
    return s.isEmpty() ? QStringLiteral("report") : s.left(60);
}

void report(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    Db &db = ctx.db();
    const Voice t = voiceOf(rq);
    requireDrawing(t, QStringLiteral("report_unavailable"));

    ReportData data;
    data.book = bookFacts(db, rq.bookId());
    data.english = t.english;

    QString type;
    // A missing or blank type means both kinds and stays empty, which reportRows() takes as no
    // filter.
    if (rq.hasQuery("type") && !rq.query("type").trimmed().isEmpty()) {
        type = rq.query("type").trimmed();
        if (type != QLatin1String("income") && type != QLatin1String("expense"))
            JsonBody::invalid(QStringLiteral("type"));
    }
    const auto from = queryDay(rq.query("from"), QStringLiteral("from"));
    const auto to = queryDay(rq.query("to"), QStringLiteral("to"));
    // Equal days pass and give a report of that single day.
    if (from && to && *from > *to)
        JsonBody::invalid(QStringLiteral("to"));
    const QString images = rq.query("includeImages").trimmed();
    const bool withPictures = images == QLatin1String("1") || images == QLatin1String("true");

    data.type = type.isEmpty()                    ? t("Todos", "All")
                : type == QLatin1String("income") ? t("Ingresos", "Income")
                                                  : t("Gastos", "Expense");
    if (!from && !to)
        data.period = t("Todo el historial", "All time");
    else
        data.period = t("%1 al %2", "%1 to %2")
                          .arg(from ? from->toString(Qt::ISODate) : t("el inicio", "the start"),
                               to ? to->toString(Qt::ISODate) : t("hoy", "today"));
    data.generated = ctx.now().toTimeZone(data.book.zone).toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                     QLatin1Char(' ') + QString::fromUtf8(data.book.zone.id());

    // The window and the printed day of each entry use the same zone, the book's, so an entry near
    // midnight is listed under the day by which it was selected.
    const DayWindow w = dayWindow(from, to, data.book.zone);
    const auto rows = reportRows(db, rq.bookId(), type, w);
    for (const DbRow &r : rows) {
        ReportLine line;
        line.day = QDateTime::fromString(r.text("occurred_at"), Qt::ISODateWithMs).toTimeZone(data.book.zone).date();
        line.income = r.text("type") == QLatin1String("income");
        line.cents = r.integer("amount_cents");
        line.description = r.text("description").simplified();
        line.category = r.text("category_name");
        if (withPictures && r.text("content_type").startsWith(QLatin1String("image/"))) {
            if (const auto file = ctx.files().find(r.integer("photo_file_id")))
                line.picturePath = ctx.files().pathOf(*file);
        }
        // Whatever is not income counts as expense, the same split that entryTotals() makes.
        qint64 &total = line.income ? data.income : data.expense;
        total = addCents(total, line.cents);
        data.lines.push_back(line);
    }

    const QByteArray pdf = ReportPainter(data).draw();
    QJsonObject asked{{QStringLiteral("entries"), qint64(data.lines.size())}};
    if (!type.isEmpty())
        asked.insert(QStringLiteral("type"), type);
    if (from)
        asked.insert(QStringLiteral("from"), from->toString(Qt::ISODate));
    if (to)
        asked.insert(QStringLiteral("to"), to->toString(Qt::ISODate));
    // Recorded after the drawing, so a report that failed to draw leaves no record. The context
    // holds just the filters that were given.
    audit::record(rq, {.action = "report.generated", .entityType = "report", .context = asked});
    const QString name =
        QStringLiteral("tarvik-%1-%2.pdf").arg(slug(data.book.name), ctx.now().toString(QStringLiteral("yyyyMMdd")));
    rp.header("Content-Disposition", "attachment; filename=\"" + name.toLatin1() + '"');
    rp.bytes(pdf, "application/pdf");
}

} // namespace

TARVIK_SERVER_AREA(ledger_report) {
    area.routes().get("/api/transactions/report", Access::Member, report, RouteOptions{.tokenInQuery = true});
}

} // namespace standin
