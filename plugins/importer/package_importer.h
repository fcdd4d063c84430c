// The package importer that both content plug-ins embed: for every package file it checks the header,
// registers the package and its blocks, makes and announces one stream operation per playable audio block,
// and turns the package's description into titles, tracks, menus and slideshows of the library.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content_library.h"
#include "core/caraf/caraf_document.h"
#include "event_manager.h"
#include "package_registry.h"
#include "plugins/importer/model_factories.h"
#include "plugins/importer/package_reader.h"

namespace importer {

using PackageId = std::array<uint8_t, 32>;

struct SyncMapEntry {
    std::string id;
    int32_t time = 0;
    std::string menuId;
    std::string playId;
};

class CPackageImporter : public IPackageReader {
public:
    CPackageImporter(const ModelFactories& model, StreamFactories streams);
    ~CPackageImporter() override;
    CPackageImporter(const CPackageImporter&) = delete;
    CPackageImporter& operator=(const CPackageImporter&) = delete;

    HRESULT SetHost(IContentLibrary* library);
    HRESULT BeginImport() { return S_OK; }
    // 0 when the package was handled or could not be opened; E_NOTIMPL when it was refused.
    HRESULT ImportPackage(const char* path, int32_t param, int32_t cookie);
    HRESULT FinishImport();
    IAspOperation* CreateStreamForKind(uint8_t codec);

    // 0, or E_FAIL when the descriptor's check or parse failed.
    HRESULT ReadDescriptor(const char* path, int32_t descriptorBlock, int32_t param, uint32_t audioDataOffset,
                           uint32_t audioDataSize, int32_t cookie);

private:
    using Element = caraf::Node;

    struct AttributeWalk {
        bool stoppedAtOtherTag = false;
        uint8_t format[4] = {};  // codec, format byte, sample-rate index, bit rate in kbit/s
        bool hasText = false;
        std::string text;
    };

    void FireError(int32_t code, const char* path);
    AttributeWalk WalkAttributes(int32_t block, uint32_t attributeSize);
    // The whole attribute area of a block, when its size is believable.
    bool ReadAttributeArea(int32_t block, uint32_t size, std::vector<uint8_t>& out);
    void ImportAudioBlock(int32_t block, const uint8_t* header, const uint8_t* blockId, uint32_t attributeOffset,
                          uint32_t attributeSize, int32_t param);
    void ImportItemBlock(int32_t block, const char* path, const uint8_t* blockId, uint32_t attributeOffset,
                         uint32_t attributeSize);

    // Descriptor reading: titles and tracks.
    HRESULT ImportTitle(const Element* title, const char* path, int32_t param, int32_t readOnly, uint16_t value,
                        int32_t cookie);
    void ImportTracks(const Element* playlist, ITitle* title);
    void ImportMarkers(const Element* trackElement, ITrack* track);
    void ImportFiles(const Element* trackElement, ITrack* track);
    std::string CelToReference(const std::string& cel) const;

    // Descriptor reading: menus, slideshows and buttons.
    template <class Owner>
    void ImportMenu(const Element* menu, Owner* owner, int32_t binding);
    void ImportTitleMenu(const Element* menu, ITitle* title);
    void ImportTrackMenu(const Element* menu, ITrack* track, int32_t trackNumber);
    void ImportTitleSlideshow(const Element* playlist, ITitle* title);
    void ImportTrackSlideshow(const Element* trackElement, ITrack* track, int32_t trackNumber);
    void ImportSyncSlideshow(const Element* trackElement, ITrack* track, ITitle* title, int32_t trackNumber);
    void ImportSyncMap(const Element* syncSlideshow);
    void ImportPage(IMenuPage* page, IPageSequence* sequence, IPageController* controller, const Element* element);
    void ImportButton(const Element* buttonElement, IGraphicButton** out, IMenuPage* page);
    void ImportSlideshowPages(const Element* slideshow, IPageSequence* sequence, IPageController* controller);
    IPageController* MakeController(Factory<IPageController> factory, int32_t kind, const char* name);

    ModelFactories model_;
    StreamFactories streams_;
    IEventManager* eventManager_ = nullptr;
    IContentLibrary* library_ = nullptr;
    IPackageRegistry* registry_ = nullptr;  // of the package being imported
    ITitle* currentTitle_ = nullptr;
    ITrack* currentTrack_ = nullptr;
    std::vector<SyncMapEntry> syncMap_;
    caraf::Document document_;  // one parser for every description of a scan, released after it
    // The bytes of the description being read, kept for the next one of the scan: a new buffer for each
    // would be zero-filled first, and fresh pages for it found each time.
    std::unique_ptr<uint8_t[]> descriptorBytes_;
    uint32_t descriptorRoom_ = 0;
    PackageId packageId_{};
    std::string sourceReference_;
    std::vector<IAspOperation*> packageStreams_;
    std::vector<IAspOperation*> keptStreams_;
    int32_t registryValue_ = 0;
};

}  // namespace importer
