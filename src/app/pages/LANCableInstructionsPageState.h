#pragma once
// The worker's question: the router cannot be reached through the Mac's network cable; check it. Next: the
// worker tries again. Shown twice at most in a run.

#include "app/pages/WorkerQuestionPageState.h"

class LANCableInstructionsPageState : public WorkerQuestionPageState {
public:
    LANCableInstructionsPageState(std::string identifier, std::string pane);
};
