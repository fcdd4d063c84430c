#include "tests/cd_cddb/cddb_fixture.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb_standin/disc_id.h"
#include "app/cd/cddb_standin/standin_control.h"
#include "app/shell/profile_settings.h"
#include "platform/mci/mci.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"

namespace cddb_test {

const cddb::DiscToc kThreeTracks{{150, 18727, 37457}, 55000};
const cddb::DiscToc kTwelveTracks{{150, 16320, 33007, 51800, 67612, 85145, 101307, 118925, 136017, 152440, 170270,
                                   188040},
                                  205860};
const cddb::DiscToc kOneTrack{{182}, 330000};

int RecordingUi::ShowMessage(const cddb::CddbMessage& message)
{
    messages.push_back(message);
    return message.type == cddb::kMessageBoxYesNo ? yesNoAnswer : cddb::kAnswerOk;
}

std::optional<int> RecordingUi::ChooseMatch(const CDDBDiscTexts& candidates)
{
    choices.push_back(candidates);
    if (answers.empty())
        return std::nullopt;
    const std::optional<int> answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string RecordingUi::LoadText(int id)
{
    return id == 107 ? "2.0" : "";
}

std::vector<int> RecordingUi::Ids() const
{
    std::vector<int> ids;
    for (const auto& message : messages)
        ids.push_back(message.textId);
    return ids;
}

uint32_t FakeDrive::Open(const std::string& drive, uint32_t* deviceId)
{
    ++openCount;
    *deviceId = 0;
    if (openError != 0)
        return openError;
    if (!discs.count(drive))
        return MCIERR_DEVICE_NOT_READY;
    *deviceId = next_++;
    open_[*deviceId] = drive;
    return 0;
}

void FakeDrive::Close(uint32_t deviceId)
{
    ++closeCount;
    open_.erase(deviceId);
}

bool FakeDrive::ReadToc(uint32_t deviceId, cddb::DiscToc* toc)
{
    const auto found = open_.find(deviceId);
    if (found == open_.end())
        return false;
    *toc = discs[found->second];
    return !toc->trackStarts.empty();
}

std::string Sjis(const std::string& utf8)
{
    return platform::text::Utf8ToCp932(utf8).value_or("<not convertible>");
}

std::string XmcdRecord(const cddb::DiscToc& toc, const std::string& discTitle, const std::vector<std::string>& tracks,
                       const std::string& extra)
{
    char id[9];
    std::snprintf(id, sizeof id, "%08x", cddb_standin::CddbDiscId(toc));
    std::string text = "# xmcd\n#\n# Track frame offsets:\n";
    for (const uint32_t start : toc.trackStarts)
        text += "#\t" + std::to_string(start) + "\n";
    text += "#\n# Disc length: " + std::to_string(toc.leadOut / 75) + " seconds\n#\n# Revision: 1\n#\n";
    text += "DISCID=" + std::string(id) + "\nDTITLE=" + discTitle + "\nDYEAR=2001\nDGENRE=Test\n";
    for (size_t i = 0; i < tracks.size(); ++i)
        text += "TTITLE" + std::to_string(i) + "=" + tracks[i] + "\n";
    text += extra;
    text += "PLAYORDER=\n";
    return text;
}

void CddbTest::SetUp()
{
    ASSERT_FALSE(temp_.path().empty());
    platform::registry::SetStorageFolder(temp_.File("registry"));
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    std::filesystem::create_directories(DatabaseFolder());
    cddb::SetCddbUi(&ui_);
    cddb::SetCdAudioDevice(&drive_);
    CCDDBClient::ResetLanguageOnceForTest();
    cddb_standin::State().Reset();
    cddb_standin::Install(DatabaseFolder());
}

void CddbTest::TearDown()
{
    cddb_standin::Remove();
    cddb::SetCddbUi(nullptr);
    cddb::SetCdAudioDevice(nullptr);
    platform::profile::SetRegistryKey(nullptr, nullptr);
}

void CddbTest::AddRecord(const std::string& category, const cddb::DiscToc& toc, const std::string& bytes)
{
    char id[9];
    std::snprintf(id, sizeof id, "%08x", cddb_standin::CddbDiscId(toc));
    std::filesystem::create_directories(DatabaseFolder() + "/" + category);
    std::ofstream(DatabaseFolder() + "/" + category + "/" + id, std::ios::binary) << bytes;
}

void CddbTest::SetUseCddb(int value)
{
    settings::WriteInt(settings::kUseCddb, value);
}

int CddbTest::UseCddb() const
{
    return settings::ReadInt(settings::kUseCddb, -1);
}

namespace {

void SetText(HKEY root, const char* key, const char* name, const char* value)
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr), ERROR_SUCCESS);
    RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(opened);
}

}  // namespace

void CddbTest::SetMachineText(const char* key, const char* name, const char* value)
{
    SetText(HKEY_LOCAL_MACHINE, key, name, value);
}

void CddbTest::SetUserText(const char* key, const char* name, const char* value)
{
    SetText(HKEY_CURRENT_USER, key, name, value);
}

}  // namespace cddb_test
