/*
 * Reads an entity model from a property list, creates objects with the model's defaults and keeps
 * them in a context that can write them to a file. A changed attribute passes through setValue,
 * which checks the type, registers the undo and marks the context as changed. The first such mark
 * in a main-loop event schedules one write for its end, provided a store file is set. Objects hold
 * their context weakly, while the context owns its objects until reset.
 */
#include "mac/ObjectStore.h"

#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "mac/SystemLog.h"

#include <array>
#include <string_view>
#include <utility>

namespace mac {

namespace {

constexpr std::array<std::pair<std::string_view, AttributeType>, 7> kTypeNames = {{
    {"Any", AttributeType::Any},
    {"String", AttributeType::String},
    {"Integer", AttributeType::Integer},
    {"Real", AttributeType::Real},
    {"Boolean", AttributeType::Boolean},
    {"Date", AttributeType::Date},
    {"Data", AttributeType::Data},
}};

// The match is exact, including case: "string" finds nothing, and fromPlist then refuses the
// model.
std::optional<AttributeType> typeNamed(const std::string& name) {
    for (const auto& [typeName, type] : kTypeNames)
        if (typeName == name)
            return type;
    return std::nullopt;
}

// Returns false so that a bool function can report and return in one statement; error may be null
// when the caller wants no reason.
bool fail(std::string* error, std::string reason) {
    if (error)
        *error = std::move(reason);
    return false;
}

} // namespace

const ObjectModel::Entity* ObjectModel::entity(const std::string& name) const {
    auto it = entities_.find(name);
    return it == entities_.end() ? nullptr : &it->second;
}

std::vector<std::string> ObjectModel::entityNames() const {
    std::vector<std::string> names;
    for (const auto& [name, attributes] : entities_)
        names.push_back(name);
    return names;
}

std::optional<ObjectModel> ObjectModel::merged(const ObjectModel& first, const ObjectModel& second,
                                               std::string* error) {
    ObjectModel result = first;
    for (const auto& [name, attributes] : second.entities_) {
        if (result.entities_.count(name)) {
            fail(error, "both models declare the entity \"" + name + "\"");
            return std::nullopt;
        }
        result.entities_[name] = attributes;
    }
    return result;
}

// An integer fits a Real attribute and is stored as the integer it is, but a real does not fit an
// Integer attribute.
bool ObjectModel::fits(AttributeType type, const Value& value) {
    if (value.isNull())
        return true;
    switch (type) {
    case AttributeType::Any:
        return true;
    case AttributeType::String:
        return value.isString();
    case AttributeType::Integer:
        return value.isInteger();
    case AttributeType::Real:
        return value.isReal() || value.isInteger();
    case AttributeType::Boolean:
        return value.isBool();
    case AttributeType::Date:
        return value.isDate();
    case AttributeType::Data:
        return value.isData();
    }
    return false;
}

std::optional<ObjectModel> ObjectModel::fromPlist(const Value& plist, std::string* error) {
    const Value& entities = plist["Entities"];
    if (!entities.isDictionary()) {
        fail(error, "the model has no \"Entities\" dictionary");
        return std::nullopt;
    }
    ObjectModel model;
    for (const auto& [entityName, attributes] : entities.dictionaryValue()) {
        if (!attributes.isDictionary()) {
            fail(error, "the entity \"" + entityName + "\" is not a dictionary");
            return std::nullopt;
        }
        Entity entity;
        for (const auto& [attributeName, description] : attributes.dictionaryValue()) {
            const std::string where = "the attribute \"" + entityName + "." + attributeName + "\"";
            const auto type = typeNamed(description["Type"].asString());
            if (!description.isDictionary() || !type) {
                fail(error, where + " has no known \"Type\"");
                return std::nullopt;
            }
            const Value& defaultValue = description["Default"];
            // A missing "Default" passes because null fits every type.
            if (!fits(*type, defaultValue)) {
                fail(error, where + " has a \"Default\" of another type");
                return std::nullopt;
            }
            entity[attributeName] = AttributeDescription{*type, defaultValue};
        }
        // Reached only when each attribute of the entity was accepted; any error returns before
        // this, so no partly read model gets out.
        model.addEntity(entityName, std::move(entity));
    }
    return model;
}

std::optional<ObjectModel> ObjectModel::load(const std::string& macPath, std::string* error) {
    // The reason is collected locally because error may be null, and fail copes with that.
    std::string why;
    auto hostPath = PlatformRoot::tryMap(macPath, &why);
    if (!hostPath) {
        fail(error, why);
        return std::nullopt;
    }
    auto plist = readPlistFile(*hostPath, &why);
    if (!plist) {
        fail(error, why);
        return std::nullopt;
    }
    return fromPlist(*plist, error);
}

ManagedObject::ManagedObject(std::weak_ptr<ObjectContext> context, std::string entity, ObjectModel::Entity attributes)
    : context_(std::move(context)), entity_(std::move(entity)), attributes_(std::move(attributes)) {
    // Each attribute gets an entry, even with a null default, so values() lists them all.
    for (const auto& [name, description] : attributes_)
        values_[name] = description.defaultValue;
}

Value ManagedObject::valueForKey(const std::string& key) const {
    if (!valid_)
        return Value();
    auto it = values_.find(key);
    return it == values_.end() ? Value() : it->second;
}

bool ManagedObject::setValue(Value value, const std::string& key, std::string* error) {
    if (!valid_)
        return fail(error, "the " + entity_ + " object is no longer in its context");
    auto attribute = attributes_.find(key);
    if (attribute == attributes_.end())
        return fail(error, "the entity " + entity_ + " has no attribute \"" + key + "\"");
    if (!ObjectModel::fits(attribute->second.type, value))
        return fail(error, "the value for " + entity_ + "." + key + " has the wrong type");
    Value& slot = values_[key];
    // Storing an equal value ends here: no undo action is registered and the context is not marked
    // as changed.
    if (slot == value)
        return true;
    Value previous = std::exchange(slot, std::move(value));
    auto context = context_.lock();
    // An object that outlives its context still takes the value, but there is no undo manager or
    // store left to tell.
    if (!context)
        return true;
    std::weak_ptr<ManagedObject> weak = weak_from_this();
    // Undoing calls setValue again, which registers the opposite change in turn. Going from "A" to
    // "B" registers a return to "A"; running that registers a return to "B". The weak pointer
    // keeps the action from holding the object alive.
    context->undoManager_->registerUndo([weak, key, previous]() {
        if (auto self = weak.lock())
            self->setValue(previous, key);
    });
    context->markChanged();
    return true;
}

ObjectContext::ObjectContext(ObjectModel model) : model_(std::move(model)), undoManager_(UndoManager::create()) {}

std::shared_ptr<ObjectContext> ObjectContext::create(ObjectModel model) {
    // The constructor is private, which rules out make_shared. The context must be owned by a
    // shared_ptr, since weak_from_this supplies the pointers given to objects and to the deferred
    // write.
    return std::shared_ptr<ObjectContext>(new ObjectContext(std::move(model)));
}

std::shared_ptr<ManagedObject> ObjectContext::insertNewObject(const std::string& entityName, std::string* error) {
    const ObjectModel::Entity* entity = model_.entity(entityName);
    if (!entity) {
        fail(error, "the model has no entity \"" + entityName + "\"");
        return nullptr;
    }
    std::shared_ptr<ManagedObject> object(new ManagedObject(weak_from_this(), entityName, *entity));
    objects_.push_back(object);
    markChanged();
    return object;
}

bool ObjectContext::setStoreFile(const std::string& macPath, std::string* error) {
    // A path that cannot be mapped is refused before anything changes, so the earlier store file
    // stays in use.
    if (!macPath.empty() && !PlatformRoot::tryMap(macPath, error))
        return false;
    storeFile_ = macPath;
    // Forces the write even when no object changed, because the new file does not hold the objects
    // yet.
    dirty_ = true;
    return processPendingChanges();
}

bool ObjectContext::processPendingChanges() {
    if (!dirty_)
        return true;
    // In memory only, there is nothing to write, so the changes count as processed.
    if (storeFile_.empty()) {
        dirty_ = false;
        return true;
    }
    std::string error;
    bool written = false;
    if (auto hostPath = PlatformRoot::tryMap(storeFile_, &error)) {
        written = PlatformRoot::makePrivateFolders(hostPath->parent_path()) &&
                  writePlistFile(*hostPath, snapshot(), PlistFormat::Xml, &error, 0600);
        // When the folders cannot be made, the write is not tried and leaves no reason, so one is
        // given here for the log.
        if (!written && error.empty())
            error = "its folder could not be made";
    }
    // dirty_ stays true, so the next call tries again; nothing here schedules that call.
    if (!written) {
        SystemLog::log("Could not save the object store \"%@\": %@", storeFile_, error);
        return false;
    }
    dirty_ = false;
    return true;
}

bool ObjectContext::undo() {
    // Pending changes reach the file before the undo alters the objects. A failed write does not
    // stop the undo.
    processPendingChanges();
    return undoManager_->undo();
}

void ObjectContext::reset() {
    // Callers may still hold these objects, so each is invalidated and emptied before the context
    // drops it.
    for (const auto& object : objects_) {
        object->valid_ = false;
        object->values_.clear();
    }
    objects_.clear();
    undoManager_->removeAllActions();
    // With a store file set, this leads to a write with an empty "Objects" list.
    markChanged();
}

Value ObjectContext::snapshot() const {
    Value objects{Array{}};
    for (const auto& object : objects_) {
        // A property list has no null: an attribute without a value is left out.
        Value values{Dictionary{}};
        for (const auto& [key, value] : object->values())
            if (!value.isNull())
                values.set(key, value);
        objects.append(Value::dictionary({{"Entity", object->entityName()}, {"Values", values}}));
    }
    return Value::dictionary({{"Objects", objects}});
}

void ObjectContext::markChanged() {
    dirty_ = true;
    // Three changes in one event set dirty_ three times but schedule one write. Without a store
    // file nothing is scheduled, and dirty_ stays set until processPendingChanges is called.
    if (endOfEventScheduled_ || storeFile_.empty())
        return;
    endOfEventScheduled_ = true;
    std::weak_ptr<ObjectContext> weak = weak_from_this();
    // Released at the end of the current main-loop event: the changes of one event are written once.
    MainLoop::deferRelease(std::shared_ptr<void>(new char(0), [weak](char* token) {
        // The char carries no data; it exists so that this deleter runs when the main loop
        // releases it.
        delete token;
        if (auto self = weak.lock()) {
            // Cleared before the write, so a later change can schedule the next one even if this
            // write fails.
            self->endOfEventScheduled_ = false;
            self->processPendingChanges();
        }
    }));
}

} // namespace mac
