#pragma once

#include <initializer_list>
#include <libxml/tree.h>
#include <string>
#include <string_view>

namespace ulklibrary::html {

// What the HTML conversion reads off the parser's nodes.

// An element's name as the HTML parser gives it (lower case), "" for none.
std::string_view Name(const xmlNode* node);

// The value of the attribute, "" when it has none.
std::string Attribute(const xmlNode* node, const char* name);

// The text of the node and everything inside it.
std::string Content(const xmlNode* node);

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names);

// Whether the node's class attribute names wanted among its words.
bool HasClass(const xmlNode* node, std::string_view wanted);

// The attribute as a number of at most six digits, or otherwise.
int NumberAttribute(const xmlNode* node, const char* name, int otherwise);

} // namespace ulklibrary::html
