#include "platform/device_location.h"

#include "platform/module_loader.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

// The system's service, loaded from its module the first time a position is
// asked, so that Qt Positioning costs nothing at start-up.
class LazyDeviceLocation final : public DeviceLocation {
public:
    void currentPosition(QObject *context, Done done) override {
        if (!m_tried) {
            m_tried = true;
            m_system = load();
        }
        if (m_system) {
            m_system->currentPosition(context, std::move(done));
            return;
        }
        // Without the module there is no position source at all.
        QPointer<QObject> guard(context);
        const bool hasContext = context != nullptr;
        QTimer::singleShot(0, context ? context : qApp, [guard, hasContext, done = std::move(done)] {
            if ((!hasContext || guard) && done)
                done({std::nullopt, Failure::ServicesOff});
        });
    }

private:
    static DeviceLocation *load() {
        using Make = DeviceLocation *(*)();
        const auto make = reinterpret_cast<Make>(
            lazyModuleSymbol(TARVIK_LOCATION_MODULE, TARVIK_INSTALLED_LOCATION_MODULE, "tarvik_device_location"));
        return make ? make() : nullptr;
    }

    bool m_tried = false;
    DeviceLocation *m_system = nullptr;
};

DeviceLocation *g_sharedLocation = nullptr;

} // namespace

DeviceLocation &DeviceLocation::shared() {
    static LazyDeviceLocation system;
    return g_sharedLocation ? *g_sharedLocation : system;
}

void DeviceLocation::setShared(DeviceLocation *location) { g_sharedLocation = location; }
