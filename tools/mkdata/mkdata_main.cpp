// mkdata OUTDIR: writes the complete default installation into OUTDIR.
#include <cstdio>

#include "tools/mkdata/installation.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdata OUTDIR\n");
    return 2;
  }
  if (mkdata::buildinstallation(argv[1])) return 0;
  // Each file in it is whole, old or new, but the set is not: the game
  // started on it misses what was not written.
  std::fprintf(stderr, "mkdata: the data set in %s is not complete; run mkdata again once that is mended\n", argv[1]);
  return 1;
}
