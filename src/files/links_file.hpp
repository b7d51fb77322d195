// A links file of a batch held as it was read, so that it is written back
// byte for byte but for the rows replaced: every record with its own line end
// (LF, CR LF), blank lines, the header, columns the reader does not know, rows
// it refused, a leading UTF-8 BOM, the separator (',' or ';', then numbers
// written with a decimal comma). A row's link is replaced by an edited one:
// a coordinate row gets the new values in its link's cells (its other cells
// untouched), a "dat" row's initial-data file is written anew.
#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "link/batch.hpp"
#include "link/initial_data.hpp"

namespace lks {

class LinksFile {
public:
    // The text of a links file and the folder its relative "dat" paths are
    // taken from. Throws lks::Error for a text without a header.
    LinksFile(std::string_view text, std::filesystem::path baseDir);

    std::size_t rows() const { return dataRecords_.size(); }  // data rows
    const std::filesystem::path& baseDir() const { return baseDir_; }
    // Whether the header has the column (any case, blanks around it).
    bool hasColumn(const std::string& name) const;
    // A row was replaced since the file was read or saved.
    bool modified() const { return modified_; }
    // The file's bytes: as read, the rows replaced since.
    std::string text() const;

    // Data row `row` (from 0) as lks-calc batch reads it from text(); a row
    // the reader refuses comes with its error set.
    BatchLink link(std::size_t row) const;
    // The row's initial-data file (its "dat" cell against baseDir); empty
    // for a coordinate row.
    std::filesystem::path datFile(std::size_t row) const;

    // Replaces the link of data row `row` with `edited`. A coordinate row:
    // the link's cells whose values differ get the edited ones (numbers in
    // their shortest form that reads back to the same double), the row's
    // other cells and the map provider are left. A "dat" row: its file is
    // written through a temporary file, the row stays as it is.
    // With `radioChanged`, the radio choice follows the edit (a coordinate
    // row's radio and channelMHz cells; a "dat" row's file, and the row's
    // radio cells emptied so that the file's choice applies); without it the
    // row and the file keep the radio they name.
    // Throws lks::Error with a one-line message, nothing changed, when the
    // row cannot hold the edit: obstacles, two station names, a zoom other
    // than 10 without a zoom column, a radio without its columns, the unused
    // values of the file format, in a coordinate row; or when the file
    // cannot be written.
    void replaceLink(std::size_t row, const InitialData& edited, bool radioChanged);

    // Writes text() to `target` through a temporary file; the file held is
    // then that one (its folder the base of the "dat" paths). Refused, with
    // nothing written, in another folder while rows name their files
    // relative to this one.
    void save(const std::filesystem::path& target);

private:
    struct Record {
        std::string text;    // without its line end
        std::string end;     // "\r\n", "\n", "\r" or "" (the last one without)
        std::size_t line = 0;  // its first line in the file, from 1
    };
    std::string cell(std::size_t record, const std::string& column) const;
    std::string rowText(std::size_t record) const;  // the header and the record, as a file of one row

    std::string bom_;
    std::vector<Record> records_;
    std::size_t header_ = 0;
    std::vector<std::size_t> dataRecords_;       // record of each data row
    std::map<std::string, std::size_t> columns_;  // lower-case name → cell index
    std::filesystem::path baseDir_;
    char separator_ = ',';  // ';' in a file a spreadsheet saved in a European locale
    bool modified_ = false;
};

}  // namespace lks
