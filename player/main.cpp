#include "player/start_up.hpp"

int main(int argc, char** argv) { return tunedek_main(argc, argv); }
