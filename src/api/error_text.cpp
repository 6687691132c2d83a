#include "api/error_text.h"

#include "api/api_request.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

namespace {
struct Known {
    const char16_t *code;
    Worded text;
    // The sentence for a refusal that says how long to wait (retryAfter):
    // "%1" is the wait in units of `unit` seconds, rounded up.
    Worded afterWait{nullptr, nullptr};
    int unit = 1;

    QString in(bool spanish, std::optional<int> retryAfter) const {
        if (retryAfter && afterWait.es)
            return afterWait.in(spanish).arg((*retryAfter + unit - 1) / unit);
        return text.in(spanish);
    }
};

// Server codes whose own text is a code, not a sentence. Those of signing in
// and up, of the e-mailed code and of the public marketplace come bare: those
// calls carry no account the backend could take a language from (and the app
// sends none), so it leaves the words to the app.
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
    {u"invalid_credentials", u"Correo o contraseña incorrectos.", u"Wrong email or password."},
    {u"invalid_email", kUnreadableEmail},
    {u"weak_password", kShortPassword},
    {u"email_taken", kTakenEmail},
    {u"no_pending_code", u"No hay un código pendiente para este correo. Vuelve a empezar.",
     u"There is no code waiting for this address. Start again."},
    {u"resend_too_soon",
     {u"Espera un momento antes de pedir otro código.", u"Wait a moment before asking for a new code."},
     {u"Espera %1 s antes de pedir otro código.", u"Wait %1 s before asking for a new code."}},
    {u"too_many_attempts",
     {u"Demasiados códigos incorrectos. Pide un código nuevo.", u"Too many wrong codes. Ask for a new code."},
     {u"Demasiados códigos incorrectos. Vuelve a intentar en %1 min.", u"Too many wrong codes. Try again in %1 min."},
     60},
    {u"shop_not_found", u"Esta tienda no está en el Marketplace.", u"This shop is not in the Marketplace."},
};

constexpr Worded kApology{u"Algo salió mal. Inténtalo de nuevo.", u"Something went wrong. Please try again."};

// A refusal that names only a code the app does not know (a backend newer
// than the app, or one that words nothing) still reads as a sentence: the
// one its status calls for.
constexpr Worded kGone{u"Este registro ya no existe: puede que otra persona lo haya borrado.",
                       u"This record no longer exists: someone else may have deleted it."};
constexpr Worded kNotAllowed{u"No tienes permiso para hacer esto.", u"You are not allowed to do this."};
constexpr Worded kChanged{u"Esto cambió mientras tanto. Vuelve a cargarlo e inténtalo de nuevo.",
                          u"This changed in the meantime. Load it again and try again."};
constexpr Worded kNotAccepted{u"No se aceptó lo que enviaste. Revísalo e inténtalo de nuevo.",
                              u"What you sent was not accepted. Check it and try again."};

const Worded &forStatus(std::optional<int> status) {
    switch (status.value_or(0)) {
    case 404:
    case 410: return kGone;
    case 403: return kNotAllowed;
    case 409: return kChanged;
    case 400:
    case 422: return kNotAccepted;
    default: return kApology;
    }
}

const Known *knownCode(QStringView code) {
    for (const Known &k : kKnown)
        if (code == QStringView(k.code))
            return &k;
    return nullptr;
}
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
        return kApology.in(es);
    if (api->offline)
        return offlineText(languageCode);
    if (const Known *known = knownCode(api->message))
        return known->in(es, api->retryAfter);
    if (api->message.trimmed().isEmpty() || isCodeShaped(api->message))
        return forStatus(api->statusCode).in(es);
    return api->message;
}

QString errorText(const CallError &error) { return errorText(error, LocaleController::instance().code()); }

QString failureText(const CallError &error) { return error.isApi() ? errorText(error) : error.message(); }

QStringList refusalTexts(const QStringList &codes, const QString &languageCode) {
    const bool es = languageCode == u"es";
    QStringList texts{offlineText(languageCode)};
    for (const Worded *general : {&kApology, &kGone, &kNotAllowed, &kChanged, &kNotAccepted})
        texts << general->in(es);
    for (const QString &code : codes) {
        const Known *known = knownCode(code);
        Q_ASSERT_X(known, "refusalTexts", "a code the app words itself");
        if (known)
            texts << known->text.in(es);
    }
    return texts;
}

QStringList refusalTexts(const QStringList &codes) { return refusalTexts(codes, LocaleController::instance().code()); }
