/*
 * Hands each line to the installed sink with its context, or else to stdout or stderr.
 */
#include "codecs/mp3/diagnostics.h"

#include <cstdio>

namespace mp3 {

void Diagnostics::Emit(DiagnosticStream stream, const std::string& line) const
{
    if (sink) {
        sink(context, stream, line);
        return;
    }
    std::fputs(line.c_str(), stream == DiagnosticStream::kOut ? stdout : stderr);
}

}  // namespace mp3
