#include "app/pages/WANCableInstructionsPageState.h"

WANCableInstructionsPageState::WANCableInstructionsPageState(std::string identifier)
    : WorkerQuestionPageState(std::move(identifier), "WANCableInstructionsPage", kUnlimited) {}
