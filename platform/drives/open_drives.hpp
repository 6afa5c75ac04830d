#pragma once
// The drives the program uses, as the environment names them: TUNEDEK_CDROM and TUNEDEK_AUDIO
// pick the configuration, served by the resident drive server (started when none runs), or
// in this process when TUNEDEK_DRIVES=local.
#include <memory>

#include "platform/clock/clock.hpp"
#include "platform/drives/driver_service.hpp"

// A configuration with no drive at all gives a service whose installation check reports none,
// and no server is started.
std::unique_ptr<DriverService> open_drives(Clock& clock);
// The same drives in this process: they stop when the program ends.
std::unique_ptr<DriverService> open_local_drives(Clock& clock);
