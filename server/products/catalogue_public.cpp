// The public catalogue a business hands to its customers: a link with a
// random token per book, the page behind it, its PDF and its QR picture.
// Customers see names, descriptions, prices, packs and the ways to pay;
// never a cost price or a stock count.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/drawing.h"
#include "core/file_store.h"
#include "core/money_text.h"
#include "core/payment_methods.h"
#include "core/pdf_painter.h"
#include "core/public_page.h"
#include "core/qr_code.h"
#include "core/voice.h"
#include "products/catalogue_link.h"
#include "products/product_store.h"

#include <QImageReader>

#include <algorithm>

namespace standin::products {

namespace {

// Turns one book's price list and payment methods into an HTML page or a PDF, and hands out the
// links, QR pictures and product pictures that go with them. loadCatalogue gathers the rows into
// one Catalogue, and both pageHtml and CataloguePainter render from that, so what customers may
// see is decided by what it copies. Member routes take the book from the request and get the
// address through listUrl; public routes carry a token, which bookOfToken must turn into a book
// before anything is read. The page names pictures by address, fetched later through the picture
// routes, while the PDF reads the same files from disk as it draws.
struct Item {
    qint64 id = 0;
    QString name;
    QString description;
    qint64 saleCents = 0;
    qint64 packSize = 0;
    qint64 packCents = 0; // the whole pack's price, set or worked out
    QString packLabel;
    QString picturePath; // empty: no picture
    qint64 pictureFileId = 0;
    QStringList variants; // "Rojo · M", with an own price when it has one
};

// The page goes by pictureFileId and the PDF by picturePath. They can disagree: a file id whose
// file is not found leaves the path empty, so the PDF lays the method out as if it had no picture.
struct Method {
    qint64 id = 0;
    QString label;
    QString line;
    QString picturePath;
    qint64 pictureFileId = 0;
};

// Filled once by loadCatalogue and passed on as const, so both renderers show the same facts
// without going back to the database.
struct Catalogue {
    BookFacts book;
    bool english = false;
    bool takesOrders = false; // the order form under the same address takes them
    std::vector<Item> items;
    std::vector<Method> methods;
};

// Picks by the catalogue's own language, which the callers settle before loading, so the page and
// the PDF stay in one language throughout.
QString t(const Catalogue &c, const char *es, const char *en) { return Voice{c.english}(es, en); }

// An id of 0 and an id with no stored file both give an empty path, which the PDF layout reads as
// "no picture".
QString pathOf(ServerContext &ctx, qint64 fileId) {
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    return file ? ctx.files().pathOf(*file) : QString();
}

Catalogue loadCatalogue(ServerContext &ctx, qint64 bookId, bool english) {
    Db &db = ctx.db();
    Catalogue c;
    c.book = bookFacts(db, bookId);
    c.english = english;
    // Held until the return, so it covers the product, variant and payment method reads as well as
    // the file lookups between them. The book's facts are read before it is taken.
    const auto lock = db.lock();
    c.takesOrders = takesWebOrders(db, bookId);
    for (const DbRow &r : priceListRows(db, bookId)) {
        Item item;
        item.id = r.integer("id");
        item.name = r.text("name");
        item.description = r.text("description");
        item.saleCents = r.integer("sale_cents");
        item.packSize = r.integer("pack_size");
        // A size of 0 or 1 is no pack, and packCents stays 0. A set pack price wins; otherwise a
        // sale price of 250 cents and a size of 12 give 3000. On overflow packCents holds a
        // wrapped number, so anything that shows a pack must test packSize > 1 first.
        if (item.packSize > 1) {
            // A row stored before packs were held to the largest amount can
            // multiply past what cents hold: that pack is left off, not shown wrapped.
            if (!r.isNull("pack_cents"))
                item.packCents = r.integer("pack_cents");
            else if (__builtin_mul_overflow(item.saleCents, item.packSize, &item.packCents))
                item.packSize = 0;
        }
        item.packLabel = r.text("pack_label");
        item.pictureFileId = r.integer("image_file_id");
        item.picturePath = pathOf(ctx, item.pictureFileId);
        for (const DbRow &v : activeVariantRows(db, item.id)) {
            QStringList parts;
            // Blank columns are left out so that no stray separator appears: colour "Rojo" with
            // size "M" gives "Rojo · M", and a size alone gives just "M". A variant with its own
            // price gets that price in brackets after the label.
            for (const char *column : {"colour", "size"})
                if (!v.text(column).trimmed().isEmpty())
                    parts << v.text(column);
            QString label = parts.join(QStringLiteral(" · "));
            if (!v.isNull("own_cents"))
                label += QStringLiteral(" (%1)").arg(moneyText(v.integer("own_cents"), c.book.currency));
            item.variants << label;
        }
        c.items.push_back(item);
    }
    // Method is filled by position. Its label and line are both strings, so swapping those two
    // fields in the struct would still compile and show them the wrong way round.
    for (const payment_methods::PaymentMethodRow &m : payment_methods::methodsOf(db, bookId))
        c.methods.push_back(
            {m.id, m.fields.label, payment_methods::accountLine(m.fields), pathOf(ctx, m.imageFileId), m.imageFileId});
    return c;
}

// Expects packSize > 1, which both callers check. With no label and a size of 12 the Spanish text
// begins "Paquete de 12 unidades:", followed by the price of the whole pack.
QString packText(const Catalogue &c, const Item &item) {
    const QString label = item.packLabel.isEmpty() ? t(c, "Paquete", "Pack") : item.packLabel;
    return t(c, "%1 de %2 unidades: %3", "%1, %2 units: %3")
        .arg(label)
        .arg(item.packSize)
        .arg(moneyText(item.packCents, c.book.currency));
}

// ---- the page

QString esc(const QString &text) { return text.toHtmlEscaped(); }

// Builds the page as one string. Text the business typed passes through esc before it joins the
// markup, and any new field must do the same. The token goes in as it came, having matched the
// route's pattern.
QByteArray pageHtml(const Catalogue &c, const QString &token) {
    const QString base = QStringLiteral("/m/catalog/") + token;
    const QString lang = public_page::langCode(c.english);
    QString h;
    // The style block is part of an arg template, so a percent sign followed by a digit in the CSS
    // would be taken for a placeholder. Both values go in through a single arg call, which leaves
    // a "%1" inside a book's name alone.
    h += QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<title>%2</title><style>"
             "body{font-family:system-ui,sans-serif;margin:0;background:#f5f6fa;color:#1d2333}"
             "header{background:#fff;padding:24px 16px;border-bottom:1px solid #e7eaf3}"
             "h1{margin:0;font-size:1.5em}.sub{color:#6a7184;margin:4px 0 0}"
             "main{max-width:760px;margin:0 auto;padding:16px}"
             ".item,.method{display:flex;gap:14px;background:#fff;border-radius:12px;padding:12px;margin:0 0 10px}"
             ".item img,.method img{width:88px;height:88px;object-fit:cover;border-radius:8px;flex:none}"
             ".method img{object-fit:contain}"
             "h2{font-size:1.1em;margin:0 0 4px}h3{margin:24px 0 10px}"
             "p{margin:2px 0}.muted{color:#6a7184}.price{font-weight:600;color:#12b76a}"
             "footer{text-align:center;padding:16px}a{color:#2f80ed}"
             "</style></head><body>")
             .arg(lang, esc(c.book.name + QStringLiteral(" · ") + t(c, "Catálogo", "Catalogue")));
    h += QStringLiteral("<header><h1>%1</h1>").arg(esc(c.book.name));
    if (!c.book.businessName.isEmpty() && c.book.businessName != c.book.name)
        h += QStringLiteral("<p class=\"sub\">%1</p>").arg(esc(c.book.businessName));
    h += QStringLiteral("</header><main>");
    if (c.items.empty())
        h += QStringLiteral("<p class=\"muted\">%1</p>")
                 .arg(t(c, "Este catálogo aún no tiene productos.", "This catalogue has no products yet."));
    for (const Item &item : c.items) {
        h += QStringLiteral("<div class=\"item\">");
        // The v number is not read by the picture route. It changes the address when the product
        // points to another file, so a browser does not go on showing the picture it cached for
        // the old one.
        if (item.pictureFileId > 0)
            h += QStringLiteral("<img src=\"%1/products/%2/image?v=%3\" alt=\"\">")
                     .arg(base)
                     .arg(item.id)
                     .arg(item.pictureFileId);
        h += QStringLiteral("<div><h2>%1</h2>").arg(esc(item.name));
        if (!item.description.isEmpty())
            h += QStringLiteral("<p class=\"muted\">%1</p>").arg(esc(item.description));
        h += QStringLiteral("<p class=\"price\">%1</p>").arg(esc(moneyText(item.saleCents, c.book.currency)));
        if (item.packSize > 1)
            h += QStringLiteral("<p>%1</p>").arg(esc(packText(c, item)));
        if (!item.variants.isEmpty())
            h += QStringLiteral("<p class=\"muted\">%1</p>").arg(esc(item.variants.join(QStringLiteral(" / "))));
        h += QStringLiteral("</div></div>");
    }
    if (!c.methods.empty()) {
        h += QStringLiteral("<h3>%1</h3>").arg(t(c, "Formas de pago", "Ways to pay"));
        for (const Method &m : c.methods) {
            h += QStringLiteral("<div class=\"method\">");
            if (m.pictureFileId > 0)
                h += QStringLiteral("<img src=\"%1/payment-methods/%2/image?v=%3\" alt=\"QR\">")
                         .arg(base)
                         .arg(m.id)
                         .arg(m.pictureFileId);
            h += QStringLiteral("<div><h2>%1</h2>").arg(esc(m.label));
            if (!m.line.isEmpty())
                h += QStringLiteral("<p class=\"muted\">%1</p>").arg(esc(m.line));
            h += QStringLiteral("</div></div>");
        }
    }
    // Customers without the app order through the plain form under the same
    // address, in the page's language, while the shop takes orders there.
    h += QStringLiteral("</main><footer>");
    // The page's language travels in the lang parameter here and in the PDF link, so a customer
    // who follows either asks for the language they were reading.
    if (c.takesOrders)
        h += QStringLiteral("<a href=\"%1/order?lang=%2\">%3</a> · ")
                 .arg(base, lang, t(c, "Hacer un pedido", "Place an order"));
    h += QStringLiteral("<a href=\"%1/pdf?lang=%2\">%3</a></footer></body></html>\n")
             .arg(base, lang, t(c, "Descargar en PDF", "Download as PDF"));
    return h.toUtf8();
}

// ---- the PDF

class CataloguePainter : public pdf::Painter {
public:
    explicit CataloguePainter(const Catalogue &c)
        : Painter({QStringLiteral("%1 · %2").arg(c.book.name, t(c, "Catálogo", "Catalogue")), 36, 24}), m_c(c) {}

private:
    // m_y is the running position down the page. Each block draws at m_y and leaves it just below
    // itself, and font sets the style for the text calls that follow it.
    void paint() override {
        font(20, true);
        line(m_c.book.name, 30);
        font(10, false, pdf::kMuted);
        line(t(m_c, "Catálogo de productos", "Product catalogue"), 16);
        m_y += 12;
        if (m_c.items.empty()) {
            font(10, false, pdf::kMuted);
            line(t(m_c, "Este catálogo aún no tiene productos.", "This catalogue has no products yet."), 16);
        }
        for (const Item &item : m_c.items)
            product(item);
        // The 32 is the gap of 10 plus the heading's 22, and the rest is what method asks for
        // itself. That makes 72 for a first method without a picture and 148 for one with a
        // picture, so its own ensure call finds the room already there.
        if (!m_c.methods.empty()) {
            // The heading never stays alone at the foot of a page.
            ensure(32 + methodHeight(m_c.methods.front()) + 6);
            m_y += 10;
            font(13, true);
            line(t(m_c, "Formas de pago", "Ways to pay"), 22);
            for (const Method &m : m_c.methods)
                method(m);
        }
    }

