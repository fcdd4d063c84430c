// The title's package file: writing it in the playlist or track shape, and deleting a user playlist's
// file. The writer itself knows no model object; the title hands it its list order and source reference.
#include <string>

#include "core/menu/menu_page.h"
#include "core/package_writer/package_file_ops.h"
#include "core/package_writer/title_snapshot.h"
#include "core/title/zov_title.h"
#include "core/util/bstr_text.h"

namespace zov {

HRESULT CZovTitle::WritePackage(const char* path, int32_t singleTrack)
{
    uint8_t packageId[16];
    package_writer::NewPackageId(packageId);
    if (path != nullptr)
        return WritePackageFile(path, singleTrack != 0, packageId);
    if (!writable_)
        return E_FAIL;
    return WritePackageFile(std::string(packagePath_.View()), singleTrack != 0, packageId);
}

HRESULT CZovTitle::SavePackage(const char* path)
{
    return WritePackage(path, 0);
}

HRESULT CZovTitle::WriteTrackPackage(const char* path)
{
    const std::vector<ITrack*>& list = orders_.List();
    if (writable_ || list.size() != 1 || path == nullptr)
        return E_FAIL;
    std::string audioReference;
    BSTR value = nullptr;
    if (SUCCEEDED(list.front()->GetAudioCel(&value)))
        BstrToNarrow(value, audioReference);
    SysFreeString(value);
    uint8_t packageId[16];
    package_writer::TrackPackageId(audioReference, packageId);
    return WritePackageFile(path, true, packageId);
}

HRESULT CZovTitle::WritePackageFile(const std::string& path, bool singleTrack, const uint8_t packageId[16])
{
    package_writer::TitleWriteResult result;
    const std::string sourceReference(sourceReference_.View());
    const HRESULT status =
        package_writer::WriteTitleObject(this, orders_.List(), path, singleTrack, packageId, sourceReference,
                                         package_writer::RegistryResolver(EventManager()), result);
    // A slide whose picture came from a plain file now names it inside the new package. Pages are the
    // core's own; one that is not (a stand-in) keeps its reference.
    if (SUCCEEDED(status)) {
        for (const auto& [page, reference] : result.newPageReferences)
            if (auto* menuPage = dynamic_cast<CZovMenuPage*>(page))
                menuPage->SetImageCel(reference);
    }
    return status;
}

HRESULT CZovTitle::DeletePackage()
{
    if (kind_ == kCardPlaylist)
        return DeleteCardPlaylist();
    if (kind_ != 0 || !writable_)
        return E_FAIL;
    return package_writer::DeletePackageFile(packagePath_.c_str());
}

}  // namespace zov
