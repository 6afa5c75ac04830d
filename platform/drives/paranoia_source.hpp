#pragma once
// A physical disc's sectors through libcdio-paranoia: jitter and scratches repaired where they
// can be, at a low speed so that the drive stays quiet.
#include <memory>
#include <string>

#include "platform/drives/read_ahead.hpp"

// Read at 4x: quiet, and still four seconds read for each second played to refill with.
constexpr int PARANOIA_READ_SPEED = 4;
// Tries at a sector before it is given up as silence.
constexpr int PARANOIA_MAX_RETRIES = 10;

// The drive at `device`; with `image`, a CUE sheet opened through libcdio's image driver
// instead, which reads as a drive would (for tests).
std::unique_ptr<SectorSource> make_paranoia_source(const std::string& device, bool image);
