// The sale's own document as a PDF: the business, the number and date, the
// customer, the lines, the totals and the taxes.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/drawing.h"
#include "core/money_text.h"
#include "core/pdf_painter.h"
#include "core/voice.h"
#include "sales/sale_store.h"
#include "sales/sales_tax.h"

namespace standin {

namespace {

// Answers a request for one sale with a PDF of it. The handler reads the sale's row and lines,
// copies them into a plain struct with the date already put in the reader's language and the
// book's time zone, and hands that to a painter. The painter draws header, lines and totals in
// that order, and the header steps down the page by raising m_y itself. Amounts are shown as
// stored with the sale and not worked out again, so the paper agrees with the record.
struct Line {
    qint64 quantity = 0;
    QString name;
    qint64 unitPrice = 0;
    qint64 total = 0;
};

struct Document {
    bool english = false;
    QString business;
    QString taxId;
    QString location;
    QString label;
    QString when;
    QString customer;
    QString customerDoc;
    QString currency;
    std::vector<Line> lines;
    qint64 subtotal = 0;
    qint64 tax = 0;
    QString taxState;
    // Empty when the sale recorded no rate. This differs from a rate of 0, which an exempt buyer's
    // sale has.
    std::optional<qint64> taxRate;
    qint64 net = 0;
    qint64 igv = 0;
    qint64 total = 0;
    bool cancelled = false;
};

class DocumentPainter : public pdf::Painter {
public:
    explicit DocumentPainter(const Document &doc) : Painter({doc.label, 40, 0}), m_doc(doc) {}

private:
    void paint() override {
        header();
        lines();
        totals();
    }

    QString t(const char *es, const char *en) const { return Voice{m_doc.english}(es, en); }

    void header() {
        font(16, true);
        text(0, m_width * 0.6, 24, m_doc.business);
        font(13, true);
        text(m_width * 0.5, m_width * 0.5, 24, m_doc.label, Qt::AlignRight);
        m_y += 26;
        font(9, false, pdf::kMuted);
        if (!m_doc.taxId.isEmpty()) {
            text(0, m_width * 0.6, 14, t("RUC / ID fiscal: %1", "Tax ID: %1").arg(m_doc.taxId));
        }
        text(m_width * 0.5, m_width * 0.5, 14, m_doc.when, Qt::AlignRight);
        // The tax id on the left and the date on the right share this row, so the step down is
        // taken with or without a tax id.
        m_y += 14;
        if (!m_doc.location.isEmpty()) {
            text(0, m_width * 0.6, 14, m_doc.location);
            m_y += 14;
        }
        if (m_doc.cancelled) {
            m_y += 6;
            font(12, true, pdf::kBad);
            text(0, m_width, 18, t("ANULADA", "CANCELLED"));
            m_y += 18;
        }
        m_y += 12;
        font(9, false, pdf::kMuted);
        text(0, m_width, 14, t("Cliente", "Customer"));
        m_y += 14;
        font(11, true);
        text(0, m_width, 18, m_doc.customer.isEmpty() ? QStringLiteral("—") : m_doc.customer);
        m_y += 18;
        if (!m_doc.customerDoc.isEmpty()) {
            font(9, false, pdf::kMuted);
            text(0, m_width, 14, m_doc.customerDoc);
            m_y += 14;
        }
        m_y += 14;
    }

    void lines() {
        billTitles(Voice{m_doc.english});
        for (const Line &l : m_doc.lines)
            billLine({l.quantity, l.name, moneyText(l.unitPrice, m_doc.currency), moneyText(l.total, m_doc.currency)});
        rule();
        m_y += 8;
    }

    void figure(const QString &label, qint64 cents, bool strong = false) {
        billFigure(label, moneyText(cents, m_doc.currency), strong);
    }

    void totals() {
        // IGV is inside the prices, so it splits the total into net and tax; a sales tax comes on
        // top, so that block starts from the subtotal. A recorded rate of 0 still prints its line,
        // and a sale with neither shows just the total.
        if (m_doc.igv > 0) {
            figure(t("Op. gravada", "Taxable value"), m_doc.net);
            figure(QStringLiteral("IGV 18%"), m_doc.igv);
        } else if (m_doc.taxRate) {
            figure(QStringLiteral("Subtotal"), m_doc.subtotal);
            figure(t("Impuesto %1 %2%", "Sales tax %1 %2%").arg(m_doc.taxState, sales::rateText(*m_doc.taxRate)),
                   m_doc.tax);
        }
        figure(QStringLiteral("Total"), m_doc.total, true);
    }

    // Held by reference: the document must outlive the painter, as it does in document(), where
    // both live in one call.
    const Document &m_doc;
};

void document(ApiRequest &rq, ApiReply &rp) {
    // The document speaks the language of whoever opens it, as a quote's does.
    const Voice tr = voiceOf(rq);
    requireDrawing(tr, QStringLiteral("document_unavailable"));
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    const auto s = sales::saleDocumentRow(db, rq.bookId(), id);
    // A sale of another book finds no row either, so it gets the same 404 as an id that does not
    // exist.
    if (!s)
        throw ApiError(404, QStringLiteral("not_found"));
    const BookFacts book = bookFacts(db, rq.bookId());

    Document doc;
    doc.english = tr.english;
    // A business name left blank, or holding nothing but spaces, gives way to the book's name.
    doc.business = s->text("business_name").trimmed().isEmpty() ? book.name : s->text("business_name");
    doc.taxId = s->text("tax_id");
    doc.location = s->text("location");
    doc.label = s->text("label");
    // The stored instant moves to the book's zone before its day and clock are taken, or a sale
    // late in the evening could show the next day's date.
    const QDateTime when = QDateTime::fromString(s->text("occurred_at"), Qt::ISODateWithMs).toTimeZone(book.zone);
    doc.when = tr.longDay(when.date()) + QStringLiteral(", ") + tr.clock(when.time());
    doc.customer = s->text("customer_name");
    // One document number is shown; the RUC wins when the sale has both.
    if (!s->isNull("customer_ruc"))
        doc.customerDoc = QStringLiteral("RUC %1").arg(s->text("customer_ruc"));
    else if (!s->isNull("customer_dni"))
        doc.customerDoc = QStringLiteral("DNI %1").arg(s->text("customer_dni"));
    doc.currency = s->text("currency");
    doc.subtotal = s->integer("subtotal_cents");
    doc.tax = s->integer("tax_cents");
    doc.taxState = s->text("tax_state");
    if (!s->isNull("tax_rate"))
        doc.taxRate = s->integer("tax_rate");
    doc.net = s->integer("net_cents");
    doc.igv = s->integer("igv_cents");
    doc.total = s->integer("total_cents");
    doc.cancelled = s->text("status") == QLatin1String("cancelled");
    for (const sales::SaleFacts::Line &l : sales::saleLines(db, id))
        doc.lines.push_back({l.quantity, l.name, l.unitCents, l.totalCents});

    const QByteArray pdf = DocumentPainter(doc).draw();
    // The label makes the file name: "Sales receipt 000007" becomes sales-receipt-000007.pdf.
    QString fileName = doc.label.toLower();
    fileName.replace(QLatin1Char(' '), QLatin1Char('-'));
    rp.header("Content-Disposition", "attachment; filename=\"" + fileName.toLatin1() + ".pdf\"");
    rp.bytes(pdf, "application/pdf");
}

} // namespace

// The digits in the path's brackets are what document() reads with idParam(1).
TARVIK_SERVER_AREA(sales_document) { area.routes().get(R"(/api/sales/(\d+)/document)", Access::Member, document); }

} // namespace standin
