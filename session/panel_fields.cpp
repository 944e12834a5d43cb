/*
 * Converts between a game's record and the texts and boxes of its settings panel, and decides what
 * may be typed there. panelFieldsOf fills the fields; commitFields reads the numbers and boxes
 * back, while commitName handles the name by itself. typingRule gives a field's limits and
 * typedText applies them to one edit. Nothing here keeps state: the record and the fields belong
 * to the caller.
 */
#include "session/panel_fields.h"

#include <utility>

#include "catalogue/display_forms.h"
#include "catalogue/number_scan.h"
#include "platform/utf8_text.h"

namespace tolvik {

namespace {

// Indexed by PanelCheck, so the order must match that enum.
constexpr std::array<uint32_t, kPanelCheckCount> kCheckFlags{FLAG_MODE21, FLAG_PAL, FLAG_SRAM,
                                                             FLAG_DIFFERENCE, FLAG_16BIT};

// An edit holds more than a number needs; only its first 31 bytes are read.
constexpr std::size_t kScannedLength = 31;

// None when the text holds no number, which lets the caller keep the old value instead of storing
// 0.
std::optional<uint32_t> scanned(const PanelFields& fields, PanelText field) {
    const std::string_view text = std::string_view(fields[field]).substr(0, kScannedLength);
    if (auto number = scanInteger(text)) {
        return number->value;
    }
    return std::nullopt;
}

// The number fields and where each goes; "More settings" is the flags' upper half, done apart.
struct NumberField {
    PanelText field;
    // Takes the scanned 32 bits as they are; the signed fields cast them back, so a negative Scale
    // or Offset survives the trip.
    void (*store)(GameRecord& record, uint32_t value);
};
constexpr std::array kNumberFields{
    NumberField{PanelText::Address, [](GameRecord& r, uint32_t v) { r.autoscrollAddress = v; }},
    // Read even while its edit is disabled: unchecking "Difference" keeps the second address.
    NumberField{PanelText::Address2, [](GameRecord& r, uint32_t v) { r.autoscrollAddress2 = v; }},
    NumberField{PanelText::Scale,
                [](GameRecord& r, uint32_t v) { r.autoscrollScale = static_cast<int32_t>(v); }},
    NumberField{PanelText::Offset,
                [](GameRecord& r, uint32_t v) { r.autoscrollOffset = static_cast<int32_t>(v); }},
    NumberField{PanelText::EvenMoreSettings, [](GameRecord& r, uint32_t v) { r.evenMoreSettings = v; }},
};

// In UTF-8 every byte of a character after its first has the form 10xxxxxx.
bool continuesCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

uint32_t checkFlag(PanelCheck check) {
    return kCheckFlags[static_cast<std::size_t>(check)];
}

PanelFields panelFieldsOf(const GameRecord& record) {
    PanelFields fields;
    fields[PanelText::Name] = shownText(record.nameView());
    fields[PanelText::Address] = formatAddress(record.autoscrollAddress);
    fields[PanelText::Address2] = formatAddress(record.autoscrollAddress2);
    fields[PanelText::Scale] = formatDecimal(record.autoscrollScale);
    fields[PanelText::Offset] = formatDecimal(record.autoscrollOffset);
    fields[PanelText::EvenMoreSettings] = formatWord(record.evenMoreSettings);
    fields[PanelText::MoreSettings] = formatMoreSettings(record.flags);
    for (std::size_t i = 0; i < kPanelCheckCount; ++i) {
        fields.checks[i] = (record.flags & kCheckFlags[i]) != 0;
    }
    return fields;
}

void commitFields(const PanelFields& fields, GameRecord& record) {
    for (const NumberField& number : kNumberFields) {
        if (auto value = scanned(fields, number.field)) {
            number.store(record, *value);
        }
    }
    // The fallback is read from the record before its flags are overwritten below. A typed 0x12345
    // keeps only 0x2345, giving flags of 0x23450000 before the boxes are added.
    const uint32_t more = scanned(fields, PanelText::MoreSettings).value_or(record.moreSettings());
    // Shifted within 32 bits: what does not fit the upper half is lost.
    uint32_t flags = more << 16;
    // The boxes are the only source of their bits, PAL included although its box is never enabled:
    // a front end must hand that one back as shown, or the flag is lost.
    for (std::size_t i = 0; i < kPanelCheckCount; ++i) {
        if (fields.checks[i]) {
            flags |= kCheckFlags[i];
        }
    }
    record.flags = flags;
}

void commitAsShown(GameRecord& record) {
    commitFields(panelFieldsOf(record), record);
}

bool commitName(std::string_view text, GameRecord& record) {
    // Compared with the shown form, since a legacy name's bytes differ from it; without this test,
    // merely leaving the edit would rewrite them.
    if (text == shownText(record.nameView())) {
        return false;
    }
    // A copy, because setName changes the bytes that nameView reads. Comparing afterwards also
    // reports no change when the cut brings the text back to the old name.
    const std::string before(record.nameView());
    record.setName(text);
    return record.nameView() != before;
}

bool textEnabled(PanelText field, bool bound, bool differenceChecked) {
    return bound && (field != PanelText::Address2 || differenceChecked);
}

bool checkEnabled(PanelCheck check, bool bound) {
    return bound && check != PanelCheck::Pal;
}

TypingRule typingRule(PanelText field) {
    switch (field) {
        case PanelText::Name:
            return {kMaxNameLength, false, "|"};
        case PanelText::Scale:
            return {0, true, {}};
        default:
            return {};
    }
}

std::optional<std::string> typedText(const TypingRule& rule, std::string_view text,
                                     std::size_t selectionStart, std::size_t selectionLength,
                                     std::string_view inserted) {
    // Clamped so that substr below cannot throw and the subtraction for `around` cannot wrap.
    selectionStart = std::min(selectionStart, text.size());
    selectionLength = std::min(selectionLength, text.size() - selectionStart);
    for (char c : inserted) {
        if ((rule.digitsOnly && (c < '0' || c > '9')) || rule.refused.find(c) != std::string_view::npos) {
            return std::nullopt;
        }
    }
    const std::size_t around = text.size() - selectionLength;
    std::string_view kept = inserted;
    // The second condition lets through edits that do not lengthen the text. With a limit of 31
    // and a text of 40 bytes, replacing 5 bytes by 5 passes, while replacing them by 6 is refused,
    // as there is no room.
    if (rule.maxBytes != 0 && around + inserted.size() > rule.maxBytes &&
        around + inserted.size() > text.size()) {
        const std::size_t room = rule.maxBytes > around ? rule.maxBytes - around : 0;
        std::size_t cut = std::min(room, inserted.size());
        // Whole characters only: never the first bytes of one.
        while (cut > 0 && cut < inserted.size() && continuesCharacter(inserted[cut])) {
            --cut;
        }
        kept = inserted.substr(0, cut);
        if (kept.empty() && !inserted.empty()) {
            return std::nullopt;
        }
    }
    std::string result(text.substr(0, selectionStart));
    result.append(kept);
    result.append(text.substr(selectionStart + selectionLength));
    return result;
}

}  // namespace tolvik
