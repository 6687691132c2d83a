#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Saving a PDF straight into a place the user picks from a share target is
// not offered on this system: done(false) runs at once, and the caller opens
// the document's address instead.
void savePdfInPlace(const QByteArray &pdf, const QString &fileName, std::function<void(bool saved)> done);
