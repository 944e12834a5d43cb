// The zip reader on any bytes: it never reads outside the archive, never inflates past the
// limit, whatever it calls read is exactly the recorded size and CRC-32, and its two inflaters
// (libdeflate's whole-buffer one where the build has it, zlib's streaming one) agree but where
// libdeflate is the more lenient reader of damaged streams.

#include <cstdint>
#include <span>
#include <string>

#include "catalogue/crc32.h"
#include "catalogue/zip_archive.h"
#include "fuzz_check.h"

namespace {

// Small, so that a member which claims more is refused and one that inflates on is cut off fast.
constexpr uint64_t kLimit = 1u << 20;
constexpr std::size_t kMembersRead = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // libFuzzer's buffer is exactly the input's size, so a read past its end is an ASan report.
    const tolvik::BufferSource source(std::span(data, size));
    const tolvik::ZipListing listing = tolvik::listZipMembers(source);
    FUZZ_CHECK(listing.ok == listing.error.empty(), "ok and error disagree: " + listing.error);
    FUZZ_CHECK(listing.ok || listing.members.empty(), "a refused archive lists members");

    for (std::size_t i = 0; i < listing.members.size() && i < kMembersRead; ++i) {
        const tolvik::ZipMember& member = listing.members[i];
        const tolvik::ZipData read = tolvik::readZipMember(source, member, kLimit);
        const std::string which = "member \"" + tolvik::fuzz::printable(member.name) + "\"";
        // The streaming decoder alone gives the same bytes or the same refusal, but for one known
        // difference: libdeflate reads some streams zlib calls damaged (a code with one codeword
        // of length 1, whose unused other codeword the data holds). Those it reads must still
        // come out at the recorded size and CRC-32, which is checked below.
        const tolvik::ZipData streamed =
            tolvik::readZipMember(source, member, kLimit, tolvik::ZipInflater::Zlib);
        const bool zlibStricter =
            read.ok && !streamed.ok && streamed.error.find("damaged") != std::string::npos;
        FUZZ_CHECK(
            zlibStricter ||
                (streamed.ok == read.ok && streamed.error == read.error && streamed.bytes == read.bytes),
            which + ": the inflaters disagree: \"" + read.error + "\" against \"" + streamed.error + "\"");
        FUZZ_CHECK(read.ok == read.error.empty(), which + ": ok and error disagree: " + read.error);
        if (!read.ok) {
            FUZZ_CHECK(read.bytes.empty(), which + ": refused, yet bytes were kept");
            continue;
        }
        FUZZ_CHECK(read.bytes.size() == member.size && member.size <= kLimit,
                   which + ": read " + std::to_string(read.bytes.size()) + " bytes, recorded " +
                       std::to_string(member.size));
        FUZZ_CHECK(tolvik::crc32Update(0, read.bytes.data(), read.bytes.size()) == member.crc,
                   which + ": read data does not match the recorded CRC");
    }
    for (const tolvik::ZipMember* rom : tolvik::romMembers(listing)) {
        FUZZ_CHECK(rom >= listing.members.data() && rom < listing.members.data() + listing.members.size() &&
                       !rom->isFolder(),
                   "a ROM member that is no file of the listing");
    }
    return 0;
}
