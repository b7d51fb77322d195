// The batch CSV files at their edges: quotes in the links file, and the
// merge of results parts that are empty, cut short, of another input or
// missing rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "files/batch_csv.hpp"
#include "files/initial_data_file.hpp"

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

// The same links as a spreadsheet in a European locale saves them: fields
// between semicolons, decimal commas (or points), names with commas bare and
// names with semicolons quoted, a blank row of separators.
TEST(BatchCsvSeparators, SemicolonFileReadsAsItsCommaForm) {
    const std::string comma =
        "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
        "availability,polarization,season,zoom\r\n"
        "\"Речь, север\",53.5,27.9,53.7,28.2,15,15,10,10,25.5,25,30,30,-70,-70,99.999,H,winter,11\r\n"
        "\"a; b\",53.9,27.4,53.95,27.7,8,8.2,27,27,30,35,38,38,-85.5,-86,99.99,V,0,\r\n"
        "bad,53.9,x,53.95,27.7,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,\r\n";
    const std::string semicolon =
        "\xEF\xBB\xBFName;LAT1;lon1;lat2;lon2;freq1;freq2;power1;power2;height1;height2;gain1;gain2;sens1;sens2;"
        "availability;polarization;season;zoom\r\n"
        "Речь, север;53,5;27,9;53,7;28,2;15;15;10;10;25,5;25;30;30;-70;-70;99,999;H;winter;11\r\n"
        ";;;;;;;;;;;;;;;;;;\r\n"
        "\"a; b\";53.9;27,4;53,95;27,7;8;8,2;27;27;30;35;38;38;-85,5;-86;99,99;V;0;\r\n"
        "bad;53,9;x;53,95;27,7;8;8,2;27;27;30;35;38;38;-85;-86;99,99;V;0;\r\n";
    const BatchInput a = readBatchCsv(comma, "."), b = readBatchCsv(semicolon, ".");
    ASSERT_EQ(a.links.size(), 3u);
    ASSERT_EQ(b.links.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(b.links[k].name, a.links[k].name);
        EXPECT_EQ(b.links[k].error, a.links[k].error);
        EXPECT_EQ(formatInitialData(b.links[k].id), formatInitialData(a.links[k].id));
    }
    EXPECT_EQ(a.links[0].name, "Речь, север");
    EXPECT_TRUE(a.links[0].error.empty()) << a.links[0].error;
    EXPECT_EQ(b.links[0].id.station[1].antHeightM, 25.5);
    EXPECT_EQ(b.links[1].id.station[1].sensitivityDbm, -85.5);
    EXPECT_EQ(b.links[2].firstLine, 5u) << "the file's lines, the blank row among them";
    EXPECT_NE(b.links[2].error.find("lon1"), std::string::npos) << b.links[2].error;
}

