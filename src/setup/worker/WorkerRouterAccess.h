#pragma once
// What the steps share: the HNAP device for the run's router (its address, port 80, the HNAP
// administrator user and the given UTF-8 password), the run's resource loader and a client status as a
// set-up error code.

#include "hnap/object/ZekDevice.h"
#include "services/VazavevAduroroError.h"

#include <cstdint>
#include <memory>
#include <string>

class ResourceLoader;
class VazavevAduroroThreadObject;

Zek::Device WorkerHotspotDevice(VazavevAduroroThreadObject& worker, const std::string& adminPassword);

// "ResourceLoader" of the thread dictionary, else the worker's own; none without either.
std::shared_ptr<ResourceLoader> WorkerResourceLoader(VazavevAduroroThreadObject& worker);

// VazavevAduroroErrorFromClientResult of the status (0 for 0).
VazavevAduroroErrorCode WorkerCodeFromClientStatus(std::int32_t status);
