#include "platform/sound/virtual_sb16.hpp"

#include <string_view>

namespace {
constexpr uint8_t STATUS_BYTE_WAITING = 0xFF, STATUS_EMPTY = 0x7F;
constexpr uint8_t WRITE_READY = 0x7F;  // bit 7 clear: the DSP takes a command
}  // namespace

VirtualSb16::VirtualSb16(uint16_t base, SoundCardLink& link, Clock& clock) : base_(base), link_(link), clock_(clock) {}

void VirtualSb16::push(uint8_t value) {
    if (read_count_ == static_cast<int>(sizeof read_buffer_)) return;
    read_buffer_[read_count_++] = value;
}

const SoundBlock& VirtualSb16::current_block() {
    const double now = clock_.now();
    const bool stale = !have_block_ || now - fetched_at_ >= SOUND_BLOCK_SECONDS || now < fetched_at_;
    const bool outside = cursor_ < block_.start || cursor_ >= block_.start + SOUND_BLOCK_SAMPLES;
    if (stale || outside) {
        // A loop that has read the whole block goes on where it was, however long it is.
        link_.fetch(cursor_, !stale, block_);
        have_block_ = true;
        fetched_at_ = now;
        if (cursor_ < block_.start || cursor_ >= block_.start + SOUND_BLOCK_SAMPLES) cursor_ = block_.start;
    }
    return block_;
}

void VirtualSb16::command(uint8_t value) {
    if (arguments_due_ > 0) {
        --arguments_due_;
        return;
    }
    switch (value) {
        case DSP_DIRECT_ADC: {
            const SoundBlock& block = current_block();
            push(block.samples[static_cast<size_t>(cursor_ - block.start)]);
            ++cursor_;
            break;
        }
        case DSP_DIRECT_DAC:
            arguments_due_ = 1;
            break;
        case DSP_VERSION:
            push(DSP_VERSION_MAJOR);
            push(DSP_VERSION_MINOR);
            break;
        default:
            break;
    }
}

uint8_t VirtualSb16::in8(uint16_t port) {
    if (port < base_ || port >= base_ + SB_CARD_PORTS) return EMPTY_PORT;
    switch (port - base_) {
        case DSP_READ_OFFSET:
            if (read_count_ > 0) {
                last_read_ = read_buffer_[0];
                for (int k = 1; k < read_count_; ++k) read_buffer_[k - 1] = read_buffer_[k];
                --read_count_;
            }
            return last_read_;
        case DSP_STATUS_OFFSET:
            return read_count_ > 0 ? STATUS_BYTE_WAITING : STATUS_EMPTY;
        case DSP_WRITE_OFFSET:
            return WRITE_READY;
        case MIXER_INDEX_OFFSET:
            return mixer_index_;
        case MIXER_DATA_OFFSET:
            return sb16_mixer_read(current_block().mixer, mixer_index_);
        default:
            return EMPTY_PORT;
    }
}

void VirtualSb16::out8(uint16_t port, uint8_t value) {
    if (port < base_ || port >= base_ + SB_CARD_PORTS) return;
    switch (port - base_) {
        case DSP_RESET_OFFSET:
            if (value & 1) {
                in_reset_ = true;
                read_count_ = 0;
                arguments_due_ = 0;
            } else if (in_reset_) {
                in_reset_ = false;
                push(DSP_RESET_ANSWER);
            }
            return;
        case DSP_WRITE_OFFSET:
            if (!in_reset_) command(value);
            return;
        case MIXER_INDEX_OFFSET:
            mixer_index_ = value;
            return;
        case MIXER_DATA_OFFSET:
            // The copy answers reads at once; the card itself gets every write.
            sb16_mixer_write(block_.mixer, mixer_index_, value);
            link_.mixer_write(mixer_index_, value);
            return;
        default:
            return;
    }
}

void VirtualSb16::idle(int32_t loops) {
    if (loops <= 0) return;
    idle_loops_ += loops % IDLE_LOOPS_PER_SAMPLE;
    cursor_ += loops / IDLE_LOOPS_PER_SAMPLE + idle_loops_ / IDLE_LOOPS_PER_SAMPLE;
    idle_loops_ %= IDLE_LOOPS_PER_SAMPLE;
}

LocalSoundBlaster::LocalSoundBlaster(Clock& clock, uint16_t base, std::unique_ptr<MasterVolume> master)
    : card_(std::move(master)), link_(card_, clock), bus_(base, link_, clock) {}

bool sound_card_present(const char* tunedek_sb) { return !(tunedek_sb && std::string_view(tunedek_sb) == "none"); }
