#include <gtest/gtest.h>

#include "common/error.hpp"
#include "files/atomic_write.hpp"
#include "files/initial_data_file.hpp"
#include "files_test_util.hpp"

using namespace lks;
using lks::test::TempDir;

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporary) {
    TempDir dir;
    auto target = dir.path() / "lks.cfg";
    test::writeBytes(target, "old contents that are longer than the new ones\r\n");
    writeFileAtomic(target, "new\r\n");
    EXPECT_EQ(test::readBytes(target), "new\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"lks.cfg"});
}

// A write that fails keeps the user's file as it was and names the file.
TEST(AtomicWrite, FailureLeavesTheOldFileIntact) {
    TempDir dir;
    const std::string old = "the user's link\r\n";

    // The temporary cannot be created (its name is too long for the file system).
    auto target = dir.path() / (std::string(250, 'x') + ".dat");
    test::writeBytes(target, old);
    try {
        writeFileAtomic(target, "new\r\n");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(target.filename().string()), std::string::npos);
    }
    EXPECT_EQ(test::readBytes(target), old);

    // The temporary is written but cannot replace the target (a folder here).
    auto folder = dir.path() / "link.dat";
    std::filesystem::create_directory(folder);
    test::writeBytes(folder / "keep", old);
    EXPECT_THROW(writeFileAtomic(folder, "new\r\n"), Error);
    EXPECT_EQ(test::readBytes(folder / "keep"), old);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.dat", target.filename().string()}));

    // A folder that does not exist.
    EXPECT_THROW(writeInitialDataFile(dir.path() / "no" / "such.dat", InitialData{}), Error);
}
