#pragma once

#include <QString>

// Facts fixed when the app is built (CMake cache settings, src/CMakeLists.txt).
namespace BuildInfo {

// The build number shown after the version, as in "1.4.2 (37)".
QString buildNumber();
// The company that makes the app, shown when the backend's card names none.
QString makerName();
// The line naming the city and country where the app is made, in the current language.
QString makerPlace();

} // namespace BuildInfo
