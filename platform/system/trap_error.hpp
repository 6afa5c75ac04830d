#pragma once
// The one error the program traps: an error number and the location of the failing step.
// File, printer and screen-mode operations throw it; the player's trap catches it.
#include <cstdint>
#include <stdexcept>
#include <string>

constexpr int16_t ERR_ILLEGAL_CALL = 5, ERR_DEVICE_TIMEOUT = 24, ERR_DEVICE_FAULT = 25, ERR_OUT_OF_PAPER = 27,
                  ERR_BAD_FILE_NUMBER = 52, ERR_FILE_NOT_FOUND = 53, ERR_INPUT_PAST_END = 62,
                  ERR_BAD_FILE_NAME = 64, ERR_DEVICE_UNAVAILABLE = 68, ERR_DISK_NOT_READY = 71,
                  ERR_DISK_MEDIA = 72;
// A save that failed: the disk is full, or the file may not be written there. The old file is kept.
constexpr int16_t ERR_DISK_FULL = 61, ERR_WRITE_REFUSED = 70;
constexpr int32_t LOCATION_VIDEO_MODE = 666;

struct TrapError : std::runtime_error {
    int16_t number;
    int32_t location;
    TrapError(int16_t error_number, int32_t where, const std::string& detail = "")
        : std::runtime_error(detail), number(error_number), location(where) {}
};

// Maps an errno from a failed file operation to the trap's error number.
int16_t error_number_from_errno(int err);
