#pragma once

#include <QByteArray>
#include <QString>

namespace standin {

// A QR code of the text as a black-on-white PNG, with the quiet zone readers
// need around it; empty when the text is too long for a QR code.
QByteArray qrPng(const QString &text, int moduleSize = 8);

} // namespace standin
