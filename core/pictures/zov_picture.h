// A picture named by a cel reference (a pack reference, a card reference or a file path), resolved to
// a file region, recognised and decoded at once into a bitmap. A picture that cannot be found or
// decoded has no bitmap and counts as 0 x 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/pictures/image_file.h"
#include "core/pictures/picture_type.h"

class IEventManager;

namespace zov::pictures {

// Where a reference's bytes are: the path to open, the region and the source to read it through.
struct ResolvedPicture {
    PictureRegion region;
};

// Resolves through the owner's package registry; without owner or registry a pack reference stays
// unresolved (its text is the path, which opens nothing). An entry text with a ".." step is refused.
ResolvedPicture ResolvePictureSource(const std::string& reference, IEventManager* owner);

class CZovPicture {
public:
    // Loads at once; type kPictureNone: by the extension of the reference, else by content.
    CZovPicture(IEventManager* owner, std::string reference, int32_t type);

    // Loads unless a loader is already there.
    void Load(const std::string& reference, int32_t type);

    PictureType Type() const { return type_; }
    const std::string& Path() const { return path_; }
    // The bitmap; null when nothing could be made.
    const std::shared_ptr<CImageFile>& Image() const { return image_; }
    CDibImage* Bitmap() const { return image_ != nullptr && image_->HasBits() ? image_.get() : nullptr; }
    bool HasBits() const { return Bitmap() != nullptr; }
    int32_t Width() const { return HasBits() ? image_->Width() : 0; }
    int32_t Height() const { return HasBits() ? image_->Height() : 0; }

private:
    bool CreatePictureLoader(const std::string& reference, int32_t type);

    PictureType type_ = kPictureNone;
    std::string path_;
    std::shared_ptr<CImageFile> image_;
    IEventManager* owner_;
};

}  // namespace zov::pictures
