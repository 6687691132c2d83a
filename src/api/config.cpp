#include "api/config.h"

#ifndef TARVIK_BACKEND_BASE_URL
#define TARVIK_BACKEND_BASE_URL "http://127.0.0.1:8787"
#endif
#ifndef TARVIK_SUPPORT_EMAIL
#define TARVIK_SUPPORT_EMAIL "soporte@tarvik.app"
#endif

namespace config {
namespace {
QString &overrideOrigin() {
    static QString origin;
    return origin;
}
} // namespace

QString backendBaseUrl() {
    const QString &o = overrideOrigin();
    return o.isEmpty() ? QStringLiteral(TARVIK_BACKEND_BASE_URL) : o;
}

QString supportEmail() { return QStringLiteral(TARVIK_SUPPORT_EMAIL); }

void setBackendBaseUrlForTests(const QString &origin) {
    QString o = origin;
    while (o.endsWith(u'/'))
        o.chop(1);
    overrideOrigin() = o;
}

} // namespace config
