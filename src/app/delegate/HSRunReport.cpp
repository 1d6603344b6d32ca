#include "app/delegate/HSRunReport.h"

#include "app/resources/HSResourceLoader.h"

HSRunReport::HSRunReport(std::ostream& out, std::string logPath) : out_(out), logPath_(std::move(logPath)) {}

headless::RunOutcome HSRunReport::outcome() const {
    return recorder_.outcome(logPath_, HSResourceLoader::resourceLoader().get());
}

int HSRunReport::finish(int applicationStatus) {
    const headless::RunOutcome result = outcome();
    for (const std::string& line : headless::renderOutcome(result))
        out_ << headless::terminalText(line) << "\n";
    out_.flush();
    return applicationStatus != 0 ? applicationStatus : headless::exitStatus(result);
}
