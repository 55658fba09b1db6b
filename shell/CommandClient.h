#pragma once

// The client side of the command line: a command word (or --json) makes the program a client of
// the running program's D-Bus interface, which never builds the window, the QML engine, the
// tray or the device link. CommandLine holds the options, the commands and the exit codes.
class QCommandLineParser;

namespace CommandClient {

// The program's options (a command takes --json alone; the others are refused by name).
void addOptions(QCommandLineParser &parser);

// True when the arguments ask for a command rather than a start of the program.
bool isClient(int argc, char **argv);

// Runs the command with a parser that holds those options (parsed or not);
// returns its exit status (CommandLine::Exit).
int run(QCommandLineParser &parser, int argc, char **argv);

} // namespace CommandClient
