#include "app/pages/ConflictingGatewaysPageState.h"

ConflictingGatewaysPageState::ConflictingGatewaysPageState(std::string identifier)
    : WorkerQuestionPageState(std::move(identifier), "ConflictingGatewaysPage", 3) {}
