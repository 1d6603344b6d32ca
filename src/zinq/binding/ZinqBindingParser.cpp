#include "zinq/binding/ZinqBindingParser.h"

#include "zinq/binding/ZinqBindingLiteral.h"
#include "zinq/binding/ZinqBindingScanner.h"

#include <optional>
#include <vector>

namespace {

using Kind = ZinqBindingTokenKind;
using Pointer = ZinqBindingExpression::Pointer;

constexpr const char* kSyntaxError = "syntax error";
constexpr const char* kMemoryExhausted = "memory exhausted";

// The symbols a viable prefix of the grammar can hold. Each shifted token is one symbol and each reduced
// expression is one Operand, so the stack's size is exactly the depth the grammar needs at that point.
enum class Symbol {
    Bottom,
    Operand,    // a complete expression
    Identifier, // a name whose "(" decides between a call and a plain identifier
    Prefix,     // "!" or unary "-"
    Binary,     // an infix operator after its left operand
    Question,   // "?" after the condition
    Colon,      // ":" after the true result
    Paren,      // "(" of a parenthesised expression
    CallParen,  // "(" of a call, after its Identifier
    Comma,      // "," after an argument
};

struct Entry {
    explicit Entry(Symbol symbol, ZinqBindingOperator op = ZinqBindingOperator::LogicalNot) : symbol(symbol), op(op) {}
    explicit Entry(Pointer node) : symbol(Symbol::Operand), node(std::move(node)) {}
    static Entry identifier(std::string name) {
        Entry entry(Symbol::Identifier);
        entry.name = std::move(name);
        return entry;
    }

    Symbol symbol;
    ZinqBindingOperator op = ZinqBindingOperator::LogicalNot;
    std::string name;
    Pointer node;
};

// Binding strength of the infix operators; "?" and ":" are below all of them.
std::optional<std::pair<ZinqBindingOperator, int>> infixOperator(Kind kind) {
    using Op = ZinqBindingOperator;
    switch (kind) {
    case Kind::Or:
        return std::pair{Op::Or, 2};
    case Kind::And:
        return std::pair{Op::And, 3};
    case Kind::Equal:
        return std::pair{Op::Equal, 4};
    case Kind::NotEqual:
        return std::pair{Op::NotEqual, 4};
    case Kind::Less:
        return std::pair{Op::Less, 5};
    case Kind::LessOrEqual:
        return std::pair{Op::LessOrEqual, 5};
    case Kind::Greater:
        return std::pair{Op::Greater, 5};
    case Kind::GreaterOrEqual:
        return std::pair{Op::GreaterOrEqual, 5};
    case Kind::Plus:
        return std::pair{Op::Add, 6};
    case Kind::Minus:
        return std::pair{Op::Subtract, 6};
    case Kind::Star:
        return std::pair{Op::Multiply, 7};
    case Kind::Slash:
        return std::pair{Op::Divide, 7};
    case Kind::Percent:
        return std::pair{Op::Mod, 7};
    default:
        return std::nullopt;
    }
}

int strength(ZinqBindingOperator op) {
    using Op = ZinqBindingOperator;
    switch (op) {
    case Op::Or:
        return 2;
    case Op::And:
        return 3;
    case Op::Equal:
    case Op::NotEqual:
        return 4;
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual:
        return 5;
    case Op::Add:
    case Op::Subtract:
        return 6;
    default:
        return 7;
    }
}

class Parse {
public:
    Parse(std::string_view text, const ZinqBinding* binding) : scanner_(text), binding_(binding) {
        stack_.reserve(200);
        stack_.push_back(Entry(Symbol::Bottom));
    }

    ZinqBindingParseResult run() {
        for (;;) {
            const bool ok = top() == Symbol::Operand ? afterOperand() : expectOperand();
            if (!ok)
                return {nullptr, error_};
            if (accepted_)
                return {std::move(stack_.back().node), {}};
        }
    }

private:
    const ZinqBindingToken& peek() {
        if (!lookahead_)
            lookahead_ = scanner_.next();
        return *lookahead_;
    }

    ZinqBindingToken take() {
        ZinqBindingToken token = peek();
        lookahead_.reset();
        return token;
    }

    Symbol top() const { return stack_.back().symbol; }
    Symbol below() const { return stack_.size() >= 2 ? stack_[stack_.size() - 2].symbol : Symbol::Bottom; }

    bool fail(const char* error) {
        error_ = error;
        return false;
    }

    // The stack cannot take a symbol once it is full.
    bool shift(Entry entry) {
        if (stack_.size() + 1 >= ZinqBindingParser::kMaximumStackDepth)
            return fail(kMemoryExhausted);
        stack_.push_back(std::move(entry));
        return true;
    }

    // A token that closes something is shifted and reduced at once; it still needs its place on the stack.
    bool roomForCloser() {
        if (stack_.size() + 1 >= ZinqBindingParser::kMaximumStackDepth)
            return fail(kMemoryExhausted);
        return true;
    }

    Pointer popNode() {
        Pointer node = std::move(stack_.back().node);
        stack_.pop_back();
        return node;
    }

    void pushOperand(Pointer node) { stack_.push_back(Entry(std::move(node))); }

