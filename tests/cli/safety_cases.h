#pragma once
// The data-safety cases of tolvik-cli, shared by the POSIX table and the Windows one: each case
// has a folder of its own, the command, the exit status, what the user is told and what must be
// on disk afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace tolvik::cli::test {

inline const std::string kSafetyDatabase = "0000ABCD|Kept Game|0|0|0|0|0|0\r\n";
inline const std::string kSafetyEmulator = "EMULATOR IMAGE!!";

// The folder every case starts from: two ROMs, the database, the emulator image and a subfolder.
inline void putInputs(const TempFolder& dir) {
    writeFile(dir.file("a.smc"), makeRom({0x8000, false, 1, {}}));
    writeFile(dir.file("b.smc"), makeRom({0x8000, false, 2, {}}));
    writeFile(dir.file("quorvane.dat"), kSafetyDatabase);
    writeFile(dir.file("Tolvik.bin"), kSafetyEmulator);
    std::filesystem::create_directory(dir.path() / "sub");
}

// Where the system decides (a console there or not): 0 or 1, and when 1 what `said` says.
inline constexpr int kEitherStatus = -2;

struct SafetyCase {
    const char* name;
    std::function<void(const TempFolder&)> setup;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;  // each in stderr when refused; "DIR" stands for the case's folder
    std::function<void(const TempFolder&)> onDisk;
    friend void PrintTo(const SafetyCase& c, std::ostream* out) { *out << c.name; }
};

inline void expectOutcome(const SafetyCase& c, int status, const std::string& err, const std::string& dir) {
    if (c.status == kEitherStatus) {
        EXPECT_TRUE(status == 0 || status == 1) << status << err;
    } else {
        EXPECT_EQ(status, c.status) << err;
    }
    for (std::string text : status == 0 ? std::vector<std::string>{} : c.said) {
        for (auto at = text.find("DIR"); at != std::string::npos; at = text.find("DIR")) {
            text.replace(at, 3, dir);
        }
        EXPECT_NE(err.find(text), std::string::npos) << "missing: " << text << "\nin: " << err;
    }
}

// What a build left in `folder` besides the files it was given and wrote: a temporary file, say.
inline std::set<std::string> leftovers(const TempFolder& folder) {
    std::set<std::string> names = folder.names();
    for (const char* expected : {"big.smc", "quorvane.dat", "Tolvik.ds.gba"}) {
        names.erase(expected);
    }
    return names;
}

}  // namespace tolvik::cli::test
