#pragma once
// What the configuration steps share: the HNAP device for the run's router (its address, port 80, the
// HNAP administrator user and the given password) and the run's resource loader.

#include "hnap/object/ZekDevice.h"

#include <memory>

class ResourceLoader;
class VazavevAduroroThreadObject;

Zek::Device WorkerHotspotDevice(VazavevAduroroThreadObject& worker, const wchar_t* adminPassword);

// "ResourceLoader" of the thread dictionary, else the worker's own; none without either.
std::shared_ptr<ResourceLoader> WorkerResourceLoader(VazavevAduroroThreadObject& worker);
