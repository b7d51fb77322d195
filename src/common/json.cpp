/*
 * Builds a JSON document as one growing string through chained calls. Values, keys and opening
 * brackets first go through separator(), which uses a stack with one flag per open container to
 * decide whether a comma is due. The caller keeps begin and end calls paired and follows each key
 * with exactly one value.
 */
#include "common/json.hpp"

#include <cmath>
#include <cstdio>

#include "common/numbers.hpp"
#include "common/text.hpp"

namespace lks {

std::string jsonEscape(std::string_view text) {
    // Invalid UTF-8 (a name in another code page) would make the document invalid.
    const std::string s = validUtf8(text);
    std::string o;
    o.reserve(s.size() + 2);
    o += '"';
    // The bytes must be unsigned: those of a multi-byte UTF-8 character are 0x80 or more, and as
    // negative chars they would pass the c < 0x20 test and be escaped.
    for (unsigned char c : s) {
        switch (c) {
            case '"': o += "\\\""; break;
            case '\\': o += "\\\\"; break;
            case '\n': o += "\\n"; break;
            case '\r': o += "\\r"; break;
            case '\t': o += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    o += buf;
                } else {
                    o += static_cast<char>(c);
                }
        }
    }
    o += '"';
    return o;
}

void JsonWriter::separator() {
    // key() has already placed any comma, so the value after it only clears the mark.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // For [1,2] the first value finds the flag true and clears it, and the second finds it false
    // and writes the comma. At the top level the stack is empty and no comma is written.
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

// separator() must run before the push, as the comma depends on the parent's flag and not on the
// new container's.
JsonWriter& JsonWriter::beginObject() { separator(); out_ += '{'; first_.push_back(true); return *this; }
JsonWriter& JsonWriter::endObject() { out_ += '}'; first_.pop_back(); return *this; }
JsonWriter& JsonWriter::beginArray() { separator(); out_ += '['; first_.push_back(true); return *this; }
JsonWriter& JsonWriter::endArray() { out_ += ']'; first_.pop_back(); return *this; }

JsonWriter& JsonWriter::key(std::string_view k) {
    separator();
    out_ += jsonEscape(k);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

// JSON has no notation for NaN or infinity. Such values are counted in either form, so a caller
// can refuse the finished document, as cmdProfile does.
JsonWriter& JsonWriter::value(double v) {
    separator();
    if (std::isfinite(v)) {
        out_ += formatRoundTrip(v);
    } else {
        ++nonFinite_;
        out_ += nonFiniteAsText_ ? jsonEscape(formatRoundTrip(v)) : std::string("null");
    }
    return *this;
}
JsonWriter& JsonWriter::value(std::int64_t v) { separator(); out_ += std::to_string(v); return *this; }
JsonWriter& JsonWriter::value(bool v) { separator(); out_ += v ? "true" : "false"; return *this; }
JsonWriter& JsonWriter::value(std::string_view s) { separator(); out_ += jsonEscape(s); return *this; }
JsonWriter& JsonWriter::null() { separator(); out_ += "null"; return *this; }

// Goes through value() for each element, so non-finite ones are replaced and counted here too; an
// empty span gives [].
JsonWriter& JsonWriter::array(std::span<const double> v) {
    beginArray();
    for (double x : v) value(x);
    return endArray();
}
JsonWriter& JsonWriter::array(std::span<const std::uint8_t> v) {
    beginArray();
    for (auto x : v) value(static_cast<std::int64_t>(x));
    return endArray();
}
JsonWriter& JsonWriter::array(std::span<const std::int16_t> v) {
    beginArray();
    for (auto x : v) value(static_cast<std::int64_t>(x));
    return endArray();
}

}  // namespace lks
