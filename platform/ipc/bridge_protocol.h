// The records that travel between processes over the window bridge's socket: one request, one reply per
// connection. Integers are big-endian; texts carry their length and a flag that tells null from empty.
//   request: "ORVM", u16 version 1, u16 operation, u64 window, u32 message, u64 wParam, u64 lParam,
//            u8 text flags (bit 0 class present, bit 1 name present), u16 class length, u16 name length,
//            class bytes, name bytes
//   reply:   "ORVR", u32 status (0 or a Win32 error), u64 value
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::ipc {

// nextWindow: the top-level window after `window` in that process's z-order (its first for 0);
// getProperty: the property named by the class text.
enum class BridgeOperation : uint16_t {
    findWindow = 1,
    isWindow = 2,
    postMessage = 3,
    sendMessage = 4,
    nextWindow = 5,
    getProperty = 6,
};

struct BridgeRequest {
    BridgeOperation operation = BridgeOperation::findWindow;
    uint64_t window = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    uint64_t lParam = 0;
    std::optional<std::string> className;
    std::optional<std::string> windowName;
};

struct BridgeReply {
    uint32_t status = 0;
    uint64_t value = 0;
};

constexpr size_t kRequestHeaderSize = 41;
constexpr size_t kReplySize = 16;
constexpr size_t kMaxBridgeText = 1024;

std::vector<uint8_t> EncodeRequest(const BridgeRequest& request);
// The text lengths a request header announces, or false when the header is not a request.
bool ReadRequestTextLengths(const uint8_t* header, size_t size, size_t& classLength, size_t& nameLength);
// Decodes a whole request (header and texts); nullopt when anything in it is wrong.
std::optional<BridgeRequest> DecodeRequest(const uint8_t* data, size_t size);

std::vector<uint8_t> EncodeReply(const BridgeReply& reply);
std::optional<BridgeReply> DecodeReply(const uint8_t* data, size_t size);

}  // namespace platform::ipc
