#pragma once
// What the fuzz targets share: a private folder for the files a parser reads by name, and a
// way to hand it the fuzzer's bytes as such a file.
#include <cstddef>
#include <cstdint>
#include <string>

// A folder of this process's own, made on first use and kept for the run; ends in "/".
const std::string& fuzz_folder();
// Writes the bytes to `name` in the folder and returns its path.
std::string fuzz_file(const std::string& name, const uint8_t* data, size_t size);
