/*
 * Reads names, attributes and text off libxml2 nodes as C++ strings. What libxml2 allocates is
 * copied and freed here, so callers of Attribute and Content have nothing to release, while Name
 * returns a view into the tree that lasts only as long as the node. A missing attribute and an
 * empty one look the same to callers.
 */
#include "HtmlToMarkupNodes.h"

namespace ulklibrary::html {

std::string_view Name(const xmlNode* node) {
    return node->name ? reinterpret_cast<const char*>(node->name) : "";
}

std::string Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string Content(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (const std::string_view candidate : names)
        if (name == candidate)
            return true;
    return false;
}

bool HasClass(const xmlNode* node, std::string_view wanted) {
    const std::string classes = Attribute(node, "class");
    std::size_t start = 0;
    while (start < classes.size()) {
        std::size_t end = classes.find(' ', start);
        if (end == std::string::npos)
            end = classes.size();
        // Words are compared whole, so "footnotes" does not match "footnote".
        if (std::string_view(classes).substr(start, end - start) == wanted)
            return true;
        start = end + 1;
    }
    return false;
}

int NumberAttribute(const xmlNode* node, const char* name, int otherwise) {
    const std::string value = Attribute(node, name);
    // Six digits reach 999999 at most, so number cannot overflow an int below. A sign, a blank or
    // a unit, as in "12px", gives otherwise.
    if (value.empty() || value.size() > 6)
        return otherwise;
    int number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return otherwise;
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace ulklibrary::html
