// Build tool: turns a string table kept as UTF-8 text ("id<TAB>text" lines, "\n" for a line break)
// into the resource pack of the string library, each text in code page 932. A line "cursor NAME<TAB>shape"
// adds the cursor resource NAME showing the kit's pointer shape (arrow, ibeam, wait, hand, drag).
//
//   pack_strings <strings.txt> <out.pack>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "output_file.h"
#include "platform/resources/resource_pack.h"
#include "platform/text/codepage.h"

// Reads the table line by line into a pack held in memory and writes it out only after the last
// line has passed. Blank lines and lines starting with '#' are skipped, cursor lines are added by
// name, and the rest must be an id, a tab and a text. The first bad line ends the run with its
// number and exit code 1; wrong usage gives 2.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: pack_strings <strings.txt> <out.pack>\n";
        return 2;
    }
    struct stat source {};
    // A folder is ruled out here because opening one as a stream can succeed on Linux and fail
    // only at the first read.
    if (stat(argv[1], &source) == 0 && S_ISDIR(source.st_mode)) {
        std::cerr << "pack_strings: " << argv[1] << " is a folder, not a string table\n";
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "pack_strings: cannot read " << argv[1] << "\n";
        return 1;
    }
    int entries = 0;
    platform::resources::PackWriter pack;
    std::set<unsigned long> seen;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        // "cursor " is 7 characters, so a tab beyond 7 means the name is not empty. With "cursor
        // HAND<TAB>hand" the tab is at 11 and substr(7, 4) gives "HAND". An empty name falls
        // through and is refused as a bad id.
        if (line.rfind("cursor ", 0) == 0 && tab != std::string::npos && tab > 7) {
            pack.Add(1, line.substr(7, tab - 7), line.substr(tab + 1));
            ++entries;
            continue;
        }
        char* end = nullptr;
        const unsigned long id = std::strtoul(line.c_str(), &end, 10);
        // The digits must run right up to the tab, so "12 <TAB>x" is refused. The insert comes
        // last, so only an id from 1 to 65535 is recorded, and a repeated one fails there.
        if (tab == std::string::npos || end != line.c_str() + tab || id == 0 || id > 0xFFFF || !seen.insert(id).second) {
            std::cerr << argv[1] << ":" << number << ": expected a new id, a tab and the text\n";
            return 1;
        }
        std::string text;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                text += "\r\n";
                ++i;
            } else {
                text += line[i];
            }
        }
        auto converted = platform::text::Utf8ToCp932(text);
        if (!converted) {
            std::cerr << argv[1] << ":" << number << ": text has no code page 932 form\n";
            return 1;
        }
        pack.Add(6, static_cast<uint32_t>(id), *converted);
        ++entries;
    }
    // getline also stops on a read error, which must not pass for the end of the table.
    if (in.bad()) {
        std::cerr << "pack_strings: cannot read " << argv[1] << "\n";
        return 1;
    }
    if (entries == 0) {
        std::cerr << "pack_strings: " << argv[1] << " holds no strings\n";
        return 1;
    }
    OutputFile out;
    std::string error;
    const std::string& bytes = pack.Bytes();
    if (!out.Open(argv[2], &error) || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() ||
        !out.Commit(&error)) {
        std::cerr << "pack_strings: " << (error.empty() ? "cannot write " + std::string(argv[2]) : error) << "\n";
        return 1;
    }
    return 0;
}
