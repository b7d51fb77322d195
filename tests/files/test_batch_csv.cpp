// The batch CSV files at their edges: quotes in the links file, and the
// merge of results parts that are empty, cut short, of another input or
// missing rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "files/batch_csv.hpp"

namespace lks {
namespace {

// The names of the links read from `csv` (a header "name,dat"), one per data row.
std::vector<std::string> namesOf(const std::string& csv) {
    const BatchInput in = readBatchCsv(csv, ".");
    std::vector<std::string> names;
    for (const BatchLink& l : in.links) names.push_back(l.name);
    EXPECT_EQ(in.totalRows, names.size());
    return names;
}

// A quote that does not open a field is text, as spreadsheets and Python's
// csv module read it: every line is a row, none swallowed by the next quote.
TEST(BatchCsvQuotes, QuoteInsideAnUnquotedFieldIsText) {
    const struct {
        const char* csv;
        std::vector<std::string> names;
    } cases[] = {
        {"name,dat\nDish 24\" north,a.dat\nb,b.dat\nc,c.dat\nDish 30\" south,d.dat\ne,e.dat\nf,f.dat\n",
         {"Dish 24\" north", "b", "c", "Dish 30\" south", "e", "f"}},
        {"name,dat\r\n5\",a.dat\r\nx\"y\"z,b.dat\r\n", {"5\"", "x\"y\"z"}},
        {"name,dat\n\"a \"\"q\"\"\",a.dat\n  \"spaced, quoted\" ,b.dat\n", {"a \"q\"", "spaced, quoted"}},
        {"name,dat\n\"ab\"c\"d,a.dat\n", {"abc\"d"}},
        {"name,dat\n\"two\nlines\",a.dat\nnext,b.dat\n", {"two\nlines", "next"}},
    };
    for (const auto& c : cases) EXPECT_EQ(namesOf(c.csv), c.names) << c.csv;
}

// A quote left open would take the rows after it into one name: the file is
// refused, naming the line of the quote.
TEST(BatchCsvQuotes, QuoteLeftOpenIsRefusedNamingTheLine) {
    const struct {
        const char* csv;
        const char* says;
    } cases[] = {
        {"name,dat\na,a.dat\n\"Dish 24 north,b.dat\nc,c.dat\n", "строка 3"},
        {"name,dat\na,a.dat\n\"Dish,b.dat\nc,c.dat\nd\",d.dat,x\n", "строки 3–5"},
        {"name,dat\r\n\"open\r\n", "строка 2"},
    };
    for (const auto& c : cases) {
        try {
            readBatchCsv(c.csv, ".");
            ADD_FAILURE() << "accepted: " << c.csv;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
}

class BatchMerge : public ::testing::Test {
protected:
    // A results part of an input with `rows` rows holding `present`.
    static std::string part(const std::vector<std::size_t>& present, std::size_t rows = 6,
                            const std::string& links = "name,dat\n") {
        std::string text = batchResultsFingerprint(links, rows) + batchResultsHeader();
        for (std::size_t r : present) text += row(r);
        return text;
    }
    static std::string row(std::size_t r) {
        BatchOutcome bad;
        bad.error = "Файл \"" + std::to_string(r) + ".dat\" не найден, см. «a, b»";
        return batchResultsRow(r, "link " + std::to_string(r) + ", \"q\"", bad);
    }
    static std::string merge(const std::vector<std::string>& parts, std::vector<std::size_t>* missing = nullptr) {
        std::vector<std::string> labels;
        for (std::size_t k = 0; k < parts.size(); ++k) labels.push_back("part" + std::to_string(k) + ".csv");
        return mergeBatchResults(parts, labels, missing);
    }
};

// Parts of one run merge to the whole run's bytes, in any order, with or
// without a UTF-8 BOM.
TEST_F(BatchMerge, PartsMergeToTheWholeRun) {
    const std::string whole = part({0, 1, 2, 3, 4, 5});
    const std::vector<std::vector<std::string>> cases = {
        {part({0, 2, 4}), part({1, 3, 5})},
        {part({1, 3, 5}), part({0, 2, 4})},
        {"\xEF\xBB\xBF" + part({0, 2, 4}), "\xEF\xBB\xBF" + part({1, 3, 5})},
        {part({0, 3}), part({1, 4}), part({2, 5}), part({})},
        {whole},
    };
    for (const auto& parts : cases) {
        std::vector<std::size_t> missing;
        EXPECT_EQ(merge(parts, &missing), whole);
        EXPECT_TRUE(missing.empty());
    }
}

// Every row of the input no part holds is named, also those after the
// highest present.
TEST_F(BatchMerge, EveryMissingRowIsNamed) {
    const struct {
        std::vector<std::string> parts;
        std::vector<std::size_t> missing;
    } cases[] = {
        {{part({0, 2, 4})}, {1, 3, 5}},
        {{part({1, 3})}, {0, 2, 4, 5}},
        {{part({0, 1}), part({})}, {2, 3, 4, 5}},
        {{part({})}, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> missing;
        merge(c.parts, &missing);
        EXPECT_EQ(missing, c.missing);
    }
}

// What cannot be merged is refused with a one-line message naming the file
// (and the row, where one is at fault).
TEST_F(BatchMerge, PartsThatCannotBeMergedAreRefused) {
    const std::string good = part({0, 2, 4});
    std::string cut = part({1, 3}) + row(5);
    cut.resize(cut.rfind("\"\"q\"\"\"") + 6 + 10);  // an interrupted copy, mid-row after the name
    std::string unended = part({1, 3}) + row(5);
    unended.resize(unended.size() - 2);  // every field, no line end
    std::string openQuote = part({1, 3}) + row(5);
    openQuote.resize(openQuote.rfind("\"\"q"));  // cut inside the quoted name
    std::string oldFormat = part({1, 3, 5});
    oldFormat.erase(0, oldFormat.find("\r\n") + 2);  // a results file without its fingerprint line
    std::string otherHeader = part({1, 3, 5});
    otherHeader.replace(otherHeader.find("pathLengthKm"), 12, "pathLength");
    const struct {
        std::string second;  // merged after `good`
        std::vector<std::string> says;
    } cases[] = {
        {"", {"part1.csv", "пуст"}},
        {"\xEF\xBB\xBF", {"part1.csv", "пуст"}},
        {"\r\n\r\n", {"part1.csv", "пуст"}},
        {cut, {"part1.csv", "строка 5", "row 5", "полей 12 вместо"}},
        {unended, {"part1.csv", "строка 5", "row 5", "без конца строки"}},
        {openQuote, {"part1.csv", "строка 5", "не закрыто"}},
        {part({1, 3, 5}, 6, "name,dat\nother\n"), {"part1.csv", "part0.csv", "разных"}},
        {part({1, 3, 5}, 7), {"part1.csv", "разных"}},
        {oldFormat, {"part1.csv", "отпечат"}},
        {otherHeader, {"part1.csv", "другой заголовок"}},
        {part({1, 3, 6}, 6), {"part1.csv", "row 6"}},
        {part({1, 2}), {"Строка 2", "part0.csv", "part1.csv"}},
    };
    for (const auto& c : cases) {
        try {
            merge({good, c.second});
            ADD_FAILURE() << "merged: " << c.second;
        } catch (const Error& e) {
            const std::string message = e.what();
            for (const std::string& s : c.says) EXPECT_NE(message.find(s), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// The fingerprint follows the links file's bytes and its count of rows, and
// nothing else: equal runs give equal bytes.
TEST(BatchFingerprint, TiesResultsToTheirInput) {
    const std::string a = batchResultsFingerprint("name,dat\na,a.dat\n", 1);
    EXPECT_EQ(a, batchResultsFingerprint("name,dat\na,a.dat\n", 1));
    EXPECT_EQ(a.front(), '#');
    EXPECT_EQ(a.substr(a.size() - 2), "\r\n");
    EXPECT_EQ(a.find(','), std::string::npos) << "one cell in a spreadsheet";
    EXPECT_NE(a, batchResultsFingerprint("name,dat\na,b.dat\n", 1));
    EXPECT_NE(a, batchResultsFingerprint("name,dat\na,a.dat\n", 2));
}

// A results file as batch writes it: a computed row with a warning, a
// refused row whose name and error hold commas and quotes.
struct WrittenResults {
    std::string links = "name,dat\na,a.dat\nb,b.dat\nc,c.dat\n";
    std::string text;
    WrittenResults() {
        BatchOutcome good;
        good.ok = true;
        good.results.pathLengthKm = 27.125;
        good.results.marginDb = {12.345678901234567, -0.1};
        good.results.achievedAvailabilityPct = {99.99946, 99.9};
        good.warnings.push_back({LinkWarningKind{}, "Трасса длиннее 100 км"});
        BatchOutcome refused;
        refused.error = "Файл \"c.dat\" не найден, см. «a, b»";
        text = batchResultsFingerprint(links, 3) + batchResultsHeader() + batchResultsRow(2, "c, \"q\"", refused) +
               batchResultsRow(0, "a", good);
    }
};

// A results file reads back column by column as written: the texts with
// their quotes undone, the numbers to the last bit, rows in file order.
TEST(BatchResultsRead, ReadsBackWhatBatchWrote) {
    const WrittenResults w;
    const BatchResultsTable t = readBatchResults(w.text);
    std::string header = batchResultsHeader();
    header.resize(header.size() - 2);
    EXPECT_EQ(t.columns, splitCsvRecord(header));
    EXPECT_EQ(t.inputRows, 3u);
    EXPECT_TRUE(batchResultsOf(t, w.links, 3));
    EXPECT_FALSE(batchResultsOf(t, w.links, 4));
    EXPECT_FALSE(batchResultsOf(t, "name,dat\na,a.dat\n", 3));
    ASSERT_EQ(t.rows.size(), 2u);
    const BatchResultRow& refused = t.rows[0];
    const BatchResultRow& good = t.rows[1];
    EXPECT_EQ(refused.row, 2u);
    EXPECT_EQ(good.row, 0u);
    EXPECT_EQ(t.text(refused, "name"), "c, \"q\"");
    EXPECT_EQ(t.text(refused, "error"), "Файл \"c.dat\" не найден, см. «a, b»");
    EXPECT_EQ(t.text(refused, "marginDb12"), "");
    EXPECT_TRUE(std::isnan(t.number(refused, "marginDb12")));
    EXPECT_EQ(t.number(good, "marginDb12"), 12.345678901234567);
    EXPECT_EQ(t.number(good, "marginDb21"), -0.1);
    EXPECT_EQ(t.number(good, "pathLengthKm"), 27.125);
    EXPECT_EQ(t.text(good, "warnings"), "Трасса длиннее 100 км");
    EXPECT_EQ(t.text(good, "error"), "");
    EXPECT_EQ(t.text(good, "noSuchColumn"), "");
    EXPECT_TRUE(std::isnan(t.number(good, "noSuchColumn")));
    // With a BOM and LF line ends, as a spreadsheet may save it.
    std::string lf = "\xEF\xBB\xBF" + w.text;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    const BatchResultsTable again = readBatchResults(lf);
    ASSERT_EQ(again.rows.size(), 2u);
    EXPECT_EQ(again.rows[0].text, refused.text);
    EXPECT_EQ(again.rows[1].text, good.text);
}

// Columns are found by name: a file with a column this version does not
// know, or with the columns in another order, still reads.
TEST(BatchResultsRead, ColumnsByName) {
    const std::string text = batchResultsFingerprint("x", 2) +
                             "error,capacityMbps,name,row,warnings,marginDb12\r\n"
                             ",155.52,far,1,,3.5\r\n"
                             "no,,near,0,,\r\n";
    const BatchResultsTable t = readBatchResults(text);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].row, 1u);
    EXPECT_EQ(t.number(t.rows[0], "capacityMbps"), 155.52);
    EXPECT_EQ(t.number(t.rows[0], "marginDb12"), 3.5);
    EXPECT_EQ(t.text(t.rows[1], "name"), "near");
    EXPECT_EQ(t.text(t.rows[1], "error"), "no");
}

// What is not a results file, or one cut short or damaged, is refused with
// a one-line message that says where.
TEST(BatchResultsRead, DamagedFilesAreRefused) {
    const WrittenResults w;
    const std::string fp = batchResultsFingerprint(w.links, 3);
    const std::string header = batchResultsHeader();
    std::string unended = w.text;
    unended.resize(unended.size() - 2);
    std::string cut = w.text;
    cut.resize(cut.size() - 40);
    cut += "\r\n";
    std::string openQuote = w.text;
    openQuote.resize(openQuote.find("\"q\"\"") + 1);
    const struct {
        std::string text;
        std::vector<std::string> says;
    } cases[] = {
        {"", {"пуст"}},
        {"\r\n\r\n", {"пуст"}},
        {w.links, {"отпечат"}},
        {header + "0,a\r\n", {"отпечат"}},
        {fp, {"заголов"}},
        {fp + "row,name,error\r\n", {"warnings"}},
        {fp + "row,name,warnings,error,name\r\n", {"name", "повторяется"}},
        {unended, {"строка 4", "без конца строки"}},
        {cut, {"строка 4", "полей"}},
        {openQuote, {"строка 3", "не закрыто"}},
        {fp + "row,name,warnings,error\r\nx,a,,\r\n", {"строка 3", "row", "«x»"}},
        {fp + "row,name,warnings,error\r\n3,a,,\r\n", {"строка 3", "row 3", "(3)"}},
        {fp + "row,name,warnings,error\r\n1,a,,\r\n0,b,,\r\n1,c,,\r\n", {"строка 5", "row 1", "строке 3"}},
        {"# lks-calc batch; links file FNV-1a 0123456789abcdef; 999999999999999 rows\r\n"
         "row,name,warnings,error\r\n999999999999998,a,,\r\n",
         {}},
    };
    for (const auto& c : cases) {
        if (c.says.empty()) {
            EXPECT_EQ(readBatchResults(c.text).rows.size(), 1u) << "a large count of rows allocates nothing";
            continue;
        }
        try {
            readBatchResults(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const Error& e) {
            const std::string message = e.what();
            for (const std::string& s : c.says) EXPECT_NE(message.find(s), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace lks
