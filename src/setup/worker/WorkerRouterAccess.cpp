/*
 * Turns the worker's run state into what the steps need to reach the router, load resources and
 * report errors.
 */
#include "setup/worker/WorkerRouterAccess.h"

#include "engine/EngineSettings.h"
#include "hnap/ZekClasses.gen.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <any>

Zek::Device WorkerHotspotDevice(VazavevAduroroThreadObject& worker, const std::string& adminPassword) {
    return Zek::Device(static_cast<unsigned long>(worker.hotspotIPAddress()), 80, kHnapAdminUserSetting,
                       adminPassword.c_str());
}

std::shared_ptr<ResourceLoader> WorkerResourceLoader(VazavevAduroroThreadObject& worker) {
    const std::any value = worker.threadObjectForKey(WorkerKey::kResourceLoader);
    // The dictionary's loader wins only if the entry has exactly this pointer type and is not
    // null; otherwise the worker's own is used.
    if (const auto* loader = std::any_cast<std::shared_ptr<ResourceLoader>>(&value); loader && *loader)
        return *loader;
    return worker.resourceLoader();
}

VazavevAduroroErrorCode WorkerCodeFromClientStatus(std::int32_t status) {
    return VazavevAduroroErrorFromClientResult(&status);
}
