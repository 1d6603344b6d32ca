#include "app/pages/PowerOnAirportPageState.h"

PowerOnAirportPageState::PowerOnAirportPageState(std::string identifier)
    : WorkerQuestionPageState(std::move(identifier), "PowerOnAirportPage", 2) {}
