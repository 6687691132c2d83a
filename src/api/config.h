#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Settings of the backend client. The backend address is chosen at start:
// the "--backend=URL" option, else the TARVIK_BACKEND environment variable,
// else the build's default (CMake TARVIK_BACKEND_BASE_URL). Whichever it is,
// it is checked before anything is sent: the token travels with every call.
namespace config {

// Why a backend address was refused.
enum class AddressProblem {
    None,
    NotAnAddress,   // empty, unparsable, no host, or a scheme other than http(s)
    PlainHttp,      // http to a host that is not this computer
    NotAnOrigin,    // a path, query or fragment after the host
    HasCredentials, // a user name or password in the address
};

struct AddressCheck {
    QString origin; // scheme, host and port, lower-cased, no trailing slash; empty when refused
    AddressProblem problem = AddressProblem::None;
    bool ok() const { return problem == AddressProblem::None; }
};

// https to any host, or http only to this computer (localhost, 127.0.0.0/8, ::1).
// Trailing slashes are dropped; any other path is refused.
AddressCheck checkBackendAddress(const QString &text);
bool isLoopbackHost(const QString &host);

struct BackendChoice {
    QString given;  // the address as given
    QString source; // "--backend", "TARVIK_BACKEND" or "build default"
    AddressCheck check;
    QStringList rest; // the arguments without the backend option
};

// Picks and checks the address from the program's arguments (the program
// name first, as QCoreApplication::arguments gives them) and the value of
// TARVIK_BACKEND (none or empty when unset). Both "--backend=URL" and
// "--backend URL" are understood; the last one given wins.
BackendChoice chooseBackend(const QStringList &arguments, const std::optional<QString> &environment);

// The build's default address, unchecked.
QString builtBackendAddress();

// The backend origin, without a trailing slash; every request path is appended to it.
QString backendBaseUrl();
// Uses a checked origin for the rest of the run.
void setBackendBaseUrl(const QString &origin);
// The address that the message for an unsent sign-in code names.
QString supportEmail();

// The web maps service that shows a place and the way to it (CMake
// TARVIK_MAPS_ORIGIN): scheme and host, no trailing slash.
QString mapsOrigin();

// Tests only: point the client at a local server; an empty text restores the built one.
void setBackendBaseUrlForTests(const QString &origin);

} // namespace config
