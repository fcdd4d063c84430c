/*
 * Asks a service over a named pipe for a drive's device handle. One call opens the pipe, runs a
 * fixed exchange of 32-bit words and closes the pipe again. Failure at any step gives null, which
 * the callers take as the signal to open the device themselves.
 */
#include "card/access/dd_broker_client.h"

#include "little_endian.h"
#include "platform/win32.h"

#include <cstdint>

namespace quayside {

namespace {

constexpr char kBrokerPipe[] = "\\\\.\\pipe\\quenmarl";
constexpr int kOpenAttempts = 5;
constexpr DWORD kErrorPipeBusy = 231;

HANDLE OpenPipe()
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        HANDLE pipe = CreateFileA(kBrokerPipe, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            return pipe;
        // Only a busy pipe is worth another try; other errors end the loop at once.
        if (GetLastError() != kErrorPipeBusy)
            return nullptr;
        Sleep(1);
    }
    return nullptr;
}

bool ReadWord(HANDLE pipe, uint32_t& word)
{
    uint8_t bytes[4];
    DWORD got = 0;
    if (!ReadFile(pipe, bytes, sizeof bytes, &got, nullptr) || got != sizeof bytes)
        return false;
    word = le::Load32(bytes);
    return true;
}

bool WriteWord(HANDLE pipe, uint32_t word)
{
    uint8_t bytes[4];
    le::Store32(bytes, word);
    DWORD put = 0;
    if (!WriteFile(pipe, bytes, sizeof bytes, &put, nullptr) || put != sizeof bytes)
        return false;
    // Flushing a pipe waits until the other end has read the bytes.
    FlushFileBuffers(pipe);
    return true;
}

// The three exchanges (mode, drive letter, process id), each answering a word of the service.
bool Converse(HANDLE pipe, DWORD mode, WORD drive, uint32_t& answer)
{
    // Drive 3 goes out as 'A' + 3 - 1 = 67, the letter C.
    const uint32_t replies[] = {mode, uint32_t('A' + drive - 1), GetCurrentProcessId()};
    for (uint32_t reply : replies) {
        uint32_t ignored;
        // Each round starts with a word from the service, which must be taken off the pipe before
        // the reply.
        if (!ReadWord(pipe, ignored) || !WriteWord(pipe, reply))
            return false;
    }
    return ReadWord(pipe, answer);
}

}  // namespace

HANDLE OpenDriveThroughBroker(DWORD mode, WORD drive)
{
    HANDLE pipe = OpenPipe();
    if (!pipe)
        return nullptr;
    uint32_t answer = 0;
    bool answered = Converse(pipe, mode, drive, answer);
    CloseHandle(pipe);
    // Zero and all ones both count as a refusal.
    if (!answered || answer == 0 || answer == 0xFFFFFFFFu)
        return nullptr;
    return reinterpret_cast<HANDLE>(uintptr_t(answer));
}

}  // namespace quayside
