#include "common/text.hpp"

namespace lks {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at s[i], or 0 when none starts there
// (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF).
std::size_t sequenceLength(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) { len = 3; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) len = 3;
    else if (c == 0xED) { len = 3; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) len = 3;
    else if (c == 0xF0) { len = 4; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) { len = 4; hi = 0x8F; }
    else return 0;
    if (i + 1 >= s.size() || at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (i + k >= s.size() || (at(i + k) & 0xC0) != 0x80) return 0;
    return len;
}

// Bytes of the maximal invalid subpart at s[i]: the lead byte and the
// continuation bytes that still fit it.
std::size_t invalidLength(std::string_view s, std::size_t i) {
    std::size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t want = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
    while (n < want && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) {
        // A second byte outside the lead byte's range ends the subpart.
        if (n == 1 && ((c == 0xE0 && static_cast<unsigned char>(s[i + 1]) < 0xA0) ||
                       (c == 0xED && static_cast<unsigned char>(s[i + 1]) > 0x9F) ||
                       (c == 0xF0 && static_cast<unsigned char>(s[i + 1]) < 0x90) ||
                       (c == 0xF4 && static_cast<unsigned char>(s[i + 1]) > 0x8F)))
            break;
        ++n;
    }
    return n;
}

}  // namespace

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t len = sequenceLength(text, i)) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            i += invalidLength(text, i);
        }
    }
    return out;
}

std::string clippedForMessage(std::string_view text, std::size_t maxChars) {
    std::string out;
    std::size_t i = 0;
    for (std::size_t chars = 0; i < text.size() && chars < maxChars; ++chars) {
        if (const std::size_t len = sequenceLength(text, i)) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            i += invalidLength(text, i);
        }
    }
    if (i < text.size()) out += "…";
    return out;
}

std::string trimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string asciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace lks
