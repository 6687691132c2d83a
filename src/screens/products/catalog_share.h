#pragma once

#include <QRect>
#include <QString>

#include <functional>

class ApiService;
class QWidget;
struct ShareContent;

// The ways to hand the book's public catalogue to customers: its link as a
// message or on the clipboard, the catalogue as a PDF file and its QR picture.
// The backend makes all four; each operation reports its outcome itself, in
// snack bars over the calling page, and anchors the share sheet to it.
namespace CatalogShare {

void shareLink(ApiService &api, QWidget *from);
void copyLink(ApiService &api, QWidget *from);
void sharePdf(ApiService &api, QWidget *from);
void shareQr(ApiService &api, QWidget *from);

// The share sheet's anchor: the page's rectangle in window coordinates once it
// has been laid out, else a point at the window's centre.
QRect origin(QWidget *from);
// The name of the handed-out files: "Catalogo-<book>.pdf", "QR-catalogo-<book>.png".
QString pdfName(const QString &bookName);
QString qrName(const QString &bookName);

// What opens the share sheet; the desktop's sheet unless replaced (tests record instead).
using Presenter = std::function<void(QWidget *from, const ShareContent &content, const QRect &anchor)>;
void setPresenter(Presenter presenter);

} // namespace CatalogShare
