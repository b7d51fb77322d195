// The CSV files of a batch of links: the links in (a header, one link a row,
// either a "dat" column with an initial-data file or the link's columns) and
// the results out (one row per link with every LinkResults field of both
// directions and an "error" column).
#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/radio_catalogue.hpp"
#include "link/batch.hpp"

namespace lks {

// One record of a CSV text (RFC 4180: commas, or `separator`, between
// fields, double quotes, "" inside quotes; a quote that does not open a field
// is text).
std::vector<std::string> splitCsvRecord(std::string_view line, char separator = ',');
// A field quoted when it holds a comma, the separator, a quote or a line break.
std::string csvField(std::string_view text, char separator = ',');

// The records of a CSV text read as splitCsvRecord reads one, with the lines
// they span (from 1). A leading UTF-8 BOM is skipped. With `knownColumns`,
// the separator is the one the header says (csvSeparatorOf); the header is
// the first record neither blank nor a '#' comment.
struct CsvLine {
    std::string_view raw;  // the record's text, without its line end
    std::vector<std::string> fields;
    std::size_t firstLine = 0, lastLine = 0;
};
struct CsvLines {
    std::vector<CsvLine> records;
    std::size_t unclosedQuoteLine = 0;  // line of a quoted field still open at the end; 0: none
    char separator = ',';               // ';': saved by a spreadsheet in a European locale
};
CsvLines readCsvLines(std::string_view text, std::span<const char* const> knownColumns = {});

// The field separator a header line says: ';' when it has no comma and a
// name between its semicolons is one of `knownColumns` (any case), else ','.
char csvSeparatorOf(std::string_view header, std::span<const char* const> knownColumns);
// For a message about a header without the columns looked for: the
// separator found in it when that is no comma ("" when it has a comma).
std::string csvSeparatorNote(std::string_view header);
// A cell as a number; in a file separated by ';' a decimal comma too (12,5).
std::optional<double> parseCsvNumber(std::string_view cell, char separator);
// "1 поле", "3 поля", "20 полей".
std::string fieldCountText(std::size_t fields);
// Blank lines of a CSV file: only blanks and separators.
bool blankCsvRecord(std::string_view raw);
// A blank record or a comment ('#' first after blanks).
bool csvCommentOrBlank(std::string_view raw);

// The header of a catalogue file: the first record neither blank nor a
// comment, and its columns by lower-case name (blank names left out).
struct CsvHeader {
    std::size_t record = 0;  // index among the records
    std::map<std::string, std::size_t> columns;
};
// Throws lks::Error, the message beginning with `file` ("Каталог … «name»"),
// for a quote left open, a text without a header, a column named twice or a
// column of `required` missing (any case).
CsvHeader readCsvHeader(const CsvLines& csv, std::span<const char* const> required, const std::string& file);

// The columns of a link given in the file itself.
inline constexpr const char* kBatchLinkColumns[] = {
    "name",  "lat1",  "lon1",    "lat2",    "lon2",    "freq1", "freq2",        "power1",       "power2",
    "height1", "height2", "gain1", "gain2", "sens1", "sens2", "availability", "polarization", "season"};
// Every column the links file reader knows.
inline constexpr const char* kBatchKnownColumns[] = {
    "dat",     "name",    "lat1",  "lon1",  "lat2",  "lon2",  "freq1",        "freq2",        "power1", "power2",
    "height1", "height2", "gain1", "gain2", "sens1", "sens2", "availability", "polarization", "season", "zoom",
    "radio",   "channelMHz"};
inline constexpr int kBatchDefaultZoom = 10;

struct BatchInput {
    std::vector<BatchLink> links;   // every data row, in file order
    std::vector<std::size_t> rows;  // index of each link among the data rows
    std::vector<std::filesystem::path> datFiles;  // the initial-data files the rows read
    std::size_t totalRows = 0;                    // data rows of the whole file, every shard's
    bool radioColumn = false;  // the header has a column radio, or a row's file stores a radio
};

// Reads the CSV text. Throws lks::Error (nothing to compute) for a text
// without a header, a header with neither "dat" nor every link column (naming
// the separator found when it is neither a comma nor a semicolon), a
// repeated column, or a quote left open (at the end of the text, or over
// several lines into a record of another count of fields than the header).
// A header without a comma whose names are separated by ';' makes the file
// one a spreadsheet saved in a European locale: fields separated by ';',
// numbers with a decimal comma or point. A bad row becomes a link with its
// error set (a row with another count of fields than the header is refused
// before any of its cells is read), each link with its file lines. Relative
// "dat" paths are taken from `baseDir`. Only the rows whose index modulo
// shardCount is shardIndex are kept (their "dat" files alone are read).
// Optional columns radio and channelMHz name a radio of the catalogue for
// the row's link (resolveBatchRadios); a row with an empty or no radio cell
// takes the radio stored in its "dat" file, if any.
BatchInput readBatchCsv(std::string_view text, const std::filesystem::path& baseDir, std::size_t shardIndex = 0,
                        std::size_t shardCount = 1);

// Whether a link of the input names a radio.
bool namesRadios(const BatchInput& in);
// Each link's named radio looked up in the catalogue (and checked against
// its frequencies); a radio not found or not fitting is the link's error.
void resolveBatchRadios(BatchInput& in, const RadioCatalogue& catalogue);

// The last column of a results file, the same cell on every row: the input
// the results are of, "fnv1a-HASH-rows-N" (a hash of the links file's bytes
// and the count of its data rows), so that the first line is the header.
inline constexpr const char* kBatchInputColumn = "batchInput";
std::string batchResultsInput(std::string_view linksText, std::size_t rows);
// The columns of the results file before batchInput; with `radio`, the
// columns of the radio's modes follow the results.
std::vector<std::string> batchResultsColumns(bool radio = false);
// The header of the results file (its first line): those columns; with
// `inputColumn`, the column batchInput ends it.
std::string batchResultsHeader(bool radio = false, bool inputColumn = false);
// One results row as cells, one per column: the text the file holds (before
// quoting) and the value as a number (NaN for an empty or text cell).
struct BatchResultCells {
    std::vector<std::string> text;
    std::vector<double> number;
};
BatchResultCells batchResultsCells(std::size_t row, const std::string& name, const BatchOutcome& outcome,
                                   bool radio = false);
// One results row: the link's index among the data rows, its name, the
// results (empty when the link failed), the count of profile samples outside
// the loaded area, the warnings' texts and the error text; then `input` in
// the column batchInput, when given.
std::string batchResultsRow(std::size_t row, const std::string& name, const BatchOutcome& outcome,
                            bool radio = false, std::string_view input = {});

// One results file made of the results of shards of one run (each with the
// header and the column batchInput): the rows of every part ordered by their
// "row" index, quoted fields (names with commas, quotes or line breaks) kept
// byte for byte, so shards that together hold every row merge to the
// unsharded run's bytes; every part has the same header, with or without the
// radio columns. `labels` name the parts in messages. A leading
// UTF-8 BOM is skipped. Parts written before the column batchInput (a
// first line "# lks-calc batch; links file FNV-1a HASH; N rows", then the
// header) merge as such. Throws lks::Error for an empty part, a part that is
// not a results file (another header, a row without its index or its
// batchInput), parts of different inputs or of both forms, a part cut short (a record with another
// count of fields, a last record without its line end, a quote left open), a
// row index beyond the input's rows or found twice. `missing` receives every
// index of the input's rows that no part holds.
std::string mergeBatchResults(const std::vector<std::string>& parts, const std::vector<std::string>& labels,
                              std::vector<std::size_t>* missing = nullptr);

// A results file read back, for showing a network without computing it again.
struct BatchResultRow {
    std::size_t row = 0;              // index among the data rows of the links file
    std::vector<std::string> text;    // every column as written (quotes undone)
    std::vector<double> number;       // the column as a number; NaN when empty or not one
};

struct BatchResultsTable {
    std::string fingerprint;           // the input the rows are of, as batchResultsInput gives it; empty: no row
    std::size_t inputRows = 0;         // the links file's count of data rows it gives
    std::vector<std::string> columns;  // the header's names, in file order, but batchInput
    std::vector<BatchResultRow> rows;  // in file order

