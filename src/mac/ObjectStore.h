#pragma once
// A small object store in place of Core Data, as the wizard session uses it: a model of entities with
// typed attributes, a context holding objects of those entities, and the context's undo manager,
// which records every attribute change (so a change can be taken back group by group). A context may
// keep its objects as a property list in a file (written atomically, 0600, in a 0700 folder): it is
// written when the context processes its pending changes, which happens at the end of each main-loop
// event that changed something and whenever a caller asks.
//
// Inserting an object is not undoable (the session inserts its fixed objects once); attribute changes
// are. A context that is reset forgets its objects: they become invalid, read as null and refuse
// writes. One thread (the main thread) uses a context and its objects.
//
// Model files are property lists of our own format:
//   {"Entities": {"<entity>": {"<attribute>": {"Type": "String", "Default": ...}, ...}, ...}}
// with the types "String", "Integer", "Real", "Boolean", "Date", "Data" and "Any"; "Default" is
// optional (null when absent) and must fit the type.

#include "mac/UndoManager.h"
#include "mac/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mac {

enum class AttributeType { Any, String, Integer, Real, Boolean, Date, Data };

struct AttributeDescription {
    AttributeType type = AttributeType::Any;
    Value defaultValue;
};

class ObjectModel {
public:
    using Entity = std::map<std::string, AttributeDescription>;

    void addEntity(const std::string& name, Entity attributes) { entities_[name] = std::move(attributes); }
    const Entity* entity(const std::string& name) const;
    std::vector<std::string> entityNames() const;

    // The entities of both models; none (with the reason) when both declare an entity of one name.
    static std::optional<ObjectModel> merged(const ObjectModel& first, const ObjectModel& second,
                                             std::string* error = nullptr);
    // From the property-list form above; none (with the reason) when it does not have that shape.
    static std::optional<ObjectModel> fromPlist(const Value& plist, std::string* error = nullptr);
    // A model file at a Mac path.
    static std::optional<ObjectModel> load(const std::string& macPath, std::string* error = nullptr);

    // Whether a value may be stored in an attribute of that type (null always may).
    static bool fits(AttributeType type, const Value& value);

private:
    std::map<std::string, Entity> entities_;
};

class ObjectContext;

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    const std::string& entityName() const { return entity_; }
    // The attribute's value; null for an attribute the entity lacks, or once the object is invalid.
    Value valueForKey(const std::string& key) const;
    // Stores the value and records its undo. False (with the reason) when the entity has no such
    // attribute, the value does not fit its type, or the object is invalid.
    bool setValue(Value value, const std::string& key, std::string* error = nullptr);
    // Still in its context (not reset away).
    bool isValid() const { return valid_; }
    // The attributes and their values.
    const Dictionary& values() const { return values_; }

    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

private:
    friend class ObjectContext;
    ManagedObject(std::weak_ptr<ObjectContext> context, std::string entity, ObjectModel::Entity attributes);

    std::weak_ptr<ObjectContext> context_;
    std::string entity_;
    ObjectModel::Entity attributes_;
    Dictionary values_;
    bool valid_ = true;
};

class ObjectContext : public std::enable_shared_from_this<ObjectContext> {
public:
    // A context over the model, with an undo manager that groups by event.
    static std::shared_ptr<ObjectContext> create(ObjectModel model);

    const ObjectModel& model() const { return model_; }
    const std::shared_ptr<UndoManager>& undoManager() const { return undoManager_; }

    // A new object of the entity with the attributes' defaults; none (with the reason) when the model
    // has no such entity.
    std::shared_ptr<ManagedObject> insertNewObject(const std::string& entityName, std::string* error = nullptr);
    const std::vector<std::shared_ptr<ManagedObject>>& objects() const { return objects_; }

    // Keeps the objects in the file at this Mac path from now on (empty: in memory only); the file is
    // written at once.
    bool setStoreFile(const std::string& macPath, std::string* error = nullptr);
    const std::string& storeFile() const { return storeFile_; }
    // Writes the store file when something changed since it was last written. False when the write
    // failed (the console says why; the change stays pending).
    bool processPendingChanges();
    bool hasChanges() const { return dirty_; }

    // Processes the pending changes, then undoes the undo manager's newest group; false when there was
    // nothing to undo.
    bool undo();
    // Forgets every object and every undo action.
    void reset();

    // {"Objects": [{"Entity": name, "Values": {...}}, ...]}, attributes without a value left out: what
    // the store file holds.
    Value snapshot() const;

    ObjectContext(const ObjectContext&) = delete;
    ObjectContext& operator=(const ObjectContext&) = delete;

private:
    friend class ManagedObject;
    explicit ObjectContext(ObjectModel model);
    void markChanged();

    ObjectModel model_;
    std::shared_ptr<UndoManager> undoManager_;
    std::vector<std::shared_ptr<ManagedObject>> objects_;
    std::string storeFile_;
    bool dirty_ = false;
    bool endOfEventScheduled_ = false;
};

} // namespace mac
