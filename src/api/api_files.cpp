/*
 * Saves server files to disk and opens long-lived line streams, both as members of ApiService. A
 * download goes through the ordinary send pipeline: its name is first reduced to a plain file
 * name, then the complete answer is checked for status and, where asked, for being a PDF, and only
 * then written through PrivateFiles. A stream bypasses that pipeline, so openLineStream sets the
 * redirect, cookie, timeout and header rules on the request itself.
 */
#include "api/api_service.h"

#include "api/session.h"
#include "core/private_files.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <stdexcept>

namespace {
// Types the desktop opens in a viewer, never as a program.
const QStringList kOpenableSuffixes = {
    QStringLiteral("pdf"),  QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
    QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"),
    QStringLiteral("bmp"),  QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("txt"),
    QStringLiteral("csv"),  QStringLiteral("xml"),  QStringLiteral("json"), QStringLiteral("doc"),
    QStringLiteral("docx"), QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("ods"),
    QStringLiteral("odt"),  QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("zip"),
};

// Only the last segment counts, so a name cannot pick the folder; no
// control characters and no leading dot (hidden files, "..").
QString plainFileName(const QString &fileName) {
    // Both separators are cut whatever the platform: "a/b\c.pdf" becomes "b\c.pdf" and then
    // "c.pdf".
    QString name = fileName.section(u'/', -1).section(u'\\', -1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    // A name made only of dots, such as "..", ends up empty here and becomes "document" below.
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("document") : name;
}

bool isPdfAnswer(const ApiAnswer &a) {
    return a.contentType().split(';').value(0).trimmed().toLower() == "application/pdf";
}
} // namespace

QString ApiService::downloadFolder() { return PrivateFiles::downloadFolder(); }

QString ApiService::openableName(const QString &fileName) {
    // The suffix is compared in lower case but the name keeps its own: "Bill.PDF" stays as it is,
    // while "run.sh" becomes "run.sh.download". A name without a suffix gets the ending as well.
    const QString name = plainFileName(fileName);
    const QString suffix = QFileInfo(name).suffix().toLower();
    return kOpenableSuffixes.contains(suffix) ? name : name + QStringLiteral(".download");
}

CallHandle ApiService::downloadFile(ApiRequest req, const QString &fileName, FileCheck check, QObject *ctx,
                                    Callback<DownloadedFile> cb) {
    const QString name = plainFileName(fileName);
    // The whole body is in hand before anything is written: an answer cut
    // off mid-way fails in the pipeline and never reaches the disk.
    return send<DownloadedFile>(std::move(req), ctx, std::move(cb), [name, check](const ApiAnswer &a) {
        // Only 200 carries a file; another 2xx is turned into the refusal too, so its body is
        // never saved as the document.
        if (a.status() != 200)
            throw a.failure();
        // With PdfByName either sign is enough: a name ending in .pdf, or the PDF media type under
        // some other name. The content is then held to that claim, so an error page sent with a
        // 200 is not saved as a PDF.
        const bool wantPdf = check == FileCheck::Pdf ||
                             (check == FileCheck::PdfByName &&
                              (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) || isPdfAnswer(a)));
        if (wantPdf && !a.bytes().startsWith("%PDF-"))
            throw AnswerFormatError("the downloaded document is not a PDF");
        const std::optional<QString> path = PrivateFiles::write(name, a.bytes());
        if (!path)
            throw std::runtime_error("cannot write the downloaded file");
        return DownloadedFile{*path, a.bytes()};
    });
}

StreamHandle ApiService::openLineStream(const QByteArray &verb, const QString &path, const ApiQuery &query,
                                        std::optional<QByteArray> json, QObject *ctx, LineStream::Sink sink) {
    QNetworkRequest request(uri(path, query));
    // Redirects are followed only within the same origin, because the request carries the
    // session's headers.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    // Cookies and cached logins are neither sent nor stored; the headers added below are the only
    // credentials set on this request.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // A live stream may stay silent for as long as it likes.
    request.setTransferTimeout(0);
    for (const auto &[name, value] : m_session->authHeaders())
        request.setRawHeader(name, value);
    if (json)
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    // An absent body sends the verb alone, which differs from a body that is present but empty:
    // that one also sets the JSON content type.
    QNetworkReply *reply = json ? m_net->sendCustomRequest(request, verb, *json)
                                : m_net->sendCustomRequest(request, verb);
    // The stream closes when ctx is destroyed, so the sink is not left serving a screen that is
    // gone. With a null ctx that link is not made, and the caller has to end the stream itself.
    auto *stream = new LineStream(reply, std::move(sink), this);
    if (ctx)
        connect(ctx, &QObject::destroyed, stream, &LineStream::close);
    return StreamHandle(stream);
}
