/*
 * Runs calls to built-in functions by looking the name up in a fixed table that gives the accepted
 * argument counts and the code to call. The constructor does the lookup once; evaluate() then
 * turns the operands into literals, checks their number and calls through the table entry.
 * IsDefined stays outside the table because it needs the argument node and not its value. The
 * built-ins read their arguments through the literals' conversions, so a type mismatch gives a
 * converted value and not an error.
 */
#include "zinq/binding/ZinqBindingFunction.h"

#include "zinq/binding/ZinqBindingFormatter.h"
#include "zinq/binding/ZinqBindingIdentifier.h"
#include "zinq/binding/ZinqBindingLocales.h"
#include "zinq/binding/ZinqBindingText.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

// One row of the function table. Both argument bounds are inclusive, and the functions index their
// arguments without checking, so the bounds here must match what each function reads.
struct ZinqBindingFunction::Builtin {
    std::string_view name;
    std::size_t minArguments;
    std::size_t maxArguments;
    ZinqBindingLiteral (*call)(const Arguments&);
};

namespace {

// As an upper bound this can never be exceeded, which makes the function variadic.
constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

// The two date functions really are spelled with "8061"; pages use these names.
constexpr std::array<ZinqBindingFunction::Builtin, 14> kBuiltins{{
    {"Concat", 0, kAny, &ZinqBindingFunction::concat},
    {"FormatNumber", 1, 2, &ZinqBindingFunction::formatNumber},
    {"Max", 1, kAny, &ZinqBindingFunction::max},
    {"Min", 1, kAny, &ZinqBindingFunction::min},
    {"GetLength", 1, 1, &ZinqBindingFunction::getLength},
    {"BeginsWith", 2, 2, &ZinqBindingFunction::beginsWith},
    {"EndsWith", 2, 2, &ZinqBindingFunction::endsWith},
    {"Contains", 2, 2, &ZinqBindingFunction::contains},
    {"ToString", 1, 1, &ZinqBindingFunction::toString},
    {"ToNumber", 1, 1, &ZinqBindingFunction::toNumber},
    {"ToBoolean", 1, 1, &ZinqBindingFunction::toBoolean},
    {"FormatIso8061Date", 1, 3, &ZinqBindingFunction::formatIso8601Date},
    {"FormatIso8061Time", 1, 3, &ZinqBindingFunction::formatIso8601Time},
    {"FormatStringWithEllipsis", 2, 2, &ZinqBindingFunction::formatStringWithEllipsis},
}};

constexpr std::string_view kIsDefined = "IsDefined";

// The answer points into the static table, so nodes can keep it for as long as they live.
const ZinqBindingFunction::Builtin* findBuiltin(std::string_view name) {
    for (const auto& builtin : kBuiltins) {
        if (builtin.name == name)
            return &builtin;
    }
    return nullptr;
}

// The LCID may be a number or text, since intValue() reads the leading digits: "1031" and 1031 ask
// for the same locale.
std::optional<std::string> localeOfLCID(const ZinqBindingLiteral& lcid) {
    const auto locale = ZinqBindingLocales::localeForLCID(lcid.intValue());
    if (!locale)
        return std::nullopt;
    return std::string(*locale);
}

// The date functions fall back to the user's locale for an LCID outside the table.
std::optional<std::string> dateLocale(const ZinqBindingFunction::Arguments& arguments) {
    // The locale is the third argument and the style the second, so a call that names a locale
    // must pass a style as well.
    return arguments.size() == 3 ? localeOfLCID(arguments[2]) : std::nullopt;
}

ZinqBindingLiteral stringTest(const ZinqBindingFunction::Arguments& arguments,
                              bool (*test)(std::string_view, std::string_view)) {
    const std::string text = arguments[0].stringValue();
    const std::string part = arguments[1].stringValue();
    // An empty part never matches. The string_view tests would answer true for it, so it has to be
    // caught first.
    if (part.empty())
        return ZinqBindingLiteral::falseLiteral();
    return ZinqBindingLiteral::boolean(test(text, part));
}

} // namespace

