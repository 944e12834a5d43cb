// Which patch beside a ROM is used: the ROM's name with a patch extension, in any case, in its
// own folder (of the disk or of the archive), BPS before UPS before IPS.

#include "session/patch_convention.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvik {
namespace {

// One folder or archive listing and what should come of it. The names go in as listed, sometimes
// with the ROM itself, other files or members of other folders among them, so the choice has to
// filter as well as rank.
struct Beside {
    const char* what;
    const char* rom;
    std::vector<std::string> names;
    // Empty when no patch should be found, as for "Game (J).sfc.bps": only the ROM's last
    // extension comes off before the names are compared.
    std::optional<std::string> chosen;
    // Patches of the same name that lose, in order of use.
    std::vector<std::string> passedOver;
};

TEST(PatchConvention, ThePatchOfTheRomsNameInItsFolderInTheOrderOfUse) {
    const std::vector<Beside> cases = {
        {"BPS before UPS before IPS",
         "Game (J).sfc",
         {"Game (J).ips", "Game (J).sfc", "Game (J).ups", "Game (J).bps", "Other.bps"},
         "Game (J).bps",
         {"Game (J).ups", "Game (J).ips"}},
        {"UPS before IPS",
         "Game (J).sfc",
         {"Game (J).ips", "Game (J).ups"},
         "Game (J).ups",
         {"Game (J).ips"}},
        {"any case, of the name and the extension", "Game (J).SFC", {"GAME (j).Ips"}, "GAME (j).Ips", {}},
        {"none of the ROM's name",
         "Game (J).sfc",
         {"Game (J).sfc.bps", "Game (J)2.bps", "Game.bps", "Game (J).bps.txt"},
         std::nullopt,
         {}},
        {"a ROM without an extension", "Game", {"Game.bps"}, "Game.bps", {}},
        {"one format in two spellings: by bytes",
         "Game.sfc",
         {"game.BPS", "Game.bps"},
         "Game.bps",
         {"game.BPS"}},
        {"a member in the ROM's folder of the archive",
         "set/Game.sfc",
         {"Game.bps", "set/Game.sfc", "set/Game.ips", "other/Game.ups"},
         "set/Game.ips",
         {}},
        {"an archive stored with '\\'", "set\\Game.sfc", {"set\\Game.ups"}, "set\\Game.ups", {}},
        {"a member at the archive's root", "Game.sfc", {"set/Game.bps", "Game.ups"}, "Game.ups", {}},
    };
    for (const Beside& c : cases) {
        SCOPED_TRACE(c.what);
        const ConventionChoice choice = conventionPatch(c.rom, c.names);
        // The choice carries more than a name, so it is reduced to an optional string; an expected
        // nullopt then fails if some patch was picked.
        EXPECT_EQ(choice.chosen ? std::optional(choice.chosen->name) : std::nullopt, c.chosen);
        // Compared as a sequence, so order counts. With "game.BPS" and "Game.bps" the tie goes by
        // bytes: 'G' (0x47) sorts before 'g' (0x67), which leaves "game.BPS" passed over.
        EXPECT_EQ(choice.passedOver, c.passedOver);
    }
}

TEST(PatchConvention, TheNoteSaysWhichIsUsedWhenThereAreSeveral) {
    // Listed in the reverse of the order of use, so taking the first name found would fail here.
    const std::vector<std::string> names = {"Game.ips", "Game.ups", "Game.bps"};
    const ConventionChoice choice = conventionPatch("Game.sfc", names);
    ASSERT_TRUE(choice.chosen);
    EXPECT_EQ(choice.chosen->format, PatchFormat::Bps);
    EXPECT_EQ(
        choice.note(),
        "Of the patches beside it, Game.bps is used (BPS, then UPS, then IPS); not Game.ups or Game.ips.");
    // With nothing passed over there is nothing to explain, and the note stays empty.
    const std::vector<std::string> one = {"Game.ips"};
    EXPECT_EQ(conventionPatch("Game.sfc", one).note(), "");
}

}  // namespace
}  // namespace tolvik
