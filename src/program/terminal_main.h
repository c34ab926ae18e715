#pragma once
// The program in a real terminal.
namespace hp {

// main(): batch use when the first argument is a subcommand (command_line.h); otherwise
// checks for a terminal, installs the terminal backend, runs the program and puts
// the terminal back. Returns the exit status.
int MainOnTerminal(int argc, char** argv);

}  // namespace hp
