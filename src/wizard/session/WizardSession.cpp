/*
 * Holds a wizard session's values in a reversible store, a persistent store and a dictionary. The
 * current page identifier is kept in the same context as the reversible data, so one undo history
 * covers both. Entering a page starts a new undo group, and rolling back undoes groups until the
 * stored identifier changes. The init methods create the contexts; until then reads give empty
 * values and writes do nothing.
 */
#include "wizard/session/WizardSession.h"

#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"

namespace wizard {

namespace {

// A value that is not a string, such as the empty one identifierValue stores for "no identifier",
// reads back as no identifier.
std::optional<std::string> identifierOf(const mac::Value& value) {
    if (!value.isString())
        return std::nullopt;
    return value.string();
}

mac::Value identifierValue(const std::optional<std::string>& identifier) {
    return identifier ? mac::Value(*identifier) : mac::Value();
}

// A null object reads as an empty value, which lets the getters work before the stores are set up
// or after an insert failed.
mac::Value attributeOf(const std::shared_ptr<mac::ManagedObject>& object, const std::string& key) {
    return object ? object->valueForKey(key) : mac::Value();
}

// Makes a context over the model with one object of the primary entity (none when it is missing).
std::shared_ptr<mac::ManagedObject> insertPrimary(const std::shared_ptr<mac::ObjectContext>& context,
                                                  const std::string& entityName, const char* store) {
    std::string error;
    auto object = context->insertNewObject(entityName, &error);
    if (!object)
        TeskLog(kTeskLogError, "The wizard session's %s store has no primary object: %@", store, error);
    return object;
}

void writeAttribute(const std::shared_ptr<mac::ManagedObject>& object, const std::string& key, mac::Value value) {
    if (!object)
        return;
    std::string error;
    if (!object->setValue(std::move(value), key, &error))
        TeskLog(kTeskLogError, "The wizard session could not store %@: %@", key, error);
}

} // namespace

mac::ObjectModel WizardSession::stateHistoryModel() {
    mac::ObjectModel model;
    model.addEntity(kStateHistoryEntityName, {{kCurrentStateIdentifierKey, {mac::AttributeType::String, {}}},
                                              {kBackStateIdentifierKey, {mac::AttributeType::String, {}}}});
    return model;
}

// When the models do not merge, the context is built over the history model alone. Page tracking
// can then still work, but the result is false.
bool WizardSession::initReversibleDataWithModel(const mac::ObjectModel& model, const std::string& primaryEntityName) {
    std::string error;
    auto merged = mac::ObjectModel::merged(model, stateHistoryModel(), &error);
    if (!merged)
        TeskLog(kTeskLogError, "The wizard session's reversible model does not merge: %@", error);
    reversibleContext_ = mac::ObjectContext::create(merged ? *merged : stateHistoryModel());
    reversibleData_ = insertPrimary(reversibleContext_, primaryEntityName, "reversible");
    stateHistory_ = insertPrimary(reversibleContext_, kStateHistoryEntityName, "reversible");
    keepStore(reversibleContext_, kReversibleStoreFileName);
    return merged && reversibleData_ && stateHistory_;
}

bool WizardSession::initPersistentDataWithModel(const mac::ObjectModel& model, const std::string& primaryEntityName) {
    persistentContext_ = mac::ObjectContext::create(model);
    persistentData_ = insertPrimary(persistentContext_, primaryEntityName, "persistent");
    keepStore(persistentContext_, kPersistentStoreFileName);
    return persistentData_ != nullptr;
}

// May come before or after the init methods: existing contexts are moved here, and later ones pick
// up storeFolder_ when they are created.
void WizardSession::setStoreFolder(const std::string& macFolder) {
    storeFolder_ = macFolder;
    keepStore(reversibleContext_, kReversibleStoreFileName);
    keepStore(persistentContext_, kPersistentStoreFileName);
}

void WizardSession::keepStore(const std::shared_ptr<mac::ObjectContext>& context, const char* fileName) {
    if (!context)
        return;
    // Without a folder the context is given an empty file name and not a bare relative one.
    const std::string file = storeFolder_.empty() ? std::string() : mac::appendPathComponent(storeFolder_, fileName);
    std::string error;
    if (!context->setStoreFile(file, &error))
        TeskLog(kTeskLogError, "The wizard session cannot keep its store in \"%@\": %@", file, error);
}

std::any WizardSession::valueForSessionDictionaryKey(const std::string& key) const {
    auto it = sessionDictionary_.find(key);
    return it == sessionDictionary_.end() ? std::any() : it->second;
}

mac::Value WizardSession::valueForPersistentKey(const std::string& key) const {
    return attributeOf(persistentData_, key);
}

mac::Value WizardSession::valueForReversibleKey(const std::string& key) const {
    return attributeOf(reversibleData_, key);
}

void WizardSession::setCurrentStateIdentifier(const std::optional<std::string>& identifier) {
    // Edits made so far are closed off in their own undo group before the identifier changes.
    // Without the boundary, undoing the step to the new page could also take back edits made on
    // the page before.
    if (reversibleContext_) {
        reversibleContext_->processPendingChanges();
        reversibleContext_->undoManager()->forceGroupBoundary();
    }
    writeAttribute(stateHistory_, kCurrentStateIdentifierKey, identifierValue(identifier));
}

std::optional<std::string> WizardSession::storedCurrentStateIdentifier() const {
    return identifierOf(attributeOf(stateHistory_, kCurrentStateIdentifierKey));
}

// The initial identifier stands in only for readers. Rolling back uses the stored one, because the
// initial one was never written and cannot be undone.
std::optional<std::string> WizardSession::currentStateIdentifier() const {
    auto stored = storedCurrentStateIdentifier();
    return stored ? stored : initialStateIdentifier_;
}

void WizardSession::setBackStateIdentifier(const std::optional<std::string>& identifier) {
    writeAttribute(stateHistory_, kBackStateIdentifierKey, identifierValue(identifier));
}

std::optional<std::string> WizardSession::backStateIdentifier() const {
    return identifierOf(attributeOf(stateHistory_, kBackStateIdentifierKey));
}

void WizardSession::rollBackOneState() {
    const auto page = storedCurrentStateIdentifier();
    if (!page)
        return;
    // One page may span several undo groups, so this repeats until the identifier differs or undo
    // reports nothing left. A stored page implies that the context exists.
    while (storedCurrentStateIdentifier() == page && reversibleContext_->undo()) {
    }
    lastStateIdentifierRolledBack_ = page;
}

void WizardSession::rollBackToStateIdentifier(const std::string& target) {
    // With pages A, B, C and target A, it goes from C to B to A and stops. At the target already,
    // nothing is undone; a target that is not in the history rolls back as far as the undo history
    // goes.
    for (auto stored = storedCurrentStateIdentifier(); stored && *stored != target;) {
        rollBackOneState();
        auto after = storedCurrentStateIdentifier();
        if (after == stored)
            break; // nothing left to undo for this page
        stored = after;
    }
}

// Goes one page further than rollBackToStateIdentifier, so the target's own changes are undone
// too: with pages A, B, C and target B it ends on A.
void WizardSession::rollBackThroughStateIdentifier(const std::optional<std::string>& target) {
    if (!target)
        return;
    rollBackToStateIdentifier(*target);
    rollBackOneState();
}

void WizardSession::resetReversibleValues() {
    if (reversibleContext_)
        reversibleContext_->reset();
}

void WizardSession::resetPersistentValues() {
    if (persistentContext_)
        persistentContext_->reset();
}

void WizardSession::resetAllValues() {
    resetReversibleValues();
    resetPersistentValues();
    resetSessionDictionaryValues();
}

} // namespace wizard
