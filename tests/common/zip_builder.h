/*
 * Builds a Zip archive in memory from a list of planned members and returns it as one byte string.
 * The adding calls just collect plans and return the builder, so they chain; nothing is packed
 * until the build. That walks the list once, filling two buffers side by side: local headers with
 * their packed data, and the central directory, which is joined on at the end. Overridden fields
 * change the headers alone and leave the packed bytes as they were, which is how an archive comes
 * to contradict its own contents.
 */
#pragma once
// Zip archives made in the test with zlib: stored and deflated members, and the faults a damaged
// or hostile archive carries (a wrong CRC, a size that lies, names in other encodings).

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik::testkit {

struct ZipMemberPlan {
    std::string name{};  // the bytes stored as the name
    std::string data{};  // uncompressed
    bool deflate = true;
    bool utf8Flag = false;
    uint16_t flags = 0;  // more general-purpose flag bits
    // Overrides of what the central directory records; by default the true values.
    std::optional<uint32_t> crc{};
    // Replaces the uncompressed size only. The compressed size is taken from the packed bytes, so
    // a reader can still step over the member.
    std::optional<uint32_t> size{};
    // Changes the recorded method, not the packing: deflate = true with method 0 gives deflated
    // bytes labelled as stored.
    std::optional<uint16_t> method{};
    std::string extra{};  // the central directory entry's extra field
};

class ZipBuilder {
  public:
    ZipBuilder& add(ZipMemberPlan member) {
        members_.push_back(std::move(member));
        return *this;
    }
    ZipBuilder& stored(std::string name, std::string data) {
        ZipMemberPlan member;
        member.name = std::move(name);
        member.data = std::move(data);
        member.deflate = false;
        return add(std::move(member));
    }
    ZipBuilder& deflated(std::string name, std::string data) {
        ZipMemberPlan member;
        member.name = std::move(name);
        member.data = std::move(data);
        return add(std::move(member));
    }

    // Leaves the plans untouched, so it can be called again after more members are added. With no
    // members the result is the 22-byte end record alone.
    std::string build() const {
        std::string out;
        std::string directory;
        for (const ZipMemberPlan& m : members_) {
            const std::string packed = m.deflate ? deflateRaw(m.data) : m.data;
            const uint32_t crc = m.crc.value_or(static_cast<uint32_t>(
                ::crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size()))));
            const uint32_t size = m.size.value_or(static_cast<uint32_t>(m.data.size()));
            const uint16_t method = m.method.value_or(m.deflate ? 8 : 0);
            // Bit 11 (0x0800) declares the name to be UTF-8. The name's bytes are written as given
            // either way, so flag and encoding can disagree.
            const uint16_t flags = static_cast<uint16_t>(m.flags | (m.utf8Flag ? 0x0800 : 0));
            // Must be taken before the local header is written, as the directory entry points at
            // the header's first byte. After a first member named "a" with two stored bytes, the
            // second starts at 30 + 1 + 2 = 33.
            const auto offset = static_cast<uint32_t>(out.size());

            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, flags);
            put16(out, method);
            put32(out, 0);  // time and date
            put32(out, crc);
            put32(out, static_cast<uint32_t>(packed.size()));
            put32(out, size);
            put16(out, static_cast<uint16_t>(m.name.size()));
            // The local extra length stays 0 even when the plan has an extra field, which goes
            // into the directory entry only.
            put16(out, 0);
            out += m.name;
            out += packed;

            put32(directory, 0x02014b50);
            put16(directory, 20);
            put16(directory, 20);
            put16(directory, flags);
            put16(directory, method);
            put32(directory, 0);
            put32(directory, crc);
            put32(directory, static_cast<uint32_t>(packed.size()));
            put32(directory, size);
            put16(directory, static_cast<uint16_t>(m.name.size()));
            put16(directory, static_cast<uint16_t>(m.extra.size()));
            put16(directory, 0);  // comment
            put16(directory, 0);  // disk
            put16(directory, 0);  // internal attributes
            put32(directory, 0);  // external attributes
            put32(directory, offset);
            directory += m.name;
            directory += m.extra;
        }
        // Read before the directory is appended, when the length of the output is still the
        // directory's start.
        const auto directoryOffset = static_cast<uint32_t>(out.size());
        out += directory;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, static_cast<uint16_t>(members_.size()));
        put16(out, static_cast<uint16_t>(members_.size()));
        put32(out, static_cast<uint32_t>(directory.size()));
        put32(out, directoryOffset);
        put16(out, 0);
        return out;
    }

    static std::string deflateRaw(std::string_view data, int level = 6) {
        z_stream stream{};
        // Negative window bits make zlib write a bare deflate stream without its own header and
        // checksum, the form a Zip member holds.
        deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives room for the worst case, so a single Z_FINISH call can complete the
        // stream; the string is then cut to the bytes produced.
        std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

    // Low byte first, as Zip stores numbers: 0x0800 becomes 00 08.
    static void put16(std::string& out, uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    }
    static void put32(std::string& out, uint32_t v) {
        put16(out, static_cast<uint16_t>(v & 0xFFFF));
        put16(out, static_cast<uint16_t>(v >> 16));
    }

  private:
    std::vector<ZipMemberPlan> members_;
};

}  // namespace tolvik::testkit
