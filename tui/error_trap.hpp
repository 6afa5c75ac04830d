#pragma once
// The texts of the trap's report, and which errors it offers to retry.
#include <cstdint>
#include <string>

#include "platform/system/trap_error.hpp"

// The text shown for an error number at a location.
std::string error_text(int16_t number, int32_t location);
bool error_offers_retry(int16_t number);
