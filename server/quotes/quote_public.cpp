// What the customer sees of a quote: the public page behind its link, where a
// sent quote is approved or declined, and the same view as a PDF. Neither ever
// shows a cost price, an unbilled cost, the margin or the earnings.

#include "core/api_router.h"
#include "core/area_hooks.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/public_page.h"
#include "quotes/quote_moves.h"
#include "quotes/quote_store.h"
#include "quotes/quote_view.h"

#include <QRegularExpression>

namespace standin {

using namespace quotes;

namespace {

// The form's maxlength and the check in answer() both use this limit, since a post need not come
// from the form. The check counts UTF-16 units of the simplified name, so 120 pass and 121 are
// refused.
constexpr int kMaxSigner = 120;
// The parentheses make the token the first capture group, which quoteOfToken and quoteLogo read as
// param(1). A tail added to a route must not put another group before it.
const char *const kTokenPattern = "([A-Za-z0-9_-]{16,128})";

// Text put into the markup goes through here. toHtmlEscaped covers <, >, & and the double quote
// but leaves a single quote alone, so attributes have to stay in double quotes.
QString esc(const QString &text) { return text.toHtmlEscaped(); }

// Rows come with their amounts worked out; nothing is multiplied here. With quantity 3, unit 1000
// and total 3000 cents the row shows the label, "× 3", the unit price below and the total at the
// right. With quantity 1 the count and the unit price are left out.
QString table(const std::vector<ViewRow> &rows, const QString &currency) {
    QString out = QStringLiteral("<table>");
    for (const ViewRow &r : rows) {
        out += QStringLiteral("<tr><td>") + esc(r.label);
        if (r.quantity > 1)
            out += QStringLiteral(" <span class=\"muted\">× %1</span>").arg(r.quantity);
        if (r.unit && r.quantity > 1)
            out += QStringLiteral("<br><span class=\"muted\">%1</span>").arg(esc(moneyText(*r.unit, currency)));
        // A row without a total still gets its second cell, empty, so the amounts stay in one
        // column.
        out += QStringLiteral("</td><td class=\"n\">%1</td></tr>")
                   .arg(r.total ? esc(moneyText(*r.total, currency)) : QString());
    }
    return out + QStringLiteral("</table>");
}

// Builds the whole page from the view alone. `notice` is plain text and is escaped here; `thread`
// is finished HTML and goes in as it is. The default leaves the messages out, as answer() does
// when it shows a refusal.
QString pageOf(const CustomerView &v, const QString &token, const QString &notice, const QString &thread = {}) {
    const Voice tr{v.english};
    const QString lang = v.english ? QStringLiteral("en") : QStringLiteral("es");
    QString body;
    body += QStringLiteral("<div class=\"card\">");
    if (v.hasLogo)
        body += QStringLiteral("<img class=\"logo\" alt=\"\" src=\"/m/quotes/%1/logo\">").arg(esc(token));
    body += QStringLiteral("<div class=\"muted\">%1</div>").arg(esc(v.business));
    for (const QString &line : v.businessLines)
        body += QStringLiteral("<div class=\"muted\">%1</div>").arg(esc(line));
    // Title and date go into one arg() call, which fills both places in a single pass. With two
    // chained calls, a title containing "%2" would have the date written into it.
    body += QStringLiteral("<h1>%1</h1><div class=\"muted\">%2</div></div>").arg(esc(v.title), esc(v.date));

    if (!notice.isEmpty())
        body += QStringLiteral("<div class=\"banner bad\">%1</div>").arg(esc(notice));
    if (!v.statusLine.isEmpty())
        body += QStringLiteral("<div class=\"banner %1\">%2</div>").arg(QLatin1String(v.statusTone), esc(v.statusLine));

    // The card opens when either part has lines, so a quote with neither shows no empty box.
    if (!v.customer.isEmpty() || !v.event.isEmpty()) {
        body += QStringLiteral("<div class=\"card\">");
        if (!v.customer.isEmpty()) {
            body += QStringLiteral("<h2>%1</h2>").arg(esc(tr("Cliente", "Customer")));
            for (const QString &line : v.customer)
                body += QStringLiteral("<div>%1</div>").arg(esc(line));
        }
        if (!v.event.isEmpty()) {
            body += QStringLiteral("<h2 style=\"margin-top:14px\">%1</h2>")
                        .arg(esc(v.product ? tr("Entrega", "Delivery") : tr("Evento", "Event")));
            for (const QString &line : v.event)
                body += QStringLiteral("<div>%1</div>").arg(esc(line));
        }
        body += QStringLiteral("</div>");
    }

    body += QStringLiteral("<div class=\"card\">");
    // A product quote prices each item in its own row. A service quote lists its items under the
    // service label without amounts and shows one sum for them all.
    if (v.product) {
        body += QStringLiteral("<h2>%1</h2>").arg(esc(tr("Productos", "Products"))) + table(v.items, v.currency);
    } else {
        body += QStringLiteral("<h2>%1</h2>").arg(esc(tr("Servicio", "Service")));
        body += QStringLiteral("<table><tr><td><b>%1</b>").arg(esc(v.serviceLabel));
        for (const ViewRow &r : v.items)
            body += QStringLiteral("<br><span class=\"muted\">· %1%2</span>")
                        .arg(esc(r.label), r.quantity > 1 ? QStringLiteral(" × %1").arg(r.quantity) : QString());
        body += QStringLiteral("</td><td class=\"n\">%1</td></tr></table>").arg(esc(moneyText(v.service, v.currency)));
    }
    // Extras and costs stay inside the card opened for the items; the total row below closes it.
    if (!v.extras.empty())
        body += QStringLiteral("<h2 style=\"margin-top:14px\">Extras</h2>") + table(v.extras, v.currency);
    if (!v.costs.empty())
        body += QStringLiteral("<h2 style=\"margin-top:14px\">%1</h2>").arg(esc(tr("Gastos", "Costs"))) +
                table(v.costs, v.currency);
    body += QStringLiteral("<table><tr class=\"total\"><td>Total</td><td class=\"n\">%1</td></tr></table></div>")
                .arg(esc(moneyText(v.total, v.currency)));

    if (!v.plan.empty()) {
        body += QStringLiteral("<div class=\"card\"><h2>%1</h2><table>").arg(esc(tr("Forma de pago", "Payment")));
        if (!v.planLabel.isEmpty())
            body += QStringLiteral("<tr><td colspan=\"2\"><b>%1</b></td></tr>").arg(esc(v.planLabel));
        // The four values are filled in one pass, so a note that contains "%4" is shown as
        // written. The due date's own markup is built first and passed in complete.
        for (const ViewShare &s : v.plan)
            body += QStringLiteral("<tr><td>%1%2%3</td><td class=\"n\">%4</td></tr>")
                        .arg(esc(s.percent), s.note.isEmpty() ? QString() : QStringLiteral(" · ") + esc(s.note),
                             s.due.isEmpty() ? QString()
                                             : QStringLiteral("<br><span class=\"muted\">%1</span>").arg(esc(s.due)),
                             esc(moneyText(s.cents, v.currency)));
        body += QStringLiteral("</table></div>");
    }

    // Leaving the forms out only tidies the page: a post can still arrive from a page opened
    // earlier, and decideQuote is what holds the answer to a "sent" quote.
    if (v.canAnswer) {
        // Each arg() call takes the lowest numbers still open: the first fills %1 to %4,
        // kMaxSigner becomes %5, and the last gives the two buttons %6 and %7. %2 and %3 occur in
        // both forms. The decline form sends no name, and answer() asks for one only on approval.
        body += QStringLiteral(
                    "<div class=\"card\"><h2>%1</h2>"
                    "<form method=\"post\" action=\"/m/quotes/%2/approve?lang=%3\">"
                    "<label for=\"signer\">%4</label>"
                    "<input type=\"text\" id=\"signer\" name=\"signerName\" maxlength=\"%5\" required autocomplete=\"name\">"
                    "<button class=\"approve\" type=\"submit\">%6</button></form>"
                    "<form method=\"post\" action=\"/m/quotes/%2/decline?lang=%3\">"
                    "<button class=\"decline\" type=\"submit\">%7</button></form></div>")
                    .arg(esc(tr("Tu respuesta", "Your answer")), esc(token), lang,
                         esc(tr("Escribe tu nombre para firmar", "Type your name to sign")))
                    .arg(kMaxSigner)
                    .arg(esc(tr("Aprobar y firmar", "Approve and sign")), esc(tr("Rechazar", "Decline")));
    }
    body += thread;
    body += QStringLiteral("<p class=\"muted\" style=\"text-align:center\"><a href=\"/m/quotes/%1/pdf?lang=%2\">%3</a></p>")
                .arg(esc(token), lang, esc(tr("Descargar PDF", "Download PDF")));

    return public_page::document(lang, v.title, body);
}

QString messagePage(bool english, const QString &title, const QString &text) {
    return public_page::document(
        english ? QStringLiteral("en") : QStringLiteral("es"), title,
        QStringLiteral("<div class=\"card\"><h1>%1</h1><p>%2</p></div>").arg(esc(title), esc(text)));
}

// An unknown token gets the same plain answer as any address that is not there.
std::optional<Quote> quoteOfToken(ApiRequest &rq, ApiReply &rp) {
    auto q = store::quoteByToken(rq.ctx().db(), rq.param(1));
    // The 404 page is sent here, so a caller that gets nothing back must return without replying
    // again.
    if (!q) {
        const bool en = public_page::englishAsked(rq);
        public_page::send(rp,
                          messagePage(en, en ? QStringLiteral("Not found") : QStringLiteral("No encontrada"),
                                      en ? QStringLiteral("This quote does not exist or its link has changed.")
                                         : QStringLiteral("Esta cotización no existe o su enlace cambió.")),
                          404);
    }
    return q;
}

void page(ApiRequest &rq, ApiReply &rp) {
    const auto q = quoteOfToken(rq, rp);
    if (!q)
        return;
    // The customer reads the seller's messages here, and answers through the plain form.
    const bool english = public_page::englishAsked(rq);
    // The thread is marked read before its HTML is made, and this happens on each load of an
    // existing quote's page, though the request is a GET.
    const threads::Thread thread{threads::ThreadKind::Quote, q->id, q->bookId};
    threads::markThreadRead(rq.ctx(), thread, true);
    const QString here = QStringLiteral("/m/quotes/") + q->token;
    const QString lang = english ? QStringLiteral("?lang=en") : QStringLiteral("?lang=es");
    public_page::send(rp, pageOf(customerView(rq.ctx(), *q, english), q->token, {},
                                 threads::threadPageHtml(rq.ctx(), thread, Voice{english}, here,
                                                         here + QStringLiteral("/messages") + lang)));
}

// Serves both buttons. An answer that goes through ends in a redirect; a refused one shows the
// page again with the reason and an error status.
void answer(ApiRequest &rq, ApiReply &rp, bool approve) {
    const auto q = quoteOfToken(rq, rp);
    if (!q)
        return;
    const Voice tr{public_page::englishAsked(rq)};
    // simplified() trims the ends and joins inner runs of whitespace, so "  A   B " becomes "A B"
    // and a name made of spaces counts as empty.
    const QString signer = rq.field("signerName").simplified();
    // Empty means nothing has refused the answer so far. The status of 400 belongs to the name
    // checks; an ApiError from decideQuote replaces it with its own.
    QString refused;
    int status = 400;
    if (approve && signer.isEmpty())
        refused = tr("Escribe tu nombre para firmar.", "Type your name to sign.");
    else if (approve && signer.size() > kMaxSigner)
        refused = tr("El nombre es demasiado largo.", "The name is too long.");
    if (refused.isEmpty()) {
        // Only ApiError turns into a notice on the page; another exception leaves this function.
        try {
            decideQuote(rq.ctx(), q->id, approve, signer, tr);
        } catch (const ApiError &e) {
            refused = e.message(tr);
            status = e.status();
        }
    }
    if (!refused.isEmpty()) {
        // Read again because the quote may have changed since the lookup above, for instance when
        // it was answered in another tab. The page then shows the present status beside the
        // refusal.
        const auto now = quoteOf(rq.ctx().db(), q->bookId, q->id);
        public_page::send(rp, pageOf(customerView(rq.ctx(), now, tr.english), now.token, refused), status);
        return;
    }
    // Back to the page, so a reload does not send the answer again.
    rp.header("Location", QStringLiteral("/m/quotes/%1?lang=%2")
                              .arg(q->token, tr.english ? QStringLiteral("en") : QStringLiteral("es"))
                              .toUtf8());
    // 303 makes the browser fetch the Location with GET, which lands in page().
    rp.noContent(303);
}

// Checks no access itself: the caller has already found the quote by token or by the member's
// book.
void pdfAnswer(ApiRequest &rq, ApiReply &rp, const Quote &q, bool english) {
    const QByteArray pdf = quotePdf(rq.ctx(), q, english);
    // "inline" lets the browser show the PDF in place. The file name uses only the numeric id, as
    // in quote-42.pdf, so it needs no escaping.
    rp.header("Content-Disposition", QByteArray("inline; filename=\"quote-") + QByteArray::number(q.id) + ".pdf\"");
    rp.bytes(pdf, "application/pdf");
}

void publicPdf(ApiRequest &rq, ApiReply &rp) {
    const auto q = quoteOfToken(rq, rp);
    if (q)
        pdfAnswer(rq, rp, *q, public_page::englishAsked(rq));
}

void memberPdf(ApiRequest &rq, ApiReply &rp) {
    // The book is part of the lookup, so the id in the address is not enough by itself to pick a
    // quote.
    const Quote q = quoteOf(rq.ctx().db(), rq.bookId(), rq.idParam(1));
    // A lang in the address wins over the member's locale. Without one, only exactly "en" gives
    // English; "en-US" gives Spanish.
    const bool english = rq.hasQuery("lang") ? public_page::englishAsked(rq) : rq.caller().locale == QLatin1String("en");
    pdfAnswer(rq, rp, q, english);
}

// Each step yields nothing when the one before did, so an unknown token, a book without a logo and
// a missing file end in the same 404. quoteOfToken is not used because its HTML page would be no
// use to an img tag.
void quoteLogo(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const auto q = store::quoteByToken(ctx.db(), rq.param(1));
    const auto book = q ? quoteBookRow(ctx.db(), q->bookId) : std::nullopt;
    const qint64 fileId = book ? book->integer("logo_file_id") : 0;
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    // The route is public, so a stored file of another type is not served even if the book's logo
    // id points to it.
    if (!file || !file->contentType.startsWith("image/"))
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

QByteArray route(const char *tail) { return QByteArray("/m/quotes/") + kTokenPattern + tail; }

} // namespace

TARVIK_SERVER_AREA(quotes_public) {
    ApiRouter &r = area.routes();
    // Static, because the routes are registered with bare pointers into these arrays, which must
    // not dangle once this function returns.
    static const QByteArray pagePath = route(""), pdfPath = route("/pdf"), logoPath = route("/logo"),
                            approvePath = route("/approve"), declinePath = route("/decline");
    r.get(pagePath.constData(), Access::Public, page);
    r.get(pdfPath.constData(), Access::Public, publicPdf);
    r.get(logoPath.constData(), Access::Public, quoteLogo);
    // Both answers are POST only, so merely opening or prefetching a link cannot approve or
    // decline a quote.
    r.post(approvePath.constData(), Access::Public, [](ApiRequest &rq, ApiReply &rp) { answer(rq, rp, true); });
    r.post(declinePath.constData(), Access::Public, [](ApiRequest &rq, ApiReply &rp) { answer(rq, rp, false); });
    // The one route here for members: its first group is the quote's id, not a token, and the book
    // comes from the request.
    r.get(R"(/api/budgets/(\d+)/pdf)", Access::Member, memberPdf);
}

} // namespace standin
