// Texts from outside (files, names) made safe to show or to write as JSON.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace lks {

// `text` with every invalid UTF-8 sequence (stray or missing continuation
// bytes, overlong forms, surrogates, code points past U+10FFFF) replaced
// by U+FFFD, one replacement per maximal invalid subpart.
std::string validUtf8(std::string_view text);

// A piece of input quoted in a message: valid UTF-8, at most `maxChars`
// characters, then "…" when cut.
std::string clippedForMessage(std::string_view text, std::size_t maxChars = 40);

// `text` without the blanks (spaces, tabs) at either end.
std::string trimBlanks(std::string_view text);

// `text` with the ASCII capitals made small (whatever the process's locale).
std::string asciiLower(std::string text);

}  // namespace lks