// A header of neither form is refused naming the separator it has; a comma
// header without its columns needs no such word.
TEST(BatchCsvSeparators, HeaderOfAnotherSeparatorIsNamed) {
    const struct {
        std::string header;
        const char* says;  // nullptr: no separator named
    } cases[] = {
        {"name\tdat", "табуляция"},
        {"name|lat1|lon1", "вертикальная черта"},
        {"Название;Файл", "точка с запятой"},
        {"station", "ничем"},
        {"name,lat", nullptr},
    };
    for (const auto& c : cases) {
        try {
            readBatchCsv(c.header + "\na\n", ".");
            ADD_FAILURE() << "read: " << c.header;
        } catch (const Error& e) {
            const std::string message = e.what();
            if (c.says) EXPECT_NE(message.find(c.says), std::string::npos) << message;
            else EXPECT_EQ(message.find("разделены"), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// A row with fewer or more fields than the header is refused, whichever of
// its cells would read, before any is taken, naming the file's lines and both
// counts; rows over several lines (a quoted name) count as the reader counts.
TEST(BatchCsvFieldCounts, RowOfAnotherCountIsRefusedByItsLines) {
    const std::string header =
        "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
        "availability,polarization,season,zoom\n";  // 19 fields
    const std::string good = "53.9,27.4,53.95,27.7,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,10\n";
    const std::string text = header + "ok," + good +                   // line 2
                             "\n" +                                        // line 3, blank
                             "extra," + good.substr(0, good.size() - 1) + ",5\n" +  // line 4: 20 fields
                             "short,53.9,27.4,53.95,27.7,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0\n" +  // 18
                             "\"two\nlines\"," + good +                    // lines 6-7
                             "x,1\n";                                      // line 8: 2 fields
    const BatchInput in = readBatchCsv(text, ".");
    const struct {
        std::size_t first, last;
        const char* error;  // "": computed
        const char* shown;
    } expected[] = {
        {2, 2, "", ""},
        {4, 4, "20 полей, в заголовке 19", "строка 4: 20 полей, в заголовке 19"},
        {5, 5, "18 полей, в заголовке 19", "строка 5: 18 полей, в заголовке 19"},
        {6, 7, "", ""},
        {8, 8, "2 поля, в заголовке 19", "строка 8: 2 поля, в заголовке 19"},
    };
    ASSERT_EQ(in.links.size(), std::size(expected));
    for (std::size_t k = 0; k < in.links.size(); ++k) {
        const BatchLink& l = in.links[k];
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.firstLine, expected[k].first);
        EXPECT_EQ(l.lastLine, expected[k].last);
        EXPECT_EQ(l.error, expected[k].error);
        if (*expected[k].shown)
            EXPECT_EQ(refusedLinkText({k, l.firstLine, l.lastLine, l.error}), expected[k].shown);
    }
    EXPECT_EQ(refusedLinkText({0, 6, 7, "x"}), "строки 6–7: x");
    EXPECT_EQ(refusedLinkText({2, 0, 0, "x"}), "трасса 3: x");
}

TEST(BatchCsvFieldCounts, FieldsCountedInRussian) {
    const std::pair<std::size_t, const char*> cases[] = {{1, "1 поле"},    {2, "2 поля"},    {4, "4 поля"},
                                                         {5, "5 полей"},  {11, "11 полей"}, {12, "12 полей"},
                                                         {21, "21 поле"}, {22, "22 поля"},  {111, "111 полей"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(fieldCountText(n), text);
}

class BatchMerge : public ::testing::Test {
protected:
    // A results part of an input with `rows` rows holding `present`.
    static std::string part(const std::vector<std::size_t>& present, std::size_t rows = 6,
                            const std::string& links = "name,dat\n") {
        std::string text = batchResultsHeader(false, true);
        for (std::size_t r : present) text += row(r, batchResultsInput(links, rows));
        return text;
    }
    static std::string row(std::size_t r, const std::string& input = batchResultsInput("name,dat\n", 6)) {
        BatchOutcome bad;
        bad.error = "Файл \"" + std::to_string(r) + ".dat\" не найден, см. «a, b»";
        return batchResultsRow(r, "link " + std::to_string(r) + ", \"q\"", bad, false, input);
    }
    // A part as versions before the column batchInput wrote it: a first line
    // with the input's fingerprint, then the header.
    static std::string earlierPart(const std::vector<std::size_t>& present, std::size_t rows = 6) {
        std::string text = "# lks-calc batch; links file FNV-1a 0123456789abcdef; " + std::to_string(rows) +
                           " rows\r\n" + batchResultsHeader();
        for (std::size_t r : present) text += row(r, "");
        return text;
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
        {part({}), part({0, 3}), part({1, 4}), part({2, 5})},
        {whole},
    };
    for (const auto& parts : cases) {
        std::vector<std::size_t> missing;
        EXPECT_EQ(merge(parts, &missing), whole);
        EXPECT_TRUE(missing.empty());
    }
    // The header is the first line; every row names the input in its last cell.
    EXPECT_EQ(whole.substr(0, whole.find("\r\n") + 2), batchResultsHeader(false, true));
    const std::string lastCell = "," + batchResultsInput("name,dat\n", 6) + "\r\n";
    EXPECT_EQ(whole.substr(whole.size() - lastCell.size()), lastCell);
}

// Parts written before the column batchInput, with their fingerprint line,
// still merge to their whole run; a part of each form together is refused.
TEST_F(BatchMerge, PartsOfEarlierVersionsMerge) {
    std::vector<std::size_t> missing;
    EXPECT_EQ(merge({earlierPart({1, 3}), earlierPart({0, 2})}, &missing), earlierPart({0, 1, 2, 3}));
    EXPECT_EQ(missing, (std::vector<std::size_t>{4, 5}));
    for (const auto& parts : {std::vector<std::string>{earlierPart({1, 3}), part({0, 2})},
                              std::vector<std::string>{part({0, 2}), earlierPart({1, 3})}}) {
        try {
            merge(parts);
            ADD_FAILURE() << "merged both forms";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("разными версиями"), std::string::npos) << e.what();
        }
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
        {{part({}), part({5})}, {0, 1, 2, 3, 4}},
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
    std::string noInput = batchResultsHeader();  // a results file without the column batchInput
    for (std::size_t r : {1, 3, 5}) noInput += row(r, "");
    std::string badInput = part({1});
    badInput += row(3, "fnv1a-12");
    std::string otherHeader = part({1, 3, 5});
    otherHeader.replace(otherHeader.find("pathLengthKm"), 12, "pathLength");
    const struct {
        std::string second;  // merged after `good`
        std::vector<std::string> says;
    } cases[] = {
        {"", {"part1.csv", "пуст"}},
        {"\xEF\xBB\xBF", {"part1.csv", "пуст"}},
        {"\r\n\r\n", {"part1.csv", "пуст"}},
        {cut, {"part1.csv", "строка 4", "row 5", "полей 12 вместо"}},
        {unended, {"part1.csv", "строка 4", "row 5", "без конца строки"}},
        {openQuote, {"part1.csv", "строка 4", "не закрыто"}},
        {part({1, 3, 5}, 6, "name,dat\nother\n"), {"part1.csv", "part0.csv", "разных"}},
        {part({1, 3, 5}, 7), {"part1.csv", "разных"}},
        {noInput, {"part1.csv", "batchInput"}},
        {badInput, {"part1.csv", "строка 3", "«fnv1a-12»"}},
        {earlierPart({1}), {"part1.csv", "разными версиями"}},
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

// The input cell follows the links file's bytes and its count of rows, and
// nothing else: equal runs give equal bytes; one cell wherever CSV is read.
TEST(BatchFingerprint, TiesResultsToTheirInput) {
    const std::string a = batchResultsInput("name,dat\na,a.dat\n", 1);
    EXPECT_EQ(a, batchResultsInput("name,dat\na,a.dat\n", 1));
    EXPECT_EQ(a.find_first_of(",;\t\"#\r\n "), std::string::npos) << a;
    EXPECT_NE(a, batchResultsInput("name,dat\na,b.dat\n", 1));
    EXPECT_NE(a, batchResultsInput("name,dat\na,a.dat\n", 2));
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
        const std::string input = batchResultsInput(links, 3);
        text = batchResultsHeader(false, true) + batchResultsRow(2, "c, \"q\"", refused, false, input) +
               batchResultsRow(0, "a", good, false, input);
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
    // A file of an earlier version: the fingerprint line first, no batchInput.
    const std::string input = batchResultsInput(w.links, 3);  // fnv1a-HASH-rows-3
    std::string earlier = w.text;
    for (std::size_t at; (at = earlier.find("," + input)) != std::string::npos;) earlier.erase(at, input.size() + 1);
    earlier.erase(earlier.find(",batchInput"), 11);
    earlier = "# lks-calc batch; links file FNV-1a " + input.substr(6, 16) + "; 3 rows\r\n" + earlier;
    const BatchResultsTable old = readBatchResults(earlier);
    EXPECT_EQ(old.columns, t.columns);
    ASSERT_EQ(old.rows.size(), 2u);
    EXPECT_EQ(old.rows[1].text, good.text);
    EXPECT_TRUE(batchResultsOf(old, w.links, 3));
    EXPECT_TRUE(isBatchResults(earlier));
    EXPECT_TRUE(isBatchResults(w.text));
    EXPECT_TRUE(isBatchResults("\xEF\xBB\xBF" + w.text));
    EXPECT_FALSE(isBatchResults(w.links));
}

// Columns are found by name: a file with a column this version does not
// know, or with the columns in another order, still reads.
TEST(BatchResultsRead, ColumnsByName) {
    const std::string in = batchResultsInput("x", 2);
    const std::string text = "error,capacityMbps,name,batchInput,row,warnings,marginDb12\r\n"
                             ",155.52,far," + in + ",1,,3.5\r\n"
                             "no,,near," + in + ",0,,\r\n";
    const BatchResultsTable t = readBatchResults(text);
    EXPECT_EQ(t.columns, (std::vector<std::string>{"error", "capacityMbps", "name", "row", "warnings", "marginDb12"}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].text.size(), 6u);
    EXPECT_EQ(t.rows[0].row, 1u);
    EXPECT_EQ(t.number(t.rows[0], "capacityMbps"), 155.52);
    EXPECT_EQ(t.number(t.rows[0], "marginDb12"), 3.5);
    EXPECT_EQ(t.text(t.rows[1], "name"), "near");
    EXPECT_EQ(t.text(t.rows[1], "error"), "no");
}

// The minutes derived from an availability say when that is a bound, as
// achievedAvailabilityLimited does: the outage from the achieved availability,
// the minutes no mode of the radio holds from the best mode's availability.
TEST(BatchResultsRead, BoundedMinutesAreFlagged) {
    BatchOutcome o;
    o.ok = true;
    o.results.achievedAvailabilityPct = {99.999, 99.9};
    o.results.achievedAvailabilityLimited = {true, false};
    RadioModes modes;
    modes.configuration.modes = {{"QPSK", 86.7, 23, -82}, {"64QAM", 303.3, 20, -66.5}};
    modes.direction[0].availabilityPct = {99.999, 99.99};  // the best one a bound
    modes.direction[0].availabilityLimited = {true, false};
    modes.direction[1].availabilityPct = {99.9, 0.001};  // a bound, but not the best
    modes.direction[1].availabilityLimited = {false, true};
    o.radio = modes;
    const std::string in = batchResultsInput("x", 1);
    const BatchResultsTable t = readBatchResults(batchResultsHeader(true, true) + batchResultsRow(0, "a", o, true, in));
    ASSERT_EQ(t.rows.size(), 1u);
    const struct {
        const char* column;
        const char* text;
    } cases[] = {
        {"achievedAvailabilityLimited12", "1"}, {"achievedAvailabilityLimited21", "0"},
        {"outageMinutesLimited12", "1"},        {"outageMinutesLimited21", "0"},
        {"unavailableMinutesLimited12", "1"},   {"unavailableMinutesLimited21", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(t.text(t.rows[0], c.column), c.text) << c.column;
}

// What is not a results file, or one cut short or damaged, is refused with
// a one-line message that says where.
TEST(BatchResultsRead, DamagedFilesAreRefused) {
    const WrittenResults w;
    const std::string h = "row,name,warnings,error,batchInput\r\n", in = batchResultsInput("x", 3);
    std::string unended = w.text;
    unended.resize(unended.size() - 2);
    std::string cut = w.text;
    cut.resize(cut.size() - 80);
    cut += "\r\n";
    std::string openQuote = w.text;
    openQuote.resize(openQuote.find("\"q\"\"") + 1);
    const struct {
        std::string text;
        std::vector<std::string> says;
    } cases[] = {
        {"", {"пуст"}},
        {"\r\n\r\n", {"пуст"}},
        {w.links, {"batchInput"}},
        {batchResultsHeader() + "0,a\r\n", {"batchInput"}},
        {"# lks-calc batch; links file FNV-1a 0123456789abcdef; 3 rows\r\n", {"заголов"}},
        {"# a comment\r\n" + h, {"комментарий"}},
        {"row,name,error,batchInput\r\n", {"warnings"}},
        {"row,name,warnings,error,name,batchInput\r\n", {"name", "повторяется"}},
        {unended, {"строка 3", "без конца строки"}},
        {cut, {"строка 3", "полей"}},
        {openQuote, {"строка 2", "не закрыто"}},
        {h + "x,a,,," + in + "\r\n", {"строка 2", "row", "«x»"}},
        {h + "3,a,,," + in + "\r\n", {"строка 2", "row 3", "(3)"}},
        {h + "1,a,,," + in + "\r\n0,b,,," + in + "\r\n1,c,,," + in + "\r\n", {"строка 4", "row 1", "строке 2"}},
        {h + "0,a,,," + in + "\r\n1,b,,," + batchResultsInput("y", 3) + "\r\n", {"строка 3", "другого файла трасс"}},
        {h + "0,a,,,fnv1a-x\r\n", {"строка 2", "batchInput", "«fnv1a-x»"}},
        {h + "999999999999998,a,,,fnv1a-0123456789abcdef-rows-999999999999999\r\n", {}},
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
