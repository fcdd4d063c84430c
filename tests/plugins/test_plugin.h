// A content plug-in of the tests: the shared plug-in base with stream operations chosen by the test, and
// the descriptor's check value computed as the downloaded-package plug-in computes it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plugins/importer/content_plugin.h"
#include "plugins/importer/crc16_genibus.h"

namespace plugins_test {

class TestPlugIn final : public importer::CContentPlugInBase {
public:
    TestPlugIn(std::string extension, importer::StreamFactories streams)
        : CContentPlugInBase(std::move(extension), std::move(streams))
    {
    }
    HRESULT CheckDescriptor(const char*, const uint8_t* bytes, uint32_t size, int32_t, uint32_t, uint32_t,
                            uint16_t* value) override
    {
        *value = importer::Crc16Genibus(bytes, size);
        return S_OK;
    }
};

// The stream operations a test's factory made, in order; each keeps one reference of the test's own,
// which the test drops at its end.
template <class Stream>
std::vector<Stream*>& MadeStreams()
{
    static std::vector<Stream*> made;
    return made;
}

template <class Stream>
HRESULT MakeStream(IAspOperation** out)
{
    auto* stream = new Stream();
    stream->AddRef();  // the test's own
    stream->AddRef();  // the factory's
    MadeStreams<Stream>().push_back(stream);
    *out = stream;
    return S_OK;
}

// Opens `path` (a package or a folder of them) into the library as source `cookie`.
inline void ImportWithTestPlugIn(const std::string& path, IContentLibrary* library,
                                 importer::StreamFactories streams, std::string extension = "sdi",
                                 int32_t cookie = 7)
{
    TestPlugIn* plugIn = new TestPlugIn(std::move(extension), std::move(streams));
    plugIn->AddRef();
    plugIn->Open(path.c_str(), library, 0, cookie);
    plugIn->Release();
}

}  // namespace plugins_test
