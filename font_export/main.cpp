#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "font_export/charport.hpp"

int main() {
    const char* font = std::getenv("CHARPORT_FONT");
    return charport(std::cin, std::cout, std::cerr, CharportSetup{font ? font : "", !::isatty(STDIN_FILENO)});
}
