// The settings panel of the current row, the name edit, and the total below it: the controls
// show what the list model says and give the model back what the user left in them.

#include <array>
#include <string>

#include "app/builder_dialog.h"
#include "app/control_ids.h"
#include "app/rom_rows.h"

namespace tolvik {

namespace {

struct TextControl {
    int id;
    PanelText field;
};
constexpr std::array kTextControls{
    TextControl{ids::kName, PanelText::Name},
    TextControl{ids::kAddress, PanelText::Address},
    TextControl{ids::kAddress2, PanelText::Address2},
    TextControl{ids::kScale, PanelText::Scale},
    TextControl{ids::kOffset, PanelText::Offset},
    TextControl{ids::kEvenMoreSettings, PanelText::EvenMoreSettings},
    TextControl{ids::kMoreSettings, PanelText::MoreSettings},
};
static_assert(kTextControls.size() == kPanelTextCount);

struct CheckControl {
    int id;
    PanelCheck check;
};
constexpr std::array kCheckControls{
    CheckControl{ids::kMode21, PanelCheck::Mode21},
    CheckControl{ids::kPal, PanelCheck::Pal},
    CheckControl{ids::kSram, PanelCheck::Sram},
    CheckControl{ids::kDifference, PanelCheck::Difference},
    CheckControl{ids::kSixteenBits, PanelCheck::SixteenBits},
};
static_assert(kCheckControls.size() == kPanelCheckCount);

}  // namespace

PanelFields BuilderDialog::panelFields() const {
    PanelFields fields;
    for (const TextControl& control : kTextControls) {
        fields[control.field] = GetDlgItemText(control.id);
    }
    for (const CheckControl& control : kCheckControls) {
        fields[control.check] = IsDlgButtonChecked(control.id);
    }
    return fields;
}

void BuilderDialog::applyTypingRules() {
    for (const TextControl& control : kTextControls) {
        const TypingRule rule = typingRule(control.field);
        if (rule.maxBytes != 0) {
            LimitText(control.id, static_cast<int>(rule.maxBytes));
        }
        if (!rule.refused.empty()) {
            SetRejectedCharacters(control.id, std::string(rule.refused));
        }
    }
}

void BuilderDialog::showSelectedEntry() {
    const PanelView view = list_.panel();
    const bool difference = view.fields[PanelCheck::Difference];
    for (const TextControl& control : kTextControls) {
        SetDlgItemText(control.id, view.fields[control.field]);
        EnableItem(control.id, textEnabled(control.field, view.bound, difference));
    }
    for (const CheckControl& control : kCheckControls) {
        CheckDlgButton(control.id, view.fields[control.check]);
        EnableItem(control.id, checkEnabled(control.check, view.bound));
    }
    SetDlgItemText(ids::kFileName, view.fileName);
    SetDlgItemText(ids::kRomSize, view.romSize);
    // The line may show the name with its middle left out: the tip has it whole. Doubtful files are
    // added as decided; the note says what to check, without a change of layout.
    SetItemToolTip(ids::kFileName, view.bound ? withNote(view.fileName, view.fileNote) : std::string());
    EnableItem(ids::kSave, view.bound);
}

void BuilderDialog::commitPanel() {
    list_.commit(panelFields());
}

void BuilderDialog::renameSelectedEntry() {
    const int current = list_.current();
    if (current == -1) {
        return;
    }
    list_.rename(GetDlgItemText(ids::kName));
    // The row's text is rebuilt in place, and the row stays current.
    rows_.refreshText(current);
    ListSetCurSel(ids::kRomList, current);
}

void BuilderDialog::showTotal() {
    SetDlgItemText(ids::kTotal, list_.totalText());
}

void BuilderDialog::onDifferenceClicked() {
    // The flag itself changes at the next commit.
    EnableItem(ids::kAddress2,
               textEnabled(PanelText::Address2, list_.current() != -1, IsDlgButtonChecked(ids::kDifference)));
}

}  // namespace tolvik
