#pragma once

#include <QString>

// A tax receipt's state in words, as the sales book and the receipts of the
// tax pages both write it: "Aceptado", "Rechazado", "Falló el envío",
// "Enviado", "Anulado", and "Por enviar" for a receipt not sent yet (any
// state the app does not know).
QString receiptStatusLabel(const QString &status);
