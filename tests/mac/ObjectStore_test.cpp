// The object store in place of Core Data: models, typed attributes, undo, reset and the store file.

#include "mac/ObjectStore.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using mac::MainLoop;
using mac::Value;

// One entity, "Reversible", with an attribute of each type the tests use. Of the three, "count"
// alone has a default, so a new object starts with count 3 while name and wired start null; the
// tests below rely on those starting values.
Value sessionModelPlist() {
    return Value::dictionary(
        {{"Entities",
          Value::dictionary({{"Reversible", Value::dictionary({
                                                {"name", Value::dictionary({{"Type", "String"}})},
                                                {"count", Value::dictionary({{"Type", "Integer"}, {"Default", 3}})},
                                                {"wired", Value::dictionary({{"Type", "Boolean"}})},
                                            })}})}});
}

// Gives each test a context holding one fresh "Reversible" object, under virtual time and with an
// emptied main loop. Members are destroyed in reverse order, so the fixture lets go of the object
// and the context while the temporary root still exists, and the clock mode is restored last.
class ObjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainLoop::setMainThread();
        MainLoop::main().reset();
        std::string error;
        auto model = mac::ObjectModel::fromPlist(sessionModelPlist(), &error);
        ASSERT_TRUE(model) << error;
        context = mac::ObjectContext::create(*model);
        // Inserted outside any loop event. The undo test counts on this insertion not being an
        // undo step: after its own two events are undone, a third undo finds nothing.
        object = context->insertNewObject("Reversible", &error);
        ASSERT_TRUE(object) << error;
    }
    void TearDown() override { MainLoop::main().reset(); }

    // Runs fn as one main loop event of its own. The drain runs the queued work on this thread
    // before inEvent returns, so the lambdas may capture locals by reference and the assertions
    // that follow see the effects of the event's end, such as a closed undo step or a written
    // store file.
    void inEvent(std::function<void()> fn) {
        MainLoop::main().perform(std::move(fn), false);
        MainLoop::main().drain();
    }

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    testsupport::TempRoot root;
    std::shared_ptr<mac::ObjectContext> context;
    std::shared_ptr<mac::ManagedObject> object;
};

