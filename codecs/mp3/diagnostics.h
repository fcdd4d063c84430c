// Where the decoder's diagnostic lines go. They default to the standard streams; a host or a test
// can take them instead.
#pragma once

#include <string>

namespace mp3 {

enum class DiagnosticStream { kOut, kError };

using DiagnosticSink = void (*)(void* context, DiagnosticStream stream, const std::string& line);

struct Diagnostics {
    DiagnosticSink sink = nullptr;  // null: write to stdout / stderr
    void* context = nullptr;

    void Emit(DiagnosticStream stream, const std::string& line) const;
};

}  // namespace mp3
