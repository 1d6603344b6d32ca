#pragma once
// What a page receives when it is prepared and when it commits: the three stores of the wizard run. The
// reversible data is undone when the user goes back past the page that wrote it; the persistent data and
// the session dictionary are never undone.

#include "mac/ObjectStore.h"
#include "mac/Value.h"

#include <any>
#include <map>
#include <memory>
#include <string>

namespace wizard {

// Free key-value data of a run (any object: texts, numbers, error objects).
using SessionDictionary = std::map<std::string, std::any>;

class WizardSessionData {
public:
    virtual ~WizardSessionData() = default;

    // The dictionary's object for the key (empty when none) and the primary objects' attribute values
    // (null when none).
    virtual std::any valueForSessionDictionaryKey(const std::string& key) const = 0;
    virtual mac::Value valueForPersistentKey(const std::string& key) const = 0;
    virtual mac::Value valueForReversibleKey(const std::string& key) const = 0;

    // The stores themselves, for writing. The objects are null when the session's model lacks their
    // entity.
    virtual SessionDictionary& sessionDictionary() = 0;
    virtual std::shared_ptr<mac::ManagedObject> persistentData() const = 0;
    virtual std::shared_ptr<mac::ManagedObject> reversibleData() const = 0;
};

} // namespace wizard
