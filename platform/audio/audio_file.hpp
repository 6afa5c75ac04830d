#pragma once
// The audio of a disc image as a CD would give it: 44.1 kHz, stereo, 16 bits. Files that
// libsndfile decodes (WAV, FLAC, AIFF, Ogg; any rate, 8 to 32 bits or float, mono or more
// channels, of which the first two play), MPEG audio (MP3, through mpeg_file), what only FFmpeg
// knows (WavPack, APE, ALAC, AAC, TTA, WMA, through ffmpeg_file) and raw sectors (BINARY,
// MOTOROLA) are read here. A file at another rate is resampled as it streams (libsoxr, high
// quality); what is resampled, and every file libsndfile reads at more than 16 bits a sample, is
// brought to 16 bits with dither (requantise). Nothing here prints, and a file that cannot be
// read plays as silence.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drives/cue_sheet.hpp"

constexpr int32_t CD_SAMPLE_RATE = 44100;

struct AudioFileInfo {
    bool readable = false;
    std::string problem;   // why not, when not readable
    bool is_mpeg = false;  // an MP3 (or other MPEG audio) file, measured by counting its frames
    int64_t samples = 0;   // sample frames (one sample of each channel)
    int32_t sample_rate = 0;
    int32_t channels = 0;
    int32_t cd_frames = 0;             // length in frames of 1/75 s, rounded up
    std::string title, artist, album;  // the file's own tags, UTF-8, "" when absent
    std::string track_number;          // its track-number tag as written ("3", "03/12"), "" when absent
};

// What libsndfile makes of a file; MPEG audio, recognised by its header, is measured by mpeg_file,
// and a file libsndfile does not know by ffmpeg_file (its tags read by TagLib).
// Only a regular file is opened, and without waiting. A length the file does not say, or one
// past 999 minutes, is measured by decoding; past 999 minutes the file is refused.
AudioFileInfo probe_audio_file(const std::string& path);
// The same for an open file, which it closes.
AudioFileInfo probe_audio_descriptor(int fd);
// A file name whose extension is one of the audio formats played here (WAV, FLAC, AIFF, Ogg,
// Opus, MP3, WavPack, Monkey's Audio, MPEG-4 audio, TTA, WMA), in any case.
bool is_playable_audio_name(const std::string& name);
// The length of `samples` at `sample_rate` in frames of 1/75 s, rounded up to a whole frame.
int32_t cd_frames_of(int64_t samples, int32_t sample_rate);

struct AudioReaderStats {
    int64_t opens = 0;  // files opened so far
    int64_t seeks = 0;  // times a decoder had to be moved
    int open_now = 0;   // files open at the moment
};

struct OpenAudioFile;

// Reads a disc image's audio frame by frame. Keeps a few files open, so that reading on from
// where the last read ended needs no seek.
class AudioReader {
public:
    explicit AudioReader(DiscImage image, int max_open_files = 4);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Fills frame_count x FRAME_SAMPLES stereo samples (left, right, left, ...) of the disc from
    // Red Book frame `redbook_frame` on: silence for gaps, data tracks, unreadable files and
    // anything outside the disc. Returns how many of the frames lie on the disc before the lead-out.
    size_t read_frames(int32_t redbook_frame, int32_t frame_count, int16_t* stereo_out);

    const DiscImage& image() const { return image_; }
    AudioReaderStats stats() const;

private:
    OpenAudioFile& file_for(const Segment& segment);
    void read_decoded(OpenAudioFile& file, int64_t first_sample, int64_t count, int16_t* out);
    void fetch(OpenAudioFile& file, int64_t first_sample, int64_t count, int16_t* out);
    void resample(OpenAudioFile& file, int64_t first_sample, int64_t count, int16_t* out);
    bool start_resampler(OpenAudioFile& file, int64_t first);
    void decode_for_resampler(OpenAudioFile& file);
    void read_raw(OpenAudioFile& file, const Segment& segment, int32_t offset, int32_t frames, int16_t* out);

    DiscImage image_;
    int max_open_files_;
    std::vector<std::unique_ptr<OpenAudioFile>> files_;
    std::vector<uint8_t> bytes_;   // raw sectors as read
    uint64_t use_counter_ = 0;
    AudioReaderStats stats_;
};
