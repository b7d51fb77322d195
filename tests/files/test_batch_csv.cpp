// The batch CSV files at their edges: quotes in the links file, and the
// merge of results parts that are empty, cut short, of another input or
// missing rows.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lks
