#include "core/library/library_jobs.h"

namespace zov {

LibraryJobMakers& JobMakers()
{
    static LibraryJobMakers makers;
    return makers;
}

}  // namespace zov
