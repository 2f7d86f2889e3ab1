#ifndef KY_STIMULUS_GRIDPAINTER_H
#define KY_STIMULUS_GRIDPAINTER_H

namespace ky::stim {

// Teaches the terminal front end to draw the grid control: column widths
// from twips, the fixed rows and columns, the scrolled rest, the current
// cell, check marks, owner-drawn cells, the open editor and list. The
// program that shows grids registers it; a module never does, as it may
// be unloaded while the front end lives.
void registerGridPainter();

} // namespace ky::stim

#endif
