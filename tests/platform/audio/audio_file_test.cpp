#include "platform/audio/audio_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>

#include "support/audio_fixtures.hpp"

namespace {

constexpr int FRAME_VALUES = FRAME_SAMPLES * 2;

// a.wav (101 frames, the last one short), a 10-frame PREGAP, b.flac, c.bin (little-endian),
// d.bin (big-endian): each a ramp with its own base.
const char* const FOUR_FILES =
    "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
    "FILE \"b.flac\" WAVE\n  TRACK 02 AUDIO\n    PREGAP 00:00:10\n    INDEX 01 00:00:00\n"
    "FILE \"c.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"
    "FILE \"d.bin\" MOTOROLA\n  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n";

DiscImage four_files(const TempFolder& dir) {
    write_ramp(dir.file("a.wav"), 0, 100, 100);
    write_ramp(dir.file("b.flac"), 1000, 80, 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    dir.write("c.bin", raw_ramp(2000, 60));
    dir.write("d.bin", raw_ramp(3000, 40, true));
    return parse_cue_sheet(dir.write("disc.cue", FOUR_FILES));
}

// What frame `f` of that disc holds.
std::vector<int16_t> four_files_frame(int64_t f) {
    std::vector<int16_t> v(FRAME_VALUES, 0);
    auto ramp = [&](int base, int32_t k, int samples) {
        for (int i = 0; i < samples; ++i) {
            v[i * 2] = ramp_left(base, k);
            v[i * 2 + 1] = ramp_right(i);
        }
    };
    if (f >= 150 && f < 250) ramp(0, static_cast<int32_t>(f - 150), FRAME_SAMPLES);
    if (f == 250) ramp(0, 100, 100);
    if (f >= 261 && f < 341) ramp(1000, static_cast<int32_t>(f - 261), FRAME_SAMPLES);
    if (f >= 341 && f < 401) ramp(2000, static_cast<int32_t>(f - 341), FRAME_SAMPLES);
    if (f >= 401 && f < 441) ramp(3000, static_cast<int32_t>(f - 401), FRAME_SAMPLES);
    return v;
}

std::vector<int16_t> read(AudioReader& reader, int32_t frame, int32_t count, size_t* on_disc = nullptr) {
    std::vector<int16_t> out(static_cast<size_t>(count) * FRAME_VALUES, 12345);
    const size_t got = reader.read_frames(frame, count, out.data());
    if (on_disc) *on_disc = got;
    return out;
}

std::vector<int16_t> frame_of(const std::vector<int16_t>& samples, int32_t index) {
    return {samples.begin() + index * FRAME_VALUES, samples.begin() + (index + 1) * FRAME_VALUES};
}

DiscImage one_file_disc(const TempFolder& dir, const std::string& name, const std::string& type = "WAVE",
                        const std::string& mode = "AUDIO") {
    return parse_cue_sheet(
        dir.write("one.cue", "FILE \"" + name + "\" " + type + "\nTRACK 01 " + mode + "\nINDEX 01 00:00:00\n"));
}

std::string bytes_of(const std::string& path) {
    std::string bytes(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// An ID3v2 tag of 20 bytes of padding.
std::string id3_tag() { return std::string("ID3\x03\x00\x00\x00\x00\x00\x14", 10) + std::string(20, '\0'); }

// The start of a stereo 44.1 kHz WAV file whose data chunk of `data_bytes` holds audio in format `tag`.
std::string wav_header(int tag, size_t data_bytes) {
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
        return out;
    };
    // An empty LIST chunk before "fmt ", as some writers put one.
    return "RIFF" + le(static_cast<uint32_t>(4 + 12 + 24 + 8 + data_bytes), 4) + "WAVE" + "LIST" + le(4, 4) + "INFO" +
           "fmt " + le(16, 4) + le(tag, 2) + le(2, 2) + le(44100, 4) + le(176400, 4) + le(4, 2) + le(16, 2) + "data" +
           le(static_cast<uint32_t>(data_bytes), 4);
}

}  // namespace

TEST(AudioReader, EachFrameGivesExactlyItsOwnSamples) {
    TempFolder dir;
    AudioReader reader(four_files(dir));
    ASSERT_EQ(reader.image().lead_out, 441);
    struct Read {
        int32_t frame, count;
        size_t on_disc;
        const char* what;
    };
    const Read reads[] = {
        {150, 1, 1, "the first frame of track 1"},
        {200, 3, 3, "inside a WAV"},
        {249, 3, 3, "the short last frame of a file, then the pregap"},
        {255, 10, 10, "from the pregap's silence into a FLAC"},
        {339, 4, 4, "from a FLAC into a little-endian BIN"},
        {399, 4, 4, "from a BIN into a big-endian one"},
        {438, 6, 3, "past the lead-out"},
        {160, 2, 2, "back to the first file"},
        {0, 2, 2, "the lead-in"},
        {-5, 10, 5, "before the disc"},
        {INT32_MAX - 1, 3, 0, "far beyond it"},
    };
    for (const auto& r : reads) {
        size_t on_disc = 0;
        const auto samples = read(reader, r.frame, r.count, &on_disc);
        EXPECT_EQ(on_disc, r.on_disc) << r.what;
        for (int32_t k = 0; k < r.count; ++k) {
            EXPECT_EQ(frame_of(samples, k), four_files_frame(int64_t{r.frame} + k))
                << r.what << ", frame " << r.frame + k;
        }
    }
}

TEST(AudioReader, SeeksOnlyWhenAReadDoesNotGoOnFromTheLastOne) {
    TempFolder dir;
    write_ramp(dir.file("s.flac"), 0, 200, 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    AudioReader reader(one_file_disc(dir, "s.flac"));
    for (int32_t frame = 150; frame < 220; frame += 7) {
        const auto samples = read(reader, frame, 7);
        EXPECT_EQ(samples[0], ramp_left(0, frame - 150)) << frame;
        EXPECT_EQ(samples[7 * FRAME_VALUES - 2], ramp_left(0, frame - 150 + 6)) << frame;
    }
    EXPECT_EQ(reader.stats().seeks, 0);
    EXPECT_EQ(reader.stats().opens, 1);

    auto samples = read(reader, 160, 1);
    EXPECT_EQ(samples[0], ramp_left(0, 10));
    EXPECT_EQ(samples[FRAME_VALUES - 1], ramp_right(FRAME_SAMPLES - 1));
    EXPECT_EQ(reader.stats().seeks, 1);
    samples = read(reader, 161, 1);
    EXPECT_EQ(samples[0], ramp_left(0, 11));
    EXPECT_EQ(reader.stats().seeks, 1);
}

TEST(AudioReader, MonoPlaysOnBothChannels) {
    TempFolder dir;
    std::vector<int16_t> mono;
    for (int j = 0; j < FRAME_SAMPLES * 3; ++j) mono.push_back(static_cast<int16_t>(j - 5000));
    write_samples(dir.file("m.wav"), mono, 1, 44100);
    AudioReader reader(one_file_disc(dir, "m.wav"));
    const auto samples = read(reader, 150, 3);
    for (int j = 0; j < FRAME_SAMPLES * 3; ++j) {
        ASSERT_EQ(samples[j * 2], j - 5000) << j;
        ASSERT_EQ(samples[j * 2 + 1], j - 5000) << j;
    }
}

namespace {
// Tones of full-scale `amplitudes` at `frequencies` (Hz), `seconds` long, at `rate`, stereo.
void write_tones(const std::string& path, int rate, int format, const std::vector<double>& frequencies,
                 const std::vector<double>& amplitudes, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(sound) << sf_strerror(nullptr);
    const auto count = static_cast<int64_t>(seconds * rate);
    std::vector<double> samples(static_cast<size_t>(count) * 2);
    for (int64_t n = 0; n < count; ++n) {
        double v = 0;
        for (size_t k = 0; k < frequencies.size(); ++k)
            v += amplitudes[k] * std::sin(2 * M_PI * frequencies[k] * static_cast<double>(n) / rate);
        samples[static_cast<size_t>(n) * 2] = samples[static_cast<size_t>(n) * 2 + 1] = v;
    }
    sf_writef_double(sound, samples.data(), count);
    sf_close(sound);
}

// The magnitude spectrum of `x` (its length a power of two), by a plain radix-2 FFT.
std::vector<double> spectrum(const std::vector<double>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> a(x.begin(), x.end());
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(length));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
    std::vector<double> magnitude(n / 2);
    for (size_t k = 0; k < n / 2; ++k) magnitude[k] = std::abs(a[k]) * 2 / static_cast<double>(n);
    return magnitude;
}

double decibels(double ratio) { return 20 * std::log10(ratio); }

constexpr size_t FFT_SIZE = 1 << 16;
// A tone on an FFT bin of the 44.1 kHz output, near `hertz`: its energy stays in its bin.
double on_a_bin(double hertz) { return std::round(hertz * FFT_SIZE / 44100) * 44100 / FFT_SIZE; }
}  // namespace

namespace {
// FFT_SIZE pairs from a second into the disc, read as the drive reads: a few frames at a time.
std::vector<int16_t> a_second_in(AudioReader& reader) {
    std::vector<int16_t> sound;
    for (int32_t f = 75; sound.size() < FFT_SIZE * 2; f += 8) {
        const auto part = read(reader, 150 + f, 8);
        sound.insert(sound.end(), part.begin(), part.end());
    }
    return sound;
}

std::vector<double> channel_spectrum(const std::vector<int16_t>& sound, int channel) {
    std::vector<double> x(FFT_SIZE);
    for (size_t n = 0; n < FFT_SIZE; ++n) x[n] = sound[n * 2 + static_cast<size_t>(channel)] / 32768.0;
    return spectrum(x);
}
}  // namespace

TEST(AudioReader, FilesAtOtherRatesAreResampledWithEverySpurNinetyDecibelsDown) {
    // Tones whose alias (48 kHz) or image (22.05 kHz) a poor resampler leaves well within
    // hearing; and in the high-rate files a second tone above what 44.1 kHz holds, which must go,
    // not fold back.
    const struct {
        int rate;
        int format;
        double tone;
        double above;  // 0 for none
    } cases[] = {
        {48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, on_a_bin(9997), 0},
        {88200, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, on_a_bin(1000), 30000},
        {96000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, on_a_bin(9997), 30000},
        {22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16, on_a_bin(3000), 0},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        std::vector<double> tones{c.tone}, levels{0.7};
        if (c.above > 0) {
            tones.push_back(c.above);
            levels.push_back(0.2);
        }
        write_tones(dir.file("t.flac"), c.rate, c.format, tones, levels, 3);
        AudioReader reader(one_file_disc(dir, "t.flac"));
        EXPECT_EQ(reader.image().lead_out - 150, 225) << c.rate;
        const std::vector<int16_t> sound = a_second_in(reader);
        EXPECT_EQ(reader.stats().seeks, 1) << c.rate;  // to the start of the read, then on
        for (int channel = 0; channel < 2; ++channel) {
            const std::vector<double> bins = channel_spectrum(sound, channel);
            const auto tone_bin = static_cast<size_t>(std::lround(c.tone * FFT_SIZE / 44100));
            // At its own pitch and level.
            EXPECT_NEAR(decibels(bins[tone_bin] / 0.7), 0, 0.05) << c.rate;
            double worst = 0;
            size_t worst_bin = 0;
            for (size_t k = 4; k < bins.size(); ++k) {
                if (k + 2 >= tone_bin && k <= tone_bin + 2) continue;
                if (bins[k] > worst) {
                    worst = bins[k];
                    worst_bin = k;
                }
            }
            EXPECT_LT(decibels(worst / bins[tone_bin]), -90)
                << c.rate << " Hz: a spur at " << static_cast<double>(worst_bin) * 44100 / FFT_SIZE << " Hz";
        }
    }
}

TEST(AudioReader, FilesDeeperThanSixteenBitsAreDitheredWhetherResampledOrNot) {
    // A tone at -70 dBFS is ten steps of 16 bits high: cut to 16 bits it comes out with its odd
    // harmonics some 46 dB below it; dithered, nothing but even noise is left there.
    const struct {
        int rate;
        int format;
    } cases[] = {
        {44100, SF_FORMAT_WAV | SF_FORMAT_PCM_24},  {44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {44100, SF_FORMAT_WAV | SF_FORMAT_PCM_32},  {44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    };
    const double tone = on_a_bin(1000), level = std::pow(10.0, -70 / 20.0);
    for (const auto& c : cases) {
        TempFolder dir;
        write_tones(dir.file("t.flac"), c.rate, c.format, {tone}, {level}, 3);
        AudioReader reader(one_file_disc(dir, "t.flac"));
        const std::vector<double> bins = channel_spectrum(a_second_in(reader), 0);
        const auto tone_bin = static_cast<size_t>(std::lround(tone * FFT_SIZE / 44100));
        EXPECT_NEAR(decibels(bins[tone_bin] / level), 0, 0.5) << c.rate << " " << c.format;
        for (size_t harmonic = 2; harmonic <= 9; ++harmonic)
            EXPECT_LT(decibels(bins[tone_bin * harmonic] / bins[tone_bin]), -60)
                << c.rate << " " << std::hex << c.format << std::dec << ": harmonic " << harmonic;
    }
}

TEST(AudioReader, AnMp3AtAnotherRateIsResampledToo) {
    TempFolder dir;
    write_tones(dir.file("t.mp3"), 48000, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, {on_a_bin(1000)}, {0.5}, 3);
    AudioReader reader(one_file_disc(dir, "t.mp3"));
    const std::vector<double> bins = channel_spectrum(a_second_in(reader), 0);
    const auto tone_bin = static_cast<size_t>(std::lround(on_a_bin(1000) * FFT_SIZE / 44100));
    // At its pitch, about its level (MP3 is not exact), and the loudest thing there.
    EXPECT_NEAR(decibels(bins[tone_bin] / 0.5), 0, 1);
    EXPECT_EQ(static_cast<size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin()), tone_bin);
}

TEST(AudioReader, AResampledFileReadsTheSameAfterAJump) {
    TempFolder dir;
    write_tones(dir.file("t.wav"), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {441, 5000}, {0.4, 0.3}, 3);
    AudioReader on(one_file_disc(dir, "t.wav"));
    std::vector<int16_t> straight;
    for (int32_t f = 0; f < 200; f += 2) {
        const auto part = read(on, 150 + f, 2);
        straight.insert(straight.end(), part.begin(), part.end());
    }
    EXPECT_EQ(on.stats().seeks, 0);
    // Dither makes each reading differ by a step or so; a wrong place would differ by far more.
    AudioReader jumping(one_file_disc(dir, "t.wav"));
    for (const int32_t f : {137, 3, 64, 199}) {
        const auto part = read(jumping, 150 + f, 1);
        for (size_t i = 0; i < part.size(); ++i)
            ASSERT_NEAR(part[i], straight[static_cast<size_t>(f) * FRAME_VALUES + i], 3) << f << " " << i;
    }
    // Past the file's end: silence.
    const auto after = read(jumping, 150 + 230, 2);
    EXPECT_EQ(after, std::vector<int16_t>(after.size(), 0));
}

TEST(AudioReader, RawSectorsFollowTheirTrackModes) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string sheet;
        int32_t audio_frame;  // Red Book frame of the ramp's frame 0
    };
    std::string cdg;
    const std::string audio = raw_ramp(500, 20);
    for (int f = 0; f < 20; ++f) cdg += audio.substr(f * SECTOR_BYTES, SECTOR_BYTES) + std::string(96, '\xEE');
    const Case cases[] = {
        {"audio after 2048-byte data sectors", std::string(1000 * 2048, '\x55') + audio,
         "FILE x.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:13:25\n", 1150},
        {"CD+G sectors carry 96 subchannel bytes after the audio", cdg,
         "FILE x.bin BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n", 150},
        {"a data track plays as silence", std::string(100 * 2352, '\x55') + audio,
         "FILE x.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:25\n", 250},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        dir.write("x.bin", c.bytes);
        AudioReader reader(parse_cue_sheet(dir.write("x.cue", c.sheet)));
        const auto samples = read(reader, c.audio_frame - 1, 3);
        EXPECT_EQ(frame_of(samples, 0), std::vector<int16_t>(FRAME_VALUES, 0)) << c.what;
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < FRAME_SAMPLES; ++i) {
                ASSERT_EQ(samples[(k + 1) * FRAME_VALUES + i * 2], ramp_left(500, k)) << c.what;
                ASSERT_EQ(samples[(k + 1) * FRAME_VALUES + i * 2 + 1], ramp_right(i)) << c.what;
            }
        }
    }
}

