/*
 * Sets the shared question page's limit to three showings.
 */
#include "app/pages/ConflictingGatewaysPageState.h"

ConflictingGatewaysPageState::ConflictingGatewaysPageState(std::string identifier, std::string pane)
    : WorkerQuestionPageState(std::move(identifier), std::move(pane), 3) {}
