/*
 * Looks up the camera module's entry point once and keeps the answer, a failed load included, for
 * the rest of the process.
 */
#include "platform/camera_system.h"

#include "platform/module_loader.h"

const CameraSystem *CameraSystem::get() {
    static const CameraSystem *module = [] {
        using Entry = const CameraSystem *(*)();
        const auto entry = reinterpret_cast<Entry>(
            lazyModuleSymbol(TARVIK_CAMERA_MODULE, TARVIK_INSTALLED_CAMERA_MODULE, "tarvik_camera_module"));
        return entry ? entry() : nullptr;
    }();
    return module;
}
