#pragma once
// The data of one wizard run in three stores: a reversible object store whose every change since a page
// was entered is undone when the user goes back past that page, a persistent object store that Back
// never touches, and a plain dictionary. The reversible store also keeps the page history (the
// "StateHistory" object: the current page and the Back target), so Back undoes the history with the data.
//
// The reversible store's undo manager groups the changes of one main-loop event; making a page current
// forces a group boundary first, so everything written from then on, starting with the page's own
// identifier, is that page's. Rolling back one page undoes groups until the stored current page changes.
//
// With a store folder the two object stores are kept there as property lists ("ReversibleStore.plist",
// "PersistentStore.plist"), written atomically at the end of each event that changed them.

#include "wizard/session/WizardSessionData.h"

#include <optional>
#include <string>

namespace wizard {

inline constexpr const char* kStateHistoryEntityName = "StateHistory";
inline constexpr const char* kCurrentStateIdentifierKey = "currentStateIdentifier";
inline constexpr const char* kBackStateIdentifierKey = "backStateIdentifier";
inline constexpr const char* kReversibleStoreFileName = "ReversibleStore.plist";
inline constexpr const char* kPersistentStoreFileName = "PersistentStore.plist";

class WizardSession : public WizardSessionData {
public:
    WizardSession() = default;

    // The framework's own model: the entity "StateHistory" with the two string attributes.
    static mac::ObjectModel stateHistoryModel();

    // The reversible store: the client's model merged with the state-history model, one object of the
    // primary entity and one StateHistory object. False, with an Error line in the log, when the models do
    // not merge or the primary entity is missing (the store then lacks what it could not make).
    bool initReversibleDataWithModel(const mac::ObjectModel& model, const std::string& primaryEntityName);
    // The persistent store: the client's model and one object of its primary entity.
    bool initPersistentDataWithModel(const mac::ObjectModel& model, const std::string& primaryEntityName);
    // Where the object stores are kept (a Mac path; empty: in memory only). Applies to stores made
    // before and after.
    void setStoreFolder(const std::string& macFolder);

    void setInitialStateIdentifier(const std::optional<std::string>& identifier) {
        initialStateIdentifier_ = identifier;
    }
    const std::optional<std::string>& initialStateIdentifier() const { return initialStateIdentifier_; }

    // WizardSessionData.
    std::any valueForSessionDictionaryKey(const std::string& key) const override;
    mac::Value valueForPersistentKey(const std::string& key) const override;
    mac::Value valueForReversibleKey(const std::string& key) const override;
    SessionDictionary& sessionDictionary() override { return sessionDictionary_; }
    std::shared_ptr<mac::ManagedObject> persistentData() const override { return persistentData_; }
    std::shared_ptr<mac::ManagedObject> reversibleData() const override { return reversibleData_; }

    // Page history. Setting the current page forces an undo group boundary first.
    void setCurrentStateIdentifier(const std::optional<std::string>& identifier);
    // The stored current page, or the initial page while none is stored.
    std::optional<std::string> currentStateIdentifier() const;
    void setBackStateIdentifier(const std::optional<std::string>& identifier);
    std::optional<std::string> backStateIdentifier() const;
    void setBackStateIdentifierToCurrent() { setBackStateIdentifier(currentStateIdentifier()); }

    // Undoes every page back to the target and the target's own changes too; lastStateIdentifierRolledBack
    // then names the target (the run's first page when the target was never current). None does nothing.
    void rollBackThroughStateIdentifier(const std::optional<std::string>& target);
    void rollBackThroughBackStateIdentifier() { rollBackThroughStateIdentifier(backStateIdentifier()); }
    const std::optional<std::string>& lastStateIdentifierRolledBack() const { return lastStateIdentifierRolledBack_; }

    // The reversible (persistent) context forgets all its objects and undo actions; the dictionary empties.
    void resetReversibleValues();
    void resetPersistentValues();
    void resetSessionDictionaryValues() { sessionDictionary_.clear(); }
    void resetAllValues();

    const std::shared_ptr<mac::ObjectContext>& reversibleContext() const { return reversibleContext_; }
    const std::shared_ptr<mac::ObjectContext>& persistentContext() const { return persistentContext_; }

private:
    // The stored current page (none while nothing is stored).
    std::optional<std::string> storedCurrentStateIdentifier() const;
    void rollBackOneState();
    void rollBackToStateIdentifier(const std::string& target);
    void keepStore(const std::shared_ptr<mac::ObjectContext>& context, const char* fileName);

    SessionDictionary sessionDictionary_;
    std::shared_ptr<mac::ObjectContext> reversibleContext_;
    std::shared_ptr<mac::ManagedObject> reversibleData_;
    std::shared_ptr<mac::ManagedObject> stateHistory_;
    std::shared_ptr<mac::ObjectContext> persistentContext_;
    std::shared_ptr<mac::ManagedObject> persistentData_;
    std::optional<std::string> initialStateIdentifier_;
    std::optional<std::string> lastStateIdentifierRolledBack_;
    std::string storeFolder_;
};

} // namespace wizard
