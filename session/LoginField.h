#pragma once

#include <cstddef>
#include <string>

// The longest user name and password the library takes, in characters.
inline constexpr std::size_t kMaxUserNameCharacters = 64;
inline constexpr std::size_t kMaxPasswordCharacters = 128;

// Readies a user name or password (UTF-8) for the login URL, in place, in
// one pass: each blank becomes "+" (the query's blank), and the first
// character the URL format forbids stops the pass with false, the characters
// before it already changed. Forbidden are "?", "&", "+", "%", "#" (older
// readers sent them unescaped, so the server cannot take them; it cannot
// tell a typed "+" from a blank), control characters and malformed UTF-8.
// A text of more than maxCharacters characters is refused too. Every other
// character of every script is taken. An empty text is accepted.
bool CheckLoginField(std::string& text, std::size_t maxCharacters);
