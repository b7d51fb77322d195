// Small reader for the comma-separated tables of the tests.
#pragma once
#include <charconv>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::testcsv {

// Holds a comma-separated table as text: read takes the first line as the header and splits the
// later non-blank lines into rows, and a cell is parsed only when number asks for it.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    int column(const std::string& name) const {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return static_cast<int>(i);
        throw std::runtime_error("no column " + name);
    }
    // Indexing is unchecked, so row and col must exist; rows are not padded to the header's
    // length. An empty cell throws.
    double number(std::size_t row, int col) const {
        const std::string& s = rows[row][col];
        double v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc()) throw std::runtime_error("not a number: " + s);
        return v;
    }
    double number(std::size_t row, const std::string& name) const { return number(row, column(name)); }
};

inline std::vector<std::string> splitLine(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    for (char c : line) {
        if (c == ',') {
            out.push_back(cell);
            cell.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    // No comma follows the last cell, so it is added here: "a," gives two cells, the second empty.
    out.push_back(cell);
    return out;
}

inline Table read(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    Table t;
    std::string line;
    std::getline(in, line);
    t.header = splitLine(line);
    // getline strips only the newline, so a blank line ending in CRLF can arrive as a lone "\r".
    while (std::getline(in, line))
        if (!line.empty() && line != "\r") t.rows.push_back(splitLine(line));
    return t;
}

}  // namespace lks::testcsv
