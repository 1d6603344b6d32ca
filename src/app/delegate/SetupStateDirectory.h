#pragma once
// The 31 pages of the set-up wizard, made once for the wizard's life from the table of the pages
// (app/pages/SetupPages.def): each by its class from its identifier, showing its pane. A table the pages
// cannot be made from stops the start at once (mac::Exception, the log's Error line first): a row that
// makes no page, or a page that answers another identifier than its row's (a class that ignores the one it
// is given), two rows of one identifier; so does an identifier the wizard names that no page has.

#include "app/pages/SetupPages.h"
#include "wizard/state/WizardState.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class HSResourceLoader;

class SetupStateDirectory {
public:
    static std::shared_ptr<SetupStateDirectory> directoryWithResourceLoader(std::shared_ptr<HSResourceLoader> loader);
    explicit SetupStateDirectory(std::shared_ptr<HSResourceLoader> loader,
                                 const std::vector<SetupPage>& table = SetupPageTable());

    // A copy of the pages by identifier.
    std::map<std::string, std::shared_ptr<wizard::WizardState>> statesByIdentifier() const { return states_; }
    // Makes the row's page from its identifier and keeps it.
    void registerStateClass(const SetupPage& page);
    void registerStateObject(const std::shared_ptr<wizard::WizardState>& state);
    // Stops the start, as above, at the first of the identifiers no page of the directory has.
    void requireStates(const std::vector<std::string>& identifiers) const;

private:
    std::shared_ptr<HSResourceLoader> resourceLoader_;
    std::map<std::string, std::shared_ptr<wizard::WizardState>> states_;
};
