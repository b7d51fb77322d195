// A small JSON writer for lks-calc: numbers in the shortest form that reads
// back to the same double, texts escaped, valid UTF-8 passed through and
// invalid sequences replaced by U+FFFD.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks {

class JsonWriter {
public:
    // Objects and arrays; key() before every member of an object.
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view k);

    JsonWriter& value(double v);          // non-finite values are written as null (or as text, below)
    JsonWriter& value(std::int64_t v);
    JsonWriter& value(int v) { return value(static_cast<std::int64_t>(v)); }
    JsonWriter& value(bool v);
    JsonWriter& value(std::string_view s);
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& null();

    JsonWriter& array(std::span<const double> v);
    JsonWriter& array(std::span<const std::uint8_t> v);  // as numbers
    JsonWriter& array(std::span<const std::int16_t> v);

    // Convenience: key + value.
    template <class T>
    JsonWriter& field(std::string_view k, const T& v) { key(k); return value(v); }

    const std::string& str() const { return out_; }

    // Non-finite numbers written as the texts "NaN", "Infinity", "-Infinity"
    // instead of null (for showing a file as it is).
    void setNonFiniteAsText(bool on) { nonFiniteAsText_ = on; }
    // How many non-finite numbers were written.
    std::size_t nonFiniteCount() const { return nonFinite_; }

private:
    void separator();
    std::string out_;
    std::vector<bool> first_;  // per open container: no member written yet
    bool afterKey_ = false;
    bool nonFiniteAsText_ = false;
    std::size_t nonFinite_ = 0;
};

std::string jsonEscape(std::string_view s);

}  // namespace lks
