#pragma once
// One "~" property value: the expression text, parsed on first use and evaluated to a string whenever the
// property is read.
//
// The binding owns its syntax tree and the tree's nodes point back at it, so a binding is neither copied nor
// moved. A delegate must not destroy the binding from inside `resolveBinding`.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zinq/binding/ZinqBindingDelegate.h"
#include "zinq/binding/ZinqBindingExpression.h"

class ZinqBinding {
public:
    // The expression is the attribute without its leading "~" (the whole attribute when there is none).
    ZinqBinding(std::string_view attribute, std::weak_ptr<ZinqBindingDelegate> delegate);
    static std::shared_ptr<ZinqBinding> bindingWithAttribute(std::string_view attribute,
                                                             std::weak_ptr<ZinqBindingDelegate> delegate);
    ~ZinqBinding();
    ZinqBinding(const ZinqBinding&) = delete;
    ZinqBinding& operator=(const ZinqBinding&) = delete;

    const std::string& expression() const { return expression_; }
    void setDelegate(std::weak_ptr<ZinqBindingDelegate> delegate) {
        delegate_ = std::move(delegate);
        checked_ = false;
    }

    // The expression's value as text, remembered as the last evaluation; none when the text does not parse
    // (the parse error is written to standard error on every try).
    std::optional<std::string> evaluate();
    // True when there is nothing to compare with (no tree, no earlier evaluation) or the value now differs from
    // the last evaluation; the last evaluation itself is left alone.
    bool evaluationHasChanged() const;
    std::optional<std::string> resolveIdentifier(const std::string& name) const;
    // Whether the value may differ from the last evaluation because a name the expression reads has changed
    // since it was last looked at (ZinqBindingChanges); true as well when there is nothing to compare with.
    bool namesChangedSinceChecked() const;
    // Whether a name the parsed expression reads has changed after the count was `generation`; true before a
    // successful parse.
    bool namesChangedSince(std::uint64_t generation) const;
    // The last evaluation is still the value as of the change count `generation` (taken before the look).
    void noteCheckedAt(std::uint64_t generation) {
        checkedAt_ = generation;
        checked_ = true;
    }
    // The names the parsed expression reads, each once, in order; none before a successful parse.
    const std::vector<std::string>& identifiers() const { return identifiers_; }
    // Their change counts (ZinqBindingChanges), in the same order.
    const std::vector<const std::atomic<std::uint64_t>*>& identifierChanges() const { return identifierChanges_; }
    // Whether the last evaluation is the value for as long as none of the names changes after the count it was
    // checked at: false before a successful parse, an evaluation, or a check.
    bool followsItsNames() const { return parsedExpression_ && lastEvaluation_ && checked_; }
    void ensureExpressionParsed();
    // "~expression (value)"; evaluates.
    std::string description();

    const ZinqBindingExpression* parsedExpression() const { return parsedExpression_.get(); }
    const std::optional<std::string>& lastEvaluation() const { return lastEvaluation_; }

    // Serialises the scanning and parsing of every expression in the process.
    static std::mutex& parseLock();

private:
    std::string expression_;
    std::weak_ptr<ZinqBindingDelegate> delegate_;
    ZinqBindingExpression::Pointer parsedExpression_;
    std::optional<std::string> lastEvaluation_;
    std::vector<std::string> identifiers_;
    // Their change counts (ZinqBindingChanges), looked up once.
    std::vector<const std::atomic<std::uint64_t>*> identifierChanges_;
    // The change count as of which lastEvaluation_ is known to be the value.
    std::uint64_t checkedAt_ = 0;
    bool checked_ = false;
};
