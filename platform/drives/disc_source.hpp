#pragma once
// Where a drive's disc comes from: one loader per kind of source. Each leaves the drive with
// its door closed and either a disc in the tray or no disc and the reason in `problem`.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drives/carried_titles.hpp"
#include "platform/drives/cue_sheet.hpp"
#include "platform/drives/virtual_drive.hpp"

// A disc's layout: the Red Book start of tracks 1..N and the lead-out.
struct DiscLayout {
    std::vector<int32_t> track_starts;
    int32_t lead_out = 0;
    std::vector<bool> data;  // beside track_starts: which tracks are data tracks
};

void insert_disc_layout(DriveState& drive, const DiscLayout& layout);

// Reads a ".disc" description: one "MM:SS:FF" Red Book start per track ("data MM:SS:FF" for a
// data track), then "leadout MM:SS:FF"; blank lines and lines starting with "#" are skipped. On a fault returns false with
// `problem` = "<name>:<line>: <what>".
bool parse_disc_description(const std::vector<std::string>& lines, const std::string& name, DiscLayout& layout,
                            std::string& problem);

// What a disc sounds like, frame by frame. Used by the drive's audio thread alone.
class DiscAudio {
public:
    virtual ~DiscAudio() = default;
    // Fills frame_count x 588 stereo pairs (left, right, ...) from Red Book frame `redbook_frame`
    // on; silence where the disc has no sound.
    virtual void render(int32_t redbook_frame, int32_t frame_count, int16_t* stereo_out) = 0;
};

// Each loader puts its disc in the tray, or leaves the tray empty with the reason in `problem`,
// and returns the disc's sound: nullptr for a silent disc or none.

// The built-in demo disc, with its synthesised songs.
std::unique_ptr<DiscAudio> load_demo_disc(DriveState& drive);
// A drive with no disc and its door closed.
void load_empty_drive(DriveState& drive);
// A silent disc described by a ".disc" file.
void load_disc_file(DriveState& drive, const std::string& path);
// A CD image or rip: a CUE sheet and the files it names. A sheet that makes no disc gives its
// fault ("<file>:<line>: <reason>") as the problem. `titles`, when given, gets what the disc's
// sheet and files name.
std::unique_ptr<DiscAudio> load_cue_sheet(DriveState& drive, const std::string& path, CarriedTitles* titles = nullptr);
// A folder of audio files, one per track. A folder of CUE sheets and no audio files is a
// changer: the sheet numbered `changer_slot` (counting round the sheets in name order) is loaded;
// so is a folder holding the files of several discs, disc by disc.
std::unique_ptr<DiscAudio> load_folder(DriveState& drive, const std::string& path, size_t changer_slot = 0,
                                       CarriedTitles* titles = nullptr);
// A physical drive, before its worker has looked at it: door closed, no disc read yet.
void load_device(DriveState& drive);

// Puts a disc image in the tray: its track starts and control bits, its lead-out.
void insert_disc_image(DriveState& drive, const DiscImage& image);
// The sound of a disc image, read from its files.
std::unique_ptr<DiscAudio> disc_image_audio(DiscImage image);
