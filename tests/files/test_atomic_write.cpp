#include <gtest/gtest.h>

#include "common/error.hpp"
#include "files/atomic_write.hpp"
#include "files/initial_data_file.hpp"
#include "files_test_util.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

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

// Only a regular file (or a symbolic link to one) is ever replaced: a FIFO,
// a device or a folder stays what it is.
TEST(AtomicWrite, SomethingThatIsNotARegularFileIsNeverReplaced) {
    TempDir dir;
    const auto fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link = dir.path() / "link-to-pipe";
    std::filesystem::create_symlink(fifo, link);
    for (const auto& target : {fifo, link}) {
        try {
            writeFileAtomic(target, "new\r\n");
            ADD_FAILURE() << "replaced " << target;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(target.filename().string()), std::string::npos) << e.what();
        }
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link-to-pipe", "pipe"}));
    EXPECT_THROW(checkWritableTarget(""), Error);
    EXPECT_THROW(checkWritableTarget(dir.path() / "no" / "x.htm"), Error);
    EXPECT_NO_THROW(checkWritableTarget(dir.path() / "new.htm"));

    // A symbolic link to a regular file: the file is replaced, the link stays.
    test::writeBytes(dir.path() / "real.dat", "old");
    std::filesystem::create_symlink(dir.path() / "real.dat", dir.path() / "alias.dat");
    writeFileAtomic(dir.path() / "alias.dat", "new");
    EXPECT_EQ(test::readBytes(dir.path() / "real.dat"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "alias.dat"));
}

// Several files as one: a failure on any leaves every old file as it was and
// no new file or temporary behind.
TEST(AtomicWrite, SeveralFilesAllOrNothing) {
    TempDir dir;
    const auto a = dir.path() / "r-0.jpg", b = dir.path() / "r.htm";
    test::writeBytes(a, "old picture");
    test::writeBytes(b, "old document");

    const auto longName = dir.path() / (std::string(252, 'x') + ".jpg");  // temporary name too long
    const std::vector<FileToWrite> failing = {{a, "new picture"}, {dir.path() / "r-1.jpg", "p1"}, {longName, "p2"}, {b, "doc"}};
    EXPECT_THROW(writeFilesAtomic(failing), Error);
    EXPECT_EQ(test::readBytes(a), "old picture");
    EXPECT_EQ(test::readBytes(b), "old document");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"r-0.jpg", "r.htm"}));

    std::filesystem::create_directory(dir.path() / "x.htm");  // refused before anything is written
    const std::vector<FileToWrite> folder = {{a, "new picture"}, {dir.path() / "x.htm", "doc"}};
    EXPECT_THROW(writeFilesAtomic(folder), Error);
    EXPECT_EQ(test::readBytes(a), "old picture");

    const std::vector<FileToWrite> good = {{a, "new picture"}, {b, "new document"}};
    writeFilesAtomic(good);
    EXPECT_EQ(test::readBytes(a), "new picture");
    EXPECT_EQ(test::readBytes(b), "new document");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"r-0.jpg", "r.htm", "x.htm"}));
}
