#pragma once
// The worker's question: the modem must be restarted. Next: the worker tries again. Shown twice at most in a
// run; it says the problem is still not fixed, and keeps saying so after it is left.

#include "app/pages/WorkerQuestionPageState.h"

class RebootModemPageState : public WorkerQuestionPageState {
public:
    RebootModemPageState(std::string identifier, std::string pane);
    void initializeUI() override;
    // The modem page keeps its "problem still not fixed" text after it is left.
    void exit() override;
};