    // The index of a column; -1 when the file has none of that name.
    int column(std::string_view name) const;
    // A row's text and number in a column ("" and NaN where there is none).
    const std::string& text(const BatchResultRow& r, std::string_view name) const;
    double number(const BatchResultRow& r, std::string_view name) const;
};

// Reads a results file (whole or a shard's), columns by name, so that a file
// with columns this version does not know still reads; the column
// batchInput is the table's fingerprint, not one of its columns (a file with
// the first line "# lks-calc batch; …" of earlier versions reads too). A
// leading UTF-8 BOM is skipped. Throws lks::Error with a one-line message for
// a text that is not a results file (a header without "row", "name",
// "warnings", "error" or "batchInput", a repeated column, rows of different
// inputs) or is cut short or damaged (a
// record with another count of fields, a last record without its line end,
// a quote left open, a row without its index, an index beyond the input's
// rows or found twice).
BatchResultsTable readBatchResults(std::string_view text);
// Whether a text is a results file (the header with row and batchInput, or
// the first line of earlier versions), not a links file.
bool isBatchResults(std::string_view text);
// Whether `table` holds the results of the links file `linksText` (its
// fingerprint is that of those bytes and their count of data rows).
bool batchResultsOf(const BatchResultsTable& table, std::string_view linksText, std::size_t linksRows);

}  // namespace lks
