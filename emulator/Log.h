#pragma once
// The call log: one JSON object per line, appended whole.
#include <string>

namespace emu::log {

double now();                        // seconds since load, or the installed clock
void setClock(double (*secondsNow)());
void setPath(const std::string &path);
bool enabled();
void writeLine(const std::string &line);  // adds the newline; one write() per line

} // namespace emu::log