// Each malformed plist must give no model and a message that names the offending part. The reasons
// are fragments looked up with find, so the text around them may change, but the quoted names may
// not: attribute "a" of entity "E" has to appear as "E.a".
TEST_F(ObjectStoreTest, ModelsOfTheWrongShapeAreRefusedWithTheReason) {
    const struct {
        const char* label;
        Value plist;
        const char* reason;
    } cases[] = {
        {"no entities", Value::dictionary({}), "no \"Entities\""},
        {"entity not a dictionary", Value::dictionary({{"Entities", Value::dictionary({{"E", "text"}})}}),
         "\"E\" is not a dictionary"},
        {"unknown type",
         Value::dictionary(
             {{"Entities",
               Value::dictionary({{"E", Value::dictionary({{"a", Value::dictionary({{"Type", "Float"}})}})}})}}),
         "\"E.a\" has no known \"Type\""},
        {"default of another type",
         Value::dictionary(
             {{"Entities",
               Value::dictionary(
                   {{"E", Value::dictionary({{"a", Value::dictionary({{"Type", "Integer"}, {"Default", "x"}})}})}})}}),
         "\"E.a\" has a \"Default\" of another type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared inside the loop so that a message from an earlier case cannot satisfy a later
        // one.
        std::string error;
        EXPECT_FALSE(mac::ObjectModel::fromPlist(c.plist, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Model files: read from the root, refused when missing or not a property list.
    const std::string modelFile = "/Volumes/Tarvolk/Setup.app/Contents/Resources/session.mom";
    std::string why;
    EXPECT_FALSE(mac::ObjectModel::load(modelFile, &why));
    EXPECT_FALSE(why.empty());
    root.writeFile(modelFile, "not a property list");
    EXPECT_FALSE(mac::ObjectModel::load(modelFile, &why));
    root.writeFile(modelFile, mac::serializePlist(sessionModelPlist()));
    auto loaded = mac::ObjectModel::load(modelFile, &why);
    ASSERT_TRUE(loaded) << why;
    EXPECT_EQ(loaded->entityNames(), std::vector<std::string>{"Reversible"});
    // The default comes back as the integer 3 after being written out and parsed again, so the
    // file form keeps the attribute's type.
    EXPECT_EQ(loaded->entity("Reversible")->at("count").defaultValue, Value(3));

    std::string error;
    mac::ObjectModel twice;
    // The second model's entity has no attributes at all: the shared name by itself is enough to
    // refuse the merge.
    twice.addEntity("Reversible", {});
    EXPECT_FALSE(mac::ObjectModel::merged(context->model(), twice, &error));
    EXPECT_NE(error.find("\"Reversible\""), std::string::npos);
    EXPECT_FALSE(context->insertNewObject("Persistent", &error));
    EXPECT_NE(error.find("no entity \"Persistent\""), std::string::npos);
}

// The rows run in order on one object, so an accepted value is the starting point for later rows.
// Count goes from 3 to 4, then the text "4" is refused and count stays 4. Nothing is converted: 1
// is no Boolean, although wired already holds true. Null is accepted for a declared attribute, and
// an undeclared key is refused.
TEST_F(ObjectStoreTest, AttributesAreTypedAndDeclared) {
    EXPECT_EQ(object->valueForKey("count"), Value(3));
    EXPECT_TRUE(object->valueForKey("name").isNull());
    const struct {
        const char* key;
        Value value;
        bool stored;
    } cases[] = {
        {"name", "Den", true}, {"name", 7, false},  {"count", 4, true},      {"count", "4", false},
        {"wired", true, true}, {"wired", 1, false}, {"name", Value(), true}, {"missing", "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.description());
        // Read afresh for each row, since a refused write has to leave whatever the previous rows
        // stored.
        const Value before = object->valueForKey(c.key);
        std::string error;
        EXPECT_EQ(object->setValue(c.value, c.key, &error), c.stored) << error;
        EXPECT_EQ(object->valueForKey(c.key), c.stored ? c.value : before);
    }
}

TEST_F(ObjectStoreTest, ChangesAreUndoneEventByEventAndResetInvalidatesObjects) {
    // Two changes in one event make one undo step. The next event sets name to "second", so the
    // first undo brings back "first", and the second takes back name and count together, to null
    // and 3.
    inEvent([&] {
        object->setValue("first", "name");
        object->setValue(5, "count");
    });
    inEvent([&] { object->setValue("second", "name"); });
    EXPECT_TRUE(context->undo());
    EXPECT_EQ(object->valueForKey("name"), Value("first"));
    EXPECT_TRUE(context->undo());
    EXPECT_TRUE(object->valueForKey("name").isNull());
    EXPECT_EQ(object->valueForKey("count"), Value(3));
    EXPECT_FALSE(context->undo());

    // The undo history is empty by now, so a new change is made to give reset something to
    // discard.
    inEvent([&] { object->setValue("kept?", "name"); });
    context->reset();
    EXPECT_FALSE(object->isValid());
    // Count reads null, not its default of 3: an object that outlives the reset through a held
    // pointer answers nothing and takes no writes.
    EXPECT_TRUE(object->valueForKey("count").isNull());
    EXPECT_FALSE(object->setValue("later", "name"));
    EXPECT_FALSE(context->undoManager()->canUndo());
    EXPECT_TRUE(context->objects().empty());
}

TEST_F(ObjectStoreTest, TheStoreFileIsWrittenAtTheEndOfEachEventThatChangedIt) {
    const std::string file = "/Library/Application Support/Tarvolk/Wizard/ReversibleStore.plist";
    ASSERT_TRUE(context->setStoreFile(file));
    const auto host = root.host(file);
    // Reads the disk again on every call. A missing or unreadable file becomes a null value, so
    // the comparison with the snapshot fails.
    auto stored = [&] { return mac::readPlistFile(host).value_or(Value()); };
    // No event has run since the file was set, so setStoreFile itself must have written the
    // current state.
    EXPECT_EQ(stored(), context->snapshot());

    inEvent([&] {
        object->setValue("Den", "name");
        // Checked inside the event: the change is still pending here, because the file is written
        // after this function returns.
        EXPECT_TRUE(context->hasChanges());
    });
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(stored()["Objects"].at(0)["Values"]["name"], Value("Den"));
    EXPECT_EQ(stored()["Objects"].at(0)["Entity"], Value("Reversible"));
    struct stat info {};
    ASSERT_EQ(::stat(host.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions. Both the file and the folder
    // made for it must be open to their owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(host.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder that cannot be made: the change stays pending, the old file stays.
    const std::string blocked = "/Library/Application Support/Tarvolk/Blocked";
    root.writeFile(blocked, "a file where the folder should be");
    EXPECT_FALSE(context->setStoreFile(blocked + "/Store.plist"));
    // The last event had left the context without changes; the failed switch to a new file makes
    // it count as changed again.
    EXPECT_TRUE(context->hasChanges());
    EXPECT_FALSE(context->setStoreFile("/../outside.plist"));
}

} // namespace
