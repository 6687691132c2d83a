#include "platform/device_location.h"

#include <QCoreApplication>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

constexpr int kFixTimeoutMs = 30000;

DeviceLocation::Failure failureOf(QGeoPositionInfoSource::Error error) {
    switch (error) {
    case QGeoPositionInfoSource::AccessError: return DeviceLocation::Failure::Denied;
    case QGeoPositionInfoSource::ClosedError: return DeviceLocation::Failure::ServicesOff;
    default: return DeviceLocation::Failure::Other;
    }
}

class QtDeviceLocation final : public DeviceLocation {
public:
    void currentPosition(QObject *context, Done done) override {
        QPointer<QObject> guard(context);
        const bool hasContext = context != nullptr;
        auto finish = [guard, hasContext, done](const Result &result) {
            if ((!hasContext || guard) && done)
                done(result);
        };
        QGeoPositionInfoSource *source = QGeoPositionInfoSource::createDefaultSource(nullptr);
        // No plugin, or one whose service is not running (geoclue without its
        // D-Bus service offers no method): the same as location being off,
        // said at once rather than after the fix time-out.
        if (source && source->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods) {
            delete source;
            source = nullptr;
        }
        if (!source) {
            QTimer::singleShot(0, context ? context : qApp, [finish] { finish({std::nullopt, Failure::ServicesOff}); });
            return;
        }
        source->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
        auto answered = std::make_shared<bool>(false);
        QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source,
                         [source, finish, answered](const QGeoPositionInfo &info) {
                             if (*answered)
                                 return;
                             *answered = true;
                             const QGeoCoordinate c = info.coordinate();
                             finish({GeoPoint{c.latitude(), c.longitude()}, Failure::Other});
                             source->deleteLater();
                         });
        QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                         [source, finish, answered](QGeoPositionInfoSource::Error error) {
                             if (*answered)
                                 return;
                             *answered = true;
                             finish({std::nullopt, failureOf(error)});
                             source->deleteLater();
                         });
        source->requestUpdate(kFixTimeoutMs);
    }
};

DeviceLocation *g_shared = nullptr;

} // namespace

DeviceLocation &DeviceLocation::shared() {
    static QtDeviceLocation system;
    return g_shared ? *g_shared : system;
}

void DeviceLocation::setShared(DeviceLocation *location) { g_shared = location; }
