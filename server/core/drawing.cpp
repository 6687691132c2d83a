/*
 * Hands out one process-wide mutex as a lock already held, and turns the lack of a QGuiApplication
 * into a 503; requireDrawing takes no lock, so callers combine the two.
 */
#include "core/drawing.h"

#include "core/api_error.h"
#include "core/voice.h"

#include <QGuiApplication>

namespace standin {

std::unique_lock<std::mutex> drawingLock() {
    static std::mutex drawing;
    return std::unique_lock(drawing);
}

bool canDrawText() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

void requireDrawing(const Voice &tr, const QString &code) {
    if (!canDrawText())
        throw ApiError(503, code, tr("El servidor no puede dibujar documentos.", "The server cannot draw documents."));
}

} // namespace standin
