#include "api/error_text.h"

#include "l10n/locale_controller.h"

namespace {
struct Known {
    const char16_t *code;
    const char16_t *es;
    const char16_t *en;
};

// Server codes whose own text is a code, not a sentence.
constexpr Known kKnown[] = {
    {u"time_backwards", u"La hora de fin no puede ser antes de la de inicio.", u"The end cannot be before the start."},
    {u"not_enough_left", u"No alcanza: quedan menos de los que estás vendiendo.",
     u"Not enough left for what you are selling."},
    {u"extra_needs_a_plate", u"Un extra va con un plato, no se vende solo.",
     u"An extra goes with a plate; it is not sold on its own."},
    {u"not_an_extra", u"Eso no es un extra.", u"That is not an extra."},
    {u"quantity_below_sold", u"No puedes poner menos de lo que ya vendiste o entregaste.",
     u"You cannot set fewer than you have already sold or handed out."},
    {u"nothing_to_sell", u"Elige cuántos vas a vender", u"Choose how many you are selling"},
    {u"event_not_selling", u"El evento no está vendiendo. Cámbialo a “Vendiendo”.",
     u"The event is not selling. Set it to “Selling”."},
    {u"last_issue_to_track", u"No puedes eliminar tu único asunto a controlar.",
     u"You cannot delete your only issue to track."},
    {u"bad_code", u"El código no es correcto o ya venció.", u"That code is wrong or has expired."},
};
} // namespace

QString offlineText(const QString &languageCode) {
    return languageCode == u"es" ? QStringLiteral("Sin conexión a internet. Revisa tu conexión e inténtalo de nuevo.")
                                 : QStringLiteral("No internet connection. Check your connection and try again.");
}

QString offlineText() { return offlineText(LocaleController::instance().code()); }

QString errorText(const CallError &error, const QString &languageCode) {
    const bool es = languageCode == u"es";
    const ApiException *api = error.api();
    if (!api)
        return es ? QStringLiteral("Algo salió mal. Inténtalo de nuevo.")
                  : QStringLiteral("Something went wrong. Please try again.");
    if (api->offline)
        return offlineText(languageCode);
    for (const Known &k : kKnown)
        if (api->message == QStringView(k.code))
            return QString::fromUtf16(es ? k.es : k.en);
    return api->message;
}

QString errorText(const CallError &error) { return errorText(error, LocaleController::instance().code()); }
