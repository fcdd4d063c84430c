/*
 * Converts between a resource pack blob and its list of entries. ParsePack moves a bounds-checked
 * Reader over the blob and rejects the whole pack at the first bad field. Parsed names are copies
 * but the data members are views, so the blob must outlive the entries. PackWriter goes the other
 * way: each Add encodes one finished entry, and Bytes puts the header and count in front of them.
 */
#include "platform/resources/resource_pack.h"

#include <cctype>

namespace platform::resources {

namespace {

// The position never passes the end of the blob, so the subtraction in each check cannot wrap. A
// failed read moves nothing and leaves its output untouched.
class Reader {
public:
    explicit Reader(std::string_view blob) : blob_(blob) {}
    bool U16(uint16_t& v)
    {
        if (blob_.size() - at_ < 2)
            return false;
        v = static_cast<uint16_t>(Byte(0) | (Byte(1) << 8));
        at_ += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (blob_.size() - at_ < 4)
            return false;
        v = Byte(0) | (Byte(1) << 8) | (Byte(2) << 16) | (static_cast<uint32_t>(Byte(3)) << 24);
        at_ += 4;
        return true;
    }
    bool Bytes(uint32_t count, std::string_view& out)
    {
        if (blob_.size() - at_ < count)
            return false;
        out = blob_.substr(at_, count);
        at_ += count;
        return true;
    }

private:
    // Going through unsigned char stops a byte such as 0xFF from being sign-extended where char is
    // signed.
    uint32_t Byte(size_t k) const { return static_cast<unsigned char>(blob_[at_ + k]); }
    std::string_view blob_;
    size_t at_ = 0;
};

void PutU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Upper(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<std::vector<Entry>> ParsePack(std::string_view blob)
{
    Reader reader(blob);
    std::string_view magic;
    uint32_t count = 0;
    if (!reader.Bytes(4, magic) || magic != "ORSP" || !reader.U32(count))
        return std::nullopt;
    // Every entry takes at least 12 bytes: a count beyond that is a damaged pack.
    if (count > blob.size() / 12)
        return std::nullopt;
    std::vector<Entry> entries;
    // The check above bounds this allocation: a 1200-byte blob can reserve at most 100 entries,
    // whatever its count field says.
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        uint16_t kind = 0;
        uint32_t size = 0;
        if (!reader.U16(entry.type) || !reader.U16(kind) || kind > 1)
            return std::nullopt;
        entry.named = kind == 1;
        if (entry.named) {
            uint32_t length = 0;
            std::string_view name;
            if (!reader.U32(length) || length == 0 || length > 255 || !reader.Bytes(length, name))
                return std::nullopt;
            // Names are folded once here, so a lookup has to fold only the name it is asked for.
            entry.name = Upper(name);
        } else if (!reader.U32(entry.id)) {
            return std::nullopt;
        }
        if (!reader.U32(size) || !reader.Bytes(size, entry.data))
            return std::nullopt;
        entries.push_back(std::move(entry));
    }
    // Bytes after the last entry are ignored, and a count of 0 gives an empty list, not a failure.
    return entries;
}

void PackWriter::Add(uint16_t type, uint32_t id, std::string_view data)
{
    std::string e;
    PutU16(e, type);
    PutU16(e, 0);
    PutU32(e, id);
    PutU32(e, static_cast<uint32_t>(data.size()));
    e.append(data);
    entries_.push_back(std::move(e));
}

// The name is written as spelled. It must be 1 to 255 bytes long, or ParsePack rejects the whole
// pack.
void PackWriter::Add(uint16_t type, std::string_view name, std::string_view data)
{
    std::string e;
    PutU16(e, type);
    PutU16(e, 1);
    PutU32(e, static_cast<uint32_t>(name.size()));
    e.append(name);
    PutU32(e, static_cast<uint32_t>(data.size()));
    e.append(data);
    entries_.push_back(std::move(e));
}

// The buffer is rebuilt on each call, so a reference from an earlier call sees the new content.
const std::string& PackWriter::Bytes()
{
    bytes_ = "ORSP";
    PutU32(bytes_, static_cast<uint32_t>(entries_.size()));
    for (const auto& e : entries_)
        bytes_ += e;
    return bytes_;
}

}  // namespace platform::resources
