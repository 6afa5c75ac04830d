#pragma once
// A driver service for tests of the device layer: records every request as it was sent (the
// request block and a copy of its control block) and lets the test script the answers.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drives/driver_service.hpp"

struct RecordedRequest {
    int16_t drive = 0;
    std::array<uint8_t, 26> bytes{};
    std::vector<uint8_t> control;  // as sent, before the answer

    uint8_t command() const { return bytes[2]; }
    // The IOCTL control code, or -1 for a request without a control block.
    int code() const { return control.empty() ? -1 : control[0]; }
};

class RecordingDrives final : public DriverService {
public:
    InstallationCheck check{1, 3};
    // Fills in the answer; unset: the status word says done and the block is left alone.
    std::function<void(int16_t drive, DeviceRequest& request)> answer;
    std::vector<RecordedRequest> requests;

    InstallationCheck installation_check() override { return check; }
    void send_request(int16_t drive, DeviceRequest& request) override;
    std::string disc_problem(int16_t) override { return ""; }

    size_t count(uint8_t command) const;
    size_t count_ioctl(uint8_t command, int code) const;
};

void set_request_status(DeviceRequest& request, uint16_t status);
