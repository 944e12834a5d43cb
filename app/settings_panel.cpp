// The settings panel of the current row, the name edit, and the total below it.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/builder_dialog.h"
#include "app/control_ids.h"
#include "catalogue/display_forms.h"
#include "catalogue/game_database.h"
#include "platform/utf8_text.h"
#include "catalogue/number_scan.h"

namespace tolvik {

namespace {

// Edits, check boxes and "Save..." that follow the panel's binding; 1014 and "PAL" have rules of
// their own.
constexpr std::array kBoundControls{ids::kName,         ids::kAddress,          ids::kScale,  ids::kOffset,
                                    ids::kMoreSettings, ids::kEvenMoreSettings, ids::kMode21, ids::kSram,
                                    ids::kSixteenBits,  ids::kDifference,       ids::kSave};

constexpr std::array kPanelTexts{ids::kName,    ids::kFileName,     ids::kRomSize,
                                 ids::kAddress, ids::kAddress2,     ids::kScale,
                                 ids::kOffset,  ids::kMoreSettings, ids::kEvenMoreSettings};

struct FlagBox {
    int id;
    uint32_t flag;
};
constexpr std::array kFlagBoxes{FlagBox{ids::kMode21, FLAG_MODE21}, FlagBox{ids::kPal, FLAG_PAL},
                                FlagBox{ids::kSram, FLAG_SRAM}, FlagBox{ids::kDifference, FLAG_DIFFERENCE},
                                FlagBox{ids::kSixteenBits, FLAG_16BIT}};

constexpr uint32_t boxedFlags() {
    uint32_t flags = 0;
    for (const FlagBox& box : kFlagBoxes) {
        flags |= box.flag;
    }
    return flags;
}
static_assert((0xFFFF0000u | boxedFlags()) == kPanelFlagBits, "a commit keeps exactly the boxed bits");

// A field's edit holds more than a number needs; only its first 31 characters are read.
constexpr std::size_t kScannedLength = 31;

}  // namespace

void BuilderDialog::showSelectedEntry() {
    const RomEntry* entry = rows_.has(selectedIndex_) ? &rows_.at(selectedIndex_) : nullptr;
    uint32_t flags = 0;
    if (entry == nullptr) {
        for (int id : kPanelTexts) {
            SetDlgItemText(id, {});
        }
        SetItemToolTip(ids::kFileName, {});
    } else {
        const GameRecord& record = entry->record;
        SetDlgItemText(ids::kName, shownText(record.nameView()));
        SetDlgItemText(ids::kFileName, entry->fileName);
        // Doubtful files are added as decided; the note says what to check, without a change of layout.
        SetItemToolTip(ids::kFileName, doubtText(*entry));
        SetDlgItemText(ids::kRomSize, formatKilobytes(entry->bodySize));
        SetDlgItemText(ids::kAddress, formatAddress(record.autoscrollAddress));
        SetDlgItemText(ids::kAddress2, formatAddress(record.autoscrollAddress2));
        SetDlgItemText(ids::kScale, formatDecimal(record.autoscrollScale));
        SetDlgItemText(ids::kOffset, formatDecimal(record.autoscrollOffset));
        SetDlgItemText(ids::kMoreSettings, formatMoreSettings(record.flags));
        SetDlgItemText(ids::kEvenMoreSettings, formatWord(record.evenMoreSettings));
        flags = record.flags;
    }
    // What the edit holds now, to tell a name the user changed from one merely shown.
    shownName_ = GetDlgItemText(ids::kName);

    const bool active = entry != nullptr;
    for (int id : kBoundControls) {
        EnableItem(id, active);
    }
    EnableItem(ids::kAddress2, active && (flags & FLAG_DIFFERENCE) != 0);
    // The region comes from the ROM itself; the box only shows it.
    EnableItem(ids::kPal, false);
    for (const FlagBox& box : kFlagBoxes) {
        CheckDlgButton(box.id, (flags & box.flag) != 0);
    }
}

void BuilderDialog::commitPanel() {
    if (!rows_.has(selectedIndex_)) {
        return;
    }
    RomEntry& entry = rows_.at(selectedIndex_);
    GameRecord& record = entry.record;
    auto scan = [this](int id) -> std::optional<uint32_t> {
        const std::string text = GetDlgItemText(id).substr(0, kScannedLength);
        if (auto number = scanInteger(text)) {
            return number->value;
        }
        return std::nullopt;
    };
    // A text without a number keeps the field as it was.
    if (auto value = scan(ids::kAddress)) {
        record.autoscrollAddress = *value;
    }
    // Read even while disabled: unchecking "Difference" keeps the second address.
    if (auto value = scan(ids::kAddress2)) {
        record.autoscrollAddress2 = *value;
    }
    if (auto value = scan(ids::kScale)) {
        record.autoscrollScale = static_cast<int32_t>(*value);
    }
    if (auto value = scan(ids::kOffset)) {
        record.autoscrollOffset = static_cast<int32_t>(*value);
    }
    if (auto value = scan(ids::kEvenMoreSettings)) {
        record.evenMoreSettings = *value;
    }

    uint32_t more = record.moreSettings();
    if (auto value = scan(ids::kMoreSettings)) {
        more = *value;
    }
    // Only the low 16 bits of "More settings" fit the upper half; bits 5 to 15 have no control
    // and are cleared.
    uint32_t flags = more << 16;
    for (const FlagBox& box : kFlagBoxes) {
        if (IsDlgButtonChecked(box.id)) {
            flags |= box.flag;
        }
    }
    record.flags = flags;
    storeGameRecord(database_, entry);
}

void BuilderDialog::renameSelectedEntry() {
    if (!rows_.has(selectedIndex_)) {
        return;
    }
    RomEntry& entry = rows_.at(selectedIndex_);
    // A name that was only shown keeps its bytes: one from an older database need not be UTF-8,
    // and the edit shows its Windows-1252 reading.
    const std::string text = GetDlgItemText(ids::kName);
    if (text != shownName_) {
        entry.record.setName(text);
        shownName_ = text;
    }
    storeGameRecord(database_, entry);

    // The row's text is rebuilt in place, and the row stays current.
    rows_.refreshText(selectedIndex_);
    ListSetCurSel(ids::kRomList, selectedIndex_);
}

void BuilderDialog::showTotal() {
    SetDlgItemText(ids::kTotal, sizeEstimate_ < kSizeLimit ? formatKilobytes(sizeEstimate_) : "TOO BIG!");
}

void BuilderDialog::onDifferenceClicked() {
    // The flag itself changes at the next commit.
    EnableItem(ids::kAddress2, IsDlgButtonChecked(ids::kDifference));
}

}  // namespace tolvik
