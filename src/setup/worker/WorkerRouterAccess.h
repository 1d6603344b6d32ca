#pragma once
// What the steps share: the HNAP device for the run's router (its address, port 80, the HNAP
// administrator user and the given password), the run's resource loader, the engine's wide texts as
// the worker's UTF-8 ones and a client status as a set-up error code.

#include "hnap/object/ZekDevice.h"
#include "services/VazavevAduroroError.h"

#include <cstdint>
#include <memory>
#include <string>

class ResourceLoader;
class VazavevAduroroThreadObject;

Zek::Device WorkerHotspotDevice(VazavevAduroroThreadObject& worker, const wchar_t* adminPassword);

// "ResourceLoader" of the thread dictionary, else the worker's own; none without either.
std::shared_ptr<ResourceLoader> WorkerResourceLoader(VazavevAduroroThreadObject& worker);

std::string WorkerUtf8(const std::wstring& text);
std::wstring WorkerWide(const std::string& text);
// VazavevAduroroErrorFromClientResult of the status (0 for 0).
VazavevAduroroErrorCode WorkerCodeFromClientStatus(std::int32_t status);
