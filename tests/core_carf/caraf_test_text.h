// Shared by the description tests: Shift-JIS sample texts and a runner for the outside tools.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace caraf_test {

// "Japanese title" and "table" in code page 932; 0x95 0x5C and 0x83 0x5C carry a backslash byte as
// their second half.
inline const std::string kJapaneseName = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x5E\x83\x43\x83\x67\x83\x8B";
inline const std::string kTable = "\x95\x5C\x83\x5C";

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command and answers its exit status.
inline int Run(const std::string& command) { return std::system(command.c_str()); }

// Checks the text with xmllint (well-formed, no DTD loaded) and decodes it with iconv from CP932;
// answers the UTF-8 text, or "" when either tool refused it.
inline std::string CheckWithOutsideTools(const std::string& description, const std::filesystem::path& dir)
{
    const auto xml = dir / "description.xml";
    const auto utf8 = dir / "description.utf8";
    WriteFile(xml, description);
    if (Run("xmllint --noout --nonet '" + xml.string() + "'") != 0)
        return "";
    if (Run("iconv -f CP932 -t UTF-8 '" + xml.string() + "' > '" + utf8.string() + "'") != 0)
        return "";
    return ReadFile(utf8);
}

}  // namespace caraf_test
