/*
 * Turns a stored quote into what its customer sees, and draws that as a PDF. customerView gathers
 * the business, the status text, the customer, the lines and the payment plan into a CustomerView,
 * with its sentences already in the chosen language. quotePdf hands that view to a QuotePainter,
 * which works from it without going back to the database. Amounts stay in whole cents until the
 * painter writes them out. The body's drawing steps share one position, m_y, and move it down, so
 * the order of the calls is the order on the page.
 */
#include "quotes/quote_view.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/drawing.h"
#include "core/file_store.h"
#include "core/pdf_painter.h"

#include <QImageReader>
#include <QTimeZone>

#include <cmath>

namespace standin::quotes {

namespace {

// 50 gives "50%", 12.5 gives "12.50%" and 33.333 gives "33.33%". The small tolerance lets a double
// that is a hair off a whole number print without decimals.
QString percentText(double percent) {
    const double whole = std::round(percent);
    return (std::fabs(percent - whole) < 1e-9 ? QString::number(qint64(whole)) : QString::number(percent, 'f', 2)) +
           QLatin1Char('%');
}

// Three at 1500 cents make a row with unit 1500 and total 4500.
ViewRow priced(const QuoteLine &l, qint64 unit) { return ViewRow{l.label, l.quantity, unit, unit * l.quantity}; }

} // namespace

CustomerView customerView(ServerContext &ctx, const Quote &q, bool english) {
    const Voice tr{english};
    Db &db = ctx.db();
    const auto book = quoteBookRow(db, q.bookId);
    CustomerView v;
    // A business name that is blank or only spaces falls back to the book's own name.
    v.english = english;
    v.business = book->text("business_name").trimmed().isEmpty() ? book->text("name")
                                                                 : book->text("business_name").trimmed();
    // The tax number and the place are shown for a company's book alone; other kinds show just the
    // name.
    if (book->text("kind") == QLatin1String("company")) {
        if (!book->text("tax_id").trimmed().isEmpty())
            v.businessLines << (book->text("country") == QLatin1String("PE") ? QStringLiteral("RUC ")
                                                                             : tr("Id. fiscal ", "Tax ID ")) +
                                   book->text("tax_id").trimmed();
        if (!book->text("location").trimmed().isEmpty())
            v.businessLines << book->text("location").trimmed();
    }
    // A logo whose file is not found, or is not an image, is left out and the quote goes on
    // without it.
    if (!book->isNull("logo_file_id")) {
        if (const auto logo = ctx.files().find(book->integer("logo_file_id"));
            logo && logo->contentType.startsWith("image/")) {
            v.hasLogo = true;
            v.logoPath = ctx.files().pathOf(*logo);
        }
    }

    v.title = q.name;
    v.date = tr("Cotización", "Quote") + QStringLiteral(" · ") + tr.longDay(q.occurredOn);
    // The day of approval is told in the book's zone: an approval at 03:00 UTC is still the
    // evening before in Lima. When the zone's name is not valid, UTC is used.
    const QTimeZone zone(book->text("timezone").toUtf8());
    if (q.status == u"sent") {
        v.statusLine = tr("Revisa la cotización. Si estás de acuerdo, escribe tu nombre y apruébala.",
                          "Review the quote. If you agree, type your name and approve it.");
        // This is the one status that lets the customer answer; the other branches leave canAnswer
        // as it was.
        v.canAnswer = true;
    } else if (q.status == u"approved" || q.status == u"posted" || q.status == u"abandoned") {
        // To the customer, a posted or abandoned quote still reads as approved.
        v.statusTone = "ok";
        const QDateTime at = QDateTime::fromString(q.approvedAt, Qt::ISODateWithMs);
        const QString day = at.isValid()
                                ? tr.longDay(at.toTimeZone(zone.isValid() ? zone : QTimeZone::utc()).date())
                                : QString();
        // The signed sentence needs both a signer and a readable date; without either, the plain
        // one is used. Both values go into one arg() call, so a "%2" inside a signer's name is not
        // taken for the place of the day.
        if (q.signerName && !day.isEmpty())
            v.statusLine =
                tr("Aprobada y firmada por %1 el %2.", "Approved and signed by %1 on %2.").arg(*q.signerName, day);
        else
            v.statusLine = tr("Aprobada por el cliente.", "Approved by the customer.");
    } else if (q.status == u"declined") {
        v.statusTone = "bad";
        v.statusLine = tr("Esta cotización fue rechazada.", "This quote was declined.");
    } else if (q.status == u"cancelled") {
        v.statusTone = "bad";
        v.statusLine = tr("Esta cotización fue cancelada.", "This quote was cancelled.");
    } else {
        // Whatever other status comes here keeps the default tone, which the PDF draws in amber.
        v.statusLine = tr("Esta cotización todavía no está lista para firmar.",
                          "This quote is not ready to be signed yet.");
    }

    // Trimming drops the space left over when one of the two names is missing. The single
    // customerName, when set, wins over the pair.
    const QString fullName =
        (q.customerFirstName.value_or(QString()) + QLatin1Char(' ') + q.customerLastName.value_or(QString())).trimmed();
    if (q.customerName || !fullName.isEmpty())
        v.customer << q.customerName.value_or(fullName);
    // The loop goes over pointers to the optionals, to avoid copying them: the first star reaches
    // the optional, the second its text.
    for (const auto *field : {&q.customerDocument, &q.customerEmail, &q.customerPhone, &q.customerAddress})
        if (*field)
            v.customer << **field;
    if (q.eventDate)
        v.event << tr.longDay(*q.eventDate);
    if (q.eventLocation)
        v.event << *q.eventLocation;

    v.product = q.kind == u"product";
    v.serviceLabel = q.serviceLabel.isEmpty() ? q.name : q.serviceLabel;
    v.currency = q.currency;
    // Items carry prices in a product quote alone; in a service quote they just tell what is
    // included, as the service has one price. Extras are priced in both. Lines of other kinds are
    // costs, and are left out altogether when expenses are not charged to the customer.
    for (const QuoteLine &l : q.lines) {
        if (l.kind == u"item")
            v.items.push_back(v.product ? priced(l, l.priceCents)
                                        : ViewRow{l.label, l.quantity, std::nullopt, std::nullopt});
        else if (l.kind == u"extra")
            v.extras.push_back(priced(l, l.priceCents));
        else if (q.chargeExpenses)
            v.costs.push_back(priced(l, l.priceCents > 0 ? l.priceCents : l.costCents));
    }
    // The service and the total come from the quote itself, not from adding up the rows above, so
    // a row that is hidden here does not change them.
    const Figures f = figuresOf(q, q.currency);
    v.service = f.service;
    v.total = f.total;

    if (!q.shares.empty()) {
        v.planLabel = q.paymentTermsLabel.value_or(QString());
        std::vector<double> percents;
        for (const PlanShare &s : q.shares)
            percents.push_back(s.percent);
        // parts[i] is the amount of shares[i]. A total of 10000 cents in three shares of 33.333
        // gives 3333, 3333 and 3334, so the customer sees amounts that meet the total.
        const std::vector<qint64> parts = splitByShares(f.total, percents);
        for (size_t i = 0; i < q.shares.size(); ++i) {
            const PlanShare &s = q.shares[i];
            v.plan.push_back({percentText(s.percent), s.note.value_or(QString()),
                              s.due ? tr("Vence el %1", "Due %1").arg(tr.longDay(*s.due)) : QString(), parts[i]});
        }
    }
    return v;
}

namespace {

const QColor kAmber(0xB5, 0x47, 0x08);

// Holds a reference to the view, not a copy, so the view has to live until draw() is done.
class QuotePainter : public pdf::Painter {
public:
    explicit QuotePainter(const CustomerView &view) : Painter({view.title, 36, 24}), m_v(view) {}

private:
    void paint() override {
        header();
        people();
        lines();
        plan();
    }

