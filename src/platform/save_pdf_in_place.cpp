/*
 * Reports false through done before returning, ignoring both other arguments.
 */
#include "platform/save_pdf_in_place.h"

void savePdfInPlace(const QByteArray &, const QString &, std::function<void(bool)> done) {
    if (done)
        done(false);
}
