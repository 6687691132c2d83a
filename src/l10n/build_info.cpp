/*
 * Wraps the build-time macros as Qt strings; makerPlace() alone depends on the language, read at
 * each call.
 */
#include "l10n/build_info.h"

#include "l10n/locale_controller.h"

namespace BuildInfo {

QString buildNumber() { return QStringLiteral(TARVIK_BUILD_NUMBER); }

QString makerName() { return QString::fromUtf8(TARVIK_MAKER_NAME); }

QString makerPlace() { return tr2(TARVIK_MAKER_PLACE_ES, TARVIK_MAKER_PLACE_EN); }

} // namespace BuildInfo
