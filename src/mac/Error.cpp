/*
 * Builds immutable error objects and their texts, where description() embeds
 * localizedDescription() and so shows the same fallback.
 */
#include "mac/Error.h"

namespace mac {

Error::Error(std::string domain, std::int64_t code, Value userInfo)
    : domain_(std::move(domain)), code_(code),
      userInfo_(userInfo.isDictionary() ? std::move(userInfo) : Value(Dictionary{})) {}

std::shared_ptr<const Error> Error::make(std::string domain, std::int64_t code, Value userInfo) {
    return std::make_shared<const Error>(std::move(domain), code, std::move(userInfo));
}

std::string Error::localizedDescription() const {
    // A missing or non-string entry falls through to the general sentence, for example "The
    // operation couldn't be completed. (NSURLErrorDomain error -1001.)".
    if (const Value* text = userInfo_.find(kLocalizedDescriptionKey); text && text->isString())
        return text->string();
    return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string Error::description() const {
    return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() +
           "\" UserInfo=" + userInfo_.description();
}

} // namespace mac
