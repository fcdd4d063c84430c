// The factories the importer builds with: the content library core's model objects and the audio stream
// processor's stream operations, bound by ordinal when an importer is made. A module or factory that is
// missing leaves its entry null; the importer then skips what it would have made.
#pragma once

#include <map>

#include "asp_operation.h"
#include "content_model.h"
#include "platform/types.h"

namespace importer {

template <class Interface>
using Factory = HRESULT (*)(Interface** out);

struct ModelFactories {
    Factory<IGraphicButton> graphicButton = nullptr;       // core ordinal 1
    Factory<IFileItem> fileItem = nullptr;                 // 3
    Factory<IMarker> marker = nullptr;                     // 4
    Factory<IPageController> menuController = nullptr;     // 5
    Factory<ITitle> title = nullptr;                       // 6
    Factory<IMenuPage> menuPage = nullptr;                 // 7
    Factory<IPageSequence> pageSequence = nullptr;         // 8
    Factory<IPageController> slideshowController = nullptr;  // 9
    Factory<ITrack> track = nullptr;                       // 10
};

// Audio codec byte of a package's audio block -> the stream operation that plays it.
using StreamFactories = std::map<uint8_t, Factory<IAspOperation>>;

// One object of a factory, or null when there is no factory or it failed. The caller owns the reference.
template <class Interface>
Interface* Make(Factory<Interface> factory)
{
    Interface* object = nullptr;
    if (factory == nullptr || factory(&object) != S_OK)
        return nullptr;
    return object;
}

// Holds the two modules loaded for as long as it lives.
class BoundModules {
public:
    BoundModules();
    ~BoundModules();
    BoundModules(const BoundModules&) = delete;
    BoundModules& operator=(const BoundModules&) = delete;

    const ModelFactories& Model() const { return model_; }
    // The own-format AAC player for codec 0 and the MP3 player for codecs 5 and 10.
    StreamFactories Streams() const;

private:
    HMODULE core_ = nullptr;
    HMODULE stream_ = nullptr;
    ModelFactories model_;
};

}  // namespace importer
