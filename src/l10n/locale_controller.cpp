/*
 * Keeps the language code in one shared object that texts read afresh at each call.
 */
#include "l10n/locale_controller.h"

LocaleController &LocaleController::instance() {
    // Never deleted, so it stays usable while other static objects are destroyed.
    static LocaleController *controller = new LocaleController;
    return *controller;
}

void LocaleController::setCode(const QString &code) {
    if (code == m_code)
        return;
    // Stored before the signal, so slots calling isSpanish() see the new language.
    m_code = code;
    emit changed(m_code);
}

bool isSpanish() { return LocaleController::instance().code() == QLatin1String("es"); }

QString tr2(const QString &es, const QString &en) { return isSpanish() ? es : en; }

void onLanguageChange(QObject *ctx, std::function<void()> fn, bool runNow) {
    if (runNow)
        fn();
    QObject::connect(&LocaleController::instance(), &LocaleController::changed, ctx, [fn = std::move(fn)] { fn(); });
}
