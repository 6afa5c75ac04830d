#pragma once
// The IDNUM that names a disc's library files, and the file names made from it.
#include <cstdint>
#include <string>

struct App;
struct DiscRecord;
struct DiscToc;
struct CdPosition;

constexpr const char* NO_DISC_ID = "000000";

// Sets disc_length, idnum and xmcd_id_text of the record.
void compute_idnum(DiscRecord& disc, const DiscToc& toc, const CdPosition& position);
std::string library_file_name(const DiscRecord& disc, const std::string& extension);
std::string track_extension(int16_t track);
// A track's length as "MM:SS": where it ends (the next track, or the lead-out) less its start.
std::string track_length_text(const App& app, int16_t track);
