// A name for a new card playlist that no card playlist has yet.
#include <algorithm>
#include <vector>

#include "app/controller/library_controller.h"
#include "app/model/item_holders.h"
#include "app/shell/name_code.h"
#include "core/util/bstr_text.h"

namespace {

constexpr char kFullWidthHyphenMinus[] = "\x81\x7C";

}  // namespace

void CLibraryController::MakeUniqueCardPlaylistName(std::string& out, const std::string& base, int* playlistCount,
                                                    int* suffix)
{
    int count = 0;
    std::vector<std::string> taken;
    CItemEnumerator titles;
    titles.AttachLibrary(model_->Library());
    for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
        int32_t onCard = 0;
        if (title->IsOnCard(&onCard) != S_OK || onCard == 0)
            continue;
        std::string name;
        DecodeWideName(name, zov::TextOf(title, &ITitle::GetName));
        taken.push_back(std::move(name));
        ++count;
    }
    if (playlistCount != nullptr)
        *playlistCount = count;
    std::string candidate = base;
    // Each name is taken at most once, so the loop ends after at most count + 1 candidates.
    for (int n = 0; std::find(taken.begin(), taken.end(), candidate) != taken.end(); ++n) {
        if (suffix != nullptr)
            *suffix = n;
        candidate = base + kFullWidthHyphenMinus + ToFullWidthNumber(n);
    }
    out = candidate;
}
