/*
 * Shares a price catalogue as a link, a PDF or a QR image, or copies its link. The two file
 * variants only fill in a CatalogFileShare; shareCatalogFile() then downloads the file, fetches
 * the links, writes the file to disk and opens the share, each step starting after the one before
 * succeeded. Sharing is tied to the Navigator so that it survives a page change, while copying is
 * tied to the page.
 */
#include "shell/catalog_share.h"

#include "api/api_service.h"
#include "api/products_api.h"
#include "api/session.h"
#include "core/private_files.h"
#include "l10n/locale_controller.h"
#include "ui/navigator.h"
#include "ui/share_sheet.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

// Holds the replacement for the share sheet, empty until setPresenter() is called. An empty one
// makes presentCatalog() use ShareSheet.
CatalogShare::Presenter &catalogPresenter() {
    static CatalogShare::Presenter p;
    return p;
}

// Over the page on top when the answers come: the user may have moved on
// while the file was prepared, and the share still opens (or says why not).
void presentCatalog(Navigator *navigator, const ShareContent &content) {
    QWidget *page = navigator->currentPage();
    // With no current page the navigator itself serves as the widget to open from.
    QWidget *from = page ? page : navigator;
    if (catalogPresenter())
        catalogPresenter()(from, content);
    else
        ShareSheet::show(from, content, navigator);
}

// Gives an empty name when no book is active, and the file names are then built from that.
QString catalogBookName(ApiService &api) {
    const std::optional<IssueToTrack> book = api.session().activeIssueToTrack();
    return book ? book->name : QString();
}

// What a file operation differs in.
struct CatalogFileShare {
    QString preparing;
    QString failed;
    QString debugPrefix;
    QString mimeType;
    QString fileName;
    QString message; // before the line break and the link
    bool pdf = true;
};

// Runs the whole file share. Everything that differs between PDF and QR comes in through share,
// which the callbacks copy because they run after this function has returned.
void shareCatalogFile(ApiService &api, QWidget *from, const CatalogFileShare &share) {
    // The navigator, not the page, is the context of both requests, so leaving the page does not
    // stop the share. It is checked again in each callback since it may be gone by then.
    QPointer<Navigator> navigator = Navigator::of(from);
    if (!navigator)
        return SnackBar::show(from, share.failed);
    SnackBar::show(navigator, share.preparing);
    // The reason goes to the debug log only; the user sees the fixed sentence for this kind of
    // file.
    auto fail = [navigator, share](const QString &why) {
        qDebug().noquote() << share.debugPrefix + why;
        if (navigator)
            SnackBar::show(navigator, share.failed);
    };
    auto downloaded = [&api, navigator, share, fail](Result<DownloadedFile> file) {
        if (!navigator)
            return;
        if (!file.ok())
            return fail(file.error().message());
        // Taken out of the result because the next callback needs the bytes later. QByteArray
        // shares its data, so the capture does not duplicate the file.
        const QByteArray bytes = file.value().bytes;
        api.products().fetchCatalogLinks(navigator, [navigator, share, fail, bytes](Result<CatalogLinks> links) {
            if (!navigator)
                return;
            if (!links.ok())
                return fail(links.error().message());
            // Written only after the links have arrived, so a failed link request leaves no file
            // behind.
            const std::optional<QString> path = PrivateFiles::write(share.fileName, bytes);
            if (!path)
                return fail(QStringLiteral("could not write ") + share.fileName);
            ShareContent content;
            // The message and the link stand on separate lines, as in "Our price list", a line
            // break, then the PDF's link. The pdf flag picks the link here just as it picks the
            // download below.
            content.text = share.message + QLatin1Char('\n') + (share.pdf ? links.value().pdf : links.value().qr);
            content.filePath = *path;
            content.mimeType = share.mimeType;
            presentCatalog(navigator, content);
        });
    };
    // Both downloads answer with the same type, so one callback serves either.
    if (share.pdf)
        api.products().downloadProductCatalogPdf(navigator, downloaded);
    else
        api.products().downloadCatalogQr(navigator, downloaded);
}

