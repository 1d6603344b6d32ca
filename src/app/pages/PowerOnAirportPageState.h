#pragma once
// The worker's question: the Mac's Wi-Fi is switched off; turn it on. Next: the worker tries again. Shown
// twice at most in a run.

#include "app/pages/WorkerQuestionPageState.h"

class PowerOnAirportPageState : public WorkerQuestionPageState {
public:
    static constexpr const char* kIdentifier = "PowerOnAirportPageStateIdentifier";
    explicit PowerOnAirportPageState(std::string identifier = kIdentifier);
};
