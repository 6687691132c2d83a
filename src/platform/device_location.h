#pragma once

#include <QObject>

#include <functional>
#include <optional>

struct GeoPoint {
    double lat = 0;
    double lng = 0;
    friend bool operator==(const GeoPoint &, const GeoPoint &) = default;
};

// The device's position, asked once at high accuracy.
class DeviceLocation {
public:
    enum class Failure {
        ServicesOff, // no position source on this system, or it is switched off
        Denied,      // the system refused access
        Other,       // a time-out or any other error
    };
    struct Result {
        std::optional<GeoPoint> point;
        Failure failure = Failure::Other; // meaningful only without a point
    };
    using Done = std::function<void(const Result &)>;

    virtual ~DeviceLocation() = default;
    // done runs once, on the UI thread, and never once context is gone.
    virtual void currentPosition(QObject *context, Done done) = 0;

    // The process's one location service: Qt Positioning unless a test set another.
    static DeviceLocation &shared();
    // Not owned; null restores the system's.
    static void setShared(DeviceLocation *location);
};
