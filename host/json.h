// json.h - JSON string literals.
#pragma once

#include <string>
#include <string_view>

// text as a JSON string literal, quotes included. Text is UTF-8; with
// bBytes each byte of 0x80 and above is written as the character of the
// same number (\u0080 to \u00FF), so that raw bytes survive.
std::string jsonString(std::string_view text, bool bBytes = false);
