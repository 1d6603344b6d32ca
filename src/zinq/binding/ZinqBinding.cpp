#include "zinq/binding/ZinqBinding.h"

#include "zinq/binding/ZinqBindingLiteral.h"
#include "zinq/binding/ZinqBindingParser.h"

#include <cstdio>

ZinqBinding::ZinqBinding(std::string_view attribute, std::weak_ptr<ZinqBindingDelegate> delegate)
    : m_expression(attribute.starts_with('~') ? attribute.substr(1) : attribute), m_delegate(std::move(delegate)) {}

std::shared_ptr<ZinqBinding> ZinqBinding::bindingWithAttribute(std::string_view attribute,
                                                               std::weak_ptr<ZinqBindingDelegate> delegate) {
    return std::make_shared<ZinqBinding>(attribute, std::move(delegate));
}

ZinqBinding::~ZinqBinding() = default;

std::mutex &ZinqBinding::parseLock() {
    static std::mutex lock;
    return lock;
}

void ZinqBinding::ensureExpressionParsed() {
    if (m_parsedExpression)
        return;
    const std::lock_guard<std::mutex> guard(parseLock());
    ZinqBindingParseResult result = ZinqBindingParser::parse(m_expression, this);
    if (!result.expression) {
        std::fprintf(stderr, "yacc error (%s) parsing: %s\n", result.error.c_str(), m_expression.c_str());
        return;
    }
    m_parsedExpression = std::move(result.expression);
}

std::optional<std::string> ZinqBinding::evaluate() {
    ensureExpressionParsed();
    if (!m_parsedExpression) {
        m_lastEvaluation.reset();
        return std::nullopt;
    }
    m_lastEvaluation = m_parsedExpression->evaluate().stringValue();
    return m_lastEvaluation;
}

bool ZinqBinding::evaluationHasChanged() const {
    if (!m_parsedExpression || !m_lastEvaluation)
        return true;
    return m_parsedExpression->evaluate().stringValue() != *m_lastEvaluation;
}

std::optional<std::string> ZinqBinding::resolveIdentifier(const std::string &name) const {
    const std::shared_ptr<ZinqBindingDelegate> delegate = m_delegate.lock();
    if (!delegate)
        return std::nullopt;
    return delegate->resolveBinding(name);
}

std::string ZinqBinding::description() {
    const std::optional<std::string> value = evaluate();
    return "~" + m_expression + " (" + value.value_or("(null)") + ")";
}
