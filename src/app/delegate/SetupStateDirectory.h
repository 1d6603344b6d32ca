#pragma once
// The 31 pages of the set-up wizard, made once for the wizard's life. A page is made by its class's
// factory from its identifier; the markup view it shows is its class name without "State". Page
// classes register their factories; a page whose class has none yet is a plain application page that
// shows its view.

#include "wizard/state/WizardState.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class HSResourceLoader;

class SetupStateDirectory {
public:
    using Factory = std::function<std::shared_ptr<wizard::WizardState>(const std::string& identifier)>;
    struct Row {
        const char* className;
        const char* identifier;
    };

    static std::shared_ptr<SetupStateDirectory> directoryWithResourceLoader(std::shared_ptr<HSResourceLoader> loader);
    explicit SetupStateDirectory(std::shared_ptr<HSResourceLoader> loader);

    // A copy of the pages by identifier.
    std::map<std::string, std::shared_ptr<wizard::WizardState>> statesByIdentifier() const { return states_; }
    void registerStateObject(const std::shared_ptr<wizard::WizardState>& state);

    // The pages in their fixed order.
    static const std::vector<Row>& rows();
    // Page classes give their factory before the wizard starts.
    static void registerStateClass(const std::string& className, Factory factory);
    // The markup view of a page class: its name without the ending "State".
    static std::string viewIdentifierForClass(const std::string& className);

private:
    std::shared_ptr<HSResourceLoader> resourceLoader_;
    std::map<std::string, std::shared_ptr<wizard::WizardState>> states_;
};
