/*
 * Reflows lyrics in one pass over text whose line breaks have been made uniform. ReflowLyrics
 * gathers short segments in a pending line and writes it out when the next segment is blank or
 * would not fit. CutLongPiece splits segments longer than a line at the points LyricsPieceLength
 * finds, and its leftover becomes the pending line, so following text can still join it.
 */
#include "app/windows/popups/lyrics_layout.h"

namespace {

bool IsLyricsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::string NormalisedLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // A CR LF pair must give one break; as two it would read as a blank line and end the
            // paragraph.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Cuts `rest` into shown lines while it is longer than one; what is left becomes the pending line.
void CutLongPiece(std::string_view rest, LyricsLayout& layout, std::string& pending)
{
    while (rest.size() > kLyricsLineBytes) {
        const size_t piece = LyricsPieceLength(rest);
        layout.text.append(rest.substr(0, piece));
        layout.text += "\n\n";
        layout.lines += 2;
        rest.remove_prefix(piece);
    }
    pending.assign(rest);
}

}  // namespace

size_t LyricsPieceLength(std::string_view text)
{
    if (text.size() <= kLyricsLineBytes)
        return text.size();
    // Walk from the piece's start: a trail byte may have any value of the lead range.
    size_t i = 0;
    while (i < kLyricsLineBytes) {
        if (IsLyricsLeadByte(static_cast<unsigned char>(text[i]))) {
            // A lead byte at index 93 would have its trail byte in the next line, so the piece
            // stops at 93 bytes.
            if (i == kLyricsLineBytes - 1)
                return kLyricsLineBytes - 1;
            i += 2;
        } else {
            ++i;
        }
    }
    return kLyricsLineBytes;
}

LyricsLayout ReflowLyrics(std::string_view lyrics)
{
    const std::string text = NormalisedLineBreaks(lyrics);
    LyricsLayout layout;
    std::string pending;
    auto flush = [&] {
        layout.text += pending;
        layout.text += "\n\n";
        layout.lines += 2;
        pending.clear();
    };
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        const std::string_view segment(text.data() + start, end - start);
        if (segment.size() <= kLyricsLineBytes) {
            // With 60 bytes pending, a segment of 34 still joins the line and one of 35 starts a
            // new one.
            if (segment.empty() || pending.size() + segment.size() > kLyricsLineBytes) {
                flush();
                pending.assign(segment);
            } else {
                pending.append(segment);
            }
        } else {
            if (!pending.empty())
                flush();
            CutLongPiece(segment, layout, pending);
        }
    }
    const std::string_view rest(text.data() + start, text.size() - start);
    if (!pending.empty()) {
        layout.text += pending;
        // The text after the last break follows the same rule, but no break is written after the
        // final line, which is why lines starts at 1.
        if (pending.size() + rest.size() > kLyricsLineBytes) {
            layout.text += "\n\n";
            layout.lines += 2;
        }
    }
    std::string remainder;
    CutLongPiece(rest, layout, remainder);
    layout.text += remainder;
    return layout;
}
