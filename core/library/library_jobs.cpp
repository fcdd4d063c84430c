#include "core/library/library_jobs.h"

namespace zov {

LibraryJobMakers& JobMakers()
{
    static LibraryJobMakers makers = DefaultJobMakers();
    return makers;
}

}  // namespace zov
