#include "platform/audio/audio_file.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cctype>
#include <cstring>
#include <iterator>
#include <numeric>

#include "platform/audio/audio_tags.hpp"
#include "platform/audio/ffmpeg_file.hpp"
#include "platform/audio/mpeg_file.hpp"
#include "platform/audio/requantise.hpp"
#include "platform/system/files.hpp"

int32_t cd_frames_of(int64_t samples, int32_t sample_rate) {
    if (samples <= 0 || sample_rate <= 0) return 0;
    // Whole seconds first, so that no count of samples can overflow the product.
    const int64_t seconds = samples / sample_rate;
    if (seconds >= INT32_MAX / 75) return INT32_MAX;
    const int64_t frames = seconds * 75 + ((samples % sample_rate) * 75 + sample_rate - 1) / sample_rate;
    return static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX));
}

bool is_playable_audio_name(const std::string& name) {
    static constexpr const char* EXTENSIONS[] = {"wav", "flac", "aiff", "aif", "ogg", "oga", "opus",
                                                 "mp3", "wv",   "ape",  "m4a", "tta", "wma"};
    const size_t dot = name.find_last_of("./");
    if (dot == std::string::npos || dot == 0 || name[dot] != '.' || name[dot - 1] == '/') return false;
    const char* extension = name.c_str() + dot + 1;
    return std::any_of(std::begin(EXTENSIONS), std::end(EXTENSIONS),
                       [&](const char* e) { return ::strcasecmp(extension, e) == 0; });
}

namespace {

std::string tag(SNDFILE* sound, int which) {
    const char* text = sf_get_string(sound, which);
    return text ? sheet_text_to_utf8(text) : std::string();
}

std::string sndfile_problem(SNDFILE* sound) {
    std::string text = sf_strerror(sound);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) text.pop_back();
    return text.empty() ? "not an audio file" : text;
}

// A decoder reads at most this many sample frames at a time, whatever a caller asks for.
constexpr int64_t DECODE_CHUNK = 16384;
// Samples kept from the end of each read, for a read that starts a little before the last ended.
constexpr int64_t TAIL_SAMPLES = 16;
// A resampler started at a place is fed this much of the file before it (in seconds), so that
// its filter is full of the sound there and not of silence.
constexpr double RESAMPLE_PREROLL_SECONDS = 0.05;

void silence(int16_t* out, int64_t stereo_samples) { std::fill(out, out + stereo_samples * 2, int16_t{0}); }

// Files whose samples hold more than the CD's 16 bits: they are read as floats and dithered.
bool deeper_than_16_bits(int sndfile_format) {
    switch (sndfile_format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24:
        case SF_FORMAT_ALAC_32:
            return true;
        default:
            return false;
    }
}