TEST(AudioReader, FilesThatVanishOrShrinkPlayAsSilence) {
    TempFolder dir;
    const DiscImage image = four_files(dir);
    std::filesystem::remove(dir.file("b.flac"));
    std::filesystem::remove(dir.file("c.bin"));
    write_ramp(dir.file("a.wav"), 0, 10);  // shorter than the sheet measured
    dir.write("d.bin", "");
    AudioReader reader(image);
    const std::vector<int16_t> quiet(FRAME_VALUES, 0);
    const std::pair<int32_t, const char*> frames[] = {{155, "inside what is left of a.wav"},
                                                      {200, "past its new end"},
                                                      {270, "a removed FLAC"},
                                                      {350, "a removed BIN"},
                                                      {401, "an emptied BIN"}};
    for (const auto& [frame, what] : frames) {
        const auto samples = read(reader, frame, 1);
        if (frame == 155) {
            EXPECT_EQ(samples, four_files_frame(155)) << what;
        } else {
            EXPECT_EQ(samples, quiet) << what;
        }
    }
}

TEST(AudioReader, KeepsOnlyAFewFilesOpen) {
    TempFolder dir;
    std::string sheet;
    for (int t = 1; t <= 6; ++t) {
        const std::string name = std::to_string(t) + ".wav";
        write_ramp(dir.file(name), t * 100, 10);
        sheet += "FILE " + name + " WAVE\nTRACK 0" + std::to_string(t) + " AUDIO\nINDEX 01 00:00:00\n";
    }
    AudioReader reader(parse_cue_sheet(dir.write("six.cue", sheet)), 4);
    const auto all = read(reader, 150, 60);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(all[(t * 10 + 3) * FRAME_VALUES], ramp_left((t + 1) * 100, 3)) << t;
    EXPECT_EQ(reader.stats().opens, 6);
    EXPECT_EQ(reader.stats().open_now, 4);
    EXPECT_EQ(read(reader, 155, 1)[0], ramp_left(100, 5));
    EXPECT_EQ(reader.stats().opens, 7);
    EXPECT_EQ(reader.stats().open_now, 4);
}

