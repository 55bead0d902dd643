#pragma once

#include <string>

// Readies a user name or password for the login URL, in place, in one pass:
// each blank becomes "+" (the query's blank), and the first "?", "&" or "+"
// stops the pass with false, the characters before it already changed. The
// server cannot tell a typed "+" from a blank, so it is refused too. An
// empty text is accepted.
bool CheckLoginField(std::string& text);