    // Moves m_y down but does not ask for room; a caller that may be near the foot of a page has
    // to call ensure first.
    void line(const QString &s, double h) {
        text(0, m_width, h, s);
        m_y += h;
    }

    void footer() override {
        font(8, false, pdf::kMuted);
        m_p.drawText(QRectF(0, m_height - 14, m_width, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Tarvik · %1").arg(m_c.book.name));
        m_p.drawText(QRectF(0, m_height - 14, m_width, 14), Qt::AlignRight | Qt::AlignVCenter,
                     t(m_c, "Página %1", "Page %1").arg(m_page));
    }

    // A file that cannot be read draws nothing, and the caller's layout keeps the gap. Auto
    // transform must be set before read so that a photo's stored rotation is applied. The picture
    // keeps its proportions and is centred: 600 by 300 in a box of 72 is drawn 72 by 36, starting
    // 18 below the top.
    void picture(const QString &path, const QRectF &box) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull())
            return;
        if (image.width() > 600)
            image = image.scaledToWidth(600, Qt::SmoothTransformation);
        const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        m_p.drawImage(
            QRectF(box.topLeft() + QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size),
            image);
    }

    // The height is worked out before anything is drawn, so that ensure can keep the whole row on
    // one page. A product with a picture and two details needs 18 + 28 = 46 for text, so the
    // picture's 72 decides and 82 is reserved. With three details and no picture the text's 60
    // decides.
    void product(const Item &item) {
        const QStringList details = {item.description, item.packSize > 1 ? packText(m_c, item) : QString(),
                                     item.variants.join(QStringLiteral(" / "))};
        const double textHeight = 18 + 14 * double(std::count_if(details.begin(), details.end(),
                                                                 [](const QString &s) { return !s.isEmpty(); }));
        const double side = item.picturePath.isEmpty() ? 0 : 72;
        const double h = std::max(side, textHeight);
        ensure(h + 10);
        const double top = m_y;
        if (side > 0)
            picture(item.picturePath, QRectF(0, top, side, side));
        // The 110 kept free on the right is the price column of 100 plus a gap of 10, so a long
        // name cannot run into the price. With a picture the text starts at 84.
        const double x = side > 0 ? side + 12 : 0, w = m_width - x - 110;
        font(11, true);
        text(x, w, 18, item.name);
        m_y += 18;
        font(9, false, pdf::kMuted);
        // Has to skip exactly what the count above skipped; a detail drawn but not counted would
        // run into the next row.
        for (const QString &s : details) {
            if (s.isEmpty())
                continue;
            text(x, w, 14, s);
            m_y += 14;
        }
        // Back to the top so the price sits level with the name. Afterwards m_y is set from top
        // and h, not from where the text ended, and 5 above and 5 below the rule use up the 10
        // that ensure reserved.
        m_y = top;
        font(11, true, pdf::kGood);
        text(m_width - 100, 100, 18, moneyText(item.saleCents, m_c.book.currency), Qt::AlignRight);
        m_y = top + h + 5;
        rule(0.5);
        m_y += 5;
    }

