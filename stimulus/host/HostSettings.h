#ifndef KY_STIMULUS_HOSTSETTINGS_H
#define KY_STIMULUS_HOSTSETTINGS_H

#include "StandInIde.h"
#include "StandInSimulator.h"

#include <string>

namespace ky::stim {

// What kyhost pretends the IDE and its simulator know, from a small
// settings file:
//
//   [Device]        Name=KX100A   4=0   5=0x7FF   67=4   93=1
//   [Project]       Folder=/u/proj
//   [Signals]       7=RB0 RB1 RB2      14=PORTA:8 PORTB:8   (name[:bits])
//   [FieldTypes]    PORTA.RA=101,8     (type,width)
//   [ReservedWords] Words=wait for if
//   [Symbols]       Names=main loop
//
// Section and key names ignore letter case; ";" starts a comment line.
// False with `error` set for a file that cannot be read or a bad line.
bool readHostSettings(const std::string &path, IdeConfig &ide, SimulatorConfig &simulator, std::string &error);

} // namespace ky::stim

#endif
