// A receipt as its customer gets it: the PDF (for the book's members by id,
// for the customer by the public token), the public page with its QR code,
// and the e-mail with the PDF attached. Every one says that the receipt comes
// from a local simulation and was filed nowhere.

#include "core/api_router.h"
#include "core/db.h"
#include "core/drawing.h"
#include "core/mail_drop.h"
#include "core/money_text.h"
#include "core/pdf_painter.h"
#include "core/public_page.h"
#include "core/qr_code.h"
#include "core/user_accounts.h"
#include "core/voice.h"
#include "tax/receipt_store.h"
#include "tax/receipts.h"

#include <QImage>
#include <QRegularExpression>

#include <string>

namespace standin::receipts {

namespace {

// The one capture group of the three public routes, read back as rq.param(1). It takes 16 to 128
// letters, digits, dashes and underscores, none of which needs escaping in a path. Tokens from
// security::newToken() have to fit it, or the links built by publicUrl() would reach no page.
const char *const kReceiptTokenPattern = "([A-Za-z0-9_-]{16,128})";

// Only "01" is a factura; whatever else is stored reads as a boleta. issue() writes just "01" and
// "03".
QString kindOf(const Printed &p, const Voice &tr) {
    return p.type == QLatin1String("01") ? tr("Factura electrónica", "Electronic factura")
                                         : tr("Boleta de venta electrónica", "Electronic boleta");
}

// No zone is applied here: printed() has already moved issuedAt into the book's zone, and
// converting again would shift the hour.
QString whenOf(const Printed &p, const Voice &tr) {
    return tr.longDay(p.issuedAt.date()) + QStringLiteral(", ") + tr.clock(p.issuedAt.time());
}

// The status comes from stateOf(), so this holds both for a receipt voided at once and for one
// whose withdrawal was accepted. While a withdrawal is pending, refused or unanswered the receipt
// still stands and gets no mark.
bool voided(const Printed &p) { return p.status == QLatin1String("voided"); }

// The trade name comes first, the legal name when there is none. header() relies on this: it
// prints the legal name on a second row only if the first row was taken by the trade name.
QString issuerOf(const Printed &p) { return p.issuerTradeName.isEmpty() ? p.issuerName : p.issuerTradeName; }

// The value before IGV is named by the receipt's treatment: only a taxed one is "gravada".
QString operationOf(const Printed &p, const Voice &tr) {
    if (p.affectation == QLatin1String("20"))
        return tr("Op. exonerada", "Exempt value");
    if (p.affectation == QLatin1String("30"))
        return tr("Op. inafecta", "Out-of-scope value");
    if (p.affectation == QLatin1String("40"))
        return tr("Op. exportación", "Export value");
    // Any code other than the three above ends here, an unexpected one too.
    return tr("Op. gravada", "Taxable value");
}

// Draws the receipt from top to bottom with m_y as the cursor: text() places a string at the
// current height without moving it, and each section then adds the height it used. A new section
// must leave m_y below its last row, or the next one prints over it.
class ReceiptPainter : public pdf::Painter {
public:
    ReceiptPainter(const Printed &p, const Voice &tr) : Painter({p.number, 40, 40}), m_r(p), m_tr(tr) {}

private:
    // The order of the calls is the order on the paper, since each section starts where the one
    // before left m_y.
    void paint() override {
        header();
        customer();
        lines();
        totals();
        code();
    }

    // The simulation notice closes every page, so no page of it passes for a real receipt.
    void footer() override {
        // The body's cursor is kept and put back at the end, because the notice is drawn at a
        // fixed height 28 above the bottom edge and must not move what follows.
        const double y = m_y;
        m_y = m_height - 28;
        font(8, false, pdf::kBad);
        text(0, m_width, 14, simulationNotice(m_tr.english), Qt::AlignCenter);
        m_y = y;
    }

