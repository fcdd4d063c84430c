/*
 * Strips the pack scheme from a reference and turns its first comma into a question mark; other
 * references are copied unchanged.
 */
#include "core/caraf/package_form.h"

namespace caraf {

std::string PackageFormOfReference(std::string_view reference)
{
    constexpr std::string_view kPrefix = "pack://";
    if (reference.substr(0, kPrefix.size()) != kPrefix)
        return std::string(reference);
    std::string out(reference.substr(kPrefix.size()));
    const size_t comma = out.find(',');
    // Without a comma the text only loses its prefix.
    if (comma != std::string::npos)
        out[comma] = '?';
    return out;
}

}  // namespace caraf
