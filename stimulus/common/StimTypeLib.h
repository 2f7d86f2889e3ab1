#ifndef KY_STIMULUS_STIMTYPELIB_H
#define KY_STIMULUS_STIMTYPELIB_H

// The parts of the two components' type libraries they share: the
// simulator's interface, its signal enumerator and signal, and the callback,
// with the same identifiers, slots and help texts in both.

#include "com/TypeLib.h"

#include <vector>

namespace ky::stim {

std::vector<kp::com::InterfaceDoc> sharedInterfaceDocs();

} // namespace ky::stim

#endif