    // Two columns share each row: the issuer in the left 60 percent, the receipt's kind, number
    // and time in the right 40. m_y therefore moves only after both halves are drawn.
    void header() {
        font(15, true);
        text(0, m_width * 0.6, 22, issuerOf(m_r));
        font(12, true);
        text(m_width * 0.6, m_width * 0.4, 22, kindOf(m_r, m_tr), Qt::AlignRight);
        m_y += 22;
        font(9, false, pdf::kMuted);
        if (!m_r.issuerTradeName.isEmpty())
            text(0, m_width * 0.6, 14, m_r.issuerName);
        // The font stays set until the next call, so it is switched back and forth between the
        // muted left column and the bold number.
        font(12, true);
        text(m_width * 0.6, m_width * 0.4, 14, m_r.number, Qt::AlignRight);
        m_y += 16;
        font(9, false, pdf::kMuted);
        // A missing RUC leaves its half of the row blank, but the row keeps its height, as the
        // time of issue stands on the right. The address below has a row to itself and takes no
        // height when empty.
        if (!m_r.issuerRuc.isEmpty())
            text(0, m_width * 0.6, 14, QStringLiteral("RUC %1").arg(m_r.issuerRuc));
        text(m_width * 0.6, m_width * 0.4, 14, whenOf(m_r, m_tr), Qt::AlignRight);
        m_y += 14;
        if (!m_r.issuerAddress.isEmpty()) {
            text(0, m_width, 14, m_r.issuerAddress);
            m_y += 14;
        }
        m_y += 6;
        font(10, true, pdf::kBad);
        text(0, m_width, 16, m_tr("SIMULACIÓN LOCAL · NO ENVIADO A SUNAT", "LOCAL SIMULATION · NOT FILED WITH SUNAT"));
        m_y += 16;
        if (voided(m_r)) {
            font(12, true, pdf::kBad);
            text(0, m_width, 18, m_tr("ANULADO", "VOIDED"));
            m_y += 18;
        }
        m_y += 10;
    }

    void customer() {
        font(9, false, pdf::kMuted);
        text(0, m_width, 14, m_tr("Cliente", "Customer"));
        m_y += 14;
        font(11, true);
        // Trimming is only for the test: a name of blanks prints as a dash, any other name as it
        // was stored.
        text(0, m_width, 18, m_r.customerName.trimmed().isEmpty() ? QStringLiteral("—") : m_r.customerName);
        m_y += 18;
        if (!m_r.customerDoc.isEmpty()) {
            font(9, false, pdf::kMuted);
            text(0, m_width, 14, m_r.customerDoc);
            m_y += 14;
        }
        m_y += 12;
    }

    // Repeated at the top of a page the lines run onto.
    void continued() override { billTitles(m_tr); }

    void lines() {
        billTitles(m_tr);
        // The stored total of the line is printed, not quantity times unit price, so the paper
        // agrees with the receipt's row even where the two would differ.
        for (const Line &l : m_r.lines)
            billLine({l.quantity, l.name, moneyText(l.unitCents, m_r.currency), moneyText(l.totalCents, m_r.currency)});
        rule();
        m_y += 8;
    }

    void figure(const QString &label, qint64 cents, bool strong = false) {
        billFigure(label, moneyText(cents, m_r.currency), strong);
    }

    // The three figures add up by construction, as printed() derives the net from the other two: a
    // total of 11800 cents with 1800 of IGV shows a net of 10000.
    void totals() {
        figure(operationOf(m_r, m_tr), m_r.netCents);
        figure(QStringLiteral("IGV 18%"), m_r.igvCents);
        figure(QStringLiteral("Total"), m_r.totalCents, true);
    }

    // The QR code leads to the receipt's public page, once it has one.
    void code() {
        if (m_r.publicUrl.isEmpty())
            return;
        const double side = 110;
        // Room is asked for before the cursor moves: 140 in all, of which the gap of 12 and the
        // code's 110 take 122, so the code is not cut by the end of a page.
        ensure(side + 30);
        m_y += 12;
        const QImage qr = QImage::fromData(qrPng(m_r.publicUrl, 4), "PNG");
        m_p.drawImage(QRectF(0, m_y, side, side), qr);
        font(8, false, pdf::kMuted);
        // The address is written beside the code, starting at 122 (the side plus a gap of 12), for
        // a reader who cannot scan it.
        text(side + 12, m_width - side - 12, 14, m_r.publicUrl);
        m_y += side;
    }

