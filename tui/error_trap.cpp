#include "tui/error_trap.hpp"

std::string error_text(int16_t number, int32_t location) {
    switch (number) {
        case ERR_ILLEGAL_CALL:
            return location == LOCATION_VIDEO_MODE ? "The alternate video mode is not supported on this video card."
                                                   : "Illegal function call.";
        case ERR_DEVICE_TIMEOUT:
        case ERR_DEVICE_FAULT: return "The printer is not ready!";
        case ERR_OUT_OF_PAPER: return "The printer is out of paper!";
        case ERR_BAD_FILE_NUMBER:
        case ERR_BAD_FILE_NAME: return "You have used an illegal character in your file name.";
        case ERR_FILE_NOT_FOUND: return "File not found. Try re-typing the name.";
        case ERR_INPUT_PAST_END: return "Invalid file!";
        case ERR_DEVICE_UNAVAILABLE: return "Device un-available!";
        case ERR_DISK_NOT_READY: return "Problem reading the disk.";
        case ERR_DISK_MEDIA: return "Your disk MAY be damaged, or the drive may need maintenance.";
        default: return "An unknown problem has occurred.";
    }
}

bool error_offers_retry(int16_t number) {
    return number == ERR_DEVICE_TIMEOUT || number == ERR_DEVICE_FAULT || number == ERR_DISK_NOT_READY ||
           number == ERR_DISK_MEDIA;
}
