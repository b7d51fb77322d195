// Errors reported to the user: a clear message, never a crash.
#pragma once
#include <stdexcept>
#include <string>

namespace lks {

// An input/output or data error with a message fit for the user (Russian,
// naming the file and, where known, the line or position).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace lks
