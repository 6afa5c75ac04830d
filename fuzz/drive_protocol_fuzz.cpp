// What arrives on the drive server's socket, and on a client's: the stream cut into messages,
// each decoded as every kind it could be, and a request as it reached the drive served.
#include <cstdint>
#include <vector>

#include "platform/drives/demo_disc.hpp"
#include "platform/drives/disc_source.hpp"
#include "platform/drives/drive_protocol.hpp"
#include "platform/drives/remote_command.hpp"
#include "platform/drives/virtual_drive.hpp"
#include "platform/sound/sound_messages.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream(data, data + size);
    // One drive serves the whole input, so a request meets whatever state the earlier requests
    // left behind.
    DriveState drive;
    load_demo_disc(drive);
    double now = 100;
    Message message;
    // The first result other than TAKEN ends the run, and bytes still in the stream are not
    // decoded.
    while (take_message(stream, message) == MessageTake::TAKEN) {
        WelcomeInfo welcome;
        decode_welcome(message.payload, welcome);
        int16_t number = 0;
        DeviceRequest request;
        std::vector<uint8_t> control;
        if (decode_drive_request(message.payload, number, request, control)) {
            virtual_drive_request(drive, now, request);
            // Time is simulated and moves only when a request decodes: the first is served at 100,
            // the third at 101. The same input therefore gives the same times in every run.
            now += 0.5;
        }
        // The reply points into this block and states its length, 64, so the block has to outlive
        // the decoding below. A fresh one for each message keeps earlier bytes out.
        std::vector<uint8_t> reply_block(64);
        DeviceRequest reply;
        reply.control = reply_block.data();
        reply.control_length = static_cast<uint16_t>(reply_block.size());
        decode_drive_reply(message.payload, reply);
        int64_t cursor = 0;
        bool carry_on = false;
        // The decoders' results are dropped here: this target only exercises them on payloads of
        // the wrong kind as well as the right one.
        decode_sound_fetch(message.payload, cursor, carry_on);
        SoundBlock block;
        decode_sound_block(message.payload, block);
        uint8_t index = 0, value = 0;
        decode_mixer_write(message.payload, index, value);
        RemoteCommand command;
        decode_remote_command(message.payload, command);
        uint8_t loop = 0;
        bool shuffle = false;
        decode_player_modes(message.payload, loop, shuffle);
    }
    return 0;
}
