#include "zinq/binding/ZinqBinding.h"
#include "zinq/binding/ZinqBindingChanges.h"

#include "zinq/ZinqBindingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ZinqBinding, TheExpressionIsTheAttributeWithoutItsTilde) {
    EXPECT_EQ(ZinqBinding("~Count > 3", {}).expression(), "Count > 3");
    EXPECT_EQ(ZinqBinding("Count > 3", {}).expression(), "Count > 3");
    EXPECT_EQ(ZinqBinding("~~x", {}).expression(), "~x");
    EXPECT_EQ(ZinqBinding::bindingWithAttribute("~1", {})->evaluate(), "1");
}

TEST(ZinqBinding, RemembersItsLastEvaluation) {
    auto delegate = std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{{"Count", "2"}});
    ZinqBinding binding("~Count * 2", delegate);
    EXPECT_EQ(binding.lastEvaluation(), std::nullopt);
    EXPECT_EQ(binding.evaluate(), "4");
    EXPECT_EQ(binding.lastEvaluation(), "4");
}

TEST(ZinqBinding, TracksWhetherTheValueChangedSinceTheLastEvaluation) {
    auto delegate = std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{{"Count", "2"}});
    ZinqBinding binding("~Count > 3", delegate);
    EXPECT_TRUE(binding.evaluationHasChanged()); // nothing to compare with yet
    EXPECT_EQ(binding.evaluate(), "false");
    EXPECT_FALSE(binding.evaluationHasChanged());

    delegate->values["Count"] = "3";
    EXPECT_FALSE(binding.evaluationHasChanged()); // a different input, the same value
    delegate->values["Count"] = "4";
    EXPECT_TRUE(binding.evaluationHasChanged());
    EXPECT_TRUE(binding.evaluationHasChanged()); // asking does not update the last evaluation
    EXPECT_EQ(binding.lastEvaluation(), "false");
    EXPECT_EQ(binding.evaluate(), "true");
    EXPECT_FALSE(binding.evaluationHasChanged());
}

TEST(ZinqBinding, KnowsTheNamesItReadsOnEveryBranch) {
    const struct {
        const char* expression;
        std::vector<std::string> names;
    } cases[] = {
        {"~3 + 4", {}},
        {"~Count", {"Count"}},
        {"~b + a * b", {"a", "b"}},
        // Both branches, whichever one the condition picks.
        {"~Shown ? Title : Concat(Prefix, \"x\")", {"Prefix", "Shown", "Title"}},
        {"~IsDefined(Maybe) and !Working", {"Maybe", "Working"}},
        {"~-(Progress / 10)", {"Progress"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ZinqBinding binding(c.expression, {});
        EXPECT_TRUE(binding.identifiers().empty()) << "not parsed yet";
        binding.ensureExpressionParsed();
        EXPECT_EQ(binding.identifiers(), c.names);
    }
}

TEST(ZinqBinding, LooksAgainOnlyAfterANameItReadsChanged) {
    auto delegate = std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{{"Count", "2"}});
    ZinqBinding binding("~Count > 3 ? Big : Small", delegate);
    EXPECT_TRUE(binding.namesChangedSinceChecked()) << "never evaluated";
    binding.evaluate();
    EXPECT_FALSE(binding.namesChangedSinceChecked());

    const struct {
        const char* what;
        std::function<void()> change;
        bool looksAgain;
    } cases[] = {
        {"another name", [] { ZinqBindingChanges::noteChanged("Other"); }, false},
        {"a name it reads", [] { ZinqBindingChanges::noteChanged("Count"); }, true},
        {"a name of the branch not taken", [] { ZinqBindingChanges::noteChanged("Big"); }, true},
        {"every name", [] { ZinqBindingChanges::noteAllChanged(); }, true},
        {"another delegate", [&] { binding.setDelegate(delegate); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(binding.namesChangedSinceChecked(), c.looksAgain);
        // A look that found the value as it was counts as an evaluation.
        const std::uint64_t generation = ZinqBindingChanges::generation();
        EXPECT_FALSE(binding.evaluationHasChanged());
        binding.noteCheckedAt(generation);
        EXPECT_FALSE(binding.namesChangedSinceChecked());
    }
    // A change made while the names are read is newer than what was read.
    const std::uint64_t before = ZinqBindingChanges::generation();
    ZinqBindingChanges::noteChanged("Count");
    binding.noteCheckedAt(before);
    EXPECT_TRUE(binding.namesChangedSinceChecked());

    ZinqBinding unparsable("~1 +", delegate);
    testing::internal::CaptureStderr();
    unparsable.evaluate();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(unparsable.namesChangedSinceChecked()) << "nothing to compare with";
}

TEST(ZinqBinding, AnUnparsableExpressionIsNoneAndComplainsOnEveryUse) {
    ZinqBinding binding("~1 +", {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(binding.evaluate(), std::nullopt);
    EXPECT_EQ(binding.evaluate(), std::nullopt);
    EXPECT_EQ(binding.lastEvaluation(), std::nullopt);
    EXPECT_TRUE(binding.evaluationHasChanged());
    EXPECT_EQ(binding.description(), "~1 + ((null))");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "yacc error (syntax error) parsing: 1 +\n"
                                                      "yacc error (syntax error) parsing: 1 +\n"
                                                      "yacc error (syntax error) parsing: 1 +\n");
    EXPECT_EQ(binding.parsedExpression(), nullptr);
}

TEST(ZinqBinding, DescribesItselfWithItsCurrentValue) {
    auto delegate = std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{{"Count", "10"}});
    ZinqBinding binding("~Count > 3", delegate);
    EXPECT_EQ(binding.description(), "~Count > 3 (true)");
    EXPECT_EQ(binding.lastEvaluation(), "true");
    EXPECT_EQ(binding.parsedExpression()->description(), "(~Count > 3)");

    ZinqBinding tree("~IsDefined(a) ? Concat(b, true) : -c", delegate);
    tree.ensureExpressionParsed();
    EXPECT_EQ(tree.parsedExpression()->description(), "IsDefined(~a) ? Concat(~b, 1) : (- ~c)");
}

TEST(ZinqBinding, AGoneDelegateLeavesNamesUnresolved) {
    auto delegate = std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{{"Router", "x"}});
    ZinqBinding binding("~IsDefined(Router) ? Router : 'none'", delegate);
    EXPECT_EQ(binding.evaluate(), "x");
    delegate.reset();
    EXPECT_EQ(binding.evaluate(), "none");

    auto later = std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{{"Router", "y"}});
    binding.setDelegate(later);
    EXPECT_EQ(binding.evaluate(), "y");
}

TEST(ZinqBinding, ParsesOnlyOnce) {
    ZinqBinding binding("~1 + 1", {});
    binding.ensureExpressionParsed();
    const ZinqBindingExpression* tree = binding.parsedExpression();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(binding.evaluate(), "2");
    EXPECT_EQ(binding.parsedExpression(), tree);
}

TEST(ZinqBinding, BindingsParseSafelyFromSeveralThreads) {
    constexpr int kThreads = 8;
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([i, &results] {
            auto delegate =
                std::make_shared<RecordingDelegate>(std::map<std::string, std::string>{{"N", std::to_string(i)}});
            std::string text;
            for (int round = 0; round < 200; ++round) {
                ZinqBinding binding("~Concat(N, ':', N * 2 + (N > 3 ? 1 : 0))", delegate);
                text = binding.evaluate().value_or("none");
            }
            results[static_cast<std::size_t>(i)] = text;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(results[static_cast<std::size_t>(i)], std::to_string(i) + ":" + std::to_string(i * 2 + (i > 3)));
}

} // namespace
