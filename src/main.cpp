// The executable: the program on the terminal backend.
#include "program/terminal_main.h"

int main(int argc, char** argv) {
    return hp::MainOnTerminal(argc, argv);
}
