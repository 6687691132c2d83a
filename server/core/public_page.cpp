/*
 * Builds and sends the HTML pages behind public links. A handler settles the language with
 * englishAsked() or englishFor(), turns it into a code with langCode(), wraps its finished body
 * with document() and answers through send(). The frame and the headers depend on each other:
 * document() puts the style sheet inside the page, and the policy set in send() admits inline
 * styles and no linked ones.
 */
#include "core/public_page.h"

#include "core/api_router.h"

namespace standin::public_page {

// Goes into the page as Latin-1 text, so it has to stay plain ASCII.
const char *const kStyle = R"(
body{margin:0;background:#F5F6FA;color:#1D2333;font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
main{max-width:720px;margin:0 auto;padding:24px 16px 48px}
.card{background:#fff;border:1px solid #E7EAF3;border-radius:18px;padding:20px;margin:0 0 14px}
h1{font-size:22px;margin:0 0 4px}h2{font-size:15px;margin:0 0 10px;color:#6A7184;text-transform:uppercase;letter-spacing:.04em}
.muted{color:#6A7184}.logo{max-height:56px;max-width:180px;display:block;margin:0 0 10px}
table{width:100%;border-collapse:collapse}td{padding:6px 0;border-bottom:1px solid #F0F1F6;vertical-align:top}
td.n{text-align:right;white-space:nowrap;padding-left:12px}.total td{border:0;font-weight:700;font-size:18px}
.banner{border-radius:14px;padding:12px 14px;margin:0 0 14px;border:1px solid}
.ok{background:#ECFDF3;border-color:#12B76A}.warn{background:#FFFAEB;border-color:#F79009}.bad{background:#FEF3F2;border-color:#F04438}
form{margin:12px 0 0}input[type=text]{width:100%;box-sizing:border-box;padding:10px 12px;border:1px solid #D0D5DD;border-radius:10px;font:inherit}
button{font:inherit;font-weight:600;border:0;border-radius:12px;padding:11px 18px;margin-top:10px;cursor:pointer}
.approve{background:#12B76A;color:#fff}.decline{background:#fff;color:#F04438;border:1px solid #F04438}
.qr{display:block;margin:0 auto;width:180px;height:180px}
)";

QString document(const QString &lang, const QString &title, const QString &body) {
    // The four-argument arg() fills the markers in one pass, so a "%1" inside a title or body
    // stays as text; chained calls would replace it. Only the title is escaped here.
    return QStringLiteral("<!DOCTYPE html><html lang=\"%1\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<meta name=\"robots\" content=\"noindex\"><title>%2</title><style>%3</style></head>"
                          "<body><main>%4</main></body></html>")
        .arg(lang, title.toHtmlEscaped(), QLatin1String(kStyle), body);
}

void send(ApiReply &rp, const QString &page, int status) {
    // With 'self' alone for images, a logo or QR code has to come from this server; a data:
    // address would not load.
    rp.header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; "
                                         "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    rp.header("Referrer-Policy", "no-referrer");
    rp.bytes(page.toUtf8(), "text/html; charset=utf-8", status);
}

// Case and outer spaces don't matter, but the whole value must match: " EN " is English, "en-US"
// is not.
bool englishAsked(const ApiRequest &rq) { return rq.query("lang").trimmed().toLower() == QLatin1String("en"); }

bool englishFor(const ApiRequest &rq, const QString &bookCountry) {
    const QString lang = rq.query("lang").trimmed().toLower();
    if (lang == QLatin1String("en"))
        return true;
    if (lang == QLatin1String("es"))
        return false;
    // An unknown language lands here too: "fr" gives English for a "US" book and Spanish for the
    // rest.
    return bookCountry == QLatin1String("US");
}

QString langCode(bool english) { return english ? QStringLiteral("en") : QStringLiteral("es"); }

} // namespace standin::public_page
