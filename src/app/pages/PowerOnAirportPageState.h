#pragma once
// The worker's question: the Mac's Wi-Fi is switched off; turn it on. Next: the worker tries again. Shown
// twice at most in a run.

#include "app/pages/WorkerQuestionPageState.h"

class PowerOnAirportPageState : public WorkerQuestionPageState {
public:
    PowerOnAirportPageState(std::string identifier, std::string pane);
};
