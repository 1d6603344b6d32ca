#pragma once
// The worker found no Wi-Fi or Ethernet connection of the Mac it can use: the user turns Wi-Fi on or plugs in
// a cable to the router, and Next lets the worker look again.

#include "app/pages/AdapterOrNetworkMissingPageState.h"

class NoAdaptersFoundPageState : public AdapterOrNetworkMissingPageState {
public:
    using AdapterOrNetworkMissingPageState::AdapterOrNetworkMissingPageState;
};