bool read_at(int fd, int64_t offset, uint8_t* out, size_t count) {
    return ::pread(fd, out, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

// libsndfile hands MPEG audio to mpg123 unquieted (its warnings go to stderr, over the screen)
// and cuts it at a guessed length. Such files are recognised here and decoded by mpeg_file
// instead: an MPEG frame header after any ID3v2 tags, or a WAV whose format is MPEG.
// libsndfile would hand such a name to mpg123 whatever it holds.
bool is_mpeg_name(const std::string& path) {
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "mp3" || extension == "mp2" || extension == "mpa";
}

bool is_mpeg_audio_file(int fd) {
    uint8_t head[12] = {};
    int64_t offset = 0;
    bool mpeg = false;
    bool readable = read_at(fd, 0, head, sizeof head);
    for (int tags = 0; readable && tags < 8 && std::memcmp(head, "ID3", 3) == 0; ++tags) {
        const int64_t size = (head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F);
        offset += 10 + size + ((head[5] & 0x10) ? 10 : 0);
        readable = read_at(fd, offset, head, sizeof head);
    }
    if (readable && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) {
        mpeg = true;
    } else if (readable && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        int64_t at = offset + 12;
        uint8_t chunk[10];
        for (int chunks = 0; chunks < 64 && read_at(fd, at, chunk, sizeof chunk); ++chunks) {
            const uint32_t size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<uint32_t>(chunk[7]) << 24;
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                const int tag = chunk[8] | chunk[9] << 8;
                mpeg = tag == 0x50 || tag == 0x55;  // MPEG-1 layer 1/2, MPEG layer 3
                break;
            }
            at += 8 + int64_t{size} + (size & 1);
        }
    }
    return mpeg;
}

bool is_mpeg_audio(const std::string& path) {
    if (is_mpeg_name(path)) return true;
    std::string problem;
    const int fd = open_regular_file(path, problem);
    if (fd < 0) return false;
    const bool mpeg = is_mpeg_audio_file(fd);
    ::close(fd);
    return mpeg;
}

// What a decoder of its own (mpeg_file, ffmpeg_file) measured.
template <typename Measured>
AudioFileInfo info_of(const Measured& measured) {
    AudioFileInfo info;
    info.readable = measured.readable;
    info.problem = measured.problem;
    info.samples = measured.samples;
    info.sample_rate = measured.sample_rate;
    info.channels = measured.channels;
    info.cd_frames = cd_frames_of(info.samples, info.sample_rate);
    return info;
}

AudioFileInfo probe_mpeg(const std::string& path) {
    const MpegInfo mpeg = probe_mpeg_file(path);
    AudioFileInfo info = info_of(mpeg);
    info.is_mpeg = true;
    info.title = sheet_text_to_utf8(mpeg.title);
    info.artist = sheet_text_to_utf8(mpeg.artist);
    info.album = sheet_text_to_utf8(mpeg.album);
    info.track_number = mpeg.track_number;
    return info;
}

// Longer than any disc could hold: such a length is not believed, and no file is decoded further.
constexpr int64_t LONGEST_MINUTES = 999;

// Decodes the whole file to count its samples: for a length the file does not say (a cut-off
// Ogg stream) or one past any disc. -1 when it runs past any disc.
int64_t samples_by_decoding(SNDFILE* sound, const SF_INFO& format) {
    const int64_t most = int64_t{format.samplerate} * 60 * LONGEST_MINUTES;
    std::vector<short> buffer(static_cast<size_t>(DECODE_CHUNK) * static_cast<size_t>(format.channels));
    int64_t counted = 0;
    while (counted <= most) {
        const sf_count_t got = sf_readf_short(sound, buffer.data(), DECODE_CHUNK);
        if (got <= 0) break;
        counted += got;
    }
    return counted <= most ? counted : -1;
}

// A second descriptor of the same open file, for a library that closes what it is given.
int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// What FFmpeg makes of an open file, which stays open.
AudioFileInfo probe_ffmpeg(int fd) { return info_of(probe_ffmpeg_descriptor(fd)); }

// What libsndfile makes of an open file, which it closes; what FFmpeg makes of it when
// libsndfile does not know the format. `by_ffmpeg` says which one read it.
AudioFileInfo probe_sndfile(int fd, bool* by_ffmpeg = nullptr) {
    AudioFileInfo info;
    SF_INFO format{};
    const int copy = duplicate(fd);
    SNDFILE* sound = copy >= 0 ? sf_open_fd(copy, SFM_READ, &format, SF_TRUE) : nullptr;
    if (!sound) {
        info.problem = sndfile_problem(nullptr);
        const AudioFileInfo decoded = probe_ffmpeg(fd);
        ::close(fd);
        // A file FFmpeg does not know either keeps libsndfile's word for it.
        if (!decoded.readable) return info;
        if (by_ffmpeg) *by_ffmpeg = true;
        return decoded;
    }
    ::close(fd);
    info.sample_rate = format.samplerate;
    info.channels = format.channels;
    info.readable = format.samplerate > 0 && format.channels > 0;
    if (!info.readable) info.problem = "no sample rate or channels";
    int64_t samples = format.frames;
    const bool believable = info.readable && samples >= 0 && samples / format.samplerate < 60 * LONGEST_MINUTES;
    if (info.readable && !believable) samples = samples_by_decoding(sound, format);
    if (info.readable && samples < 0) {
        info.readable = false;
        info.problem = "its length cannot be told: it would last longer than 999 minutes";
    }
    info.samples = std::max<int64_t>(0, samples);
    info.cd_frames = cd_frames_of(info.samples, info.sample_rate);
    info.title = tag(sound, SF_STR_TITLE);
    info.artist = tag(sound, SF_STR_ARTIST);
    info.album = tag(sound, SF_STR_ALBUM);
    info.track_number = tag(sound, SF_STR_TRACKNUMBER);
    sf_close(sound);
    return info;
}

}  // namespace

