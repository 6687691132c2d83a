#pragma once

#include <QString>

// Build-time settings of the backend client (CMake cache variables
// TARVIK_BACKEND_BASE_URL and TARVIK_SUPPORT_EMAIL).
namespace config {

// The backend origin, without a trailing slash; every request path is appended to it.
QString backendBaseUrl();
// The address that the message for an unsent sign-in code names.
QString supportEmail();

// Tests only: point the client at a local server; an empty text restores the built one.
void setBackendBaseUrlForTests(const QString &origin);

} // namespace config
