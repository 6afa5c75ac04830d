#include "player/start_up.hpp"

int tunedek_main(int, char**) { return 0; }
