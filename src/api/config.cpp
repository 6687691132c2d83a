/*
 * Settles which backend origin the app talks to, and holds the build's maps origin and support
 * address. chooseBackend() takes the command line first, then the environment, then the build
 * default, and runs the pick through checkBackendAddress(); it stores nothing itself. The setters
 * store their text unchecked, and backendBaseUrl() returns it, or the build's address while
 * nothing is stored.
 */
#include "api/config.h"

#include <QHostAddress>
#include <QUrl>

#ifndef TARVIK_BACKEND_BASE_URL
#define TARVIK_BACKEND_BASE_URL "http://127.0.0.1:8787"
#endif
#ifndef TARVIK_MAPS_ORIGIN
#define TARVIK_MAPS_ORIGIN "https://www.google.com"
#endif
#ifndef TARVIK_SUPPORT_EMAIL
#define TARVIK_SUPPORT_EMAIL "soporte@tarvik.app"
#endif

namespace config {
namespace {
// Empty means that no origin has been chosen.
QString &chosenOrigin() {
    static QString origin;
    return origin;
}

const QString kOption = QStringLiteral("--backend");
} // namespace

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

AddressCheck checkBackendAddress(const QString &text) {
    AddressCheck out;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // port() is -1 when the address names none, so this refuses only an explicit port 0.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http") || url.port() == 0) {
        out.problem = AddressProblem::NotAnAddress;
        return out;
    }
    if (!url.userInfo().isEmpty()) {
        out.problem = AddressProblem::HasCredentials;
        return out;
    }
    QString path = url.path();
    path.remove(u'/');
    if (!path.isEmpty() || url.hasQuery() || url.hasFragment()) {
        out.problem = AddressProblem::NotAnOrigin;
        return out;
    }
    // The token rides on every call: in the clear only to this computer.
    if (scheme == u"http" && !isLoopbackHost(url.host())) {
        out.problem = AddressProblem::PlainHttp;
        return out;
    }
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host().toLower());
    // A port of -1 leaves the port out again. Host "Shop" with port 8443 and a trailing slash ends
    // as "shop:8443" after the scheme.
    origin.setPort(url.port());
    out.origin = origin.toString(QUrl::FullyEncoded);
    return out;
}

BackendChoice chooseBackend(const QStringList &arguments, const std::optional<QString> &environment) {
    BackendChoice choice;
    std::optional<QString> option;
    // Argument 0, the program's name, is never read as an option and stays in `rest`. When the
    // option is repeated, the last one wins.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (i > 0 && a == u"--") {
            // What follows is shared items, never options.
            choice.rest += arguments.mid(i);
            break;
        }
        if (i > 0 && a.startsWith(kOption + u'=')) {
            option = a.mid(kOption.size() + 1);
            continue;
        }
        if (i > 0 && a == kOption) {
            // As the last argument the option gets an empty value but still counts as given: the
            // check then reports NotAnAddress instead of falling back to the environment.
            option = i + 1 < arguments.size() ? arguments[i + 1] : QString();
            ++i;
            continue;
        }
        choice.rest.append(a);
    }
    if (option) {
        choice.given = *option;
        choice.source = kOption;
    } else if (environment && !environment->trimmed().isEmpty()) {
        choice.given = *environment;
        choice.source = QStringLiteral("TARVIK_BACKEND");
    } else {
        choice.given = builtBackendAddress();
        choice.source = QStringLiteral("build default");
    }
    choice.check = checkBackendAddress(choice.given);
    return choice;
}

QString builtBackendAddress() { return QStringLiteral(TARVIK_BACKEND_BASE_URL); }

QString backendBaseUrl() {
    const QString &o = chosenOrigin();
    if (!o.isEmpty())
        return o;
    // Until start-up has chosen, the build's address, in the same form.
    static const QString built = [] {
        // Worked out once; a build address that fails the check is returned as written.
        const AddressCheck c = checkBackendAddress(builtBackendAddress());
        return c.ok() ? c.origin : builtBackendAddress();
    }();
    return built;
}

void setBackendBaseUrl(const QString &origin) { chosenOrigin() = origin; }

QString supportEmail() { return QStringLiteral(TARVIK_SUPPORT_EMAIL); }

QString mapsOrigin() { return QStringLiteral(TARVIK_MAPS_ORIGIN); }

void setBackendBaseUrlForTests(const QString &origin) {
    QString o = origin;
    while (o.endsWith(u'/'))
        o.chop(1);
    chosenOrigin() = o;
}

} // namespace config
