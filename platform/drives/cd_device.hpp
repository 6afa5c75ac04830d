#pragma once
// The machine's CD-ROM drives: finding them, and saying why one cannot be used.
#include <string>
#include <vector>

// Routes libcdio's messages away from the terminal: the screen may be drawn while it speaks.
// Idempotent; every use of libcdio calls it first.
void quiet_libcdio();

// The CD-ROM drives libcdio finds (/dev/cdrom, /dev/sr0, ...), one name per drive.
std::vector<std::string> find_cd_devices();
// Drops the names that lead to a device already named (a link such as /dev/cdrom to /dev/sr0),
// keeping the first of each in the order given.
std::vector<std::string> unique_devices(const std::vector<std::string>& names);

// Why the drive at `path` cannot be used, from the errno of its open (or of its first ioctl).
std::string device_problem(const std::string& path, int error);
