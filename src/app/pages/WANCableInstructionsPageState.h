#pragma once
// The worker's question: no cable in the router's Internet port; plug in the modem's. Next: the worker tries
// again. No limit on how often it shows.

#include "app/pages/WorkerQuestionPageState.h"

class WANCableInstructionsPageState : public WorkerQuestionPageState {
public:
    WANCableInstructionsPageState(std::string identifier, std::string pane);
};
