// The initial-data file (.dat) and lks.cfg: 69 lines, one value a line,
// CR LF after every line, numbers in the 24-character scientific format.
#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "link/initial_data.hpp"

namespace lks {

inline constexpr int kInitialDataLines = 69;
// Larger files are refused unread (a real one is about 2 KB).
inline constexpr std::size_t kMaxInitialDataBytes = std::size_t{1} << 20;

// Message of the window when a file cannot be opened for reading.
inline constexpr const char* kMsgFileDamaged = "Файл поврежден";

// The file cannot be opened for reading.
class FileOpenError : public Error {
public:
    using Error::Error;
};

// A token that is not a number where a number belongs (or the end of the
// file reached with nothing in front of a number).
class InvalidNumberError : public Error {
public:
    InvalidNumberError(const std::string& file, int line, const std::string& token);
    const std::string& file() const { return file_; }
    int line() const { return line_; }  // 1-based

protected:
    struct WithMessage {};
    InvalidNumberError(WithMessage, const std::string& message, const std::string& file, int line);

private:
    std::string file_;
    int line_;
};

// Numbers that cannot be the values of their fields: not finite, outside the
// range table (mapZoom is kept as stored: any integer). The message names each
// field: "Файл "x.dat", строка 3: Широта (ст. 1) = NaN: допустимо от -72 до 83";
// line() is the first one's.
class RefusedValueError : public InvalidNumberError {
public:
    // `refusals`: "строка 3: …; строка 7: …".
    RefusedValueError(const std::string& file, int line, const std::string& refusals);
};

// Reads the values in file order, each straight into its field of `d`:
// on an InvalidNumberError the fields before the bad value keep their new
// values and the later ones their old values. A refused value leaves its
// field as it was and the reading goes on; RefusedValueError is thrown at the
// end, every other value read. `fileName` names the source
// in errors. A Ctrl-Z (code 26) ends the text.
void readInitialData(std::string_view text, InitialData& d, const std::string& fileName);

// Reads a file as above; FileOpenError when it cannot be opened or is larger
// than kMaxInitialDataBytes (nothing read).
void readInitialDataFile(const std::filesystem::path& path, InitialData& d);

// The open command's data part: the obstacle table is cleared first, then
// the file is read. False when the file cannot be opened (the window then
// shows kMsgFileDamaged and goes on); an invalid number throws
// InvalidNumberError with the fields before it stored.
bool openInitialDataFile(const std::filesystem::path& path, InitialData& d);

// The 69 lines in the writer's format.
std::string formatInitialData(const InitialData& d);

// Writes the 69 lines through a temporary file renamed over `path`;
// lks::Error when the file cannot be written (the old one stays intact).
void writeInitialDataFile(const std::filesystem::path& path, const InitialData& d);

// Proposed name of the save dialog: "<name1>-<name2>_<Y>-<M>-<D>.dat",
// numbers without leading zeros ("МВ1-МВ2_2025-9-7.dat").
std::string proposedFileName(std::string_view name1, std::string_view name2, int year, unsigned month,
                             unsigned day);
std::string proposedFileName(const InitialData& d, std::chrono::year_month_day date);

}  // namespace lks
