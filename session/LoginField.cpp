#include "LoginField.h"

bool CheckLoginField(std::string& text) {
    for (char& character : text) {
        if (character == '?' || character == '&' || character == '+') {
            return false;
        }
        if (character == ' ') {
            character = '+';
        }
    }
    return true;
}
