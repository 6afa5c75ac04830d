#pragma once
// The IDNUM that names a disc's library files, and the file names made from it.
#include <cstdint>
#include <string>

struct DiscRecord;
struct DiscToc;
struct CdPosition;

constexpr const char* NO_DISC_ID = "000000";

// Sets disc_length, idnum and xmcd_id_text of the record.
void compute_idnum(DiscRecord& disc, const DiscToc& toc, const CdPosition& position);
std::string library_file_name(const DiscRecord& disc, const std::string& extension);
std::string track_extension(int16_t track);
