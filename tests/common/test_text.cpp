// Texts from outside made safe for messages and JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/json.hpp"
#include "common/text.hpp"

namespace {

TEST(Text, InvalidUtf8IsReplacedOncePerInvalidPart) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Москва-1 ✓ 𝄞", "Москва-1 ✓ 𝄞"},             // valid: unchanged
        {"\xCF\xF0\xE8\xEC\xE5\xF0", fffd + fffd + fffd + fffd + fffd + fffd},  // cp1251 "Пример"
        {"a\x80" "b", "a" + fffd + "b"},                // stray continuation byte
        {"\xC0\xAF", fffd + fffd},                      // overlong "/"
        {"\xED\xA0\x80", fffd + fffd + fffd},          // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
        {"\xE2\x82", fffd},                              // cut at the end
        {"\xE2\x82" "x", fffd + "x"},                    // cut before an ASCII byte
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(lks::validUtf8(c.in), c.out) << c.in;

    // JSON: the document stays valid UTF-8.
    EXPECT_EQ(lks::jsonEscape("A\xFF\"\x01"), "\"A" + fffd + "\\\"\\u0001\"");

    // Non-finite numbers are counted: null by default, texts when asked.
    lks::JsonWriter w;
    w.beginArray().value(1.5).value(std::nan("")).value(-INFINITY).endArray();
    EXPECT_EQ(w.str(), "[1.5,null,null]");
    EXPECT_EQ(w.nonFiniteCount(), 2u);
    lks::JsonWriter t;
    t.setNonFiniteAsText(true);
    t.beginArray().value(std::nan("")).value(INFINITY).endArray();
    EXPECT_EQ(t.str(), "[\"NaN\",\"Infinity\"]");
}

TEST(Text, MessagesQuoteAtMostFortyCharacters) {
    EXPECT_EQ(lks::clippedForMessage("abc"), "abc");
    EXPECT_EQ(lks::clippedForMessage(std::string(40, 'z')), std::string(40, 'z'));
    EXPECT_EQ(lks::clippedForMessage(std::string(41, 'z')), std::string(40, 'z') + "…");
    std::string cyr;
    for (int i = 0; i < 50; ++i) cyr += "ж";
    std::string cut;
    for (int i = 0; i < 40; ++i) cut += "ж";
    EXPECT_EQ(lks::clippedForMessage(cyr), cut + "…");  // characters, not bytes
    EXPECT_EQ(lks::clippedForMessage("\xFF\xFE", 1), "\xEF\xBF\xBD…");
}

}  // namespace
