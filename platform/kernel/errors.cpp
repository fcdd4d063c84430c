/*
 * Holds the last-error code, one per thread, and translates errno values into Windows error codes.
 * The translation does not store its result; a caller that wants it as the last error has to set
 * it.
 */
#include "platform/kernel/errors.h"

#include <cerrno>

namespace {
// Thread-local, so a failure on one thread cannot overwrite the code another is about to read. It
// keeps its value until the next SetLastError.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

namespace platform {

// Several errno values share one code, so the mapping cannot be reversed: ENOSPC and EFBIG both
// give ERROR_DISK_FULL.
DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EROFS: return ERROR_WRITE_PROTECT;
        case ENOMEDIUM:
        case ENXIO:
        case ENODEV: return ERROR_NOT_READY;
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case EDQUOT: return ERROR_HANDLE_DISK_FULL;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOSPC: return ERROR_DISK_FULL;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EIO: return ERROR_IO_DEVICE;
        case EBUSY: return ERROR_BUSY;
        case ENOSYS:
        case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
        case ETIMEDOUT: return ERROR_TIMEOUT;
        case EFBIG: return ERROR_DISK_FULL;
        case EPIPE: return ERROR_BROKEN_PIPE;
        case ELOOP: return ERROR_PATH_NOT_FOUND;
        // Any errno not listed still yields a failure code, never ERROR_SUCCESS.
        default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace platform
