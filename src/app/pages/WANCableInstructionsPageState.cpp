/*
 * Sets up a worker question page whose views are neither counted nor limited.
 */
#include "app/pages/WANCableInstructionsPageState.h"

WANCableInstructionsPageState::WANCableInstructionsPageState(std::string identifier, std::string pane)
    : WorkerQuestionPageState(std::move(identifier), std::move(pane), kUnlimited) {}
