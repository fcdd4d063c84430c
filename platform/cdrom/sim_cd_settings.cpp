// The settings file of a simulated CD drive.
#include "platform/cdrom/sim_cd_drive.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace cdrom {

namespace {

// Strips carriage returns too, so files with Windows line ends work. Text made only of blanks
// gives an empty string.
std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Accepts a number within the inclusive range and nothing after it but blanks: "12 " passes, "12x"
// fails. On failure value is left as it was.
bool ParseNumber(const std::string& text, long long low, long long high, long long* value)
{
    std::istringstream in(text);
    long long v = 0;
    char rest = 0;
    if (!(in >> v) || (in >> rest) || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// "lba:value[:times], ..."
bool ParseAddressFaults(const std::string& text, std::map<uint32_t, AddressFault>* faults)
{
    std::istringstream list(text);
    std::string item;
    // A later entry for the same address replaces the earlier one. Entries stored before a bad
    // item remain in the map, which does no harm as the caller then drops its settings.
    while (std::getline(list, item, ',')) {
        item = Trim(item);
        // Empty items are skipped, so a trailing comma is allowed.
        if (item.empty())
            continue;
        std::istringstream in(item);
        long long lba = 0, value = 0, times = 1;
        char c = 0;
        // "1000:-2:3" gives address 1000, value -2 and three uses; without the last part the fault
        // applies once.
        if (!(in >> lba >> c >> value) || c != ':' || lba < 0 || lba > 500000 || value < -1000 || value > 1000)
            return false;
        if (in >> c) {
            if (c != ':' || !(in >> times) || times < 1 || times > 1000000)
                return false;
        }
        (*faults)[uint32_t(lba)] = AddressFault{int(value), unsigned(times)};
    }
    return true;
}

}  // namespace

// Collects into a local copy and hands it over only at the end, so a failed load leaves the
// caller's settings unchanged. Keys not mentioned keep their defaults. The first bad line ends the
// load, and error may be null.
bool LoadSimCdSettings(const std::string& path, SimCdSettings* settings, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the folder is empty.
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    auto relative = [&](const std::string& name) { return name.empty() || name[0] == '/' ? name : folder + name; };
    SimCdSettings s;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        // Identification strings may carry blanks; '#' starts a comment only outside quotes.
        std::string key, value;
        size_t eq = line.find('=');
        // Must come before the '=' check, or blank lines and comments would be reported as errors.
        if (Trim(line).empty() || Trim(line)[0] == '#')
            continue;
        if (eq == std::string::npos) {
            if (error)
                *error = path + ":" + std::to_string(lineNumber) + ": no '='";
            return false;
        }
        key = Trim(line.substr(0, eq));
        value = line.substr(eq + 1);
        // An all-blank value starts at its own size, which yields an empty string instead of an
        // out-of-range exception.
        value = value.substr(value.find_first_not_of(" \t") == std::string::npos ? value.size()
                                                                                   : value.find_first_not_of(" \t"));
        // Inside quotes blanks and '#' are kept, and text after the closing quote is ignored.
        // Without a closing quote the rest of the line is taken.
        if (!value.empty() && value[0] == '"') {
            size_t close = value.find('"', 1);
            value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else {
            value = Trim(value.substr(0, value.find('#')));
        }
        long long n = 0;
        // The numeric keys below end their assignment with ", true", so that storing a zero does
        // not count as failure: "version = 0" is valid.
        bool ok = true;
        if (key == "cue")
            s.cuePath = relative(value);
        else if (key == "cdtext")
            s.cdTextPath = relative(value);
        else if (key == "vendor")
            s.vendor = value.substr(0, 8);
        else if (key == "product")
            s.product = value.substr(0, 16);
        else if (key == "revision")
            s.revision = value.substr(0, 4);
        else if (key == "type")
            ok = ParseNumber(value, 0, 31, &n) && (s.peripheralType = uint8_t(n), true);
        else if (key == "version")
            ok = ParseNumber(value, 0, 255, &n) && (s.version = uint8_t(n), true);
        else if (key == "density")
            ok = ParseNumber(value, 0, 255, &n) && (s.density = uint8_t(n), true);
        else if (key == "block_length")
            ok = ParseNumber(value, 512, 2352, &n) && (s.blockLength = uint32_t(n), true);
        else if (key == "max_transfer")
            ok = ParseNumber(value, 0, 1 << 30, &n) && (s.maxTransfer = size_t(n), true);
        else if (key == "answer_delay_ms")
            ok = ParseNumber(value, 0, 600000, &n) && (s.answerDelayMs = uint32_t(n), true);
        else if (key == "fail_first_reads")
            ok = ParseNumber(value, 0, 1000000, &n) && (s.failFirstReads = unsigned(n), true);
        else if (key == "shift")
            ok = ParseAddressFaults(value, &s.shiftAt);
        else if (key == "short")
            ok = ParseAddressFaults(value, &s.shortAt);
        else if (key == "mci_lengths_to_end")
            ok = ParseNumber(value, 0, 1, &n) && (s.mciQuirks.lengthsToEnd = n != 0, true);
        else if (key == "mci_last_track_short_ms")
            ok = ParseNumber(value, 0, 600000, &n) && (s.mciQuirks.lastTrackShortMs = uint32_t(n), true);
        else
            ok = false;
        // Unknown keys, malformed values and numbers out of range all end here, reported with file
        // and line.
        if (!ok) {
            if (error)
                *error = path + ":" + std::to_string(lineNumber) + ": bad setting '" + key + "'";
            return false;
        }
    }
    *settings = std::move(s);
    return true;
}

}  // namespace cdrom
