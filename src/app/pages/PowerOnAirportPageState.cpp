/*
 * Builds the Wi-Fi question on WorkerQuestionPageState, with 2 as its limit.
 */
#include "app/pages/PowerOnAirportPageState.h"

PowerOnAirportPageState::PowerOnAirportPageState(std::string identifier, std::string pane)
    : WorkerQuestionPageState(std::move(identifier), std::move(pane), 2) {}