QString catalogLinkFailed() {
    return tr2(QStringLiteral("No se pudo generar el enlace"), QStringLiteral("Could not create the link"));
}

} // namespace

namespace CatalogShare {

void setPresenter(Presenter p) { catalogPresenter() = std::move(p); }

// The book's name goes through slug() before it becomes part of a file name; the prefix and
// extension are fixed, and qrName() follows the same pattern.
QString pdfName(const QString &book) {
    return QStringLiteral("Catalogo-") + PrivateFiles::slug(book) + QStringLiteral(".pdf");
}

QString qrName(const QString &book) {
    return QStringLiteral("QR-catalogo-") + PrivateFiles::slug(book) + QStringLiteral(".png");
}

// Needs a single request and no file, so only the text of the content is set and no progress
// message is shown.
void shareLink(ApiService &api, QWidget *from) {
    QPointer<Navigator> navigator = Navigator::of(from);
    if (!navigator)
        return SnackBar::show(from, catalogLinkFailed());
    api.products().fetchCatalogLink(navigator, [navigator](Result<QString> link) {
        if (!navigator)
            return;
        if (!link.ok())
            return SnackBar::show(navigator, catalogLinkFailed());
        ShareContent content;
        content.text = tr2(QStringLiteral("Mira nuestra lista de precios:"),
                           QStringLiteral("Have a look at our price list:")) +
                       QLatin1Char('\n') + link.value();
        presentCatalog(navigator, content);
    });
}

// Bound to the page it was started from, unlike the shares: once that page is gone, the clipboard
// is left alone and no message appears.
void copyLink(ApiService &api, QWidget *from) {
    QPointer<QWidget> page(from);
    api.products().fetchCatalogLink(from, [page](Result<QString> link) {
        if (!page)
            return;
        if (!link.ok())
            return SnackBar::show(page, catalogLinkFailed());
        QGuiApplication::clipboard()->setText(link.value());
        SnackBar::show(page, tr2(QStringLiteral("Enlace copiado"), QStringLiteral("Link copied")));
    });
}

// The texts are resolved when the share starts, so a language change during the download does not
// affect its messages.
void sharePdf(ApiService &api, QWidget *from) {
    CatalogFileShare share;
    share.preparing = tr2(QStringLiteral("Preparando el catálogo…"), QStringLiteral("Preparing the catalogue…"));
    share.failed = tr2(QStringLiteral("No se pudo preparar el catálogo"),
                       QStringLiteral("Could not prepare the catalogue"));
    share.debugPrefix = QStringLiteral("catalog: pdf share failed: ");
    share.mimeType = QStringLiteral("application/pdf");
    share.fileName = pdfName(catalogBookName(api));
    share.message = tr2(QStringLiteral("Nuestra lista de precios"), QStringLiteral("Our price list"));
    shareCatalogFile(api, from, share);
}

void shareQr(ApiService &api, QWidget *from) {
    CatalogFileShare share;
    share.preparing = tr2(QStringLiteral("Preparando el código QR…"), QStringLiteral("Preparing the QR code…"));
    share.failed = tr2(QStringLiteral("No se pudo preparar el código QR"),
                       QStringLiteral("Could not prepare the QR code"));
    share.debugPrefix = QStringLiteral("catalog: qr share failed: ");
    share.mimeType = QStringLiteral("image/png");
    share.fileName = qrName(catalogBookName(api));
    share.message = tr2(QStringLiteral("Nuestro código QR:"), QStringLiteral("Our QR code:"));
    // The flag is true by default, so it has to be cleared here; otherwise the PDF and its link
    // would go out under the QR code's name and type.
    share.pdf = false;
    shareCatalogFile(api, from, share);
}

} // namespace CatalogShare
