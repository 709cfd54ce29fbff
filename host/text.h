// text.h - code-page conversion of the texts the command shows and hands
// over. Field text in the files is in the DOS code page (850); the person
// reads UTF-8.
#pragma once

#include <string>
#include <string_view>

constexpr unsigned kCodePageDos = 850;
constexpr unsigned kCodePageWindows = 1252;

// Text of code page uCodePage as UTF-8.
std::string toUtf8(std::string_view text, unsigned uCodePage);
// DOS text as UTF-8.
inline std::string dosToUtf8(std::string_view text) {
    return toUtf8(text, kCodePageDos);
}
