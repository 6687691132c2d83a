// A ticket's picture, as it goes out in messages: the event, the number, what
// it holds, the holder, the price and the QR code that the door check reads
// back. Its link is public, since it travels in WhatsApp messages: the
// ticket's unguessable code is its only key.

#include "tickets/ticket_pictures.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/drawing.h"
#include "core/money_text.h"
#include "core/pdf_painter.h"
#include "core/qr_code.h"
#include "tickets/ticket_order_store.h"
#include "tickets/ticket_store.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace standin {

namespace tickets {

namespace {

constexpr int kTicketWidth = 720;
constexpr int kTicketHeight = 1040;
constexpr int kTicketMargin = 48;
constexpr int kTicketQrSide = 360;
constexpr int kMaxCodeLength = 128;

struct PictureFacts {
    QString code;
    qint64 number = 0;
    QString eventName;
    QString heldOn;
    QString hours;
    QString location;
    QString what;
    QString holder;
    qint64 priceCents = 0;
    QString currency;
};

std::optional<PictureFacts> factsOf(Db &db, TicketKey key, const QVariant &value) {
    const auto r = pictureRow(db, key, value);
    if (!r)
        return std::nullopt;
    PictureFacts f;
    f.code = r->text("code");
    f.number = r->integer("number");
    f.eventName = r->text("event");
    f.heldOn = r->text("held_on");
    f.hours = r->text("held_at_text").replace(QLatin1Char('-'), QStringLiteral(" – "));
    f.location = r->text("location");
    f.what = r->text("what").trimmed().isEmpty() ? r->text("product") : r->text("what");
    f.holder = r->text("holder_name").trimmed().isEmpty() ? r->text("seller_name") : r->text("holder_name");
    f.priceCents = r->integer("price_cents");
    f.currency = r->text("currency");
    return f;
}

// A line of text cut to the width with an ellipsis; returns the height used.
int writeLine(QPainter &p, int y, const QString &text, double size, bool bold, const QColor &color) {
    pdf::setFont(p, size, bold, color);
    const QFontMetrics m = p.fontMetrics();
    const int width = kTicketWidth - 2 * kTicketMargin;
    p.drawText(QRect(kTicketMargin, y, width, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m.elidedText(text, Qt::ElideRight, width));
    return m.height();
}

// The words of the ticket, from the top down.
void writeFacts(QPainter &p, const PictureFacts &f) {
    int y = kTicketMargin;
    y += writeLine(p, y, f.eventName, 26, true, pdf::kInk) + 10;
    QStringList when;
    const QDate day = QDate::fromString(f.heldOn, Qt::ISODate);
    if (day.isValid())
        when << QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
    if (!f.hours.trimmed().isEmpty())
        when << f.hours.trimmed();
    if (!when.isEmpty())
        y += writeLine(p, y, when.join(QStringLiteral(" · ")), 16, false, pdf::kMuted) + 4;
    if (!f.location.trimmed().isEmpty())
        y += writeLine(p, y, f.location.trimmed(), 16, false, pdf::kMuted) + 4;
    y += 18;
    p.setPen(QPen(pdf::kRule, 2, Qt::DashLine));
    p.drawLine(kTicketMargin, y, kTicketWidth - kTicketMargin, y);
    y += 28;
    y += writeLine(p, y, QStringLiteral("#%1").arg(f.number), 56, true, pdf::kInk) + 8;
    y += writeLine(p, y, f.what, 20, true, pdf::kInk) + 6;
    if (!f.holder.trimmed().isEmpty())
        y += writeLine(p, y, f.holder.trimmed(), 18, false, pdf::kMuted) + 6;
    writeLine(p, y, moneyText(f.priceCents, f.currency), 20, true, pdf::kGood);
}

QByteArray drawTicket(const PictureFacts &f) {
    // Without the font database the picture keeps only its QR code, which is
    // what the door reads.
    const bool withText = canDrawText();
    QImage image(kTicketWidth, kTicketHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        const auto lock = drawingLock();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (withText)
            writeFacts(p, f);
        const QImage qr = QImage::fromData(qrPng(f.code));
        const QRect box((kTicketWidth - kTicketQrSide) / 2, kTicketHeight - kTicketMargin - kTicketQrSide,
                        kTicketQrSide, kTicketQrSide);
        // Square modules stay sharp: no smoothing when the code is scaled.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(box, qr);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

void publicPicture(ApiRequest &rq, ApiReply &rp) {
    const QString code = rq.param(1);
    if (code.size() > kMaxCodeLength)
        throw ApiError(404, QStringLiteral("not_found"));
    const auto facts = factsOf(rq.ctx().db(), TicketKey::Code, code);
    if (!facts)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.header("Cache-Control", "no-store");
    rp.bytes(drawTicket(*facts), "image/png");
}

void qrPicture(ApiRequest &rq, ApiReply &rp) {
    const auto code = ticketCode(rq.ctx().db(), rq.bookId(), rq.idParam(1), rq.idParam(2));
    if (!code)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.bytes(qrPng(*code), "image/png");
}

} // namespace

// Written for every ticket of a list of tens of thousands: straight from
// the code's UTF-8 bytes, each byte outside a path segment's unreserved
// ones percent-encoded (the server's own codes need none).
std::string pictureLinkUtf8(std::string_view code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string link = "/t/";
    link.reserve(code.size() + 8);
    for (const char byte : code) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            link += char(c);
        } else {
            link += '%';
            link += kHex[c >> 4];
            link += kHex[c & 15];
        }
    }
    link += ".png";
    return link;
}

std::string qrLinkUtf8(qint64 eventId, qint64 ticketId) {
    return "/api/ticket-events/" + std::to_string(eventId) + "/tickets/" + std::to_string(ticketId) + "/qr.png";
}

QString pictureLink(const QString &code) {
    const QByteArray bytes = code.toUtf8();
    const std::string link = pictureLinkUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
    return QString::fromLatin1(link.data(), qsizetype(link.size()));
}

QString qrLink(qint64 eventId, qint64 ticketId) { return QString::fromLatin1(qrLinkUtf8(eventId, ticketId)); }

QByteArray ticketPicture(Db &db, qint64 ticketId) {
    const auto facts = factsOf(db, TicketKey::Id, ticketId);
    return facts ? drawTicket(*facts) : QByteArray();
}

} // namespace tickets

TARVIK_SERVER_AREA(tickets_pictures) {
    ApiRouter &r = area.routes();
    r.get(R"(/t/([^/]+)\.png)", Access::Public, tickets::publicPicture);
    r.get(R"(/api/ticket-events/(\d+)/tickets/(\d+)/qr\.png)", Access::Member, tickets::qrPicture);
}

} // namespace standin
