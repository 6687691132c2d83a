#pragma once

#include <QString>

#include <functional>

class ApiService;
class QWidget;
struct ShareContent;

// The ways to hand the book's public catalogue to customers: its link as a
// message or on the clipboard, the catalogue as a PDF file and its QR picture.
// The backend makes all four; each operation reports its outcome itself, in
// snack bars over the calling page's navigator, and opens the share sheet
// over the page on top once the answers are in.
namespace CatalogShare {

void shareLink(ApiService &api, QWidget *from);
void copyLink(ApiService &api, QWidget *from);
void sharePdf(ApiService &api, QWidget *from);
void shareQr(ApiService &api, QWidget *from);

// The name of the handed-out files: "Catalogo-<book>.pdf", "QR-catalogo-<book>.png".
QString pdfName(const QString &bookName);
QString qrName(const QString &bookName);

// What opens the share sheet; the desktop's sheet unless replaced (tests record instead).
using Presenter = std::function<void(QWidget *from, const ShareContent &content)>;
void setPresenter(Presenter presenter);

} // namespace CatalogShare
