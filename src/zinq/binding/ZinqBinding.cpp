#include "zinq/binding/ZinqBinding.h"

#include "zinq/binding/ZinqBindingLiteral.h"
#include "zinq/binding/ZinqBindingParser.h"

#include <cstdio>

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
}

std::optional<std::string> ZinqBinding::evaluate() {
    ensureExpressionParsed();
    if (!parsedExpression_) {
        lastEvaluation_.reset();
        return std::nullopt;
    }
    lastEvaluation_ = parsedExpression_->evaluate().stringValue();
    return lastEvaluation_;
}

bool ZinqBinding::evaluationHasChanged() const {
    if (!parsedExpression_ || !lastEvaluation_)
        return true;
    return parsedExpression_->evaluate().stringValue() != *lastEvaluation_;
}

std::optional<std::string> ZinqBinding::resolveIdentifier(const std::string& name) const {
    const std::shared_ptr<ZinqBindingDelegate> delegate = delegate_.lock();
    if (!delegate)
        return std::nullopt;
    return delegate->resolveBinding(name);
}

std::string ZinqBinding::description() {
    const std::optional<std::string> value = evaluate();
    return "~" + expression_ + " (" + value.value_or("(null)") + ")";
}