// The lookup uses function_ and not the parameter, which has been moved from by then; this relies
// on function_ being declared before builtin_.
ZinqBindingFunction::ZinqBindingFunction(const ZinqBinding* binding, std::string function,
                                         std::vector<Pointer> arguments)
    : ZinqBindingExpression(binding), function_(std::move(function)), arguments_(std::move(arguments)),
      builtin_(findBuiltin(function_)) {}

ZinqBindingFunction::~ZinqBindingFunction() {
    releaseOperandTree();
}

void ZinqBindingFunction::releaseOperands(std::vector<Pointer>& into) {
    for (Pointer& argument : arguments_)
        into.push_back(std::move(argument));
    // Moving leaves null pointers behind; clearing them leaves a call with no arguments.
    arguments_.clear();
}

ZinqBindingLiteral ZinqBindingFunction::evaluate() const {
    // Tested before the arguments are evaluated, because a literal no longer tells which name it
    // came from.
    if (function_ == kIsDefined)
        return isDefined(arguments_);
    // Arguments are evaluated even for a name that is no function: the delegate sees the same questions
    // either way.
    Arguments values;
    values.reserve(arguments_.size());
    for (const Pointer& argument : arguments_)
        values.push_back(evaluateOperand(argument.get()));
    // This check is what lets the built-ins use arguments[0] or front() directly. A Max without
    // arguments ends here as undefined.
    if (!builtin_ || values.size() < builtin_->minArguments || values.size() > builtin_->maxArguments)
        return ZinqBindingLiteral::undefinedLiteral();
    return builtin_->call(values);
}

// Rebuilds the call from its operands' descriptions, for example "Concat(~Name, 5)" for an
// identifier and a number.
std::string ZinqBindingFunction::description() const {
    std::string text = function_ + "(";
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += arguments_[i] ? arguments_[i]->description() : "(null)";
    }
    return text + ")";
}

// Joins the text form of each argument, so "a", 5 and an undefined value give "a5undefined"; no
// arguments give an empty text.
ZinqBindingLiteral ZinqBindingFunction::concat(const Arguments& arguments) {
    std::string text;
    for (const ZinqBindingLiteral& argument : arguments)
        text += argument.stringValue();
    return ZinqBindingLiteral::string(text);
}

ZinqBindingLiteral ZinqBindingFunction::formatNumber(const Arguments& arguments) {
    // With an LCID outside the table the number is written without any locale, not in the user's.
    std::optional<std::string> locale;
    if (arguments.size() == 2)
        locale = localeOfLCID(arguments[1]).value_or("");
    return ZinqBindingLiteral::string(ZinqBindingFormatter::formatInteger(arguments[0].intValue(), locale));
}

ZinqBindingLiteral ZinqBindingFunction::max(const Arguments& arguments) {
    // Starting from the first argument and not from 0 keeps all-negative input right: -5 and -2
    // give -2. Arguments are read as integers, so "12px" counts as 12.
    std::int32_t result = arguments.front().intValue();
    for (const ZinqBindingLiteral& argument : arguments)
        result = std::max(result, argument.intValue());
    return ZinqBindingLiteral::number(result);
}

// An undefined argument takes part as 0, so the smallest of 4 and an unresolved name is 0.
ZinqBindingLiteral ZinqBindingFunction::min(const Arguments& arguments) {
    std::int32_t result = arguments.front().intValue();
    for (const ZinqBindingLiteral& argument : arguments)
        result = std::min(result, argument.intValue());
    return ZinqBindingLiteral::number(result);
}

// Measures the text form of the argument, so the number 12345 is measured as "12345" and true as
// "true".
ZinqBindingLiteral ZinqBindingFunction::getLength(const Arguments& arguments) {
    const std::size_t length = ZinqBindingText::utf16Length(arguments[0].stringValue());
    const auto limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // Clamped before the cast, which would otherwise turn a length above 2147483647 into a
    // negative number.
    return ZinqBindingLiteral::number(static_cast<std::int32_t>(std::min(length, limit)));
}

