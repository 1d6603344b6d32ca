#include "mac/appkit/AttributedString.h"

#include "mac/appkit/Backend.h"

namespace mac {

AttributedString::AttributedString(std::string text, TextAttributes attributes) {
    if (!text.empty())
        runs_.push_back({std::move(text), std::move(attributes)});
}

void AttributedString::append(const AttributedString& other) {
    for (const Run& run : other.runs_) {
        if (!runs_.empty() && runs_.back().attributes == run.attributes)
            runs_.back().text += run.text;
        else
            runs_.push_back(run);
    }
}

std::string AttributedString::string() const {
    std::string text;
    for (const Run& run : runs_)
        text += run.text;
    return text;
}

Size AttributedString::sizeWithMaxWidth(float maxWidth) const {
    return Backend::current().sizeOfText(*this, maxWidth);
}

} // namespace mac
