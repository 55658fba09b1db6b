#pragma once
#include <QString>
#include <optional>

class QCommandLineParser;
class QTextStream;

// What a person (or a bug report) needs to know when the program cannot reach the mouse:
// `quillon --diagnose`. Also the option that turns on the wire trace, `--trace FILE`.
namespace Diagnose {

// --diagnose and --trace FILE.
void addOptions(QCommandLineParser &parser);

// Acts on them before the program starts: --trace sets QUILLON_TRACE for the device link;
// --diagnose prints the report and gives the exit status the program then ends with.
std::optional<int> handle(const QCommandLineParser &parser, int &argc, char **argv);

// The report: version, session, the hidraw nodes of the table's mice with owner, mode and ACL,
// the udev rule, the resolved interfaces, the handshake and family, the data folder. Run in the
// data folder. 0 when a mouse answered the handshake, 1 otherwise.
int run(QTextStream &out);

} // namespace Diagnose
