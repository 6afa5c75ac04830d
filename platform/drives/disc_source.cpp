#include "platform/drives/disc_source.hpp"

#include <strings.h>

#include "platform/audio/audio_file.hpp"
#include "platform/drives/audio_folder.hpp"
#include "platform/drives/demo_disc.hpp"
#include "platform/drives/request_codes.hpp"
#include "platform/system/files.hpp"
#include "platform/system/trap_error.hpp"

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// One to two digits, then ":" unless it is the last part.
bool read_part(const std::string& text, size_t& at, int& value, bool last) {
    size_t digits = 0;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 2) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0) return false;
    if (last) return at == text.size();
    if (at >= text.size() || text[at] != ':') return false;
    ++at;
    return true;
}

// "MM:SS:FF" as Red Book frames, or a reason it is not one.
bool parse_msf(const std::string& text, int32_t& frames, std::string& what) {
    size_t at = 0;
    int minutes = 0, seconds = 0, frame = 0;
    if (!read_part(text, at, minutes, false) || !read_part(text, at, seconds, false) ||
        !read_part(text, at, frame, true)) {
        what = "\"" + text + "\" is not MM:SS:FF";
        return false;
    }
    if (seconds > 59 || frame > 74) {
        what = "\"" + text + "\" has seconds above 59 or frames above 74";
        return false;
    }
    frames = minutes * FRAMES_PER_MINUTE + seconds * FRAMES_PER_SECOND + frame;
    return true;
}

std::string located(const std::string& name, size_t line, const std::string& what) {
    return name + ":" + std::to_string(line) + ": " + what;
}

void no_disc(DriveState& drive, const std::string& problem) {
    insert_disc_layout(drive, DiscLayout{});
    drive_set_problem(drive, problem);
}
}  // namespace

void insert_disc_layout(DriveState& drive, const DiscLayout& layout) {
    drive_insert_disc(drive, layout.track_starts.data(), static_cast<int>(layout.track_starts.size()), layout.lead_out);
    for (size_t k = 0; k < layout.data.size() && k < static_cast<size_t>(DRIVE_MAX_TRACKS); ++k)
        if (layout.data[k]) drive.track_control[k + 1] = static_cast<uint8_t>(CONTROL_DATA << 4);
}

namespace {
bool parse_lines(const std::vector<std::string>& lines, const std::string& name, DiscLayout& layout,
                 std::string& problem) {
    bool have_lead_out = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (i == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 byte-order mark
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t number = i + 1;
        if (have_lead_out) {
            problem = located(name, number, "text after the lead-out");
            return false;
        }
        std::string address = line;
        const bool is_lead_out = line.size() > 7 && strncasecmp(line.c_str(), "leadout", 7) == 0 && is_blank(line[7]);
        const bool is_data = line.size() > 4 && strncasecmp(line.c_str(), "data", 4) == 0 && is_blank(line[4]);
        if (is_lead_out) address = trimmed(line.substr(7));
        if (is_data) address = trimmed(line.substr(4));
        int32_t frames = 0;
        std::string what;
        if (!parse_msf(address, frames, what)) {
            problem = located(name, number, what);
            return false;
        }
        const int32_t previous = layout.track_starts.empty() ? 0 : layout.track_starts.back();
        if (is_lead_out) {
            if (layout.track_starts.empty()) {
                problem = located(name, number, "lead-out before any track");
                return false;
            }
            if (frames <= previous) {
                problem = located(name, number, "lead-out does not come after the last track's start");
                return false;
            }
            layout.lead_out = frames;
            have_lead_out = true;
            continue;
        }
        if (layout.track_starts.size() == static_cast<size_t>(DRIVE_MAX_TRACKS)) {
            problem = located(name, number, "more than 99 tracks");
            return false;
        }
        if (layout.track_starts.empty() && frames < PREGAP_FRAMES) {
            problem = located(name, number, "track 1 starts before 00:02:00");
            return false;
        }
        if (!layout.track_starts.empty() && frames <= previous) {
            problem = located(name, number,
                              "track " + std::to_string(layout.track_starts.size() + 1) +
                                  " does not start after track " + std::to_string(layout.track_starts.size()));
            return false;
        }
        layout.track_starts.push_back(frames);
        layout.data.push_back(is_data);
    }
    if (!have_lead_out) {
        problem = located(name, lines.empty() ? 1 : lines.size(),
                          layout.track_starts.empty() ? "no tracks and no lead-out" : "no lead-out line");
        return false;
    }
    return true;
}
}  // namespace