    QString t(const char *es, const char *en) const { return Voice{m_v.english}(es, en); }

    // Wrapped text from the left edge (or x), moving down by its height.
    void para(const QString &s, double x = 0, double w = -1) {
        // A negative width means up to the right edge. The text is measured in a very tall box to
        // learn its wrapped height, with the font set at that moment, so font() must be called
        // before para(). The height is needed for ensure(), and m_y is read only after that.
        const double width = w < 0 ? m_width - x : w;
        const QRectF box = m_p.boundingRect(QRectF(x, 0, width, 10000), Qt::TextWordWrap, s);
        ensure(box.height());
        m_p.drawText(QRectF(x, m_y, width, box.height()), Qt::TextWordWrap, s);
        m_y += box.height();
    }

    // Changes the painter's pen, which text is drawn with as well; row() and heading() call font()
    // before they write anything.
    void rule() {
        m_p.setPen(QPen(pdf::kRule, 0.7));
        m_p.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
        m_y += 4;
    }

    // Asks for more room than the small title takes, so that it is not left alone at the foot of a
    // page.
    void heading(const QString &s) {
        m_y += 10;
        ensure(40);
        font(9, true, pdf::kMuted);
        para(s.toUpper());
        m_y += 2;
    }

    // Both texts share one strip, 14 high, at the bottom: the business on the left, the page on
    // the right. It is placed from m_height and leaves m_y alone.
    void footer() override {
        font(8, false, pdf::kMuted);
        m_p.drawText(QRectF(0, m_height - 14, m_width, 14), Qt::AlignLeft | Qt::AlignVCenter, m_v.business);
        m_p.drawText(QRectF(0, m_height - 14, m_width, 14), Qt::AlignRight | Qt::AlignVCenter,
                     t("Página %1", "Page %1").arg(m_page));
    }

