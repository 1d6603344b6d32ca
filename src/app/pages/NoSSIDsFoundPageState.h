#pragma once
// The worker found no wireless network of the router: the user checks that the router is on and near, and
// Next lets the worker look again.

#include "app/pages/AdapterOrNetworkMissingPageState.h"

class NoSSIDsFoundPageState : public AdapterOrNetworkMissingPageState {
public:
    using AdapterOrNetworkMissingPageState::AdapterOrNetworkMissingPageState;
};
