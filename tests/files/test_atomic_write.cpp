#include <gtest/gtest.h>

#include "common/error.hpp"
#include "files/atomic_write.hpp"
#include "files/initial_data_file.hpp"
#include "files_test_util.hpp"

#include <sys/stat.h>

#include <algorithm>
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

// A symbolic link to a file not there yet (absolute or relative to the
// link's folder, through a chain of links): the file it points to is made,
// the link stays; the link and that file are one name.
TEST(AtomicWrite, LinkToAFileNotYetThereMakesThatFile) {
    TempDir dir;
    const auto d = dir.path();
    std::filesystem::create_directory(d / "sub");
    std::filesystem::create_directory(d / "other");
    struct Case {
        std::filesystem::path link;
        std::filesystem::path pointsTo;  // as written in the link
        std::filesystem::path made;
    };
    const Case cases[] = {
        {d / "abs.dat", d / "other" / "abs-target.dat", d / "other" / "abs-target.dat"},
        {d / "sub" / "rel.dat", "../other/rel-target.dat", d / "other" / "rel-target.dat"},
        {d / "chain.dat", "sub/rel.dat", d / "other" / "rel-target.dat"},
    };
    for (const Case& c : cases) {
        std::filesystem::create_symlink(c.pointsTo, c.link);
        EXPECT_TRUE(sameFile(c.link, c.made)) << c.link;
        EXPECT_NO_THROW(checkWritableTarget(c.link)) << c.link;
        try {
            writeFileAtomic(c.link, "new " + c.link.filename().string());
        } catch (const Error& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << c.link;
        EXPECT_EQ(test::readBytes(c.made), "new " + c.link.filename().string()) << c.link;
        if (c.link.filename() == "rel.dat") std::filesystem::remove(c.made);  // dangling again for the chain
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"abs.dat", "chain.dat", "other", "sub"}));
    std::vector<std::string> made;
    for (const auto& e : std::filesystem::directory_iterator(d / "other")) made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"abs-target.dat", "rel-target.dat"}));  // no temporary left

    // A link into a folder that does not exist names that folder.
    std::filesystem::create_symlink(d / "gone" / "x.dat", d / "to-gone.dat");
    try {
        checkWritableTarget(d / "to-gone.dat");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("нет папки"), std::string::npos) << e.what();
    }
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

// Two names of one file, through every kind of link and spelling, are told
// apart from two files.
TEST(AtomicWrite, SameFileByDeviceAndInodeOrResolvedPath) {
    TempDir dir;
    const auto d = dir.path();
    test::writeBytes(d / "a.dat", "a");
    test::writeBytes(d / "b.dat", "a");  // equal bytes, another file
    std::filesystem::create_hard_link(d / "a.dat", d / "hard.dat");
    std::filesystem::create_symlink(d / "a.dat", d / "soft.dat");
    std::filesystem::create_directory(d / "sub");
    std::filesystem::create_directory_symlink(d, d / "sub" / "up");
    struct Case {
        std::filesystem::path x, y;
        bool same;
    };
    const Case cases[] = {
        {d / "a.dat", d / "a.dat", true},
        {d / "a.dat", d / "hard.dat", true},
        {d / "a.dat", d / "soft.dat", true},
        {d / "a.dat", d / "sub" / ".." / "a.dat", true},
        {d / "a.dat", d / "sub" / "up" / "a.dat", true},
        {d / "new.tif", d / "sub" / "up" / "new.tif", true},  // neither exists yet
        {d / "new.tif", d / "." / "new.tif", true},
        {d / "a.dat", d / "b.dat", false},
        {d / "new.tif", d / "new.kmz", false},
        {d / "a.dat", d / "new.tif", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sameFile(c.x, c.y), c.same) << c.x << " " << c.y;

    // A run's files: an output over an input or over another output is refused.
    const std::vector<RunFile> bad[] = {
        {{d / "a.dat", "FILE.dat", false}, {d / "hard.dat", "-o", true}},
        {{d / "a.dat", "FILE.dat", false}, {d / "x.tif", "-o", true}, {d / "sub" / "up" / "x.tif", "--kmz", true}},
    };
    for (const auto& files : bad) {
        try {
            checkRunFiles(files);
            ADD_FAILURE() << files.back().path;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(files.back().option), std::string::npos) << e.what();
        }
    }
    const std::vector<RunFile> good = {{d / "a.dat", "FILE.dat", false}, {d / "b.dat", "FILE2", false},
                                       {d / "x.tif", "-o", true}, {d / "x.kmz", "--kmz", true}};
    EXPECT_NO_THROW(checkRunFiles(good));
    EXPECT_EQ(test::readBytes(d / "a.dat"), "a");

    // writeFilesAtomic refuses two names of one file too.
    const std::vector<FileToWrite> twice = {{d / "a.dat", "new"}, {d / "soft.dat", "newer"}};
    EXPECT_THROW(writeFilesAtomic(twice), Error);
    EXPECT_EQ(test::readBytes(d / "a.dat"), "a");
}

// Where a file cannot be made: the message says why, before anything is written.
TEST(AtomicWrite, UnwritableFoldersAreNamedUpFront) {
    TempDir dir;
    test::writeBytes(dir.path() / "plain", "a file");
    struct Case {
        std::filesystem::path target;
        const char* says;
    };
    const Case cases[] = {
        {dir.path() / "plain" / "x.tif", "не папка"},
        {dir.path() / "none" / "x.tif", "нет папки"},
        {"/proc/self/lks-x.tif", "нельзя записать"},  // a folder that takes no new file, even for root
    };
    for (const Case& c : cases) {
        try {
            checkWritableTarget(c.target);
            ADD_FAILURE() << c.target;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"});  // the probe leaves nothing
}

// Inputs are read only when they are regular files: a FIFO is refused
// without waiting for a writer, a folder or a device likewise.
TEST(AtomicWrite, OnlyRegularFilesAreRead) {
    TempDir dir;
    const auto fifo = dir.path() / "fifo.dat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, dir.path() / "to-fifo.dat");
    std::filesystem::create_directory(dir.path() / "folder.dat");
    test::writeBytes(dir.path() / "real.dat", "0123456789");
    struct Case {
        std::filesystem::path path;
        const char* says;
    };
    const Case cases[] = {{fifo, "не обычный файл"},
                          {dir.path() / "to-fifo.dat", "не обычный файл"},
                          {dir.path() / "folder.dat", "папка"},
                          {"/dev/zero", "не обычный файл"},
                          {dir.path() / "missing.dat", "Не удалось открыть"}};
    for (const Case& c : cases) {
        try {
            readInputFile(c.path, 100);
            ADD_FAILURE() << c.path;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path.filename().string()), std::string::npos) << e.what();
        }
        InitialData id;
        EXPECT_THROW(readInitialDataFile(c.path, id), Error) << c.path;
    }
    EXPECT_EQ(readInputFile(dir.path() / "real.dat", 100), "0123456789");
    EXPECT_EQ(readInputFile(dir.path() / "real.dat", 4), "0123");
}
