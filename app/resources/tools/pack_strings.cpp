// Build tool: turns a string table kept as UTF-8 text ("id<TAB>text" lines, "\n" for a line break)
// into the resource pack of the string library, each text in code page 932. A line "cursor NAME<TAB>shape"
// adds the cursor resource NAME showing the kit's pointer shape (arrow, ibeam, wait, hand, drag).
//
//   pack_strings <strings.txt> <out.pack>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "platform/resources/resource_pack.h"
#include "platform/text/codepage.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: pack_strings <strings.txt> <out.pack>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    platform::resources::PackWriter pack;
    std::set<unsigned long> seen;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        if (line.rfind("cursor ", 0) == 0 && tab != std::string::npos && tab > 7) {
            pack.Add(1, line.substr(7, tab - 7), line.substr(tab + 1));
            continue;
        }
        char* end = nullptr;
        const unsigned long id = std::strtoul(line.c_str(), &end, 10);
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
    }
    std::ofstream out(argv[2], std::ios::binary);
    const std::string& bytes = pack.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
