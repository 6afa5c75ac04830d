#pragma once
// The virtual Sound Blaster 16 on the player's port bus: it decodes the 16 ports from its base
// (the DSP's reset, read-data, command and status ports, the mixer's index and data ports) and
// answers them as the card does. Its sound and mixer live in a SoundCard, reached through a
// link: in this process, or in the drive server beside the drives. The link is asked for a
// block of samples at a time, so the tight sampling loops cost one fetch a pass.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock/clock.hpp"
#include "platform/sound/port_bus.hpp"
#include "platform/sound/sound_card.hpp"

constexpr uint16_t SB_CARD_PORTS = 16;
// An empty counting loop is much faster than a port access: this many of its passes take the
// time of one direct-input sample.
constexpr int32_t IDLE_LOOPS_PER_SAMPLE = 100;
// A fetched block serves the reads of one pass; the next pass fetches afresh.
constexpr double SOUND_BLOCK_SECONDS = 0.01;

enum DspPort : uint8_t {
    DSP_RESET_OFFSET = 0x06,
    DSP_READ_OFFSET = 0x0A,
    DSP_WRITE_OFFSET = 0x0C,  // commands; reading it gives the write-buffer status
    DSP_STATUS_OFFSET = 0x0E,  // read-buffer status: bit 7 set when a byte waits
    MIXER_INDEX_OFFSET = 0x04,
    MIXER_DATA_OFFSET = 0x05,
};
enum DspCommand : uint8_t {
    DSP_DIRECT_DAC = 0x10,    // one byte out; one argument
    DSP_DIRECT_ADC = 0x20,    // one byte in
    DSP_VERSION = 0xE1,       // two bytes: major, minor
};
constexpr uint8_t DSP_RESET_ANSWER = 0xAA;
constexpr uint8_t DSP_VERSION_MAJOR = 4, DSP_VERSION_MINOR = 13;

// Where a card's SoundCard is.
class SoundCardLink {
public:
    virtual ~SoundCardLink() = default;
    // SoundCard::fetch for a reader at `cursor`.
    virtual void fetch(int64_t cursor, bool carry_on, SoundBlock& block) = 0;
    virtual void mixer_write(uint8_t index, uint8_t value) = 0;
};

class VirtualSb16 final : public PortBus {
public:
    // `clock` tells one pass's reads from the next.
    VirtualSb16(uint16_t base, SoundCardLink& link, Clock& clock);
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    void idle(int32_t loops) override;
    uint16_t base() const { return base_; }

private:
    void command(uint8_t value);
    void push(uint8_t value);
    // The block, fetched afresh when it is from an earlier pass or the cursor left it.
    const SoundBlock& current_block();

    uint16_t base_;
    SoundCardLink& link_;
    Clock& clock_;
    // DSP
    bool in_reset_ = false;
    uint8_t read_buffer_[4] = {};
    int read_count_ = 0;
    uint8_t last_read_ = EMPTY_PORT;
    int arguments_due_ = 0;  // bytes of the last command still to come
    // Mixer
    uint8_t mixer_index_ = 0;
    // Input
    SoundBlock block_;
    bool have_block_ = false;
    double fetched_at_ = 0;
    int64_t cursor_ = -1;
    int32_t idle_loops_ = 0;
};

// A card whose SoundCard is in this process.
class LocalSoundCardLink final : public SoundCardLink {
public:
    LocalSoundCardLink(SoundCard& card, Clock& clock) : card_(card), clock_(clock) {}
    void fetch(int64_t cursor, bool carry_on, SoundBlock& block) override {
        card_.fetch(cursor, clock_.now(), block, carry_on);
    }
    void mixer_write(uint8_t index, uint8_t value) override { card_.mixer_write(index, value); }

private:
    SoundCard& card_;
    Clock& clock_;
};

// The whole card in this process, on its own bus: for tests (feed its card a test signal) and
// for a player whose drives are in this process.
class LocalSoundBlaster final : public PortBus {
public:
    explicit LocalSoundBlaster(Clock& clock, uint16_t base = 0x220, std::unique_ptr<MasterVolume> master = nullptr);
    uint8_t in8(uint16_t port) override { return bus_.in8(port); }
    void out8(uint16_t port, uint8_t value) override { bus_.out8(port, value); }
    void idle(int32_t loops) override { bus_.idle(loops); }
    SoundCard& card() { return card_; }

private:
    SoundCard card_;
    LocalSoundCardLink link_;
    VirtualSb16 bus_;
};

// TUNEDEK_SB: "none" takes the card out of the machine; anything else (or unset) leaves it in.
bool sound_card_present(const char* tunedek_sb);
