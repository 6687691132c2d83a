/*
 * Adds or removes one Qt translator as the language changes, with g_installed recording whether it
 * is in place.
 */
#include "l10n/qt_texts.h"

#include "l10n/locale_controller.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
QTranslator *g_spanish = nullptr;
bool g_installed = false;

void apply() {
    const bool want = isSpanish();
    if (want == g_installed)
        return;
    if (!want) {
        QCoreApplication::removeTranslator(g_spanish);
        g_installed = false;
        return;
    }
    // The catalogue is read on first need and kept after removal; a failed load is tried again at
    // the next change to Spanish.
    if (g_spanish->isEmpty() &&
        !g_spanish->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("Qt's Spanish texts (qtbase_es.qm) are not installed; its dialogs stay in English");
        return;
    }
    g_installed = QCoreApplication::installTranslator(g_spanish);
}
} // namespace

void QtTexts::follow() {
    if (g_spanish || !QCoreApplication::instance())
        return;
    // Must exist before onLanguageChange(), which runs apply() at once.
    g_spanish = new QTranslator(QCoreApplication::instance());
    onLanguageChange(g_spanish, apply);
}

bool QtTexts::spanishLoaded() { return g_installed; }