    bool expectOperand() {
        ZinqBindingToken token = take();
        switch (token.kind) {
        case Kind::Integer:
            return shift(Entry(ZinqBindingExpression::integerExpressionWithValue(token.number)));
        case Kind::Boolean:
            return shift(Entry(ZinqBindingExpression::boolExpressionWithValue(token.number)));
        case Kind::String:
            return shift(Entry(ZinqBindingExpression::stringExpressionWithValue(token.text)));
        case Kind::Identifier:
            return identifier(std::move(token.text));
        case Kind::LeftParen:
            return shift(Entry(Symbol::Paren));
        case Kind::Bang:
            return shift(Entry(Symbol::Prefix, ZinqBindingOperator::LogicalNot));
        case Kind::Minus:
            return shift(Entry(Symbol::Prefix, ZinqBindingOperator::Negate));
        case Kind::RightParen:
            // Only a call may close with no expression before its ")": "f()" and "f(a,)".
            if (top() != Symbol::CallParen && top() != Symbol::Comma)
                return fail(kSyntaxError);
            if (!roomForCloser())
                return false;
            return finishCall();
        default:
            return fail(kSyntaxError);
        }
    }

    bool identifier(std::string name) {
        if (!shift(Entry::identifier(std::move(name))))
            return false;
        if (peek().kind == Kind::LeftParen) {
            take();
            return shift(Entry(Symbol::CallParen));
        }
        Entry& entry = stack_.back();
        entry.symbol = Symbol::Operand;
        entry.node = ZinqBindingExpression::identifierExpressionWithIdentifer(binding_, std::move(entry.name));
        return true;
    }

    bool afterOperand() {
        const ZinqBindingToken& token = peek();
        if (const auto infix = infixOperator(token.kind)) {
            take();
            reduceOperators(infix->second);
            return shift(Entry(Symbol::Binary, infix->first));
        }
        switch (token.kind) {
        case Kind::Question:
            take();
            reduceAll();
            // A true result is not itself a conditional without parentheses.
            if (below() == Symbol::Question)
                return fail(kSyntaxError);
            return shift(Entry(Symbol::Question));
        case Kind::Colon:
            take();
            reduceOperators(0);
            if (below() != Symbol::Question)
                return fail(kSyntaxError);
            return shift(Entry(Symbol::Colon));
        case Kind::RightParen:
            take();
            if (!reduceAll())
                return fail(kSyntaxError);
            if (below() == Symbol::Paren) {
                if (!roomForCloser())
                    return false;
                Pointer inner = popNode();
                stack_.pop_back();
                pushOperand(std::move(inner));
                return true;
            }
            if (below() != Symbol::CallParen && below() != Symbol::Comma)
                return fail(kSyntaxError);
            if (!roomForCloser())
                return false;
            return finishCall();
        case Kind::Comma:
            take();
            if (!reduceAll())
                return fail(kSyntaxError);
            if (below() != Symbol::CallParen && below() != Symbol::Comma)
                return fail(kSyntaxError);
            return shift(Entry(Symbol::Comma));
        case Kind::End:
            if (!reduceAll() || below() != Symbol::Bottom)
                return fail(kSyntaxError);
            accepted_ = true;
            return true;
        default:
            return fail(kSyntaxError);
        }
    }

    // Folds prefix operators and infix operators binding at least as strongly as `minimum` into the operand
    // on top; equal strength folds too, which makes every infix operator left-associative.
    void reduceOperators(int minimum) {
        for (;;) {
            if (below() == Symbol::Prefix) {
                Pointer operand = popNode();
                const ZinqBindingOperator op = stack_.back().op;
                stack_.pop_back();
                pushOperand(
                    ZinqBindingExpression::compoundExpressionWithOperation(binding_, op, std::move(operand), nullptr));
                continue;
            }
            if (below() == Symbol::Binary && strength(stack_[stack_.size() - 2].op) >= minimum) {
                Pointer right = popNode();
                const ZinqBindingOperator op = stack_.back().op;
                stack_.pop_back();
                Pointer left = popNode();
                pushOperand(ZinqBindingExpression::compoundExpressionWithOperation(binding_, op, std::move(left),
                                                                                   std::move(right)));
                continue;
            }
            return;
        }
    }

    // Reduces everything back to the nearest opening symbol; false while a "?" still waits for its ":".
    bool reduceAll() {
        reduceOperators(0);
        if (below() == Symbol::Colon) {
            Pointer falseResult = popNode();
            stack_.pop_back();
            Pointer trueResult = popNode();
            stack_.pop_back();
            Pointer condition = popNode();
            pushOperand(ZinqBindingExpression::ternaryConditionalExpressionWithCondition(
                binding_, std::move(condition), std::move(trueResult), std::move(falseResult)));
        }
        return below() != Symbol::Question;
    }

    // The arguments lie between the call's "(" and the top, separated by commas; a trailing comma adds nothing.
    bool finishCall() {
        std::vector<Pointer> reversed;
        while (top() != Symbol::CallParen) {
            if (top() == Symbol::Operand)
                reversed.push_back(popNode());
            else
                stack_.pop_back();
        }
        stack_.pop_back();
        std::string name = std::move(stack_.back().name);
        stack_.pop_back();
        std::vector<Pointer> arguments(std::make_move_iterator(reversed.rbegin()),
                                       std::make_move_iterator(reversed.rend()));
        pushOperand(
            ZinqBindingExpression::functionExpressionWithIdentifier(binding_, std::move(name), std::move(arguments)));
        return true;
    }

    ZinqBindingScanner scanner_;
    const ZinqBinding* binding_;
    std::optional<ZinqBindingToken> lookahead_;
    std::vector<Entry> stack_;
    const char* error_ = kSyntaxError;
    bool accepted_ = false;
};

} // namespace

ZinqBindingParseResult ZinqBindingParser::parse(std::string_view text, const ZinqBinding* binding) {
    return Parse(text, binding).run();
}