AudioFileInfo probe_audio_file(const std::string& path) {
    AudioFileInfo info;
    const int fd = open_regular_file(path, info.problem);
    if (fd < 0) {
        // The file is named by whoever shows the problem.
        info.problem = unnamed_problem(path, info.problem);
        return info;
    }
    if (is_mpeg_name(path) || is_mpeg_audio_file(fd)) {
        ::close(fd);
        return probe_mpeg(path);
    }
    bool by_ffmpeg = false;
    info = probe_sndfile(fd, &by_ffmpeg);
    AudioTags tags;
    if (by_ffmpeg && info.readable && read_audio_tags(path, tags)) {
        info.title = tags.title;
        info.artist = tags.artist;
        info.album = tags.album;
        if (tags.track_number > 0) info.track_number = std::to_string(tags.track_number);
    }
    return info;
}

AudioFileInfo probe_audio_descriptor(int fd) {
    if (!is_mpeg_audio_file(fd)) return probe_sndfile(fd);
    // The MPEG decoder opens files by name; the descriptor has one of its own.
    const AudioFileInfo info = probe_mpeg("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    return info;
}

struct OpenAudioFile {
    std::string path;
    FileType type = FILE_WAVE;
    SNDFILE* sound = nullptr;  // decoded files
    MpegFile mpeg;             // MPEG audio, decoded apart
    FfmpegFile other;          // the formats only FFmpeg knows
    int fd = -1;               // raw files
    int32_t channels = 2;
    int32_t sample_rate = CD_SAMPLE_RATE;
    int64_t samples = 0;
    int64_t position = 0;  // the sample frame the decoder gives next; -1 when unknown
    uint64_t last_used = 0;
    std::vector<int16_t> tail;  // stereo, the last samples a read gave, from tail_start on
    int64_t tail_start = 0;
    std::vector<int16_t> decoded;  // in the file's own channels
    bool deep = false;             // more than 16 bits a sample: read as floats, then dithered
    DitherState dither;

    // A file at another rate is streamed through a resampler: it gives the 44.1 kHz sample
    // `resampled_next` next, from the file's samples up to `source_next` (of which `pending`,
    // stereo, from `pending_at` on, are still to be taken).
    soxr_t resampler = nullptr;
    int64_t resampled_next = -1;  // -1: not started
    int64_t resampled_length = 0;  // 44.1 kHz samples the file lasts
    int64_t source_next = 0;
    bool source_ended = false;
    std::vector<float> pending, decoded_float, resampled;
    size_t pending_at = 0;

    OpenAudioFile() = default;
    OpenAudioFile(const OpenAudioFile&) = delete;
    OpenAudioFile& operator=(const OpenAudioFile&) = delete;
    ~OpenAudioFile() {
        if (resampler) soxr_delete(resampler);
        if (sound) sf_close(sound);
        if (fd >= 0) ::close(fd);
    }
};

namespace {
bool has_decoder(const OpenAudioFile& file) { return file.sound || file.mpeg || file.other; }

bool decoder_seek(OpenAudioFile& file, int64_t sample) {
    if (file.mpeg) return mpeg_seek(*file.mpeg, sample);
    if (file.other) return ffmpeg_seek(*file.other, sample);
    return sf_seek(file.sound, sample, SEEK_SET) == sample;
}

// Up to `frames` sample frames as 16 bits, interleaved in the file's own channels.
int64_t decoder_read(OpenAudioFile& file, int16_t* out, int64_t frames) {
    if (file.mpeg) return mpeg_read(*file.mpeg, out, frames);
    if (file.other) return ffmpeg_read(*file.other, out, frames);
    return sf_readf_short(file.sound, out, frames);
}
}  // namespace

AudioReader::AudioReader(DiscImage image, int max_open_files)
    : image_(std::move(image)), max_open_files_(std::max(1, max_open_files)) {}

AudioReader::~AudioReader() = default;

AudioReaderStats AudioReader::stats() const {
    AudioReaderStats s = stats_;
    s.open_now = static_cast<int>(files_.size());
    return s;
}

OpenAudioFile& AudioReader::file_for(const Segment& segment) {
    ++use_counter_;
    for (auto& f : files_) {
        if (f->path == segment.path && f->type == segment.file_type) {
            f->last_used = use_counter_;
            return *f;
        }
    }
    if (static_cast<int>(files_.size()) >= max_open_files_) {
        auto oldest = std::min_element(files_.begin(), files_.end(),
                                       [](const auto& a, const auto& b) { return a->last_used < b->last_used; });
        files_.erase(oldest);
    }
    auto file = std::make_unique<OpenAudioFile>();
    file->path = segment.path;
    file->type = segment.file_type;
    file->last_used = use_counter_;
    ++stats_.opens;
    // Only a regular file, opened without waiting: a pipe put in its place since the disc was
    // loaded would hold the drive's sound up for ever.
    std::string problem;
    if (segment.file_type == FILE_WAVE && is_mpeg_audio(segment.path)) {
        MpegInfo info;
        if (file_kind_name(segment.path) == "a file") file->mpeg = open_mpeg_file(segment.path, info);
        if (file->mpeg) {
            file->channels = info.channels;
            file->sample_rate = info.sample_rate;
            file->samples = info.samples;
        }
    } else if (segment.file_type == FILE_WAVE) {
        SF_INFO format{};
        const int fd = open_regular_file(segment.path, problem);
        const int copy = fd >= 0 ? duplicate(fd) : -1;
        if (copy >= 0) file->sound = sf_open_fd(copy, SFM_READ, &format, SF_TRUE);
        if (!file->sound && fd >= 0) {
            FfmpegInfo info;
            file->other = open_ffmpeg_descriptor(fd, info);
            if (file->other) {
                file->channels = info.channels;
                file->sample_rate = info.sample_rate;
                file->samples = info.samples;
            }
        } else if (fd >= 0) {
            ::close(fd);
        }
        if (file->sound && (format.channels <= 0 || format.samplerate <= 0)) {
            sf_close(file->sound);
            file->sound = nullptr;
        }
        if (file->sound) {
            // Floating-point files with peaks above full scale clip instead of wrapping round.
            sf_command(file->sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
            file->channels = format.channels;
            file->sample_rate = format.samplerate;
            file->samples = std::max<sf_count_t>(0, format.frames);
            file->deep = deeper_than_16_bits(format.format);
        }
    } else if (segment.file_type != FILE_WAVE) {
        file->fd = open_regular_file(segment.path, problem);
    }
    if (file->sample_rate > 0)
        file->resampled_length = (file->samples * CD_SAMPLE_RATE + file->sample_rate - 1) / file->sample_rate;
    files_.push_back(std::move(file));
    return *files_.back();
}

size_t AudioReader::read_frames(int32_t redbook_frame, int32_t frame_count, int16_t* stereo_out) {
    if (frame_count <= 0) return 0;
    const int64_t first = redbook_frame, end = first + frame_count;
    int64_t at = first;
    while (at < end) {
        int16_t* out = stereo_out + (at - first) * FRAME_SAMPLES * 2;
        const Segment* segment = at >= 0 && at <= INT32_MAX ? segment_at(image_, static_cast<int32_t>(at)) : nullptr;
        if (!segment) {
            // Outside the disc, or a hole in a layout made by hand: silence up to the next segment.
            int64_t until = end;
            for (const auto& s : image_.segments) {
                if (s.first_frame > at) {
                    until = std::min<int64_t>(until, s.first_frame);
                    break;
                }
            }
            silence(out, (until - at) * FRAME_SAMPLES);
            at = until;
            continue;
        }
        const int32_t offset = static_cast<int32_t>(at - segment->first_frame);
        const int32_t run = static_cast<int32_t>(std::min<int64_t>(end - at, segment->frame_count - offset));
        if (segment->source == SEGMENT_SILENCE) {
            silence(out, int64_t{run} * FRAME_SAMPLES);
        } else if (segment->file_type == FILE_WAVE) {
            OpenAudioFile& file = file_for(*segment);
            read_decoded(file, (int64_t{segment->file_frame} + offset) * FRAME_SAMPLES, int64_t{run} * FRAME_SAMPLES,
                         out);
        } else {
            read_raw(file_for(*segment), *segment, offset, run, out);
        }
        at += run;
    }
    const int64_t on_disc = std::min<int64_t>(end, image_.lead_out) - std::max<int64_t>(first, 0);
    return on_disc > 0 ? static_cast<size_t>(on_disc) : 0;
}

// `first_sample` and `count` count samples at 44.1 kHz from the file's start; a file at
// another rate is resampled to it.
void AudioReader::read_decoded(OpenAudioFile& file, int64_t first_sample, int64_t count, int16_t* out) {
    if (file.sample_rate == CD_SAMPLE_RATE)
        fetch(file, first_sample, count, out);
    else
        resample(file, first_sample, count, out);
}

// Puts the resampler where it gives 44.1 kHz sample `first` next, or a little before: at a
// source sample whose time is also a 44.1 kHz sample's, some way before the one wanted.
bool AudioReader::start_resampler(OpenAudioFile& file, int64_t first) {
    const int64_t rate = file.sample_rate;
    const int64_t common = std::gcd(rate, int64_t{CD_SAMPLE_RATE});
    const int64_t source_step = rate / common, out_step = CD_SAMPLE_RATE / common;
    const int64_t wanted = first * rate / CD_SAMPLE_RATE;
    const auto preroll = static_cast<int64_t>(RESAMPLE_PREROLL_SECONDS * static_cast<double>(rate));
    const int64_t start = std::max<int64_t>(wanted - preroll, 0) / source_step * source_step;
    if (!file.resampler) {
        // High quality, in floats: what comes out is requantised as every deep file is.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        file.resampler = soxr_create(static_cast<double>(rate), CD_SAMPLE_RATE, 2, &error, &io, &quality, &runtime);
        if (error || !file.resampler) {
            file.resampler = nullptr;
            return false;
        }
    } else {
        soxr_clear(file.resampler);
    }
    if (file.position != start) {
        ++stats_.seeks;
        const bool moved = decoder_seek(file, start);
        if (!moved) {
            file.position = -1;
            return false;
        }
        file.position = start;
    }
    file.source_next = start;
    file.source_ended = false;
    file.pending.clear();
    file.pending_at = 0;
    file.resampled_next = start / source_step * out_step;
    return true;
}

// The next stretch of the file as stereo floats, for the resampler.
void AudioReader::decode_for_resampler(OpenAudioFile& file) {
    file.pending.clear();
    file.pending_at = 0;
    const int64_t want = std::min(DECODE_CHUNK, file.samples - file.source_next);
    int64_t got = 0;
    if (want > 0) {
        file.decoded_float.resize(static_cast<size_t>(want * file.channels));
        if (!file.sound) {
            // MPEG audio and what FFmpeg decodes come as 16 bits.
            file.decoded.resize(static_cast<size_t>(want * file.channels));
            got = decoder_read(file, file.decoded.data(), want);
            for (int64_t i = 0; i < std::max<int64_t>(got, 0) * file.channels; ++i)
                file.decoded_float[static_cast<size_t>(i)] = file.decoded[static_cast<size_t>(i)] / 32768.0f;
        } else {
            got = sf_readf_float(file.sound, file.decoded_float.data(), want);
        }
    }
    if (got <= 0) {
        file.source_ended = true;
        file.position = -1;
        return;
    }
    file.pending.resize(static_cast<size_t>(got) * 2);
    const int step = file.channels;
    for (int64_t i = 0; i < got; ++i) {
        const float* sample = file.decoded_float.data() + i * step;
        file.pending[static_cast<size_t>(i) * 2] = sample[0];
        file.pending[static_cast<size_t>(i) * 2 + 1] = step > 1 ? sample[1] : sample[0];
    }
    file.source_next += got;
    file.position = file.source_next;
}

void AudioReader::resample(OpenAudioFile& file, int64_t first_sample, int64_t count, int16_t* out) {
    int64_t done = 0;
    const bool placed = has_decoder(file) && first_sample < file.resampled_length &&
                        (file.resampled_next == first_sample || start_resampler(file, first_sample));
    // What the resampler gives before the sample wanted (after a start) is thrown away.
    std::vector<int16_t> skipped;
    while (placed && done < count && file.resampled_next < file.resampled_length) {
        const bool skipping = file.resampled_next < first_sample;
        const int64_t room = skipping ? first_sample - file.resampled_next
                                      : std::min(count - done, file.resampled_length - file.resampled_next);
        int16_t* into = out + done * 2;
        if (skipping) {
            skipped.resize(static_cast<size_t>(room) * 2);
            into = skipped.data();
        }
        file.resampled.resize(static_cast<size_t>(room) * 2);
        if (file.pending_at * 2 >= file.pending.size() && !file.source_ended) decode_for_resampler(file);
        const bool have_input = file.pending_at * 2 < file.pending.size();
        size_t taken = 0, given = 0;
        // No more input: the resampler gives what it still holds.
        const soxr_error_t error =
            soxr_process(file.resampler, have_input ? file.pending.data() + file.pending_at * 2 : nullptr,
                         have_input ? file.pending.size() / 2 - file.pending_at : 0, &taken, file.resampled.data(),
                         static_cast<size_t>(room), &given);
        if (error) break;
        requantise_to_16(file.resampled.data(), given * 2, into, file.dither);
        file.pending_at += taken;
        file.resampled_next += static_cast<int64_t>(given);
        if (!skipping) done += static_cast<int64_t>(given);
        if (given == 0 && !have_input) break;
    }
    if (done < count) silence(out + done * 2, count - done);
    // The resampler's place is where this read ended only if it got there.
    if (file.resampled_next != first_sample + count) file.resampled_next = -1;
}

// Stereo samples first_sample.. of the file in its own rate; silence past its end or where it fails.
void AudioReader::fetch(OpenAudioFile& file, int64_t first_sample, int64_t count, int16_t* out) {
    int64_t done = 0;
    const int64_t tail_count = static_cast<int64_t>(file.tail.size()) / 2;
    if (first_sample >= file.tail_start && first_sample < file.tail_start + tail_count) {
        done = std::min(count, file.tail_start + tail_count - first_sample);
        std::copy_n(file.tail.begin() + (first_sample - file.tail_start) * 2, done * 2, out);
    }
    while (done < count) {
        const int64_t at = first_sample + done;
        int16_t* dest = out + done * 2;
        if (!has_decoder(file) || at >= file.samples) {
            silence(dest, count - done);
            break;
        }
        if (file.position != at) {
            ++stats_.seeks;
            const bool moved = decoder_seek(file, at);
            if (!moved) {
                file.position = -1;
                silence(dest, count - done);
                break;
            }
            file.position = at;
        }
        const int64_t want = std::min({count - done, file.samples - at, DECODE_CHUNK});
        const auto wanted_samples = static_cast<size_t>(want * file.channels);
        file.decoded.resize(wanted_samples);
        int64_t got = 0;
        if (file.deep) {
            file.decoded_float.resize(wanted_samples);
            got = sf_readf_float(file.sound, file.decoded_float.data(), want);
            if (got > 0)
                requantise_to_16(file.decoded_float.data(), static_cast<size_t>(got * file.channels),
                                 file.decoded.data(), file.dither);
        } else {
            got = decoder_read(file, file.decoded.data(), want);
        }
        if (got <= 0) {
            file.position = -1;
            silence(dest, count - done);
            break;
        }
        const int step = file.channels;
        for (int64_t i = 0; i < got; ++i) {
            const int16_t* sample = file.decoded.data() + i * step;
            dest[i * 2] = sample[0];
            dest[i * 2 + 1] = step > 1 ? sample[1] : sample[0];  // mono on both channels
        }
        file.position += got;
        done += got;
    }
    const int64_t keep = std::min(count, TAIL_SAMPLES);
    file.tail.assign(out + (count - keep) * 2, out + count * 2);
    file.tail_start = first_sample + count - keep;
}

void AudioReader::read_raw(OpenAudioFile& file, const Segment& segment, int32_t offset, int32_t frames, int16_t* out) {
    const int64_t stride = std::max(segment.sector_bytes, SECTOR_BYTES);
    const size_t size = static_cast<size_t>(frames) * static_cast<size_t>(stride);
    bytes_.assign(size, 0);
    const int64_t start = segment.file_byte + int64_t{offset} * stride;
    size_t got = 0;
    while (file.fd >= 0 && got < size) {
        const ssize_t n = ::pread(file.fd, bytes_.data() + got, size - got, static_cast<off_t>(start + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const bool big_endian = segment.file_type == FILE_MOTOROLA;
    for (int32_t f = 0; f < frames; ++f) {
        const uint8_t* sector = bytes_.data() + static_cast<size_t>(f) * stride;
        int16_t* dest = out + static_cast<size_t>(f) * FRAME_SAMPLES * 2;
        for (int i = 0; i < FRAME_SAMPLES * 2; ++i) {
            const uint8_t lo = sector[i * 2 + (big_endian ? 1 : 0)], hi = sector[i * 2 + (big_endian ? 0 : 1)];
            dest[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
        }
    }
}