bool parse_disc_description(const std::vector<std::string>& lines, const std::string& name, DiscLayout& layout,
                            std::string& problem) {
    layout = DiscLayout{};
    problem.clear();
    if (parse_lines(lines, name, layout, problem)) return true;
    layout = DiscLayout{};  // half a table is no disc
    return false;
}

namespace {
class DemoAudio final : public DiscAudio {
public:
    void render(int32_t redbook_frame, int32_t frame_count, int16_t* stereo_out) override {
        demo_render(redbook_frame, frame_count, stereo_out);
    }
};

class ImageAudio final : public DiscAudio {
public:
    explicit ImageAudio(DiscImage image) : reader_(std::move(image)) {}
    void render(int32_t redbook_frame, int32_t frame_count, int16_t* stereo_out) override {
        reader_.read_frames(redbook_frame, frame_count, stereo_out);
    }

private:
    AudioReader reader_;
};

// Loads what `read` makes of a source, or no disc with the reason it gives.
template <typename Read>
std::unique_ptr<DiscAudio> load_image(DriveState& drive, const std::string& path, CarriedTitles* titles,
                                      bool from_sheet, Read read) {
    DiscImage image;
    try {
        image = read();
    } catch (const CueError& error) {
        no_disc(drive, error.what());
        return nullptr;
    } catch (const TrapError&) {
        no_disc(drive, path + ": cannot be read");
        return nullptr;
    } catch (const std::exception& error) {
        no_disc(drive, path + ": " + error.what());
        return nullptr;
    }
    if (image.tracks.empty()) {
        no_disc(drive, path + ": no tracks");
        return nullptr;
    }
    insert_disc_image(drive, image);
    // The disc plays; the drive still says what the rip lacks.
    if (!image.problem.empty()) drive_set_problem(drive, image.problem);
    if (titles) *titles = carried_titles_of(image, from_sheet ? path : std::string());
    return disc_image_audio(std::move(image));
}
}  // namespace

void insert_disc_image(DriveState& drive, const DiscImage& image) {
    std::vector<int32_t> starts;
    for (const ImageTrack& track : image.tracks) starts.push_back(track.start);
    drive_insert_disc(drive, starts.data(), static_cast<int>(starts.size()), image.lead_out);
    for (size_t k = 0; k < image.tracks.size() && k < static_cast<size_t>(DRIVE_MAX_TRACKS); ++k)
        drive.track_control[k + 1] = static_cast<uint8_t>((image.tracks[k].control & 0x0F) << 4);
}

std::unique_ptr<DiscAudio> disc_image_audio(DiscImage image) { return std::make_unique<ImageAudio>(std::move(image)); }

std::unique_ptr<DiscAudio> load_demo_disc(DriveState& drive) {
    DiscLayout layout;
    layout.track_starts = demo_track_starts_redbook();
    layout.lead_out = demo_leadout_redbook();
    insert_disc_layout(drive, layout);
    return std::make_unique<DemoAudio>();
}

void load_empty_drive(DriveState& drive) { no_disc(drive, ""); }

void load_disc_file(DriveState& drive, const std::string& path) {
    std::vector<std::string> lines;
    try {
        lines = read_text_lines(path, SETUP_FILE_LIMIT);
    } catch (const TrapError& error) {
        no_disc(drive, error.what());
        return;
    }
    DiscLayout layout;
    std::string problem;
    if (!parse_disc_description(lines, path, layout, problem)) {
        no_disc(drive, problem);
        return;
    }
    insert_disc_layout(drive, layout);
}

std::unique_ptr<DiscAudio> load_cue_sheet(DriveState& drive, const std::string& path, CarriedTitles* titles) {
    return load_image(drive, path, titles, true, [&] { return parse_cue_sheet(path); });
}

std::unique_ptr<DiscAudio> load_folder(DriveState& drive, const std::string& path, size_t changer_slot,
                                       CarriedTitles* titles) {
    if (audio_files_in(path).empty()) {
        const std::vector<std::string> sheets = cue_files_in(path);
        if (!sheets.empty()) return load_cue_sheet(drive, sheets[changer_slot % sheets.size()], titles);
    }
    return load_image(drive, path, titles, false, [&] { return layout_audio_folder(path, changer_slot); });
}

void load_device(DriveState& drive) { no_disc(drive, ""); }
