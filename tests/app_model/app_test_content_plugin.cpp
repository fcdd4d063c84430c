// A content plug-in module for the library model's tests, standing in for the import plug-ins (ordinal
// 1) and the card and CD plug-ins (by name). It reads the package files of a folder with the package
// reader: a package whose title carries the metadata PLAYLIST becomes a writable playlist of tracks
// already read, any other a read-only title whose tracks get a stream operation of the kind their
// metadata KIND names (1 when none), registered in the library under their audio reference.
//   kind 0: path is the media folder;  kind 2: param is the card's drive number (1 = A:), the packages
//   are in its root and the title is a card title;  kind 1: one CD title named "CD Audio [X:]" with
//   three CD tracks;  kind 3: nothing.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content_library.h"
#include "core/caraf/caraf_reader.h"
#include "core/carf/carf_package.h"
#include "platform/files/files.h"
#include "platform/loader/loader.h"
#include "tests/support/core/format_stream_operation.h"
#include "core_factories.h"

namespace {

// The operations live as long as the module; the library only keeps their addresses.
struct Operations {
    std::vector<IAspOperation*> all;
    ~Operations()
    {
        for (IAspOperation* operation : all)
            operation->Release();
    }
};

Operations& Kept()
{
    static Operations operations;
    return operations;
}

std::string Meta(const caraf::TagValues& values, const char* tag)
{
    for (const auto& [name, value] : values)
        if (name == tag)
            return value;
    return {};
}

bool ReadDescription(const std::string& path, caraf::Title& out)
{
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    carf::FileSource source(file);
    carf::Package package;
    std::vector<uint8_t> text;
    const carf::Block* descriptor = nullptr;
    bool read = source.Valid() && carf::ReadPackage(source, package) == carf::CarfResult{} &&
                (descriptor = package.FindFirst(carf::BlockType::kDescriptor)) != nullptr &&
                carf::ReadBlockData(source, *descriptor, text) == carf::CarfResult{};
    CloseHandle(file);
    return read && caraf::ReadTitleDescription(text.data(), text.size(), out) == caraf::kReadOk;
}

class CAppTestPlugIn final : public CZovObject<IContentPlugIn> {
public:
    HRESULT Open(const char* path, IContentLibrary* library, int32_t param, int32_t cookie) override
    {
        library_ = library;
        cookie_ = cookie;
        HRESULT result = S_OK;
        if (library == nullptr)
            result = E_FAIL;
        else if (path != nullptr && path[0] != '\0' && path[1] == ':' && path[2] == '\\' && path[3] == '\0')
            result = OpenCd(path[0]);
        else if (path != nullptr && *path != '\0')
            result = OpenFolder(path, 0);
        else if (param >= 1 && param <= 26)
            result = OpenFolder(std::string(1, static_cast<char>('A' + param - 1)) + ":", 2);
        return result;
    }

private:
    ITrack* NewTrack(const std::string& name, const std::string& reference, int32_t duration, int32_t kind)
    {
        ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
        if (track == nullptr)
            return nullptr;
        track->Init(library_);
        track->SetName(name.c_str());
        track->SetAudioCel(reference.c_str());
        track->SetDuration(duration);
        track->SetId(reference.c_str());  // the library tells tracks apart by id
        auto* operation = new test_support::FormatStreamOperation({kind, 48000, 16, 2, 0, 64000, 0});
        operation->AddRef();
        Kept().all.push_back(operation);
        library_->RegisterName(reinterpret_cast<intptr_t>(operation), reference.c_str());
        return track;
    }

    ITitle* NewTitle(const std::string& name, int32_t kind, int32_t readOnly)
    {
        ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
        if (title == nullptr)
            return nullptr;
        title->Init(library_, kind, readOnly, nullptr);
        title->SetName(name.c_str());
        title->SetSourceCookie(cookie_);
        return title;
    }

    HRESULT OpenFolder(const std::string& folder, int32_t titleKind)
    {
        std::vector<std::string> files;
        WIN32_FIND_DATAA found{};
        const HANDLE find = FindFirstFileA((folder + "\\*.sdi").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) {
            const DWORD attributes = GetFileAttributesA(folder.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? S_OK
                                                                                                          : E_FAIL;
        }
        do
            files.push_back(folder + "\\" + found.cFileName);
        while (FindNextFileA(find, &found));
        FindClose(find);
        std::sort(files.begin(), files.end());

        std::vector<std::pair<caraf::Title, std::string>> playlists;
        std::vector<ITrack*> tracks;
        for (const std::string& file : files) {
            caraf::Title description;
            if (!ReadDescription(file, description))
                continue;
            if (!Meta(description.metadata.metadata, "PLAYLIST").empty()) {
                playlists.emplace_back(std::move(description), file);
                continue;
            }
            ITitle* title = NewTitle(description.name, titleKind, 1);
            for (const caraf::Track& entry : description.tracks) {
                const std::string kind = Meta(entry.metadata.metadata, "KIND");
                ITrack* track = NewTrack(Meta(entry.metadata.metadata, "NAME"), entry.audioCel, entry.duration,
                                         kind.empty() ? 1 : std::stoi(kind));
                title->AddTrack(track);
                tracks.push_back(track);
                track->Release();
            }
            title->SetPackagePath(file.c_str());
            library_->AddTitle(title);
            title->Release();
        }
        for (const auto& [description, file] : playlists) {
            ITitle* title = NewTitle(description.name, titleKind, 0);
            for (const caraf::Track& entry : description.tracks) {
                for (ITrack* track : tracks) {
                    BSTR reference = nullptr;
                    track->GetAudioCel(&reference);
                    std::u16string wide(reference != nullptr ? reference : u"");
                    SysFreeString(reference);
                    if (std::string(wide.begin(), wide.end()) == entry.audioCel) {
                        title->AddTrack(track);
                        break;
                    }
                }
            }
            title->SetPackagePath(file.c_str());
            library_->AddTitle(title);
            title->Release();
        }
        return S_OK;
    }

    HRESULT OpenCd(char letter)
    {
        const std::string name = std::string("CD Audio [") + letter + ":]";
        ITitle* title = NewTitle(name, 1, 1);
        for (int number = 1; number <= 3; ++number) {
            char reference[32];
            std::snprintf(reference, sizeof reference, "%c:\\TRACK%02d.CDA", letter, number);
            ITrack* track = NewTrack(reference, reference, 60000 * number, 0);
            title->AddTrack(track);
            track->Release();
        }
        library_->AddTitle(title);
        title->Release();
        return S_OK;
    }

    IContentLibrary* library_ = nullptr;
    int32_t cookie_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT CZovShoalmark_CoCreateInstance(IContentPlugIn** out)
{
    return ZovCreateInstance<CAppTestPlugIn>(out);
}

namespace {

const PlatformExport kExports[] = {
    {1, "CZovShoalmark_CoCreateInstance",
     reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CZovShoalmark_CoCreateInstance))},
};

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
