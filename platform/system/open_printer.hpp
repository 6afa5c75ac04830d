#pragma once
// The printer the program prints on, chosen from the environment.
#include <memory>

#include "platform/system/printer.hpp"

// TUNEDEK_PRINTER set and not empty: that file or device; otherwise the spooler.
std::unique_ptr<Printer> open_printer();
