/*
 * Works on raw bytes: upperCase copies the text and shifts only a to z, the trims give views of
 * the given text, and inQuotes wraps the name without escaping quotes inside it.
 */
#include "platform/text.h"

namespace norvel {

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string_view trimRight(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    // An empty or all-blank text gives an empty view.
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trimLeft(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view trim(std::string_view text) { return trimLeft(trimRight(text)); }

std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace norvel
