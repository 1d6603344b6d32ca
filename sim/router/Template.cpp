/*
 * Renders reply templates against nested mac::Value scopes. renderTemplate() gives a Renderer the
 * text and scopes; render() copies plain text, resolves tags through lookup() and calls itself for
 * the inside of a section, whose bounds findClose() finds. A {{#}} section pushes its value as the
 * innermost scope and pops it afterwards, so pushes and pops must stay paired around each inner
 * call.
 */
#include "Template.h"

#include "Soap.h"

#include <cstdio>

namespace simrouter {

// For "WAN.DNS.Primary" the parts start at 0, 4 and 8, and each find() steps one level down; the
// first missing part ends the walk with null. A value that is found lies inside root, so root must
// outlive the result.
const mac::Value& valueAtPath(const mac::Value& root, const std::string& path) {
    const mac::Value* v = &root;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const mac::Value* next = v->find(part);
        if (!next)
            return mac::Value::null();
        v = next;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return *v;
}

std::string valueText(const mac::Value& v) {
    switch (v.type()) {
    case mac::Value::Type::Bool:
        return v.asBool() ? "true" : "false";
    case mac::Value::Type::Integer:
        return std::to_string(v.asInteger());
    case mac::Value::Type::Real: {
        char buf[64];
        // %g rounds to six significant digits and drops trailing zeros, so 2.50 becomes 2.5 and
        // 3.0 becomes 3.
        std::snprintf(buf, sizeof buf, "%g", v.asReal());
        return buf;
    }
    case mac::Value::Type::String:
        return v.string();
    // Null, arrays and dictionaries have no text, so a tag naming one prints nothing.
    default:
        return {};
    }
}

namespace {

struct Renderer {
    const std::string& text;
    std::vector<const mac::Value*> scopes;

    const mac::Value& lookup(const std::string& path) const {
        if (path == ".")
            return *scopes.back();
        // The first part alone picks the scope. If an inner scope has WAN without IP, WAN.IP is
        // null even when an outer scope has it.
        auto dot = path.find('.');
        std::string head = path.substr(0, dot);
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
            if ((*it)->find(head))
                return valueAtPath(**it, path);
        return mac::Value::null();
    }

    // Decides between {{#}} and {{^}}. Numbers and dictionaries count as true, even 0 or an empty
    // dictionary; an empty array counts as false.
    static bool truthy(const mac::Value& v) {
        switch (v.type()) {
        case mac::Value::Type::Null:
            return false;
        case mac::Value::Type::Bool:
            return v.asBool();
        case mac::Value::Type::String:
            return !v.string().empty();
        case mac::Value::Type::Array:
            return v.size() > 0;
        default:
            return true;
        }
    }

    // Position just after the {{/name}} that closes a section opened before pos.
    std::size_t findClose(std::size_t pos, const std::string& name, std::size_t& closeStart) const {
        // Sections of the same name nest: after A opens, a second A opening and two closes take
        // depth through 1, 2, 1, 0, and the last close is the match. Tags of other names are
        // skipped.
        int depth = 1;
        while (true) {
            auto open = text.find("{{", pos);
            if (open == std::string::npos)
                throw TemplateError("section not closed: " + name);
            auto end = text.find("}}", open);
            if (end == std::string::npos)
                throw TemplateError("tag not closed");
            std::string tag = text.substr(open + 2, end - open - 2);
            if ((tag[0] == '#' || tag[0] == '^') && tag.substr(1) == name)
                ++depth;
            else if (tag[0] == '/' && tag.substr(1) == name && --depth == 0) {
                closeStart = open;
                return end + 2;
            }
            pos = end + 2;
        }
    }

    void render(std::size_t from, std::size_t to, std::string& out) {
        std::size_t pos = from;
        while (pos < to) {
            auto open = text.find("{{", pos);
            if (open == std::string::npos || open >= to) {
                out.append(text, pos, to - pos);
                return;
            }
            out.append(text, pos, open - pos);
            auto end = text.find("}}", open);
            if (end == std::string::npos || end + 2 > to)
                throw TemplateError("tag not closed");
            std::string tag = text.substr(open + 2, end - open - 2);
            if (tag.empty())
                throw TemplateError("empty tag");
            if (tag[0] == '#' || tag[0] == '^') {
                std::string name = tag.substr(1);
                std::size_t closeStart = 0;
                std::size_t after = findClose(end + 2, name, closeStart);
                const mac::Value& v = lookup(name);
                if (tag[0] == '^') {
                    if (!truthy(v))
                        render(end + 2, closeStart, out);
                } else if (v.isArray()) {
                    for (const auto& item : v.arrayValue()) {
                        scopes.push_back(&item);
                        render(end + 2, closeStart, out);
                        scopes.pop_back();
                    }
                } else if (truthy(v)) {
                    scopes.push_back(&v);
                    render(end + 2, closeStart, out);
                    scopes.pop_back();
                }
                pos = after;
            } else if (tag[0] == '/') {
                // A section's own close is jumped over through after, so a close met here has no
                // matching open in this range.
                throw TemplateError("unexpected close: " + tag);
            } else {
                out += xmlEscape(valueText(lookup(tag)));
                pos = end + 2;
            }
        }
    }
};

} // namespace

std::string renderTemplate(const std::string& text, const std::vector<const mac::Value*>& scopes) {
    Renderer r{text, scopes};
    std::string out;
    r.render(0, text.size(), out);
    return out;
}

} // namespace simrouter
