#include "app/pages/LANCableInstructionsPageState.h"

LANCableInstructionsPageState::LANCableInstructionsPageState(std::string identifier)
    : WorkerQuestionPageState(std::move(identifier), "LANCableInstructionsPage", 2) {}
