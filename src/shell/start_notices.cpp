/*
 * Words and shows two startup messages: a refused backend address, which ends in an exit code, and
 * trouble with the settings store, which the app survives. In both, building the text is separate
 * from showing it, so the wording can be had without a window. The refusal goes to stderr and,
 * where a display exists, to a blocking message box that needs no navigator; the store notice
 * needs the root navigator and appears at most once per process.
 */
#include "shell/start_notices.h"

#include "core/preferences.h"
#include "l10n/locale_controller.h"
#include "ui/confirm_dialog.h"
#include "ui/navigator.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>

namespace {
// The address is echoed as given, trimmed, unless the check found credentials in it. Then the user
// name and password are cut out, so they reach neither stderr nor the dialog.
QString shownAddress(const config::BackendChoice &choice) {
    if (choice.check.problem != config::AddressProblem::HasCredentials)
        return choice.given.trimmed();
    return QUrl(choice.given.trimmed()).toString(QUrl::RemoveUserInfo);
}

QString reason(config::AddressProblem problem, bool es) {
    using P = config::AddressProblem;
    switch (problem) {
    case P::PlainHttp:
        return es ? QStringLiteral("Con http tu sesión viajaría sin cifrar. Usa https, o http solo hacia este "
                                   "equipo (localhost, 127.0.0.1 o ::1).")
                  : QStringLiteral("Over plain http your session would travel unencrypted. Use https, or http only "
                                   "to this computer (localhost, 127.0.0.1 or ::1).");
    case P::NotAnOrigin:
        return es ? QStringLiteral("Indica solo el esquema, el servidor y el puerto, sin ruta, consulta ni fragmento.")
                  : QStringLiteral("Give only the scheme, host and port, without a path, query or fragment.");
    case P::HasCredentials:
        return es ? QStringLiteral("La dirección no debe llevar usuario ni contraseña.")
                  : QStringLiteral("The address must not carry a user name or password.");
    // Leaves the switch for the general advice below, which also serves any value without a case
    // of its own.
    case P::NotAnAddress:
    case P::None: break;
    }
    return es ? QStringLiteral("Usa una dirección https, como https://api.ejemplo.com, o http hacia este equipo, "
                               "como http://127.0.0.1:8787.")
              : QStringLiteral("Use an https address such as https://api.example.com, or http to this computer "
                               "such as http://127.0.0.1:8787.");
}

// Platforms with nobody to see a window: the message goes to stderr only.
bool hasDisplay() {
    const QString platform = QGuiApplication::platformName();
    // The cast fails for a plain QCoreApplication, which cannot open windows. The two platform
    // names cover GUI applications that run without a visible screen, where a modal box would wait
    // for a click that never comes.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && platform != u"offscreen" &&
           platform != u"minimal";
}
} // namespace

QString StartNotices::backendRefusal(const config::BackendChoice &choice, const QString &language) {
    // Any language other than "en", an empty one included, gets Spanish.
    const bool es = language != u"en";
    // Only this one source name is translated; others, such as an option or variable name, appear
    // as they are.
    const QString source = choice.source == u"build default"
                               ? (es ? QStringLiteral("la de esta compilación") : QStringLiteral("this build's default"))
                               : choice.source;
    const QString head = es ? QStringLiteral("Tarvik no puede iniciar: no acepta la dirección del servidor “%1” (%2).")
                            : QStringLiteral("Tarvik cannot start: it refuses the backend address “%1” (%2).");
    const QString tail = es ? QStringLiteral("Cámbiala con la opción --backend=URL o la variable TARVIK_BACKEND.")
                            : QStringLiteral("Change it with the --backend=URL option or the TARVIK_BACKEND variable.");
    // Both values go in through one arg() call, which replaces the markers in a single pass. With
    // chained calls, an address containing "%2F" would have its "%2" taken for the second marker
    // and the source written into the middle of it.
    return head.arg(shownAddress(choice), source) + u' ' + reason(choice.check.problem, es) + u' ' + tail;
}

int StartNotices::refuseBackend(const config::BackendChoice &choice, const QString &language) {
    // Always in English, whatever the language of the dialog, and flushed before the box blocks so
    // the reason is readable while it is open.
    std::fprintf(stderr, "%s\n", qPrintable(backendRefusal(choice, QStringLiteral("en"))));
    std::fflush(stderr);
    if (hasDisplay()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarvik"), backendRefusal(choice, language),
                        QMessageBox::Ok);
        // By default the box guesses the format from the text, and an address containing tags
        // could be rendered as markup instead of shown literally.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return 2;
}

// An empty title means there is nothing to tell; showStoreNotice() relies on that. Both languages
// carry the same %1, filled in after tr2() has chosen between them.
StartNotices::StoreNotice StartNotices::storeNotice(const Preferences &prefs) {
    switch (prefs.health()) {
    case Preferences::Health::Fine: return {};
    case Preferences::Health::SetAside:
        return {tr2(QStringLiteral("Empezamos tus ajustes de nuevo"), QStringLiteral("Your settings started afresh")),
                tr2(QStringLiteral("El archivo de ajustes de Tarvik en este equipo estaba dañado y no se podía leer. "
                                   "Lo guardamos aparte como %1 y empezamos uno nuevo. Los datos de tu sesión, las "
                                   "copias para leer sin conexión y los movimientos que esperaban enviarse quedaron "
                                   "en ese archivo: puede que tengas que volver a elegir tu libro o registrar de "
                                   "nuevo lo que anotaste sin conexión."),
                    QStringLiteral("Tarvik's settings file on this computer was damaged and could not be read. It "
                                   "was kept aside as %1 and a new one was started. Your session details, the copies "
                                   "kept for reading offline and the entries waiting to be sent stayed in that file: "
                                   "you may need to choose your book again or record again what you entered "
                                   "offline."))
                    .arg(prefs.setAsidePath())};
    // Names the folder, since here the trouble is with saving there, whereas the case above names
    // the file that was put aside.
    case Preferences::Health::InMemory:
        return {tr2(QStringLiteral("Tus ajustes no se pueden guardar"), QStringLiteral("Your settings cannot be saved")),
                tr2(QStringLiteral("Tarvik no puede guardar sus ajustes en %1. Mientras no se arregle, lo que "
                                   "anotes sin conexión y los datos de tu sesión se perderán al cerrar la app."),
                    QStringLiteral("Tarvik cannot save its settings in %1. Until this is fixed, entries recorded "
                                   "offline and your session details are lost when the app closes."))
                    .arg(prefs.folder())};
    }
    return {};
}

void StartNotices::showStoreNotice(const Preferences &prefs) {
    static bool shown = false;
    const StoreNotice notice = storeNotice(prefs);
    if (shown || notice.title.isEmpty())
        return;
    Navigator *navigator = Navigator::root();
    // Returns with the flag still unset, so a call made before the navigator exists does not use
    // up the one showing.
    if (!navigator)
        return;
    // Set before the dialog opens, so a second call made while it is up adds no other.
    shown = true;
    ConfirmOptions options;
    options.title = notice.title;
    options.message = notice.message;
    options.notice = true;
    ConfirmDialog::ask(navigator, options, navigator, {});
}
