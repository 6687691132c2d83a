/*
 * Gives the Spanish and English words for refusals raised with a code alone; ApiError's
 * constructor asks for them when it gets no message.
 */
#include "core/api_error.h"

namespace standin {

// Codes are matched exactly, case included.
std::optional<Bilingual> wordsOfCode(const QString &code) {
    if (code == QLatin1String("not_found"))
        return Bilingual{QStringLiteral("Este registro ya no existe: puede que otra persona lo haya borrado. Vuelve "
                                        "atrás y actualiza la lista."),
                         QStringLiteral("This record no longer exists: someone may have deleted it. Go back and "
                                        "refresh the list.")};
    if (code == QLatin1String("no_pending_code"))
        return Bilingual{QStringLiteral("No hay un código pendiente para este correo. Vuelve a empezar."),
                         QStringLiteral("There is no code waiting for this address. Start again.")};
    if (code == QLatin1String("stock_by_variant"))
        return Bilingual{QStringLiteral("Este producto cuenta su stock por color y talla: cámbialo ahí."),
                         QStringLiteral("This product counts its stock by colour and size: change it there.")};
    // With no words here, the error keeps an empty message and the answer carries the code alone.
    return std::nullopt;
}

} // namespace standin
