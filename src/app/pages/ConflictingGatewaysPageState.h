#pragma once
// The worker's question: the Mac is also on another network with the router's addresses; leave it. Next: the
// worker tries again. Shown three times at most in a run.

#include "app/pages/WorkerQuestionPageState.h"

class ConflictingGatewaysPageState : public WorkerQuestionPageState {
public:
    ConflictingGatewaysPageState(std::string identifier, std::string pane);
};
