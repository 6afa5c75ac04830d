#pragma once
// Where a drive's disc comes from: one loader per kind of source. Each leaves the drive with
// its door closed and either a disc in the tray or no disc and the reason in `problem`.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/virtual_drive.hpp"

// A disc's layout: the Red Book start of tracks 1..N and the lead-out.
struct DiscLayout {
    std::vector<int32_t> track_starts;
    int32_t lead_out = 0;
};

void insert_disc_layout(DriveState& drive, const DiscLayout& layout);

// Reads a ".disc" description: one "MM:SS:FF" Red Book start per track, then "leadout MM:SS:FF";
// blank lines and lines starting with "#" are skipped. On a fault returns false with
// `problem` = "<name>:<line>: <what>".
bool parse_disc_description(const std::vector<std::string>& lines, const std::string& name, DiscLayout& layout,
                            std::string& problem);

// The built-in demo disc: five silent tracks for now.
void load_demo_disc(DriveState& drive);
// A drive with no disc and its door closed.
void load_empty_drive(DriveState& drive);
// A silent disc described by a ".disc" file.
void load_disc_file(DriveState& drive, const std::string& path);
// Sources still to come; for now each leaves the drive without a disc and says why.
void load_cue_sheet(DriveState& drive, const std::string& path);
void load_folder(DriveState& drive, const std::string& path);
void load_device(DriveState& drive, const std::string& path);
