// The position service over Qt Positioning, built as a module of its own: Qt
// Positioning and its plugins are loaded the first time a position is asked,
// not with the app.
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

} // namespace

// The module's one entry point; the service lives as long as the process.
extern "C" Q_DECL_EXPORT DeviceLocation *tarvik_device_location() {
    static QtDeviceLocation system;
    return &system;
}
