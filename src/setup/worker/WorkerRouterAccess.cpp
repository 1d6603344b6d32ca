#include "setup/worker/WorkerRouterAccess.h"

#include "engine/EngineSettings.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekStruct.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <any>

Zek::Device WorkerHotspotDevice(VazavevAduroroThreadObject& worker, const wchar_t* adminPassword) {
    return Zek::Device(static_cast<unsigned long>(worker.hotspotIPAddress()), 80, kHnapAdminUserSettingW,
                       adminPassword ? adminPassword : L"");
}

std::shared_ptr<ResourceLoader> WorkerResourceLoader(VazavevAduroroThreadObject& worker) {
    const std::any value = worker.threadObjectForKey(WorkerKey::kResourceLoader);
    if (const auto* loader = std::any_cast<std::shared_ptr<ResourceLoader>>(&value); loader && *loader)
        return *loader;
    return worker.resourceLoader();
}

std::string WorkerUtf8(const std::wstring& text) {
    std::string out;
    Zek::UTF8FromWide(text.c_str(), &out);
    return out;
}

std::wstring WorkerWide(const std::string& text) {
    return Zek::WideFromUTF8(text.c_str());
}

VazavevAduroroErrorCode WorkerCodeFromClientStatus(std::int32_t status) {
    return VazavevAduroroErrorFromClientResult(&status);
}
