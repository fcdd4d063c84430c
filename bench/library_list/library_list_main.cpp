// library-list FOLDER: opens the folder as the media folder through the content library and the own-files
// plug-in, and prints every title and track with its texts in UTF-8, one line each.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "content_library.h"
#include "event_manager.h"
#include "platform/files/files.h"
#include "platform/loader/loader.h"
#include "platform/text/codepage.h"

namespace {

// Finds the factory by export ordinal rather than by name. A missing DLL, a missing export and any
// result other than S_OK all come back as null, so callers have one thing to test. The caller must
// pair each ordinal with its right Interface, since the cast hides a mismatch from the compiler.
template <class Interface>
Interface* CoreObject(int ordinal)
{
    HMODULE core = LoadLibraryA("ZovCore.dll");
    auto factory = core ? reinterpret_cast<HRESULT (*)(Interface**)>(GetProcAddress(core, MAKEINTRESOURCEA(ordinal)))
                        : nullptr;
    Interface* object = nullptr;
    return factory && factory(&object) == S_OK ? object : nullptr;
}

// Takes ownership of the BSTR and frees it, so the caller must not use it afterwards. Null gives
// an empty string.
std::string Utf8(BSTR text)
{
    std::string out;
    if (text != nullptr) {
        const auto utf8 = platform::text::FromUtf16(std::u16string_view(text, SysStringLen(text)), CP_UTF8);
        // A text that does not convert becomes an empty string, so the line is still printed with
        // that column blank.
        out = utf8.value_or(std::string());
    }
    SysFreeString(text);
    return out;
}

// The getter's result code is not looked at: text starts as null, so a getter that leaves it alone
// gives an empty string.
template <class Object>
std::string Field(Object* object, HRESULT (Object::*get)(BSTR*))
{
    BSTR text = nullptr;
    (object->*get)(&text);
    return Utf8(text);
}

template <class Object>
std::string Named(Object* object)
{
    std::string name = Field(object, &Object::GetName);
    // An empty name, whether absent or not convertible, falls back to the NAME metadata entry.
    if (name.empty()) {
        BSTR text = nullptr;
        object->GetMetadata("NAME", &text);
        name = Utf8(text);
    }
    return name;
}

// Lines are put together in one kept buffer and written whole: printf's reading of the format cost more
// than the texts' conversions. Texts are appended as C strings, up to a NUL, as "%s" printed them.
class LineWriter {
public:
    LineWriter& Text(const std::string& text)
    {
        line_.append(text.c_str());
        return *this;
    }
    LineWriter& Literal(const char* text)
    {
        line_.append(text);
        return *this;
    }
    LineWriter& Number(int32_t value)
    {
        line_.append(std::to_string(value));
        return *this;
    }
    void End()
    {
        line_.push_back('\n');
        std::fwrite(line_.data(), 1, line_.size(), stdout);
        line_.clear();
    }

private:
    std::string line_;
};

// The content files directly in the folder, by name: the plug-in passes over one it cannot read.
std::set<std::string> ContentFileNames(const char* folder)
{
    std::set<std::string> names;
    std::error_code failed;
    // With the error code passed in, a folder that cannot be opened gives an empty set instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        std::string extension = entry.path().extension().string();
        // Lowers ASCII letters only, so that .SDI matches too; the name put in the set keeps its
        // own case.
        for (char& c : extension)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        std::error_code ignored;
        if (extension == ".sdi" && !entry.is_directory(ignored))
            names.insert(entry.path().filename().string());
    }
    return names;
}

// Accepts both separators: "media\disc/a.sdi" gives "a.sdi", and a path without a separator comes
// back whole.
std::string FileName(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: library-list FOLDER\n");
        return 2;
    }
    // A folder that is not there would list as an empty library.
    const DWORD attributes = GetFileAttributesA(argv[1]);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        std::fprintf(stderr, "library-list: %s is no folder\n", argv[1]);
        return 1;
    }
    IEventManager* events = CoreObject<IEventManager>(2);
    IContentLibrary* library = CoreObject<IContentLibrary>(11);
    if (events == nullptr || library == nullptr) {
        std::fprintf(stderr, "library-list: the content library core cannot be loaded\n");
        return 1;
    }
    // The two objects are linked in both directions before the source is opened.
    events->Create();
    library->SetEventManager(events);
    events->SetLibrary(library);
    int32_t cookie = 0;
    // Success codes other than S_OK also count as a failure here. The cookie stands for the opened
    // source and is needed again by CloseSource.
    if (const HRESULT opened = library->OpenSource(argv[1], kSourceOwnFiles, 0, &cookie); opened != S_OK) {
        std::fprintf(stderr, "library-list: the folder %s does not open as a media folder (0x%08X)\n", argv[1],
                     static_cast<unsigned>(opened));
        library->Release();
        events->Shutdown();
        events->Release();
        return 1;
    }

    // Starts as every content file in the folder; each listed title strikes out its own package,
    // so what is left at the end gave no title.
    std::set<std::string> unread = ContentFileNames(argv[1]);
    LineWriter out;
    int32_t titles = 0;
    library->GetTitleCount(&titles);
    for (int32_t t = 0; t < titles; ++t) {
        ITitle* title = nullptr;
        if (library->GetTitle(t, &title) != S_OK || title == nullptr)
            continue;
        int32_t tracks = 0;
        title->GetTrackCount(&tracks);
        out.Literal("title\t").Text(Named(title)).Literal("\t").Text(Field(title, &ITitle::GetArtist)).Literal("\t");
        const std::string package = Field(title, &ITitle::GetPackagePath);
        // The match is by exact name, case included. Erasing a name that is not in the set does
        // nothing, so several titles from one package do no harm.
        unread.erase(FileName(package));
        out.Text(package).Literal("\ttracks=").Number(tracks).End();
        // Tracks are numbered from 1 up to and including the count, while titles above run from 0.
        for (int32_t i = 1; i <= tracks; ++i) {
            ITrack* track = nullptr;
            if (title->GetTrackAt(i, &track) != S_OK || track == nullptr)
                continue;
            int32_t duration = 0;
            track->GetDuration(&duration);
            out.Literal("track\t").Number(i).Literal("\t").Text(Named(track)).Literal("\t");
            out.Text(Field(track, &ITrack::GetArtist)).Literal("\t").Text(Field(track, &ITrack::GetIsrc)).Literal("\t");
            out.Number(duration).Literal("ms\t").Text(Field(track, &ITrack::GetAudioCel)).End();
        }
    }
    // Teardown runs against the setup: the source is closed and the titles dropped while the
    // library still exists, and the library is released before the event manager it was given.
    library->CloseSource(cookie);
    library->RemoveAllTitles();
    library->Release();
    events->Shutdown();
    events->Release();
    // Goes to standard error to keep the listing on standard output clean. One unread file makes
    // the exit status 1 even though the listing itself was printed in full.
    for (const std::string& name : unread)
        std::fprintf(stderr, "library-list: %s/%s cannot be read as a content file\n", argv[1], name.c_str());
    return unread.empty() ? 0 : 1;
}
