/*
 * Turns a picture reference into a file region and decodes it. The constructor calls Load, which
 * has CreatePictureLoader resolve the reference, settle the type and build a loader that takes
 * over the region; Load then starts the decoding. The type comes from the caller, else from the
 * path's extension, else from the content.
 */
#include "core/pictures/zov_picture.h"

#include "core/pictures/picture_loaders.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "core/util/text_utils.h"
#include "event_manager.h"
#include "package_registry.h"

namespace zov::pictures {

ResolvedPicture ResolvePictureSource(const std::string& reference, IEventManager* owner)
{
    ResolvedPicture out;
    out.region.path = reference;
    ResolvedPackUrl pack;
    // True means only that the reference has the pack form; pack.found tells whether its package
    // is known.
    if (ResolvePackUrl(reference, pack, owner)) {
        if (!pack.found)
            return out;  // no owner or registry: nothing changes
        out.region.path = pack.path;
        out.region.source = LookupPackageDataSource(pack.source);
        // An unknown block gets size 0 and so takes the entry text branch below, as does a block
        // registered with size 0.
        out.region.offset = pack.blockFound ? pack.offset : 0;
        out.region.size = pack.blockFound ? pack.size : 0;
        if (out.region.size == 0) {
            // A block kept outside the package: its entry text names the file, which must stay within
            // the package's folder.
            IPackageRegistry* registry = nullptr;
            owner->GetPackageRegistry(&registry);
            BSTR text = nullptr;
            std::string path;
            if (registry != nullptr &&
                SUCCEEDED(registry->FindEntryText(pack.packageId, kReferenceIdSize, pack.blockId, kReferenceIdSize,
                                                  &text)))
                BstrToNarrow(text, path);
            SysFreeString(text);
            // Starting afresh drops the package's source and offset, because the named file is not
            // read through the package. When there is no text, or it has a parent step, the path
            // stays empty and CreatePictureLoader refuses it.
            out.region = PictureRegion{};
            if (!HasParentStep(path))
                out.region.path = path;
        }
        return out;
    }
    uint32_t card[4] = {};
    // In a card reference the third number is the handle of the data source and the fourth the
    // size; the path stays the whole reference.
    if (ParseCardUrl4(reference, card)) {
        out.region.source = LookupPackageDataSource(card[2]);
        out.region.size = card[3];
    }
    return out;
}

CZovPicture::CZovPicture(IEventManager* owner, std::string reference, int32_t type) : owner_(owner)
{
    Load(reference, type);
}

void CZovPicture::Load(const std::string& reference, int32_t type)
{
    path_ = reference;
    if (type == kPictureNone)
        type = PictureTypeFromPath(reference);
    type_ = static_cast<PictureType>(type);
    if (image_ != nullptr)
        return;
    // The path comes from the loader's region, since resolving may have replaced the reference
    // with a package or file path. The result is not needed: after a failed decode, Bitmap()
    // answers by whether the image has bits.
    if (CreatePictureLoader(reference, type))
        image_->Load(image_->Region().path.c_str());
}

bool CZovPicture::CreatePictureLoader(const std::string& reference, int32_t type)
{
    image_.reset();
    ResolvedPicture resolved = ResolvePictureSource(reference, owner_);
    if (resolved.region.path.empty())
        return false;
    // The plain source stands in only while the type is detected and ends with this block; the
    // region's own source stays null.
    if (type == kPictureNone) {
        CPlainFileSource plain;
        IPackageDataSource& source = resolved.region.source != nullptr ? *resolved.region.source : plain;
        type = DetectPictureType(source, resolved.region.path.c_str(), resolved.region.offset);
        type_ = static_cast<PictureType>(type);
    }
    std::unique_ptr<CImageFile> loader = MakePictureLoader(static_cast<PictureType>(type), std::move(resolved.region));
    if (loader == nullptr)
        return false;
    image_ = std::move(loader);
    return true;
}

}  // namespace zov::pictures
