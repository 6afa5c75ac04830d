#include "platform/system/trap_error.hpp"

#include <cerrno>

int16_t error_number_from_errno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR: return ERR_FILE_NOT_FOUND;
        case ENAMETOOLONG:
        case EINVAL:
        case EISDIR: return ERR_BAD_FILE_NAME;
        case EACCES:
        case EPERM:
        case EROFS:
        case ENODEV:
        case ENXIO: return ERR_DEVICE_UNAVAILABLE;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ERR_DISK_FULL;
        case EIO: return ERR_DISK_MEDIA;
        default: return 0;
    }
}
