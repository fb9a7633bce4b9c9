// mkdata OUTDIR: writes the complete default installation into OUTDIR.
#include <cstdio>

#include "tools/mkdata/installation.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdata OUTDIR\n");
    return 2;
  }
  return mkdata::buildinstallation(argv[1]) ? 0 : 1;
}