TEST(AudioReader, PrintsNothingWhateverItIsGiven) {
    TempFolder dir;
    dir.write("junk.wav", std::string(5000, '\x33'));
    dir.write("zero.wav", "");
    write_ramp(dir.file("t.mp3"), 0, 40, 0, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const std::string mp3 = bytes_of(dir.file("t.mp3"));
    dir.write("cut.mp3", mp3.substr(0, 700) + std::string(300, '\x5a'));
    dir.write("tagged.mp3", id3_tag() + mp3.substr(0, 700));
    dir.write("mp3.wav", wav_header(0x55, mp3.size()) + mp3);
    testing::internal::CaptureStderr();
    for (const char* name : {"t.mp3", "cut.mp3", "tagged.mp3", "mp3.wav"}) {
        EXPECT_TRUE(probe_audio_file(dir.file(name)).is_mpeg) << name;
    }
    EXPECT_THROW(parse_cue_sheet(dir.write("m.cue", "FILE mp3.wav WAVE\n")), CueError);
    EXPECT_FALSE(probe_audio_file(dir.file("junk.wav")).readable);
    EXPECT_FALSE(probe_audio_file(dir.file("zero.wav")).readable);
    EXPECT_FALSE(probe_audio_file(dir.file("missing.wav")).readable);
    EXPECT_THROW(parse_cue_sheet(dir.write("j.cue", "FILE junk.wav WAVE\n")), CueError);
    DiscImage image;
    for (const char* name : {"junk.wav", "missing.wav", "zero.wav", "cut.mp3"}) {
        Segment s;
        s.first_frame = static_cast<int32_t>(image.segments.size()) * 10;
        s.frame_count = 10;
        s.source = SEGMENT_FILE;
        s.path = dir.file(name);
        image.segments.push_back(s);
    }
    image.lead_out = 40;
    AudioReader reader(image);
    EXPECT_EQ(read(reader, 0, 40), std::vector<int16_t>(40 * FRAME_VALUES, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ProbeAudioFile, MeasuresRateChannelsAndLength) {
    TempFolder dir;
    write_samples(dir.file("m48.wav"), std::vector<int16_t>(48001, 0), 1, 48000);
    write_ramp(dir.file("s.flac"), 0, 10, 5, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    write_ramp(dir.file("t.mp3"), 0, 10, 0, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    dir.write("junk.wav", std::string(5000, '\x33'));

    const AudioFileInfo mono = probe_audio_file(dir.file("m48.wav"));
    EXPECT_TRUE(mono.readable);
    EXPECT_EQ(mono.sample_rate, 48000);
    EXPECT_EQ(mono.channels, 1);
    EXPECT_EQ(mono.samples, 48001);
    EXPECT_EQ(mono.cd_frames, 76);
    const AudioFileInfo flac = probe_audio_file(dir.file("s.flac"));
    EXPECT_EQ(flac.samples, 10 * FRAME_SAMPLES + 5);
    EXPECT_EQ(flac.cd_frames, 11);
    EXPECT_FALSE(flac.is_mpeg);
    EXPECT_TRUE(probe_audio_file(dir.file("t.mp3")).is_mpeg);
    dir.write("tagged.flac", id3_tag() + bytes_of(dir.file("s.flac")));
    const AudioFileInfo tagged = probe_audio_file(dir.file("tagged.flac"));
    EXPECT_TRUE(tagged.readable);
    EXPECT_FALSE(tagged.is_mpeg);
    EXPECT_EQ(tagged.samples, 10 * FRAME_SAMPLES + 5);
    const AudioFileInfo pcm =
        probe_audio_file(dir.write("pcm.wav", wav_header(1, 4 * 588) + std::string(4 * 588, '\0')));
    EXPECT_TRUE(pcm.readable);
    EXPECT_EQ(pcm.cd_frames, 1);
    const AudioFileInfo junk = probe_audio_file(dir.file("junk.wav"));
    EXPECT_FALSE(junk.readable);
    EXPECT_EQ(junk.problem, "Format not recognised");
}

TEST(CdFramesOf, RoundsUpToWholeFrames) {
    struct Case {
        int64_t samples;
        int32_t rate, frames;
    };
    const Case cases[] = {{0, 44100, 0},      {1, 44100, 1},   {588, 44100, 1}, {589, 44100, 2},
                          {44100, 44100, 75}, {640, 48000, 1}, {641, 48000, 2}, {100, 0, 0},
                          // What a decoder says of a length it does not know: far past any disc.
                          {INT64_MAX, 44100, INT32_MAX}, {INT64_MAX / 75, 1, INT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(cd_frames_of(c.samples, c.rate), c.frames) << c.samples << " @ " << c.rate;
}

TEST(ProbeAudioFile, ACutOffOggIsMeasuredByDecodingIt) {
    TempFolder dir;
    write_ramp(dir.file("whole.ogg"), 0, 750, 0, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    const AudioFileInfo whole = probe_audio_file(dir.file("whole.ogg"));
    ASSERT_TRUE(whole.readable) << whole.problem;
    EXPECT_EQ(whole.cd_frames, 750);
    // Cut off: the stream says no length, and what is there is decoded and counted.
    const std::string bytes = bytes_of(dir.file("whole.ogg"));
    for (const size_t keep : {size_t{4096}, bytes.size() / 2}) {
        const AudioFileInfo info = probe_audio_file(dir.write("cut.ogg", bytes.substr(0, keep)));
        if (!info.readable) {
            EXPECT_FALSE(info.problem.empty()) << keep;
            continue;
        }
        EXPECT_LT(info.cd_frames, 750) << keep;
        EXPECT_EQ(info.cd_frames, cd_frames_of(info.samples, 44100)) << keep;
        if (keep > 4096) {
            EXPECT_GT(info.samples, 0);
        }
    }
}

TEST(ProbeAudioFile, OpensOnlyARegularFileAndNeverWaitsOnIt) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);
    const AudioFileInfo pipe = probe_audio_file(dir.file("pipe.wav"));
    EXPECT_FALSE(pipe.readable);
    EXPECT_EQ(pipe.problem, "a named pipe, not a file");
    EXPECT_EQ(probe_audio_file("/dev/zero").problem, "a device, not a file");
}
