/*
 * Answers whether a page sequence fits a position, a controller kind or a name by asking the
 * sequence itself; a getter that fails counts as no match.
 */
#include "core/model/page_sequence_match.h"

#include "core/model/text_map.h"

namespace zov {

bool IsInTimeWindow(IPageSequence* sequence, int32_t position)
{
    if (position == kAnyPosition)
        return true;
    int32_t start = 0;
    int32_t end = 0;
    if (FAILED(sequence->GetStart(&start)) || FAILED(sequence->GetEnd(&end)))
        return false;
    // The end is exclusive: a window from 1000 to 2000 holds 1999 but not 2000.
    return start <= position && (end == -1 || position < end);
}

bool HasControllerKind(IPageSequence* sequence, int32_t kind)
{
    IPageController* controller = sequence->GetController();
    return controller != nullptr && controller->GetKind() == kind;
}

bool HasControllerName(IPageSequence* sequence, const char* name)
{
    IPageController* controller = sequence->GetController();
    // Null and empty names are equal here.
    return controller != nullptr && TextOrEmpty(controller->GetName()) == TextOrEmpty(name);
}

bool IsMenu(IPageSequence* sequence)
{
    return HasControllerKind(sequence, 0) || HasControllerKind(sequence, 1);
}

}  // namespace zov