    // Only a reference, so the Printed must outlive the painter; the voice is a copy.
    const Printed &m_r;
    Voice m_tr;
};

// The Printed is a temporary that lives to the end of the whole expression, which includes draw(),
// so the painter's reference holds. Splitting this line into a painter and a later draw() would
// leave it dangling. An id that is not the book's ends in printed()'s 404.
QByteArray receiptPdf(ServerContext &ctx, qint64 bookId, qint64 id, const Voice &tr) {
    return ReceiptPainter(printed(ctx, bookId, id), tr).draw();
}

// Shown in the browser rather than forced to a download. The name is built from the numeric id
// alone, as in receipt-42.pdf, so nothing in it needs quoting.
void sendReceiptPdf(ApiReply &rp, const QByteArray &pdf, qint64 id) {
    rp.header("Content-Disposition", QByteArray("inline; filename=\"receipt-") + QByteArray::number(id) + ".pdf\"");
    rp.bytes(pdf, "application/pdf");
}

// The id comes from the path but the book from the request, so a member who asks for another
// book's receipt gets not_found.
void memberReceiptPdf(ApiRequest &rq, ApiReply &rp) {
    const Voice tr = voiceOf(rq);
    requireDrawing(tr, QStringLiteral("document_unavailable"));
    const qint64 id = rq.idParam(1);
    sendReceiptPdf(rp, receiptPdf(rq.ctx(), rq.bookId(), id, tr), id);
}

// The customer's copy goes by e-mail in the language the app asked for; only
// the mail drop receives it.
void emailReceipt(ApiRequest &rq, ApiReply &rp) {
    const JsonBody body = rq.body();
    // Only "en", in any case and with blanks around it, gives English; every other value gives
    // Spanish.
    const Voice tr{body.text(QStringLiteral("lang")).trimmed().toLower() == QLatin1String("en")};
    const QString to = body.text(QStringLiteral("email")).trimmed();
    // Checked before the receipt is read, so a bad address answers 400 even when the id is unknown
    // too.
    if (!isValidEmail(to))
        throw ApiError(400, QStringLiteral("invalid_email"), tr("Ingresa un correo válido", "Enter a valid email"),
                       QStringLiteral("email"));
    requireDrawing(tr, QStringLiteral("document_unavailable"));
    ServerContext &ctx = rq.ctx();
    const qint64 id = rq.idParam(1);
    // Read once for both the PDF and the text: two reads could fall on either side of a change of
    // status.
    const Printed p = printed(ctx, rq.bookId(), id);
    const QByteArray pdf = ReceiptPainter(p, tr).draw();
    // The three values go into one arg() call, which fills all places in a single pass. Chained
    // calls would take a "%3" inside an issuer's name for a place to fill.
    QString text = tr("Hola,\n\nAdjuntamos tu comprobante %1 de %2 por %3.\n\n",
                      "Hello,\n\nAttached is your receipt %1 from %2 for %3.\n\n")
                       .arg(p.number, issuerOf(p), moneyText(p.totalCents, p.currency));
    if (!p.publicUrl.isEmpty())
        text += tr("También puedes verlo aquí: %1\n\n", "You can also see it here: %1\n\n").arg(p.publicUrl);
    text += simulationNotice(tr.english) + QLatin1Char('\n');
    // Each run of other characters becomes one dash: B001-00000042 keeps its form, while "B001 /
    // 42" would give B001-42. The number is copied first because replace() changes the string it
    // is called on.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9]+"));
    const QString fileName = QString(p.number).replace(unsafe, QStringLiteral("-")) + QStringLiteral(".pdf");
    ctx.mail().send(to, tr("Comprobante %1", "Receipt %1").arg(p.number), text, {{fileName, "application/pdf", pdf}});
    rp.json(QJsonObject{{QStringLiteral("sent"), true}});
}

// ---- the customer's page: every stored text on it is escaped

QString receiptNotFoundPage(bool english) {
    // No receipt is known here, so the language can only come from the request.
    const Voice tr{english};
    const QString title = tr("No encontrado", "Not found");
    return public_page::document(english ? QStringLiteral("en") : QStringLiteral("es"), title,
                                 QStringLiteral("<div class=\"card\"><h1>%1</h1><p>%2</p></div>")
                                     .arg(title.toHtmlEscaped(),
                                          tr("Este comprobante no existe o su enlace cambió.",
                                             "This receipt does not exist or its link has changed.")
                                              .toHtmlEscaped()));
}

// An unknown token gets the same plain answer as any address that is not there.
std::optional<Found> receiptOfToken(ApiRequest &rq, ApiReply &rp) {
    // When this returns nothing the 404 page has already been sent, so the caller must return
    // without writing to the reply. When it finds one, the book and the id come from the receipt's
    // own row, never from the request.
    auto found = byToken(rq.ctx().db(), rq.param(1));
    if (!found)
        public_page::send(rp, receiptNotFoundPage(public_page::englishAsked(rq)), 404);
    return found;
}

QString receiptPage(const Printed &p, const QString &token, const Voice &tr) {
    // Covers the double quote as well as the angle brackets and the ampersand, so the result also
    // fits inside the quoted attributes below.
    const auto esc = [](const QString &text) { return text.toHtmlEscaped(); };
    const QString lang = tr.english ? QStringLiteral("en") : QStringLiteral("es");
    QString body = QStringLiteral("<div class=\"card\"><div class=\"muted\">%1</div>").arg(esc(issuerOf(p)));
    if (!p.issuerRuc.isEmpty())
        body += QStringLiteral("<div class=\"muted\">RUC %1</div>").arg(esc(p.issuerRuc));
    // Closes the card opened with the issuer's name; the optional RUC row stands between the two.
    body += QStringLiteral("<h1>%1 %2</h1><div class=\"muted\">%3</div></div>")
                .arg(esc(kindOf(p, tr)), esc(p.number), esc(whenOf(p, tr)));
    body += QStringLiteral("<div class=\"banner bad\">%1</div>").arg(esc(simulationNotice(tr.english)));
    if (voided(p))
        body += QStringLiteral("<div class=\"banner bad\"><b>%1</b></div>").arg(esc(tr("ANULADO", "VOIDED")));

    body += QStringLiteral("<div class=\"card\"><h2>%1</h2><div>%2</div>")
                .arg(esc(tr("Cliente", "Customer")),
                     esc(p.customerName.trimmed().isEmpty() ? QStringLiteral("—") : p.customerName));
    if (!p.customerDoc.isEmpty())
        body += QStringLiteral("<div class=\"muted\">%1</div>").arg(esc(p.customerDoc));
    body += QStringLiteral("</div><div class=\"card\"><table>");
    for (const Line &l : p.lines) {
        body += QStringLiteral("<tr><td>") + esc(l.name);
        // A single unit shows just the name; three show "× 3" after it.
        if (l.quantity > 1)
            body += QStringLiteral(" <span class=\"muted\">× %1</span>").arg(l.quantity);
        body += QStringLiteral("</td><td class=\"n\">%1</td></tr>").arg(esc(moneyText(l.totalCents, p.currency)));
    }
    body += QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td></tr>")
                .arg(esc(operationOf(p, tr)), esc(moneyText(p.netCents, p.currency)));
    body += QStringLiteral("<tr><td>IGV 18%</td><td class=\"n\">%1</td></tr>").arg(esc(moneyText(p.igvCents, p.currency)));
    body += QStringLiteral("<tr class=\"total\"><td>Total</td><td class=\"n\">%1</td></tr></table></div>")
                .arg(esc(moneyText(p.totalCents, p.currency)));

    body += QStringLiteral("<div class=\"card\"><img class=\"qr\" alt=\"%1\" src=\"/m/receipts/%2/qr\"></div>")
                .arg(esc(tr("Código QR del comprobante", "The receipt's QR code")), esc(token));
    // The page's language travels with the link, so that the PDF opens in the language being read.
    body += QStringLiteral("<p class=\"muted\" style=\"text-align:center\"><a href=\"/m/receipts/%1/pdf?lang=%2\">%3</a></p>")
                .arg(esc(token), lang, esc(tr("Descargar PDF", "Download PDF")));
    return public_page::document(lang, tr("Comprobante %1", "Receipt %1").arg(p.number), body);
}

// The token is resolved first and the receipt then read by book and id, the same way a member's
// request reads it, so both show the same state.
void publicReceiptPage(ApiRequest &rq, ApiReply &rp) {
    const auto found = receiptOfToken(rq, rp);
    if (!found)
        return;
    public_page::send(rp, receiptPage(printed(rq.ctx(), found->bookId, found->id), rq.param(1),
                                      Voice{public_page::englishAsked(rq)}));
}

void publicReceiptQr(ApiRequest &rq, ApiReply &rp) {
    // The lookup only decides between the image and the 404. The image holds the page's address
    // and nothing of the receipt.
    if (receiptOfToken(rq, rp))
        rp.bytes(qrPng(publicUrl(rq.ctx(), rq.param(1))), "image/png");
}

void publicReceiptPdf(ApiRequest &rq, ApiReply &rp) {
    const auto found = receiptOfToken(rq, rp);
    if (!found)
        return;
    // Spanish or English is chosen from the request, since a customer has no account here to take
    // it from.
    const Voice tr{public_page::englishAsked(rq)};
    requireDrawing(tr, QStringLiteral("document_unavailable"));
    sendReceiptPdf(rp, receiptPdf(rq.ctx(), found->bookId, found->id, tr), found->id);
}

// The three public paths share this prefix, which must stay equal to the one publicUrl() writes
// into links and QR codes.
std::string receiptRoute(const char *tail) {
    return std::string("/m/receipts/") + kReceiptTokenPattern + tail;
}

} // namespace

} // namespace standin::receipts

namespace standin {

// Members reach a receipt by its number within their book, customers by the token alone; that is
// why only the second group is Public.
TARVIK_SERVER_AREA(sunat_receipt_documents) {
    using namespace receipts;
    ApiRouter &r = area.routes();
    r.get(R"(/api/sunat/documents/(\d+)/pdf)", Access::Member, memberReceiptPdf);
    r.post(R"(/api/sunat/documents/(\d+)/email)", Access::Member, emailReceipt);
    // Static, so that the text behind c_str() outlives this call even if the router keeps the
    // pointers.
    static const std::string pagePath = receiptRoute(""), qrPath = receiptRoute("/qr"), pdfPath = receiptRoute("/pdf");
    r.get(pagePath.c_str(), Access::Public, publicReceiptPage);
    r.get(qrPath.c_str(), Access::Public, publicReceiptQr);
    r.get(pdfPath.c_str(), Access::Public, publicReceiptPdf);
}

} // namespace standin