    // Shared by paint and method so that the room reserved and the room used agree. The 34 holds
    // the 18 and 14 of the two text lines with 2 to spare; 110 is the side of the square picture.
    double methodHeight(const Method &m) const { return m.picturePath.isEmpty() ? 34 : 110; }

    void method(const Method &m) {
        const double h = methodHeight(m);
        ensure(h + 6);
        const double top = m_y;
        const double x = m.picturePath.isEmpty() ? 0 : h + 12;
        if (!m.picturePath.isEmpty())
            picture(m.picturePath, QRectF(0, top, h, h));
        font(11, true);
        text(x, m_width - x, 18, m.label);
        m_y += 18;
        font(9, false, pdf::kMuted);
        text(x, m_width - x, 14, m.line);
        m_y = top + h + 6;
    }

    // A reference, not a copy: the catalogue must outlive the painter. cataloguePdf keeps to this
    // by building the painter and drawing within one expression.
    const Catalogue &m_c;
};

QByteArray cataloguePdf(const Catalogue &c) {
    requireDrawing(Voice{c.english}, QStringLiteral("pdf_unavailable"));
    return CataloguePainter(c).draw();
}

// ---- the link and its routes

QString listUrl(ServerContext &ctx, qint64 bookId) {
    // Not a plain lookup: each call goes through publishCatalogue, also when only a QR picture was
    // asked for.
    return ctx.origin() + QStringLiteral("/m/catalog/") + store::publishCatalogue(ctx, bookId);
}

// Parameter 1 is the token in each route built by tokenRoute. A book of 0 means the token belongs
// to none, and the 404 stops the handler before it loads anything.
qint64 bookOfToken(const ApiRequest &rq) {
    const qint64 bookId = store::bookOfCatalogueToken(rq.ctx().db(), rq.param(1));
    if (bookId == 0)
        throw ApiError(404, QStringLiteral("not_found"));
    return bookId;
}

// The book's country is read first because the choice of language depends on it, and loadCatalogue
// needs that choice. "inline" lets the browser show the PDF while still suggesting a file name.
void sendPdf(ApiRequest &rq, ApiReply &rp, qint64 bookId) {
    const Catalogue c = loadCatalogue(rq.ctx(), bookId,
                                      public_page::englishFor(rq, bookFacts(rq.ctx().db(), bookId).country));
    rp.header("Content-Disposition", "inline; filename=\"catalog.pdf\"");
    rp.bytes(cataloguePdf(c), "application/pdf");
}

// listUrl is called once so that the three addresses share one token. The endings must match the
// public routes registered at the end.
void catalogLink(ApiRequest &rq, ApiReply &rp) {
    const QString url = listUrl(rq.ctx(), rq.bookId());
    rp.json(QJsonObject{{QStringLiteral("url"), url},
                        {QStringLiteral("pdfUrl"), url + QStringLiteral("/pdf")},
                        {QStringLiteral("qrUrl"), url + QStringLiteral("/qr")}});
}

void memberPdf(ApiRequest &rq, ApiReply &rp) { sendPdf(rq, rp, rq.bookId()); }

void memberQr(ApiRequest &rq, ApiReply &rp) { rp.bytes(qrPng(listUrl(rq.ctx(), rq.bookId())), "image/png"); }

// Under this policy the browser refuses scripts, outside fonts and pictures from other hosts, so
// adding one to pageHtml also means changing the header. The pictures load because their addresses
// are paths on this same server.
void publicPage(ApiRequest &rq, ApiReply &rp) {
    const qint64 bookId = bookOfToken(rq);
    const Catalogue c = loadCatalogue(rq.ctx(), bookId,
                                      public_page::englishFor(rq, bookFacts(rq.ctx().db(), bookId).country));
    // Only our own pictures and inline style; the token in the address goes nowhere else.
    rp.header("Content-Security-Policy", "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'");
    rp.header("Referrer-Policy", "no-referrer");
    rp.bytes(pageHtml(c, rq.param(1)), "text/html; charset=utf-8");
}

void publicPdf(ApiRequest &rq, ApiReply &rp) { sendPdf(rq, rp, bookOfToken(rq)); }

void publicQr(ApiRequest &rq, ApiReply &rp) {
    const qint64 bookId = bookOfToken(rq);
    rp.bytes(qrPng(listUrl(rq.ctx(), bookId)), "image/png");
}

// Pictures reach the public only through their own book's token, and only
// for what the page shows.
void publicProductPicture(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    // An unknown token, a product with no picture to show and a missing file all end in the same
    // 404, so the reply does not tell them apart.
    const qint64 fileId = onSalePictureFileOf(ctx.db(), bookOfToken(rq), rq.idParam(2));
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

void publicMethodPicture(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 methodId = rq.idParam(2);
    qint64 fileId = 0;
    // Searches the book's own methods instead of looking the id up directly. An id from another
    // book matches nothing, fileId stays 0 and the answer is 404.
    for (const payment_methods::PaymentMethodRow &m : payment_methods::methodsOf(ctx.db(), bookOfToken(rq)))
        if (m.id == methodId)
            fileId = m.imageFileId;
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

// The token pattern supplies the first capture and a (\d+) in the tail the second, which is why
// handlers read param(1) and idParam(2). The returned string is a temporary, so its c_str() is
// good only during the call that registers the route.
std::string tokenRoute(const char *tail) { return std::string("/m/catalog/") + kCatalogueTokenPattern + tail; }

} // namespace

TARVIK_SERVER_AREA(products_catalogue) {
    ApiRouter &r = area.routes();
    r.post("/api/products/catalog-link", Access::Member, catalogLink);
    r.get("/api/products/catalog.pdf", Access::Member, memberPdf);
    r.get("/api/products/catalog-qr", Access::Member, memberQr);
    r.get(tokenRoute("").c_str(), Access::Public, publicPage);
    r.get(tokenRoute("/pdf").c_str(), Access::Public, publicPdf);
    r.get(tokenRoute("/qr").c_str(), Access::Public, publicQr);
    r.get(tokenRoute(R"(/products/(\d+)/image)").c_str(), Access::Public, publicProductPicture);
    r.get(tokenRoute(R"(/payment-methods/(\d+)/image)").c_str(), Access::Public, publicMethodPicture);
}

} // namespace standin::products
