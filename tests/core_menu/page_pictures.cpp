/*
 * Makes the test pictures and the reference images that composed pages are compared with. Patterns
 * are written as raw PPM files and turned into PNG by outside tools, once per program, in a
 * temporary folder that the shared object keeps until the program ends. If a tool is absent or a
 * step fails, its name is left in `missing` and `ready` stays false, which callers must check
 * first. Later, Composite runs the tools again in the same folder and reads the result back as raw
 * pixels.
 */
#include "tests/core_menu/page_pictures.h"

#include <fstream>
#include <iterator>

#include "tests/support/outside_tool.h"

namespace core_menu_test {
namespace {

// The seed shifts the colours so that pictures can be told apart. At x 10, y 5 with seed 1 the
// pixel is 100, 60, 21. Where x + y divides by 4 the blue value jumps to 250 plus the seed, giving
// diagonal stripes that reveal a shifted or flipped picture.
void WritePpm(const std::string& path, int width, int height, int seed)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            out.put(static_cast<char>((x * 3 + seed * 70) % 256));
            out.put(static_cast<char>((y * 4 + seed * 40) % 256));
            out.put(static_cast<char>(((x + y) % 4 == 0 ? 250 : 20) + seed));
        }
}

}  // namespace

std::string ButtonPicture(int button, int state)
{
    return "button" + std::to_string(button) + "-" + std::to_string(state) + ".png";
}

PagePictures& PagePictures::Shared()
{
    static PagePictures pictures;
    static bool made = false;
    if (made)
        return pictures;
    // Set before the work starts, so a failed attempt is not repeated: later calls return the same
    // object with ready false.
    made = true;
    for (const char* tool : {"pnmtopng", "pngtopnm", "composite"}) {
        if (!test_support::HaveTool(tool)) {
            pictures.missing = tool;
            return pictures;
        }
    }
    const std::string d = pictures.folder.path() + "/";
    WritePpm(d + "background.ppm", 80, 60, 0);
    std::vector<std::string> steps = {"pnmtopng background.ppm > background.png"};
    for (int b = 0; b < 3; ++b)
        for (int s = 0; s < 3; ++s) {
            const std::string name = ButtonPicture(b, s);
            // Seeds run from 1, for button 0 in state 0, to 9, for button 2 in state 2. The
            // background has 0, so no two pictures share a seed.
            WritePpm(d + name + ".ppm", 20, 15, 1 + b * 3 + s);
            steps.push_back("pnmtopng " + name + ".ppm > " + name);
        }
    for (const std::string& step : steps) {
        if (!test_support::RunQuietly("cd '" + d + "' && { " + step + "; }")) {
            pictures.missing = step;
            return pictures;
        }
    }
    pictures.ready = true;
    return pictures;
}

std::vector<uint8_t> PagePictures::Composite(const std::vector<Placement>& placements) const
{
    const std::string d = folder.path() + "/";
    // Each overlay reads and rewrites composed.png, so later placements lie on top of earlier
    // ones. With no placements the result is the plain background.
    std::string command = "cd '" + d + "' && { cp background.png composed.png";
    for (const Placement& p : placements)
        command += " && composite -geometry +" + std::to_string(p.left) + "+" + std::to_string(p.top) + " " +
                   p.picture + " composed.png composed.png";
    command += " && pngtopnm composed.png > composed.ppm; }";
    if (!test_support::RunQuietly(command))
        return {};
    std::ifstream in(d + "composed.ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Skips the single whitespace byte after the 255; without it each colour byte would be off by
    // one place.
    in.get();
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    // A short read leaves the stream failed, so a truncated file gives an empty result and not a
    // partly filled one.
    return in && magic == "P6" && maxval == 255 ? rgb : std::vector<uint8_t>{};
}

}  // namespace core_menu_test
