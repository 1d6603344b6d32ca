/*
 * Builds the cable question on WorkerQuestionPageState, whose last argument, 2, limits its
 * showings.
 */
#include "app/pages/LANCableInstructionsPageState.h"

LANCableInstructionsPageState::LANCableInstructionsPageState(std::string identifier, std::string pane)
    : WorkerQuestionPageState(std::move(identifier), std::move(pane), 2) {}
