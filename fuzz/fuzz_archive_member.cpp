// A row's stored text taken apart into an archive and a member, and the member found again in an
// archive: on any text and any archive bytes. The split is the text again, cut once at a separator
// right after a ".zip" prefix; the member found bears the name asked for, is a file of the listing,
// and is the n-th of that name; reading it gives its recorded size and CRC-32 or a refusal.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/crc32.h"
#include "catalogue/zip_archive.h"
#include "fuzz_check.h"
#include "platform/path_text.h"
#include "session/rom_source.h"

namespace {

constexpr uint64_t kLimit = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The input: one byte of choices, the stored text up to a NUL, then the archive's bytes.
    if (size < 1) {
        return 0;
    }
    const uint8_t choices = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string_view text = rest.substr(0, nul);
    const std::span<const uint8_t> archive = nul == std::string_view::npos
                                                 ? std::span<const uint8_t>()
                                                 : std::span(data + 2 + nul, size - 2 - nul);

    // Which ".zip" prefixes are archives: each in turn by one bit of the choices.
    int asked = 0;
    const auto isArchive = [&](const std::string& prefix) {
        FUZZ_CHECK(tolvik::hasZipExtension(prefix),
                   "asked of a prefix without .zip: " + tolvik::fuzz::printable(prefix));
        FUZZ_CHECK(text.substr(0, prefix.size()) == prefix, "asked of what is no prefix of the text");
        return ((choices >> (asked++ % 8)) & 1) != 0;
    };
    const auto split = tolvik::splitStoredText(text, isArchive);
    if (!split) {
        return 0;
    }
    FUZZ_CHECK(split->archive.size() + 1 < text.size() &&
                   tolvik::isPathSeparator(text[split->archive.size()]) &&
                   text.substr(0, split->archive.size()) == split->archive,
               "the archive is no prefix before a separator: " + tolvik::fuzz::printable(text));
    std::string member(text.substr(split->archive.size() + 1));
    for (char& c : member) {
        if (c == tolvik::kPathSeparator) {
            c = '/';
        }
    }
    FUZZ_CHECK(member == split->memberName,
               "the member is not the rest of the text with '/' between its folders");

    const tolvik::BufferSource source(archive);
    const tolvik::ZipListing listing = tolvik::listZipMembers(source);
    const std::size_t occurrence = choices >> 6;
    const auto found = tolvik::findStoredMember(listing, split->memberName, occurrence);
    if (!found) {
        return 0;
    }
    FUZZ_CHECK(found->index < listing.members.size(), "the member found is past the listing");
    const tolvik::ZipMember& zipped = listing.members[found->index];
    FUZZ_CHECK(zipped.name == found->name && !zipped.isFolder(),
               "the member found is another one or a folder");
    std::size_t before = 0;
    for (std::size_t i = 0; i < found->index; ++i) {
        before += listing.members[i].name == zipped.name ? 1 : 0;
    }
    // Names match with '\' taken for '/', so the members before it of the same bytes are a lower bound.
    FUZZ_CHECK(before <= occurrence, "more members of that name before it than asked to skip");
    const tolvik::ZipData read = tolvik::readZipMember(source, zipped, kLimit);
    if (read.ok) {
        FUZZ_CHECK(read.bytes.size() == zipped.size &&
                       tolvik::crc32Update(0, read.bytes.data(), read.bytes.size()) == zipped.crc,
                   "the member read is not its recorded size and CRC");
    }
    return 0;
}
