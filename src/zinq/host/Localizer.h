#pragma once
// Rewrites the text of each element as a markup file is read (the screen-review tool shows string ids this
// way).

#include <string>

class Localizer {
public:
    virtual ~Localizer() = default;

    virtual std::string localizeString(const std::string& string) = 0;
};
