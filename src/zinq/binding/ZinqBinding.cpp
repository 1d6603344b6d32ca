/*
 * Turns an expression's text into a string value and keeps track of whether that value may be out
 * of date. The text is parsed once into a tree, and each name found in it gets its process-wide
 * change counter looked up; later calls reuse both. An evaluation stores its result together with
 * the change count taken just before, so a caller can compare counters instead of evaluating
 * again. Name lookups go through a weakly held delegate.
 */
#include "zinq/binding/ZinqBinding.h"

#include "zinq/binding/ZinqBindingChanges.h"
#include "zinq/binding/ZinqBindingConditional.h"
#include "zinq/binding/ZinqBindingFunction.h"
#include "zinq/binding/ZinqBindingIdentifier.h"
#include "zinq/binding/ZinqBindingLiteral.h"
#include "zinq/binding/ZinqBindingOperation.h"
#include "zinq/binding/ZinqBindingParser.h"

#include <algorithm>
#include <cstdio>

namespace {

// Every identifier below the node, whatever branch an evaluation would take; a work list keeps deep trees off the
// stack.
std::vector<std::string> identifiersOf(const ZinqBindingExpression* root) {
    std::vector<std::string> names;
    std::vector<const ZinqBindingExpression*> pending{root};
    while (!pending.empty()) {
        const ZinqBindingExpression* node = pending.back();
        pending.pop_back();
        // Null children are pushed like the others and dropped here, so the branches below need no
        // checks of their own.
        if (!node)
            continue;
        if (const auto* identifier = dynamic_cast<const ZinqBindingIdentifier*>(node)) {
            names.push_back(identifier->identifier());
        } else if (const auto* operation = dynamic_cast<const ZinqBindingOperation*>(node)) {
            pending.push_back(operation->left());
            pending.push_back(operation->right());
        } else if (const auto* conditional = dynamic_cast<const ZinqBindingConditional*>(node)) {
            pending.push_back(conditional->condition());
            pending.push_back(conditional->trueResult());
            pending.push_back(conditional->falseResult());
        } else if (const auto* function = dynamic_cast<const ZinqBindingFunction*>(node)) {
            for (const ZinqBindingExpression::Pointer& argument : function->arguments())
                pending.push_back(argument.get());
        }
    }
    // std::unique drops only neighbouring duplicates, hence the sort: b, a, b becomes a, b, b and
    // then a, b.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

// Only one leading "~" goes: "~~a" keeps "~a" as its expression. Nothing is parsed yet, so a bad
// expression shows up at the first evaluation.
ZinqBinding::ZinqBinding(std::string_view attribute, std::weak_ptr<ZinqBindingDelegate> delegate)
    : expression_(attribute.starts_with('~') ? attribute.substr(1) : attribute), delegate_(std::move(delegate)) {}

std::shared_ptr<ZinqBinding> ZinqBinding::bindingWithAttribute(std::string_view attribute,
                                                               std::weak_ptr<ZinqBindingDelegate> delegate) {
    return std::make_shared<ZinqBinding>(attribute, std::move(delegate));
}

ZinqBinding::~ZinqBinding() = default;

std::mutex& ZinqBinding::parseLock() {
    static std::mutex lock;
    return lock;
}

// A failed parse leaves the tree null, so the next call parses again. The parse lock is still held
// while counterFor takes the change log's lock; code holding that lock must not start a parse.
void ZinqBinding::ensureExpressionParsed() {
    if (parsedExpression_)
        return;
    const std::lock_guard<std::mutex> guard(parseLock());
    ZinqBindingParseResult result = ZinqBindingParser::parse(expression_, this);
    if (!result.expression) {
        std::fprintf(stderr, "yacc error (%s) parsing: %s\n", result.error.c_str(), expression_.c_str());
        return;
    }
    parsedExpression_ = std::move(result.expression);
    identifiers_ = identifiersOf(parsedExpression_.get());
    identifierChanges_.clear();
    for (const std::string& name : identifiers_)
        identifierChanges_.push_back(ZinqBindingChanges::counterFor(name));
}

std::optional<std::string> ZinqBinding::evaluate() {
    ensureExpressionParsed();
    if (!parsedExpression_) {
        // Forgets any earlier value, so the change checks answer true.
        lastEvaluation_.reset();
        return std::nullopt;
    }
    // Taken before the names are read: a change made while they are is newer than the evaluation.
    const std::uint64_t generation = ZinqBindingChanges::generation();
    lastEvaluation_ = parsedExpression_->evaluate().stringValue();
    noteCheckedAt(generation);
    return lastEvaluation_;
}

// Evaluates the tree again but stores neither the value nor the check mark; it does not parse
// either.
bool ZinqBinding::evaluationHasChanged() const {
    if (!parsedExpression_ || !lastEvaluation_)
        return true;
    return parsedExpression_->evaluate().stringValue() != *lastEvaluation_;
}

// setDelegate clears checked_, so this stays true after a new delegate until the next evaluation
// or noteCheckedAt.
bool ZinqBinding::namesChangedSinceChecked() const {
    if (!parsedExpression_ || !lastEvaluation_ || !checked_)
        return true;
    return ZinqBindingChanges::changedSince(identifierChanges_, checkedAt_);
}

// Measures against the caller's own count, so no earlier evaluation is needed.
bool ZinqBinding::namesChangedSince(std::uint64_t generation) const {
    if (!parsedExpression_)
        return true;
    return ZinqBindingChanges::changedSince(identifierChanges_, generation);
}

std::optional<std::string> ZinqBinding::resolveIdentifier(const std::string& name) const {
    // The locked pointer keeps the delegate alive during the call; an expired one gives no value.
    const std::shared_ptr<ZinqBindingDelegate> delegate = delegate_.lock();
    if (!delegate)
        return std::nullopt;
    return delegate->resolveBinding(name);
}

std::string ZinqBinding::description() {
    // This replaces the last evaluation and its check mark, so describing a binding affects later
    // change checks.
    const std::optional<std::string> value = evaluate();
    return "~" + expression_ + " (" + value.value_or("(null)") + ")";
}