    void header() {
        if (!m_v.logoPath.isEmpty()) {
            QImageReader reader(m_v.logoPath);
            // Photos may store their rotation beside the pixels; this applies it, or such a logo
            // would lie on its side.
            reader.setAutoTransform(true);
            const QImage logo = reader.read();
            // A logo that can't be read is skipped and takes no space.
            if (!logo.isNull()) {
                // Fits the logo in 160 by 48 with its proportions kept: 800 by 400 becomes 96 by
                // 48. A smaller logo is enlarged the same way.
                const QSizeF size = QSizeF(logo.size()).scaled(QSizeF(160, 48), Qt::KeepAspectRatio);
                m_p.drawImage(QRectF(QPointF(0, m_y), size), logo);
                m_y += size.height() + 8;
            }
        }
        font(11, true);
        para(m_v.business);
        font(9, false, pdf::kMuted);
        for (const QString &line : m_v.businessLines)
            para(line);
        m_y += 12;
        font(18, true);
        para(m_v.title);
        font(9, false, pdf::kMuted);
        para(m_v.date);
        m_y += 6;
        // The tones are C strings, so they are compared by content, not by pointer.
        const QColor tone = qstrcmp(m_v.statusTone, "ok") == 0    ? pdf::kGood
                            : qstrcmp(m_v.statusTone, "bad") == 0 ? pdf::kBad
                                                                  : kAmber;
        font(9, true, tone);
        para(m_v.statusLine);
    }

    // A section with nothing to show gets no heading either.
    void people() {
        if (!m_v.customer.isEmpty()) {
            heading(t("Cliente", "Customer"));
            font(10);
            for (const QString &line : m_v.customer)
                para(line);
        }
        if (!m_v.event.isEmpty()) {
            heading(m_v.product ? t("Entrega", "Delivery") : t("Evento", "Event"));
            font(10);
            for (const QString &line : m_v.event)
                para(line);
        }
    }

    // The label wraps in what the 130 wide amount and a gap of 8 leave free, and the amount stays
    // level with its first line. A row is at least 18 high, and the extra 4 asked of ensure() is
    // the step rule() takes, so the line stays with its row.
    void row(const QString &label, const QString &amount, bool bold = false) {
        const double amountW = 130;
        font(bold ? 12 : 10, bold);
        const QRectF box = m_p.boundingRect(QRectF(0, 0, m_width - amountW - 8, 10000), Qt::TextWordWrap, label);
        const double h = std::max(box.height(), 14.0) + 4;
        ensure(h + 4);
        m_p.drawText(QRectF(0, m_y + 2, m_width - amountW - 8, h), Qt::TextWordWrap, label);
        m_p.drawText(QRectF(m_width - amountW, m_y + 2, amountW, h), Qt::AlignRight | Qt::AlignTop, amount);
        m_y += h;
        rule();
    }

    // A quantity of 1 is not written, nor is its unit price, which would repeat the total. A row
    // without a total gets an empty amount.
    void table(const std::vector<ViewRow> &rows) {
        for (const ViewRow &r : rows) {
            QString label = r.label;
            if (r.quantity > 1)
                label += QStringLiteral("  × %1").arg(r.quantity);
            if (r.unit && r.quantity > 1)
                label += QStringLiteral("  (%1)").arg(moneyText(*r.unit, m_v.currency));
            row(label, r.total ? moneyText(*r.total, m_v.currency) : QString());
        }
    }

    void lines() {
        if (m_v.product) {
            heading(t("Productos", "Products"));
            table(m_v.items);
        } else {
            // The service is a single row with a single price, and its items are bullets inside
            // the label, so they wrap and move to another page together.
            heading(t("Servicio", "Service"));
            QString label = m_v.serviceLabel;
            for (const ViewRow &r : m_v.items)
                label += QStringLiteral("\n· ") + r.label +
                         (r.quantity > 1 ? QStringLiteral(" × %1").arg(r.quantity) : QString());
            row(label, moneyText(m_v.service, m_v.currency));
        }
        if (!m_v.extras.empty()) {
            heading(QStringLiteral("Extras"));
            table(m_v.extras);
        }
        if (!m_v.costs.empty()) {
            heading(t("Gastos", "Costs"));
            table(m_v.costs);
        }
        m_y += 6;
        row(QStringLiteral("Total"), moneyText(m_v.total, m_v.currency), true);
    }

    // These amounts are the parts worked out in customerView, so they add up to the total printed
    // just above.
    void plan() {
        if (m_v.plan.empty())
            return;
        heading(t("Forma de pago", "Payment"));
        if (!m_v.planLabel.isEmpty()) {
            font(10, true);
            para(m_v.planLabel);
        }
        for (const ViewShare &s : m_v.plan) {
            QString label = s.percent;
            if (!s.note.isEmpty())
                label += QStringLiteral(" · ") + s.note;
            if (!s.due.isEmpty())
                label += QStringLiteral(" · ") + s.due;
            row(label, moneyText(s.cents, m_v.currency));
        }
    }

    const CustomerView &m_v;
};

} // namespace

// The drawing check comes before the view is built, so nothing is read for a PDF that can't be
// made. The view is a temporary that lives to the end of the return statement, which covers
// draw().
QByteArray quotePdf(ServerContext &ctx, const Quote &quote, bool english) {
    requireDrawing(Voice{english}, QStringLiteral("pdf_unavailable"));
    return QuotePainter(customerView(ctx, quote, english)).draw();
}

} // namespace standin::quotes
