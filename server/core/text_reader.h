#pragma once

// The server's reader of pictures and documents: tesseract (Spanish and
// English) for pictures, pdftotext for PDFs, run without a shell on copies
// in a private temporary folder, with time limits and two readings at a
// time. Used by every assistant that reads what the user sends.

#include <QByteArray>
#include <QString>

namespace standin {

// tesseract with both languages and pdftotext are on the machine. Checked
// once per process.
bool textReaderReady();

// The text of a picture or PDF (its type as FileStore::sniff gives it), or
// empty when none could be read. A reading that runs too long answers
// ApiError 504 "reading_timed_out".
QString readText(const QByteArray &bytes, const QByteArray &type);

} // namespace standin