ZinqBindingLiteral ZinqBindingFunction::beginsWith(const Arguments& arguments) {
    return stringTest(arguments, [](std::string_view text, std::string_view part) { return text.starts_with(part); });
}

ZinqBindingLiteral ZinqBindingFunction::endsWith(const Arguments& arguments) {
    return stringTest(arguments, [](std::string_view text, std::string_view part) { return text.ends_with(part); });
}

ZinqBindingLiteral ZinqBindingFunction::contains(const Arguments& arguments) {
    return stringTest(arguments, [](std::string_view text, std::string_view part) {
        return text.find(part) != std::string_view::npos;
    });
}

ZinqBindingLiteral ZinqBindingFunction::toString(const Arguments& arguments) {
    return arguments[0].coerceToString();
}

// Text without leading digits becomes 0, while a not-a-number literal is passed through unchanged.
ZinqBindingLiteral ZinqBindingFunction::toNumber(const Arguments& arguments) {
    return arguments[0].coerceToInteger();
}

ZinqBindingLiteral ZinqBindingFunction::toBoolean(const Arguments& arguments) {
    return arguments[0].coerceToBoolean();
}

ZinqBindingLiteral ZinqBindingFunction::formatIso8601Date(const Arguments& arguments) {
    const std::optional<double> date = ZinqBindingFormatter::dateFromText(arguments[0].stringValue());
    if (!date)
        return ZinqBindingLiteral::undefinedLiteral();
    // The style must be spelled exactly like this; any other second argument, or none, gives the
    // short date.
    const bool longDate = arguments.size() >= 2 && arguments[1].stringValue() == "LongDate";
    return ZinqBindingLiteral::string(ZinqBindingFormatter::formatDateAndTime(*date, longDate, dateLocale(arguments)));
}

ZinqBindingLiteral ZinqBindingFunction::formatIso8601Time(const Arguments& arguments) {
    const std::optional<double> date = ZinqBindingFormatter::dateFromText(arguments[0].stringValue());
    if (!date)
        return ZinqBindingLiteral::undefinedLiteral();
    const bool longTime = arguments.size() >= 2 && arguments[1].stringValue() == "HoursMinutesSeconds";
    return ZinqBindingLiteral::string(ZinqBindingFormatter::formatTime(*date, longTime, dateLocale(arguments)));
}

// Shortens a text to a limit that includes the dots. With a limit of 10, a text of 14 units is cut
// to 7 and "..." fills the remaining 3. A text that already fits comes back without dots.
ZinqBindingLiteral ZinqBindingFunction::formatStringWithEllipsis(const Arguments& arguments) {
    const std::string text = arguments[0].stringValue();
    // A negative limit becomes 0 before the cast, as it would otherwise turn into a huge unsigned
    // value and disable the cut.
    const std::size_t limit = static_cast<std::size_t>(std::max(arguments[1].intValue(), 0));
    if (ZinqBindingText::utf16Length(text) <= limit)
        return ZinqBindingLiteral::string(text);
    // With a limit of 3 or less the dots would leave no room for text, so the cut is made without
    // them. The test also keeps limit - 3 from going below zero.
    if (limit > 3)
        return ZinqBindingLiteral::string(ZinqBindingText::utf16Prefix(text, limit - 3) + "...");
    return ZinqBindingLiteral::string(ZinqBindingText::utf16Prefix(text, limit));
}

ZinqBindingLiteral ZinqBindingFunction::isDefined(const std::vector<Pointer>& arguments) {
    if (arguments.size() != 1)
        return ZinqBindingLiteral::undefinedLiteral();
    // A null pointer and any node other than an identifier both give null here, so IsDefined('x')
    // is undefined, not false.
    const auto* identifier = dynamic_cast<const ZinqBindingIdentifier*>(arguments[0].get());
    if (!identifier)
        return ZinqBindingLiteral::undefinedLiteral();
    // Asks the delegate about the name itself, so any published text counts as defined, even
    // "false" or "undefined".
    return ZinqBindingLiteral::boolean(identifier->resolveIdentifier(identifier->identifier()).has_value());
}
