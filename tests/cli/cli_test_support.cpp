/*
 * Makes ROM bytes from a RomFixture and runs commands on them inside the test process. romBody
 * fills the body with noise from the seed and plants the header window if there is one; makeRom
 * puts the copier header in front of that body. runCli hands the command string streams and the
 * test's folder as its current one, so the process's own current folder need not change and both
 * outputs can be compared afterwards.
 */
#include "cli_test_support.h"

#include <cstdio>
#include <sstream>

#include "cli/cli.h"
#include "tests/common/rom_builder.h"

namespace tolvik::cli::test {

std::string romBody(const RomFixture& rom) {
    testkit::RomBuilder body(rom.bodySize);
    body.noise(rom.seed);
    if (rom.window) {
        const HeaderWindow& w = *rom.window;
        body.clearWindows().window(w.mode21 ? testkit::kMode21Window : testkit::kMode20Window,
                                   {w.mapMode, w.sramSize, w.country, w.resetHigh});
    }
    return body.body();
}

std::string makeRom(const RomFixture& rom) {
    return (rom.copierHeader ? std::string(testkit::kCopierHeaderSize, '\xEE') : std::string()) +
           romBody(rom);
}

std::string hex8(uint32_t value) {
    // Eight digits and the terminating null. Small values are padded: 0xABCD gives "0000ABCD".
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", value);
    return buffer;
}

std::string withoutPlaceholderNote(const std::string& err) {
    static const std::string kNote =
        "tolvik-cli build: warning: The image holds no emulator, only a placeholder: ";
    std::string rest = err;
    const std::size_t at = rest.find(kNote);
    if (at != std::string::npos) {
        const std::size_t end = rest.find('\n', at);
        // Takes the line break along, so no empty line stays behind; a note without one is cut to
        // the end of the text.
        rest.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    return rest;
}

CommandRun runCli(const std::vector<std::string>& args, const TempFolder& dir, bool progress) {
    std::ostringstream out, err;
    CliContext context{out, err, dir.path().string(), progress};
    CommandRun run;
    // A failed command comes back as a status like any other, and the test decides whether that is
    // right.
    run.status = tolvik::cli::runCli(args, context);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace tolvik::cli::test
