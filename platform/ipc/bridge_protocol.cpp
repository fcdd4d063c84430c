/*
 * Turns bridge requests and replies into byte records and back, refusing records that do not match
 * the layout exactly. A request is a fixed header followed by two optional texts. A receiver can
 * pass the header alone to ReadRequestTextLengths to learn how many bytes follow, then hand the
 * whole record to DecodeRequest, which repeats that check. The encoder and the decoder share fixed
 * offsets, so a change to a field must be made in both and in kRequestHeaderSize.
 */
#include "platform/ipc/bridge_protocol.h"

#include <cstring>

#include "include/big_endian.h"

namespace platform::ipc {
namespace {

constexpr uint8_t kRequestMagic[4] = {'O', 'R', 'V', 'M'};
constexpr uint8_t kReplyMagic[4] = {'O', 'R', 'V', 'R'};
constexpr uint16_t kVersion = 1;

// Appends the value as an integer of the given number of bytes, most significant first: version 1
// in two bytes becomes 00 01.
void Put(std::vector<uint8_t>& out, uint64_t value, size_t bytes)
{
    size_t at = out.size();
    out.resize(at + bytes);
    be::Store(out.data() + at, value, bytes);
}

}  // namespace

std::vector<uint8_t> EncodeRequest(const BridgeRequest& request)
{
    std::vector<uint8_t> out(kRequestMagic, kRequestMagic + 4);
    Put(out, kVersion, 2);
    Put(out, static_cast<uint16_t>(request.operation), 2);
    Put(out, request.window, 8);
    Put(out, request.message, 4);
    Put(out, request.wParam, 8);
    Put(out, request.lParam, 8);
    // Longer texts are cut at kMaxBridgeText, which keeps the length within its 16 bits and within
    // what the decoder accepts. An absent text is written as empty, and only its flag tells the
    // two apart.
    const std::string className = request.className.value_or("").substr(0, kMaxBridgeText);
    const std::string windowName = request.windowName.value_or("").substr(0, kMaxBridgeText);
    Put(out, (request.className ? 1u : 0u) | (request.windowName ? 2u : 0u), 1);
    Put(out, className.size(), 2);
    Put(out, windowName.size(), 2);
    out.insert(out.end(), className.begin(), className.end());
    out.insert(out.end(), windowName.begin(), windowName.end());
    return out;
}

bool ReadRequestTextLengths(const uint8_t* header, size_t size, size_t& classLength, size_t& nameLength)
{
    // The size is tested first, so the reads up to offset 40 stay inside the header.
    if (size < kRequestHeaderSize || std::memcmp(header, kRequestMagic, 4) != 0 || be::Load16(header + 4) != kVersion)
        return false;
    const uint16_t operation = be::Load16(header + 6);
    // The bounds are those of BridgeOperation, so a new operation needs the upper one raised. Flag
    // bits other than the lowest two are refused.
    if (operation < 1 || operation > 6 || (header[36] & ~3u) != 0)
        return false;
    classLength = be::Load16(header + 37);
    nameLength = be::Load16(header + 39);
    // A text that is absent has no bytes.
    if ((!(header[36] & 1) && classLength != 0) || (!(header[36] & 2) && nameLength != 0))
        return false;
    return classLength <= kMaxBridgeText && nameLength <= kMaxBridgeText;
}

std::optional<BridgeRequest> DecodeRequest(const uint8_t* data, size_t size)
{
    size_t classLength = 0, nameLength = 0;
    if (!ReadRequestTextLengths(data, size, classLength, nameLength))
        return std::nullopt;
    // The size must match exactly: texts of 3 and 5 bytes need 41 + 3 + 5 = 49 bytes. The copies
    // below rely on this.
    if (size != kRequestHeaderSize + classLength + nameLength)
        return std::nullopt;
    BridgeRequest request;
    request.operation = static_cast<BridgeOperation>(be::Load16(data + 6));
    request.window = be::Load(data + 8, 8);
    request.message = be::Load32(data + 16);
    request.wParam = be::Load(data + 20, 8);
    request.lParam = be::Load(data + 28, 8);
    const char* texts = reinterpret_cast<const char*>(data + kRequestHeaderSize);
    if (data[36] & 1)
        request.className = std::string(texts, classLength);
    // The name follows the class bytes directly; an absent class has length 0, so the name then
    // starts where the texts do.
    if (data[36] & 2)
        request.windowName = std::string(texts + classLength, nameLength);
    // Texts travel without terminators; an embedded zero would cut them short on the other side.
    if ((request.className && request.className->find('\0') != std::string::npos) ||
        (request.windowName && request.windowName->find('\0') != std::string::npos))
        return std::nullopt;
    return request;
}

std::vector<uint8_t> EncodeReply(const BridgeReply& reply)
{
    std::vector<uint8_t> out(kReplyMagic, kReplyMagic + 4);
    Put(out, reply.status, 4);
    Put(out, reply.value, 8);
    return out;
}

std::optional<BridgeReply> DecodeReply(const uint8_t* data, size_t size)
{
    if (size != kReplySize || std::memcmp(data, kReplyMagic, 4) != 0)
        return std::nullopt;
    return BridgeReply{be::Load32(data + 4), be::Load(data + 8, 8)};
}

}  // namespace platform::ipc
