#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The files a receipt may be: documents, spreadsheets, slides, text and
// pictures, the same wherever a receipt is attached.
namespace ReceiptFiles {

// In lower case: pdf, doc, docx, xls, xlsx, ppt, pptx, txt, csv, jpg, jpeg, png, webp, heic.
const QStringList &extensions();
// The name ends in one of the picture extensions, in any letter case.
bool isPicture(const QString &fileName);
// "<label> (*.pdf *.PDF …)": each extension in lower and upper case, since a
// file dialog on Linux matches names case by case.
QString dialogFilter(const QString &label);
// A file dialog over from in the user's documents folder, offering those
// files alone; the chosen path, or empty.
QString pick(QWidget *from, const QString &title);

} // namespace ReceiptFiles
