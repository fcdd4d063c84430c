// CD-TEXT: titles and performers of the disc and its tracks from the packs of READ TOC format 5.
#include "app/cd/drive/cd_drive_manager.h"

#include "app/text/mbcs_text.h"

#include <cstring>

namespace {

constexpr size_t kPackBytes = 18;
constexpr size_t kPayloadBytes = 12;
constexpr size_t kCdTextBuffer = 16384;
constexpr uint8_t kPackTitle = 0x80;
constexpr uint8_t kPackPerformer = 0x81;

// 1 title, 2 title in a double-byte block, 3 performer, 4 performer in a double-byte block.
int ClassifyCdTextPack(const uint8_t* pack)
{
    const bool doubleByte = (pack[3] & 0x80) != 0;
    if (pack[0] == kPackTitle)
        return doubleByte ? 2 : 1;
    return doubleByte ? 4 : 3;
}

void StoreCdTextItem(CDDBTrackText& record, int kind, const std::string& text, bool updating)
{
    const bool single = apptext::IsSingleByteText(text);
    const bool title = kind <= 2;
    const bool doubleByteBlock = kind == 2 || kind == 4;
    std::string& wide = title ? record.title : record.artist;
    std::string& roman = title ? record.romanizedTitle : record.romanizedArtist;
    if (single) {
        roman = apptext::CutToCharacters(text, 60);
        if (doubleByteBlock)
            wide = apptext::CutToCharacters(text, 30);
    } else if (doubleByteBlock || !updating || wide.empty()) {
        wide = apptext::CutToCharacters(text, 30);
    }
}

// One run of packs of one type and block: its text stream and the record its first character belongs to.
struct Run {
    int kind = 0;
    size_t firstItem = 0;
    std::vector<uint8_t> stream;
};

// The items of a run's stream; padding after the last item is not an item.
std::vector<std::string> SplitItems(const Run& run)
{
    const bool doubleByte = run.kind == 2 || run.kind == 4;
    std::vector<std::string> items;
    std::string current;
    const std::vector<uint8_t>& s = run.stream;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != 0) {
            current.push_back(char(s[i++]));
            continue;
        }
        // One NUL ends an item of a single-byte block, two of a double-byte block.
        i += doubleByte && i + 1 < s.size() && s[i + 1] == 0 ? 2 : 1;
        items.push_back(std::move(current));
        current.clear();
    }
    if (!current.empty())
        items.push_back(std::move(current));
    while (!items.empty() && items.back().empty())
        items.pop_back();
    return items;
}

}  // namespace

bool ParseCdTextPacks(const uint8_t* buffer, size_t size, std::vector<CDDBTrackText>* texts)
{
    texts->clear();
    size_t start = 0;
    bool found = false;
    for (; start + kPackBytes <= size; ++start) {
        if (buffer[start] == kPackTitle && buffer[start + 1] == 0 && buffer[start + 2] == 0) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;

    std::vector<Run> runs;
    int runKey = -1;
    for (size_t at = start; at + kPackBytes <= size; at += kPackBytes) {
        const uint8_t* pack = buffer + at;
        const int key = pack[0] << 8 | ((pack[3] >> 4) & 7) << 1 | (pack[3] >> 7);
        if (pack[0] != kPackTitle && pack[0] != kPackPerformer) {
            runKey = -1;
            continue;
        }
        if (key != runKey) {
            runs.push_back(Run{ClassifyCdTextPack(pack), size_t(pack[1] & 0x7F), {}});
            runKey = key;
        }
        runs.back().stream.insert(runs.back().stream.end(), pack + 4, pack + 4 + kPayloadBytes);
    }

    for (size_t r = 0; r < runs.size(); ++r) {
        const std::vector<std::string> items = SplitItems(runs[r]);
        for (size_t k = 0; k < items.size(); ++k) {
            const size_t record = runs[r].firstItem + k;
            if (r == 0) {
                // The first run makes the records, an empty item an empty record, so that record k
                // stays track k.
                if (record >= texts->size())
                    texts->resize(record + 1);
                if (!items[k].empty())
                    StoreCdTextItem((*texts)[record], runs[r].kind, items[k], false);
            } else if (record < texts->size() && !items[k].empty()) {
                StoreCdTextItem((*texts)[record], runs[r].kind, items[k], true);
            }
        }
    }
    if (!texts->empty()) {
        const CDDBTrackText disc = texts->front();
        for (CDDBTrackText& t : *texts) {
            if (t.artist.empty())
                t.artist = disc.artist;
            if (t.romanizedArtist.empty())
                t.romanizedArtist = disc.romanizedArtist;
        }
    }
    return true;
}

bool CCDDriveManager::ReadCdText(const CDDriveInfo& drive, std::vector<CDDBTrackText>* texts)
{
    std::vector<uint8_t> answer(kCdTextBuffer, 0);
    const uint8_t cdb[10] = {0x43, 0, 0x05, 0, 0, 0, 0, 0x20, 0, 0};
    SRB_ExecSCSICmd srb;
    aspi::PrepareExecute(srb, drive.hostAdapter, drive.target, drive.lun, SRB_EVENT_NOTIFY | SRB_DIR_IN, answer.data(),
                         DWORD(answer.size()), cdb);
    if (!ExecuteSrb(&srb, 2))
        return false;
    const bool found = ParseCdTextPacks(answer.data(), answer.size(), texts);
    TheDiscTextCache().texts = *texts;
    return found;
}

DiscTextCache& TheDiscTextCache()
{
    static DiscTextCache cache;
    return cache;
}
