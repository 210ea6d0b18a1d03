#include "viewer/x11/x_atoms.h"

#include <iterator>

namespace velmo {

XAtoms InternAtoms(Display* display) {
#define VELMO_X_ATOM_NAME(member, name) name,
  const char* names[] = {VELMO_X_ATOMS(VELMO_X_ATOM_NAME)};
#undef VELMO_X_ATOM_NAME
  Atom atoms[std::size(names)] = {};
  XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
  XAtoms interned;
  std::size_t k = 0;
#define VELMO_X_ATOM_TAKE(member, name) interned.member = atoms[k++];
  VELMO_X_ATOMS(VELMO_X_ATOM_TAKE)
#undef VELMO_X_ATOM_TAKE
  return interned;
}

}  // namespace velmo
