// The executable: the program on the terminal backend.
#include "program/run_program.h"

int main(int argc, char** argv) {
    return hp::MainOnTerminal(argc, argv);
}
