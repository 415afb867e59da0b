#pragma once
// Numbers as text that other programs read (a CSV file, an event's id): always with a
// point before the decimals. printf follows the process's locale, which the desktop sets
// (Qt takes the user's at start), and a comma there breaks the file or the id.
#include <string>

namespace qelvane {

// Value with exactly Decimals digits after the point, rounded: FixedText(23.4, 2) is "23.40".
std::string FixedText(double Value, int Decimals);

// A change rate as every place shows it, to a tenth of a percent, halves away from zero
// (7.25 is 7.3): the event list, the visit record, its CSV and the MQTT events then give
// one visit one figure, whichever of them prints it, and with whatever decimals.
double RoundedRate(double Percent);

}  // namespace qelvane
