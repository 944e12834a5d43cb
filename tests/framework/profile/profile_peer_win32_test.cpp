// Our profile-file code held against the system's own (GetPrivateProfileStringW and friends, here
// Wine's) on the same files: what one writes, the other reads back the same way, and both read a
// file a user or another program left the same way. Windows only: the peer is the Win32 API.

#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/utf16_win32.h"
#include "tests/common/files.h"
#include "tests/common/temp_folder.h"
#include "tests/framework/profile/profile_file_access.h"

namespace {

using tolvik::narrow;
using tolvik::widen;
namespace testkit = tolvik::testkit;

std::string systemString(const std::string& section, const std::string& key, const std::string& fallback,
                         const std::string& file) {
    std::wstring buffer(65536, L'\0');
    const DWORD got =
        GetPrivateProfileStringW(widen(section).c_str(), widen(key).c_str(), widen(fallback).c_str(),
                                 buffer.data(), static_cast<DWORD>(buffer.size()), widen(file).c_str());
    buffer.resize(got);
    return narrow(buffer);
}

bool systemWrite(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& file) {
    return WritePrivateProfileStringW(widen(section).c_str(), widen(key).c_str(), widen(value).c_str(),
                                      widen(file).c_str()) != FALSE;
}

struct Query {
    const char* section;
    const char* key;
};

// What the program reads and what users and other programs leave in such files.
const std::string kFile =
    "; a comment\r\n"
    "[config]\r\n"
    "savelist=0\r\n"
    "romdir = C:\\Roms\\Super Nintendo  \r\n"
    "\r\n"
    "[RomList]\r\n"
    "COUNT=3\r\n"
    "0=C:\\roms\\a.smc\r\n"
    "1=C:\\roms\\b=c.smc\r\n"
    "2=C:\\\xE3\x83\xAD\xE3\x83\xA0\\\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.smc\r\n"
    "[other]\r\n"
    "count=99\r\n";

const std::vector<Query> kQueries{
    {"config", "savelist"}, {"config", "romdir"}, {"CONFIG", "RomDir"},  {"romlist", "count"},
    {"romlist", "0"},       {"romlist", "1"},     {"romlist", "2"},      {"romlist", "3"},
    {"other", "count"},     {"missing", "count"}, {"config", "missing"},
};

class ProfilePeer : public ::testing::Test {
  protected:
    // The system's functions read and write text in the process's code page: the program's manifest
    // makes it UTF-8, as the program's own files are.
    void SetUp() override {
        ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "no UTF-8 code page from the manifest";
    }

    // Both readers on the same file agree on every query.
    void expectSameReads(const std::string& file) {
        for (const Query& q : kQueries) {
            SCOPED_TRACE(std::string(q.section) + "/" + q.key);
            EXPECT_EQ(testkit::readProfileString(file, q.section, q.key, "<none>"),
                      systemString(q.section, q.key, "<none>", file));
            EXPECT_EQ(testkit::readProfileInt(file, q.section, q.key, -7),
                      static_cast<int>(GetPrivateProfileIntW(widen(q.section).c_str(), widen(q.key).c_str(),
                                                             -7, widen(file).c_str())));
        }
    }
    testkit::TempFolder folder;
};

TEST_F(ProfilePeer, BothReadAFileTheSameWay) {
    const std::string file = folder.file("Tolvik.ini");
    ASSERT_TRUE(testkit::writeFile(file, kFile));
    expectSameReads(file);
    // LF line ends, as a file from elsewhere may have.
    std::string lf = kFile;
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) {
        lf.erase(at, 1);
    }
    ASSERT_TRUE(testkit::writeFile(file, lf));
    expectSameReads(file);
}

// The same writes, one file by each side; then each side reads both files, and all four agree.
TEST_F(ProfilePeer, WhatEitherWritesBothReadBack) {
    const std::string ours = folder.file("ours.ini");
    const std::string theirs = folder.file("theirs.ini");
    ASSERT_TRUE(testkit::writeFile(ours, kFile));
    ASSERT_TRUE(testkit::writeFile(theirs, kFile));
    struct Write {
        const char* section;
        const char* key;
        const char* value;
    };
    const std::vector<Write> writes{
        {"config", "savelist", "1"},
        {"CONFIG", "ROMDIR",
         "D:\\Spiele\\\xC3\x9C"
         "bersicht"},
        {"romlist", "count", "4"},
        {"romlist", "3", "D:\\new.smc"},
        {"new section", "key", "value with = inside"},
    };
    for (const Write& w : writes) {
        EXPECT_TRUE(testkit::writeProfileKey(ours, w.section, w.key, w.value));
        EXPECT_TRUE(systemWrite(w.section, w.key, w.value, theirs));
    }
    for (const Write& w : writes) {
        SCOPED_TRACE(std::string(w.section) + "/" + w.key);
        EXPECT_EQ(testkit::readProfileString(ours, w.section, w.key, "<none>"), w.value);
        EXPECT_EQ(systemString(w.section, w.key, "<none>", ours), w.value);
        EXPECT_EQ(testkit::readProfileString(theirs, w.section, w.key, "<none>"), w.value);
    }
    // Every other key kept its value on both sides.
    expectSameReads(ours);
    expectSameReads(theirs);
    for (const Query& q : kQueries) {
        EXPECT_EQ(testkit::readProfileString(ours, q.section, q.key, "<none>"),
                  testkit::readProfileString(theirs, q.section, q.key, "<none>"))
            << q.section << "/" << q.key;
    }
}

// A file the system creates from nothing, and one we create, read the same by both.
TEST_F(ProfilePeer, AFileMadeByTheFirstWriteReadsTheSame) {
    const std::string ours = folder.file("new-ours.ini");
    const std::string theirs = folder.file("new-theirs.ini");
    EXPECT_TRUE(testkit::writeProfileKey(ours, "config", "savelist", "0"));
    EXPECT_TRUE(systemWrite("config", "savelist", "0", theirs));
    for (const std::string& file : {ours, theirs}) {
        EXPECT_EQ(testkit::readProfileInt(file, "config", "savelist", 1), 0) << file;
        EXPECT_EQ(GetPrivateProfileIntW(L"config", L"savelist", 1, widen(file).c_str()), 0u) << file;
    }
}

}  // namespace

#endif  // _WIN32
