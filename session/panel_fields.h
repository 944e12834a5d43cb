#pragma once
// The settings panel of one game as text: what each field shows, what the user may type into it,
// and how the fields read back into the record. A front end puts these texts into its own
// controls and gives them back as the user left them; it decides none of the rules.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/game_record.h"

namespace tolvik {

// The panel's edits, in the order a commit reads the number fields.
enum class PanelText : uint8_t { Name, Address, Address2, Scale, Offset, EvenMoreSettings, MoreSettings };
inline constexpr std::size_t kPanelTextCount = 7;

// The panel's check boxes, one per flag bit below 16.
enum class PanelCheck : uint8_t { Mode21, Pal, Sram, Difference, SixteenBits };
inline constexpr std::size_t kPanelCheckCount = 5;

// The flag bit each check box stands for.
uint32_t checkFlag(PanelCheck check);

struct PanelFields {
    std::array<std::string, kPanelTextCount> texts;
    std::array<bool, kPanelCheckCount> checks{};

    std::string& operator[](PanelText field) { return texts[static_cast<std::size_t>(field)]; }
    const std::string& operator[](PanelText field) const { return texts[static_cast<std::size_t>(field)]; }
    bool& operator[](PanelCheck check) { return checks[static_cast<std::size_t>(check)]; }
    bool operator[](PanelCheck check) const { return checks[static_cast<std::size_t>(check)]; }

    bool operator==(const PanelFields&) const = default;
};

// The fields as the panel shows `record`: the name as shown text (a legacy name read as
// Windows-1252), addresses "0x%06x", Scale and Offset "%i", "More settings" "0x%04x" of the upper
// half of the flags, "Even more settings" "0x%08x", a box per flag bit. Every number reads back
// as the value it came from.
PanelFields panelFieldsOf(const GameRecord& record);

// The commit of the fields into `record`: each number field is scanned as C's "%i" from its first
// 31 bytes, and a text without a number keeps the field as it was ("More settings" keeps the upper
// half); only the low 16 bits of "More settings" reach the upper half of the flags, the boxes give
// the five low bits, and bits 5 to 15, which no control shows, are cleared. The name is not read:
// it is stored by commitName, when its edit is left.
void commitFields(const PanelFields& fields, GameRecord& record);

// What a commit of the panel showing `record`, with nothing edited, makes of it: the flag bits
// without a control cleared, everything else as it was. For a front end that builds without
// showing the panel (tolvik-cli build): its current row goes out as the window's would.
void commitAsShown(GameRecord& record);

// The name edit left with `text` in it. A text equal to what panelFieldsOf showed leaves the
// record's bytes alone (a legacy name shows as its Windows-1252 reading, which is not its bytes);
// otherwise the record takes at most 31 bytes of it, cut between characters. True when the name
// changed.
bool commitName(std::string_view text, GameRecord& record);

// Which controls follow the panel's binding. Every edit and box is enabled while a row is bound,
// and "Save..." with them, except: "PAL" never (the region comes from the ROM and is only
// shown), and the second address only while "Difference" is checked (following the box as it is
// clicked, before any commit).
bool textEnabled(PanelText field, bool bound, bool differenceChecked);
bool checkEnabled(PanelCheck check, bool bound);

// What a field lets the user type or paste. Text the program sets is never refused or cut: a
// legacy name shown longer than 31 bytes stays whole until the user edits it.
struct TypingRule {
    std::size_t maxBytes = 0;       // bytes of the UTF-8 text as it is stored; 0: no limit
    bool digitsOnly = false;        // Scale: digits only, so neither a sign nor a prefix
    std::string_view refused = {};  // the name: '|' would split its field in the database file
};
TypingRule typingRule(PanelText field);

// What `inserted`, typed or pasted over the bytes [selectionStart, selectionStart + selectionLength)
// of `text`, leaves in the field; none when the change is refused. A refused character refuses the
// whole change. Past the limit a paste keeps the whole characters that fit, and a change of which
// no character fits is refused; a change that does not make the text longer is always let
// through, so an over-long text set by the program can still be shortened.
std::optional<std::string> typedText(const TypingRule& rule, std::string_view text,
                                     std::size_t selectionStart, std::size_t selectionLength,
                                     std::string_view inserted);

}  // namespace tolvik
