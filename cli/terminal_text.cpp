/*
 * Text written to a TerminalText reaches its Filter, whose overflow and xsputn both lead to pass:
 * it joins the new bytes to those held from the last write, holds back an unfinished UTF-8
 * sequence at the end and sends the rest through escapeControls to the target's buffer. A flush
 * leaves held bytes alone; finish, which the destructor also runs, puts them out. The target's
 * buffer is only borrowed, so it must outlive the stream.
 */
#include "cli/terminal_text.h"

#include <cstdio>

#include "platform/utf8_text.h"

namespace tolvik::cli {
namespace {

void appendEscape(std::string& out, const char* form, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, form, value);
    out += buffer;
}

// The length a UTF-8 sequence starting with `lead` has, or 0 for a byte that starts none.
std::size_t expectedLength(unsigned char lead) {
    // C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so none of
    // them is worth waiting for.
    return lead >= 0xC2 && lead <= 0xDF   ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

// How many bytes at the end of `text` could be the start of a sequence cut off by the end of a
// write: a lead byte followed only by continuation bytes, fewer than it needs.
std::size_t unfinishedTail(std::string_view text) {
    // With E2 82 at the end, the first step sees a continuation byte and the second a lead that
    // needs three bytes, so 2 are held.
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) != 0x80) {
            return expectedLength(c) > back ? back : 0;
        }
    }
    return 0;
}

}  // namespace

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n') || c == 0x7F) {
                appendEscape(out, "\\x%02X", c);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            appendEscape(out, "\\x%02X", c);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            appendEscape(out, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// The base is built before filter_, so it starts without a buffer; setting one afterwards also
// clears the badbit that a null buffer leaves.
TerminalText::TerminalText(std::ostream& target) : std::ostream(nullptr), filter_(target.rdbuf()) {
    rdbuf(&filter_);
}

TerminalText::~TerminalText() {
    filter_.finish();
}

bool TerminalText::finish() {
    filter_.finish();
    return !bad();
}

void TerminalText::Filter::finish() {
    if (!pending_.empty()) {
        const std::string rest = escapeControls(pending_);
        // Emptied so that the destructor, after an explicit finish(), does not write the same
        // bytes again.
        pending_.clear();
        target_->sputn(rest.data(), static_cast<std::streamsize>(rest.size()));
    }
    target_->pubsync();
}

bool TerminalText::Filter::pass(std::string_view text) {
    std::string whole = pending_ + std::string(text);
    const std::size_t held = unfinishedTail(whole);
    pending_ = whole.substr(whole.size() - held);
    whole.resize(whole.size() - held);
    const std::string shown = escapeControls(whole);
    // Compared with the escaped length, which can exceed the number of bytes passed in.
    return target_->sputn(shown.data(), static_cast<std::streamsize>(shown.size())) ==
           static_cast<std::streamsize>(shown.size());
}

TerminalText::Filter::int_type TerminalText::Filter::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return pass(std::string_view(&byte, 1)) ? c : traits_type::eof();
}

std::streamsize TerminalText::Filter::xsputn(const char* s, std::streamsize n) {
    return pass(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
}

int TerminalText::Filter::sync() {
    return target_->pubsync();
}

}  // namespace tolvik::cli
