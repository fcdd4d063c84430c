// Cue sheet reading for the simulated drive's disc images.
#include "platform/cdrom/disc_layout.h"

#include "cd_address.h"

#include <cctype>
#include <sstream>

namespace cdrom {

namespace {

std::string Upper(std::string word)
{
    // The cast matters: toupper is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& c : word)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

// "mm:ss:ff" -> frames; false when malformed.
bool ParseMsf(const std::string& text, uint32_t* frames)
{
    unsigned m = 0, s = 0, f = 0;
    char c1 = 0, c2 = 0;
    std::istringstream in(text);
    // Bounds the address at 99:59:74. The separators are read as characters and compared
    // afterwards, so "00-02-00" is refused.
    if (!(in >> m >> c1 >> s >> c2 >> f) || c1 != ':' || c2 != ':' || s > 59 || f > 74 || m > 99)
        return false;
    // Anything but white space after the frames makes the address malformed, as in "00:02:00x".
    char rest = 0;
    if (in >> rest)
        return false;
    *frames = cd::MsfToFrames(m, s, f);
    return true;
}

// The rest of the line after the keyword, a quoted name or a bare word.
std::string FileName(std::istringstream& in)
{
    in >> std::ws;
    std::string name;
    // Quotes let a name hold spaces: "My Disc.bin" is read whole, while a bare name ends at the
    // first space. The file type after it is not read.
    if (in.peek() == '"') {
        in.get();
        std::getline(in, name, '"');
    } else {
        in >> name;
    }
    return name;
}

}  // namespace

// Everything is gathered in `result` and handed over only at the end, so a refused sheet leaves
// `layout` and `imageFile` unchanged. `imageFile` and `error` may be null.
bool ParseCueSheet(const std::string& text, uint32_t imageSectors, DiscLayout* layout, std::string* imageFile,
                   std::string* error)
{
    DiscLayout result;
    std::string file;
    int session = 1;
    // True from a TRACK line until its INDEX 01. While it is set, neither another TRACK nor the
    // end of the sheet is accepted, so each track of a finished layout has a start.
    bool pendingIndex = false;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    // Returns false so that a caller can report and leave in one statement. After the loop the
    // number named is that of the last line read.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::istringstream in(line);
        std::string keyword;
        if (!(in >> keyword))
            continue;
        keyword = Upper(keyword);
        if (keyword == "REM") {
            std::string what;
            in >> what;
            if (Upper(what) == "SESSION") {
                int number = 0;
                // Session numbers may repeat or skip ahead but not go back, which keeps each
                // session's tracks together as DiscLayout requires. The number applies to the
                // TRACK lines that follow.
                if (!(in >> number) || number < session || number > 99)
                    return fail("bad session number");
                session = number;
            }
        } else if (keyword == "FILE") {
            if (!file.empty())
                return fail("only one image file is supported");
            file = FileName(in);
            if (file.empty())
                return fail("no file name");
        } else if (keyword == "TRACK") {
            if (file.empty())
                return fail("TRACK before FILE");
            if (pendingIndex)
                return fail("track without INDEX 01");
            int number = 0;
            std::string mode;
            if (!(in >> number >> mode) || number < 1 || number > 99)
                return fail("bad track number");
            // The first track may have any number from 1 to 99, later ones go up by one: 5, 6 is
            // accepted and 5, 7 is not.
            if (!result.tracks.empty() && number != result.tracks.back().number + 1)
                return fail("tracks out of order");
            mode = Upper(mode);
            TrackLayout track;
            track.number = number;
            track.session = session;
            if (mode == "AUDIO")
                track.control = 0;
            else if (mode == "MODE1/2352" || mode == "MODE2/2352")
                track.control = kControlData;
            else
                return fail("unsupported track mode " + mode);
            result.tracks.push_back(track);
            pendingIndex = true;
        } else if (keyword == "FLAGS") {
            if (result.tracks.empty())
                return fail("FLAGS before TRACK");
            std::string flag;
            while (in >> flag) {
                flag = Upper(flag);
                // Flags are added to the bits that the track mode set, so a data track stays one.
                // Other flags are passed over.
                if (flag == "PRE")
                    result.tracks.back().control |= kControlPreEmphasis;
                else if (flag == "DCP")
                    result.tracks.back().control |= kControlCopyPermitted;
            }
        } else if (keyword == "INDEX") {
            if (result.tracks.empty())
                return fail("INDEX before TRACK");
            int index = -1;
            std::string at;
            if (!(in >> index >> at))
                return fail("bad INDEX");
            uint32_t frames = 0;
            if (!ParseMsf(at, &frames))
                return fail("bad address " + at);
            // Other indexes, such as the pre-gap's INDEX 00, must be well formed but do not move
            // the track's start.
            if (index == 1) {
                if (!pendingIndex)
                    return fail("second INDEX 01");
                // The current track is already in the list, so the one before it is at size - 2.
                if (result.tracks.size() > 1 && frames <= result.tracks[result.tracks.size() - 2].start)
                    return fail("tracks must start in increasing order");
                result.tracks.back().start = frames;
                pendingIndex = false;
            }
        }
        // PREGAP, POSTGAP, TITLE, PERFORMER, CATALOG, ISRC and the like do not change the layout.
    }
    if (pendingIndex)
        return fail("last track without INDEX 01");
    if (result.tracks.empty())
        return fail("no tracks");
    // The last track needs at least one sector: if it starts at 9000, an image of 9000 sectors is
    // refused and one of 9001 accepted.
    if (imageSectors <= result.tracks.back().start)
        return fail("the image ends before the last track starts");
    // Keeps the lead-out, once the MSF offset is added, within the highest address 99:59:74.
    if (imageSectors > cd::MsfToFrames(99, 59, 74) - cd::kMsfOffset)
        return fail("the image is longer than a disc");
    result.leadOut = imageSectors;
    *layout = std::move(result);
    if (imageFile)
        *imageFile = file;
    return true;
}

}  // namespace cdrom
