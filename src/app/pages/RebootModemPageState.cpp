/*
 * Adds to WorkerQuestionPageState a ProblemStillNotFixed binding that is on both when the page is
 * set up and when it is left.
 */
#include "app/pages/RebootModemPageState.h"

RebootModemPageState::RebootModemPageState(std::string identifier, std::string pane)
    : WorkerQuestionPageState(std::move(identifier), std::move(pane), 2) {}

void RebootModemPageState::initializeUI() {
    WorkerQuestionPageState::initializeUI();
    setValueForBinding(BindingSwitch(true), "ProblemStillNotFixed");
}

void RebootModemPageState::exit() {
    WorkerQuestionPageState::exit();
    // Set after the base class's exit, so this value stands whatever that call wrote.
    setValueForBinding(BindingSwitch(true), "ProblemStillNotFixed");
}
